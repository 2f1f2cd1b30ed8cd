// The ASPI and pass-through transports over SCSI generic nodes laid out in a private folder, with
// the emulated scanner standing behind the SG_IO requests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "emulator/EmulatedScanner.h"
#include "platform/core/Clock.h"
#include "scanner/transport/AdaptecToolKit.h"
#include "scanner/model/ModelTable.h"
#include "scanner/transport/RelayDockToolKit.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/ScsiGenericDevices.h"
#include "scanner/transport/WindowsToolKit.h"
#include "scanner/include/norvik32.h"

namespace fs = std::filesystem;
using nk::CScanner;

namespace {

constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kRequestSense = 0x03;

// The driver end of SG_IO: a node path names an emulated scanner (or nothing behind it).
class EmulatedSgSystem : public nk::ScsiGenericSystem {
 public:
  // A null scanner makes a node that opens but has no target behind it. Attaching to the same path
  // again replaces the scanner, which lets one node serve model after model.
  void Attach(const fs::path& node, std::shared_ptr<emu::CEmulatedScanner> scanner) { scanners_[node] = scanner; }
  // Gives a descriptor or a negated errno. Only the node file is checked here, so a node without a
  // scanner opens and fails later, in Execute. Numbers are not used twice, so a closed descriptor
  // stays unknown.
  int Open(const fs::path& node) override {
    if (!fs::exists(node)) return -ENOENT;
    open_[next_] = node;
    return next_++;
  }
  // Plays one SG_IO request. A negative result means the request itself failed; 0 means it was
  // carried out, and the status fields of the header tell how it ended.
  int Execute(int fd, sg_io_hdr_t& r) override {
    lastTimeout = r.timeout;
    // Checked before the descriptor and the scanner, so a set errno fails each request whatever
    // stands behind the node.
    if (failWith) return -failWith;
    const auto node = open_.find(fd);
    if (node == open_.end()) return -EBADF;
    const auto scanner = scanners_.find(node->second);
    if (scanner == scanners_.end() || !scanner->second) {
      // The call succeeds although no device answered: a transport that looked only at the return
      // value would take this for a completed command.
      r.host_status = 0x01;  // no connection to the target
      return 0;
    }
    const BYTE* data = static_cast<const BYTE*>(r.dxferp);
    // Data goes one way per request: bytes to the device fill out, and only a read asks for
    // inLength bytes back.
    std::span<const BYTE> out;
    if (r.dxfer_direction == SG_DXFER_TO_DEV) out = std::span<const BYTE>(data, r.dxfer_len);
    const uint32_t inLength = r.dxfer_direction == SG_DXFER_FROM_DEV ? r.dxfer_len : 0;
    const emu::Reply reply = scanner->second->Execute(std::span<const BYTE>(r.cmdp, r.cmd_len), out, inLength);
    // A reply may be shorter than the request. Only its bytes are copied and resid tells the rest:
    // 160 asked and 20 sent leaves 140. The copy relies on a reply of at most inLength bytes.
    if (inLength) std::memcpy(r.dxferp, reply.data.data(), reply.data.size());
    r.resid = static_cast<int>(inLength - reply.data.size());
    r.status = reply.status;
    // The masked form is the status without its lowest bit, shifted down: CHECK CONDITION, 0x02,
    // becomes 0x01.
    r.masked_status = reply.status >> 1;
    r.sb_len_wr = 0;
    if (reply.status == emu::kStatusCheckCondition && r.mx_sb_len >= 18) {
      // Fixed-format sense: 0x70 first, the key in byte 2, 10 more bytes announced in byte 7 (8 +
      // 10 = 18), ASC and ASCQ in bytes 12 and 13. The information bytes stay zero, so a progress
      // value does not travel this way.
      BYTE sense[18] = {0x70, 0, reply.sense.key, 0, 0, 0, 0, 10, 0, 0, 0, 0, reply.sense.asc, reply.sense.ascq};
      std::memcpy(r.sbp, sense, sizeof sense);
      r.sb_len_wr = sizeof sense;
      // The driver's flag that sense data came with the request.
      r.driver_status = 0x08;
    }
    return 0;
  }
  void Close(int fd) override { open_.erase(fd); }

  unsigned lastTimeout = 0;
  int failWith = 0;  // errno for every request

 private:
  std::map<fs::path, std::shared_ptr<emu::CEmulatedScanner>> scanners_;
  std::map<int, fs::path> open_;
  int next_ = 3;
};

class ScsiTransportTest : public ::testing::Test {
 protected:
  ScsiTransportTest() {
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. The
    // library is pointed at this folder before a test creates its first transport.
    std::string pattern = (fs::temp_directory_path() / "nksgXXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    nk::SetScsiGenericRoots(dir_ / "dev", dir_ / "sys");
  }
  ~ScsiTransportTest() override {
    // The library holds a pointer to system_, a member that dies after this body, so the pointer
    // is taken back first. The roots are process-wide as well and would otherwise reach the next
    // test.
    nk::SetScsiGenericSystem(nullptr);
    nk::SetScsiGenericRoots("/dev", "/sys");
    std::error_code ec;
    // The overload with an error code does not throw, which matters inside a destructor.
    fs::remove_all(dir_, ec);
  }
  // A node as sysfs and /dev show it; with a model, an emulated scanner stands behind it.
  std::shared_ptr<emu::CEmulatedScanner> AddNode(const std::string& name, int host, int target, const char* model,
                                                 bool deviceFile = true) {
    // Host, channel, target and LUN, as sysfs names a SCSI device: host 0 and target 3 give
    // 0:0:3:0.
    const std::string address = std::to_string(host) + ":0:" + std::to_string(target) + ":0";
    fs::create_directories(dir_ / "sys" / "devices" / address);
    fs::create_directories(dir_ / "sys" / "class" / "scsi_generic" / name);
    // The link is relative to the folder it lies in: three steps up from
    // sys/class/scsi_generic/sg0 is sys.
    fs::create_symlink("../../../devices/" + address, dir_ / "sys" / "class" / "scsi_generic" / name / "device");
    fs::create_directories(dir_ / "dev");
    if (deviceFile) std::ofstream(dir_ / "dev" / name).put('\0');
    std::shared_ptr<emu::CEmulatedScanner> scanner;
    if (model) scanner = emu::CEmulatedScanner::ForModel(model);
    system_.Attach(dir_ / "dev" / name, scanner);
    return scanner;
  }
  // Tests that do not call this run on the library's own system calls, against the plain files
  // AddNode made.
  void UseEmulatedSystem() { nk::SetScsiGenericSystem(&system_); }

  fs::path dir_;
  EmulatedSgSystem system_;
  plat::ManualClock clock_;
  // Declared after clock_, so it is destroyed first and the clock outlives its use.
  plat::ScopedClock useClock_{clock_};
};

}  // namespace

TEST(ScsiAddressTest, ParsesOnlyFourNumbers) {
  nk::ScsiGenericNode node;
  ASSERT_TRUE(nk::ParseScsiAddress("2:0:5:1", &node));
  EXPECT_EQ(node.host, 2);
  EXPECT_EQ(node.target, 5);
  EXPECT_EQ(node.lun, 1);
  // Too few numbers, too many, a letter, a negative number, an empty field and a name that is no
  // address.
  for (const char* bad : {"", "2:0:5", "2:0:5:1:0", "a:0:5:1", "2:0:-5:1", "2::5:1", "host2"})
    EXPECT_FALSE(nk::ParseScsiAddress(bad, &node)) << bad;
}

TEST_F(ScsiTransportTest, WithoutAScsiGenericDeviceThereIsNoAdapter) {
  // Neither the dev nor the sys folder exists yet at this point.
  for (int32_t interfaceNumber : {NK_INTERFACE_ASPI, NK_INTERFACE_SPTI}) {
    CScanner session(interfaceNumber);
    EXPECT_EQ(session.Open("RK877-44", -1), NK_ERR_NO_ADAPTER) << interfaceNumber;
  }
  // Listed by sysfs but without its device file: still nothing.
  AddNode("sg0", 0, 3, nullptr, false);
  for (int32_t interfaceNumber : {NK_INTERFACE_ASPI, NK_INTERFACE_SPTI}) {
    CScanner session(interfaceNumber);
    EXPECT_EQ(session.Open("RK877-44", -1), NK_ERR_NO_ADAPTER) << interfaceNumber;
  }
  nk::CAdaptecToolKit aspi;
  EXPECT_EQ(aspi.SelectDevice(0, 0), nk::kTkNotAvailable);
  EXPECT_FALSE(aspi.IsSelected());
  // The sharing package has no form here.
  CScanner sharing(NK_INTERFACE_SHARING);
  EXPECT_EQ(sharing.Open("RK877-44", -1), NK_ERR_SHARING_PACKAGE);
  nk::CRelayDockToolKit relay;
  EXPECT_EQ(relay.SelectDevice(0, 0), nk::kTkNotAvailable);
}

TEST_F(ScsiTransportTest, NodesThatAreNoScsiDevicesFailCleanly) {
  // Plain files where the nodes should be: they open, but no SCSI request reaches anything.
  AddNode("sg0", 0, 2, nullptr);
  nk::CAdaptecToolKit aspi;
  EXPECT_EQ(aspi.CountDevices(), 1);
  // Selecting sends nothing to the device, so it succeeds here; the first command is what fails.
  ASSERT_EQ(aspi.SelectDevice(0, 2), nk::kTkOk);
  EXPECT_EQ(aspi.TestUnitReady(), nk::kTkFailure);
  nk::CWindowsToolKit spti;
  EXPECT_EQ(spti.CountDevices(), 1);
  ASSERT_EQ(spti.SelectDevice(0, 2), nk::kTkOk);
  EXPECT_EQ(spti.TestUnitReady(), nk::kTkFailure);
  // The node still counts as an adapter, so the search runs and ends without a scanner instead of
  // without an adapter.
  for (int32_t interfaceNumber : {NK_INTERFACE_ASPI, NK_INTERFACE_SPTI}) {
    CScanner session(interfaceNumber);
    EXPECT_EQ(session.Open("RK877-44", -1), NK_ERR_NO_SCANNER) << interfaceNumber;
  }
}

TEST_F(ScsiTransportTest, AdaptersAreNumberedFromSysfs) {
  UseEmulatedSystem();
  AddNode("sg0", 0, 1, nullptr);
  AddNode("sg1", 1, 1, nullptr);
  AddNode("sg2", 3, 1, nullptr);
  AddNode("sg3", 3, 4, nullptr);
  nk::CAdaptecToolKit aspi;
  EXPECT_EQ(aspi.CountDevices(), 3);  // hosts 0, 1 and 3 as adapters 0, 1 and 2
  nk::CWindowsToolKit spti;
  EXPECT_EQ(spti.CountDevices(), 2);  // ports 0 and 1; port 3 lies after a gap
  // Three adapters are numbered 0 to 2, so 3 is out of range. Target 7 is refused too, while 0 to
  // 6 are used in these tests.
  EXPECT_EQ(aspi.SelectDevice(3, 1), nk::kTkOutOfRange);
  EXPECT_EQ(aspi.SelectDevice(0, 7), nk::kTkOutOfRange);
  // Adapter 2 is host 3, so target 4 there is sg3. A transport holds one device: selecting again
  // is busy until it is deselected.
  ASSERT_EQ(aspi.SelectDevice(2, 4), nk::kTkOk);
  EXPECT_EQ(aspi.SelectDevice(2, 4), nk::kTkBusy);
  // The two transports differ here: beyond its ports the pass-through one answers no device, not
  // out of range.
  EXPECT_EQ(spti.SelectDevice(2, 1), nk::kTkNoDevice);
  EXPECT_FALSE(spti.IsSelected());
  ASSERT_EQ(spti.SelectDevice(1, 1), nk::kTkOk);
  EXPECT_EQ(spti.SelectDevice(1, 1), nk::kTkBusy);
}

TEST_F(ScsiTransportTest, ScannersOpenThroughBothTransports) {
  UseEmulatedSystem();
  const auto scanner = AddNode("sg0", 0, 3, "RK877-44jZ");
  AddNode("sg1", 0, 5, "WK0777");
  for (int32_t interfaceNumber : {NK_INTERFACE_ASPI, NK_INTERFACE_SPTI}) {
    SCOPED_TRACE(interfaceNumber);
    CScanner session(interfaceNumber);
    // With id -1 the search goes over the targets until the model fits: 3 for this one, 5 for the
    // other on the same bus.
    ASSERT_EQ(session.Open("RK877-44jZ", -1), NK_OK);
    EXPECT_EQ(session.TargetId(), 3);
    EXPECT_EQ(session.ModelIndex(), 25);
    EXPECT_TRUE(scanner->Reserved());
    // In milliseconds: one hour for a command.
    EXPECT_EQ(system_.lastTimeout, 3600u * 1000u);
    session.Close();
    EXPECT_FALSE(scanner->Reserved());
    ASSERT_EQ(session.Open("WK0777", -1), NK_OK);
    EXPECT_EQ(session.TargetId(), 5);
    EXPECT_EQ(session.ModelIndex(), 8);
    session.Close();
  }
}

TEST_F(ScsiTransportTest, EveryModelOpensOnASCSIBus) {
  UseEmulatedSystem();
  AddNode("sg0", 0, 6, nullptr);
  // One node serves the whole table, with a new scanner behind it each time. Odd indexes go
  // through the pass-through transport and even ones through ASPI, so both see about half of the
  // models.
  for (const nk::ModelRow& row : nk::ModelTable()) {
    SCOPED_TRACE(row.name);
    const auto scanner = std::shared_ptr<emu::CEmulatedScanner>(emu::CEmulatedScanner::ForModel(row.name));
    system_.Attach(dir_ / "dev" / "sg0", scanner);
    CScanner session(row.index % 2 ? NK_INTERFACE_SPTI : NK_INTERFACE_ASPI);
    ASSERT_EQ(session.Open(row.name, -1), NK_OK);
    EXPECT_EQ(session.ModelIndex(), row.index);
    EXPECT_EQ(session.TargetId(), 6);
    EXPECT_EQ(session.Capability().maximumOpticalResolution, row.index == 63 ? 1200 : 600);
    // Reservation starts at index 18 and can be switched off by the model's flag: index 25
    // reserves, index 8 does not, and index 57 does not in spite of its number.
    EXPECT_EQ(scanner->Reserved(), row.index >= 18 && !session.Capability().flags.noReserve);
    session.Close();
    EXPECT_FALSE(scanner->Reserved());
  }
}

TEST_F(ScsiTransportTest, ACheckConditionKeepsItsSenseForTheNextRequest) {
  UseEmulatedSystem();
  const auto scanner = AddNode("sg0", 0, 0, "RK877-44");
  nk::CAdaptecToolKit aspi;
  nk::CWindowsToolKit spti;
  for (nk::CToolKit* transport : {static_cast<nk::CToolKit*>(&aspi), static_cast<nk::CToolKit*>(&spti)}) {
    ASSERT_GE(transport->CountDevices(), 1);
    ASSERT_EQ(transport->SelectDevice(0, 0), nk::kTkOk);
    // Waits for the next TEST UNIT READY and fails only that one, so the later commands of this
    // round succeed.
    scanner->QueueSense({0x02, 0x3A, 0x00}, kTestUnitReady);
    scanner->ClearRecord();
    EXPECT_EQ(transport->TestUnitReady(), nk::kTkCheckCondition);
    BYTE sense[14] = {};
    EXPECT_EQ(transport->RequestSense(sense, sizeof sense), nk::kTkOk);
    EXPECT_EQ(sense[2], 0x02);
    EXPECT_EQ(sense[12], 0x3A);
    // Answered from the stored sense: no command went to the device.
    EXPECT_EQ(scanner->RecordedOpcodes(), std::vector<BYTE>{kTestUnitReady});
    // The stored sense is used up by the first read; the second has to ask the device.
    EXPECT_EQ(transport->RequestSense(sense, sizeof sense), nk::kTkOk);
    EXPECT_EQ(scanner->RecordedOpcodes(), (std::vector<BYTE>{kTestUnitReady, kRequestSense}));
    transport->DeselectDevice();
  }
}

TEST_F(ScsiTransportTest, FailedRequestsByCause) {
  UseEmulatedSystem();
  AddNode("sg0", 0, 0, "RK877-44");
  AddNode("sg1", 0, 2, nullptr);  // a node with nothing behind it
  struct Case {
    int32_t target;
    int failWith;
    int32_t result;
  };
  const Case cases[] = {
      {2, 0, nk::kTkNoDevice},       // the adapter finds no target there
      {4, 0, nk::kTkNoDevice},       // no node for the target at all
      {0, ENODEV, nk::kTkNoDevice},  // the device went away
      {0, EIO, nk::kTkFailure},
  };
  nk::CAdaptecToolKit aspi;
  nk::CWindowsToolKit spti;
  for (nk::CToolKit* transport : {static_cast<nk::CToolKit*>(&aspi), static_cast<nk::CToolKit*>(&spti)}) {
    transport->CountDevices();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.target << " " << c.failWith);
      // Succeeds even for target 4, which has no node: a missing target shows only at the first
      // command.
      ASSERT_EQ(transport->SelectDevice(0, c.target), nk::kTkOk);
      // Set after the selection and cleared before the deselection, so only the command in between
      // fails.
      system_.failWith = c.failWith;
      EXPECT_EQ(transport->TestUnitReady(), c.result);
      system_.failWith = 0;
      transport->DeselectDevice();
    }
    EXPECT_EQ(transport->TestUnitReady(), nk::kTkNotSelected);
  }
}

TEST_F(ScsiTransportTest, WhatTheDeviceDidNotSendReadsAsZeros) {
  UseEmulatedSystem();
  const auto scanner = AddNode("sg0", 0, 0, "RK877-44");
  nk::CWindowsToolKit spti;
  spti.CountDevices();
  ASSERT_EQ(spti.SelectDevice(0, 0), nk::kTkOk);
  scanner->CutNextReply(20);
  BYTE inquiry[160];
  // A filler that is neither zero nor text: bytes the transport leaves alone would show. With 20
  // of 160 bytes sent, the last 140 must be cleared.
  std::memset(inquiry, 0xEE, sizeof inquiry);
  ASSERT_EQ(spti.Inquiry(inquiry, sizeof inquiry), nk::kTkOk);
  EXPECT_EQ(inquiry[8], 'V');
  for (size_t i = 20; i < sizeof inquiry; ++i) ASSERT_EQ(inquiry[i], 0) << i;
}

TEST_F(ScsiTransportTest, TheTraceShowsACommandToNoDevice) {
  UseEmulatedSystem();
  AddNode("sg0", 0, 0, "RK877-44");
  // The trace file is looked for in this folder below, so the variable has to be set before
  // logging is switched on.
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  {
    // The block ends the transport before the log is read.
    nk::CAdaptecToolKit aspi;
    aspi.SetLoggingMode(1);
    aspi.CountDevices();
    ASSERT_EQ(aspi.SelectDevice(0, 4), nk::kTkOk);
    EXPECT_EQ(aspi.TestUnitReady(), nk::kTkNoDevice);
  }
  std::ifstream in(dir_ / "NORVIK32.LOG", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("TOOLKIT: HA = 0, ID = 4"), std::string::npos) << log;
  EXPECT_NE(log.find("         No Device"), std::string::npos);
}
