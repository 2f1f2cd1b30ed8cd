/*
 * Drives CStillImageToolKit against an emulated scanner backend and checks its selection rules,
 * result codes and sense data. A test writes a device list through EmulatedDevices, selects a
 * device by index and then sends commands, while faults are scripted on the emulated scanner
 * behind it. The fault tests run twice, once with the raw protocol off and once with it on. Time
 * comes from a manual clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "platform/core/Clock.h"
#include "scanner/session/LibraryState.h"
#include "scanner/transport/StillImageToolKit.h"
#include "tests/scanner/EmulatedDevices.h"

using nk::CStillImageToolKit;

namespace {

class StillImageToolKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = emu::InstallEmulatorBackend();
    backend_->Reset();
  }
  void TearDown() override {
    // The switch lives outside the fixture, so a raw run would otherwise carry over into the next
    // test.
    nk::SetRawProtocolForTests(false);
  }
  // Devices are named by their position in the written list, starting at emulated-0.
  std::shared_ptr<emu::CEmulatedScanner> Scanner(size_t index) {
    return backend_->ScannerByName("emulated-" + std::to_string(index));
  }

  EmulatedDevices devices_;
  // Must be declared before useClock_, which is built from it and has to be destroyed first.
  plat::ManualClock clock_;
  plat::ScopedClock useClock_{clock_};
  std::shared_ptr<emu::CEmulatorBackend> backend_;
};

// Sense key, code and qualifier; the last two read back together as 0x3A00.
constexpr emu::Sense kNoDocument{0x02, 0x3A, 0x00};

}  // namespace

TEST_F(StillImageToolKitTest, ListsTheMakersAndPartnersScannersOnly) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44") + EmulatedDevices::Scanner("H443", "usb", 0, "HUX") +
                 EmulatedDevices::Scanner("RK877-44", "usb", 0, "Othermaker") +
                 EmulatedDevices::Scanner("JK677-74", "usb", 0, "ubo inc."));
  CStillImageToolKit transport(4);
  // Four devices are listed and only the one from Othermaker is left out; the partner name is
  // accepted in lower case.
  EXPECT_EQ(transport.CountDevices(), 3);
}

TEST_F(StillImageToolKitTest, TheDeviceTableHoldsSixteen) {
  std::string text;
  for (int i = 0; i < 17; ++i) text += EmulatedDevices::Scanner("RK877-44");
  devices_.Write(text);
  CStillImageToolKit transport(4);
  EXPECT_EQ(transport.CountDevices(), 16);
  // Seventeen devices were written, but the table ends at index 15, so 16 is out of range although
  // a device was listed for it.
  EXPECT_EQ(transport.SelectDevice(16, 0), nk::kTkOutOfRange);
  EXPECT_EQ(transport.SelectDevice(15, 0), nk::kTkOk);
}

TEST_F(StillImageToolKitTest, SelectionChecksTheEntryAgainstTheInterface) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44", "scsi", 3) + EmulatedDevices::Scanner("RK877-44", "usb") +
                 EmulatedDevices::Scanner("RK877-44", "1394"));
  struct Case {
    int32_t interfaceNumber;
    int32_t index;
    int32_t target;
    int32_t result;
  };
  // Interface 3 takes the scsi entry, 4 and 6 the usb one, 5 the 1394 one. A scsi target must also
  // match: entry 0 has id 3, so target 2 finds no device. Index 3 lies past the three entries, and
  // target 7 is refused even for a matching usb entry.
  const Case cases[] = {
      {3, 0, 3, nk::kTkOk},      {3, 0, 2, nk::kTkNoDevice}, {3, 1, 0, nk::kTkNoDevice}, {4, 1, 0, nk::kTkOk},
      {4, 0, 3, nk::kTkNoDevice}, {6, 1, 0, nk::kTkOk},      {5, 2, 0, nk::kTkOk},       {5, 1, 0, nk::kTkNoDevice},
      {4, 3, 0, nk::kTkOutOfRange}, {4, 1, 7, nk::kTkOutOfRange},
  };
  for (const Case& c : cases) {
    // A fresh transport for each case, because one that already holds a device answers kTkBusy.
    CStillImageToolKit transport(c.interfaceNumber);
    EXPECT_EQ(transport.SelectDevice(c.index, c.target), c.result)
        << c.interfaceNumber << " " << c.index << " " << c.target;
    EXPECT_EQ(transport.IsSelected(), c.result == nk::kTkOk);
  }
  CStillImageToolKit twice(4);
  ASSERT_EQ(twice.SelectDevice(1, 0), nk::kTkOk);
  EXPECT_EQ(twice.SelectDevice(1, 0), nk::kTkBusy);
}

TEST_F(StillImageToolKitTest, WithoutDevicesSelectionReportsTheTransportMissing) {
  devices_.Write("");
  CStillImageToolKit transport(4);
  // With an empty list even index 0 reports kTkNotAvailable, not kTkOutOfRange.
  EXPECT_EQ(transport.SelectDevice(0, 0), nk::kTkNotAvailable);
  EXPECT_EQ(transport.TestUnitReady(), nk::kTkNotSelected);
}

TEST_F(StillImageToolKitTest, IdentifiesTheScannerBehindADevice) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44jZ-GTY"));
  CStillImageToolKit transport(4);
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);
  Scanner(0)->SetRevision("0312");
  int32_t kind = -1;
  ASSERT_EQ(transport.IdentifyDevice(&kind), nk::kTkOk);
  EXPECT_EQ(kind, 21);
  // Room for 8 and 16 characters plus the terminator.
  char vendor[9];
  char product[17];
  WORD version = 0;
  // Starts at 1 so that the expected 0 can only come from the call.
  WORD oem = 1;
  ASSERT_EQ(transport.GetIdentity(vendor, product, &version, &oem), nk::kTkOk);
  EXPECT_STREQ(vendor, "VELTRANE");
  EXPECT_STREQ(product, "RK877-44jZ-GTY");
  // Revision "0312" splits into two decimal pairs: 03 becomes the low byte and 12, which is 0x0C,
  // the high byte.
  EXPECT_EQ(version, 0x0C03);
  EXPECT_EQ(oem, 0);
}

// The scripted faults, on both ways of reaching the device: the driver running the command record,
// and the raw protocol that the transport speaks itself.
class StillImageFaults : public StillImageToolKitTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The base set-up goes first, since it installs the backend that Scanner(0) asks later.
    StillImageToolKitTest::SetUp();
    nk::SetRawProtocolForTests(GetParam());
    devices_.Write(EmulatedDevices::Scanner("RK877-44"));
    ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
    scanner_ = Scanner(0);
    ASSERT_TRUE(scanner_);
  }
  // Reads the pending sense: the key is the low four bits of byte 2, and bytes 12 and 13 form the
  // code, so 0x3A and 0x00 give 0x3A00. Fourteen bytes are just enough to reach byte 13.
  int32_t SenseKeyAndCode(WORD* code) {
    BYTE sense[14] = {};
    EXPECT_EQ(transport_.RequestSense(sense, 14), nk::kTkOk);
    *code = static_cast<WORD>((sense[12] << 8) | sense[13]);
    return sense[2] & 0x0F;
  }

  CStillImageToolKit transport_{4};
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
};

TEST_P(StillImageFaults, AQueuedSenseFailsTheNextCommandAndIsReadBack) {
  scanner_->QueueSense(kNoDocument);
  EXPECT_EQ(transport_.TestUnitReady(), nk::kTkCheckCondition);
  WORD code = 0;
  EXPECT_EQ(SenseKeyAndCode(&code), 0x02);
  EXPECT_EQ(code, 0x3A00);
  // The queued sense fails one command only, so the same command now succeeds.
  EXPECT_EQ(transport_.TestUnitReady(), nk::kTkOk);
  // The cached sense has been used: a second REQUEST SENSE reaches the device.
  scanner_->ClearRecord();
  EXPECT_EQ(SenseKeyAndCode(&code), 0);
  // One recorded opcode, 0x03, shows that the request went to the device and was not answered from
  // the cache.
  EXPECT_EQ(scanner_->RecordedOpcodes(), std::vector<BYTE>{0x03});
}

TEST_P(StillImageFaults, ARefusedCommandReadsAsIllegalRequest) {
  // 0x12 is the INQUIRY opcode, the command sent next.
  scanner_->RefuseCommand(0x12);
  BYTE inquiry[160];
  EXPECT_EQ(transport_.Inquiry(inquiry, 160), nk::kTkCheckCondition);
  WORD code = 0;
  EXPECT_EQ(SenseKeyAndCode(&code), 0x05);
  EXPECT_EQ(code, 0x2400);
}

TEST_P(StillImageFaults, AShortReplyIsAHardwareErrorNotASuccess) {
  // Only 100 of the 160 bytes arrive. The cut applies to a single reply, so the repeated inquiry
  // below is complete.
  scanner_->CutNextReply(100);
  BYTE inquiry[160];
  EXPECT_EQ(transport_.Inquiry(inquiry, 160), nk::kTkCheckCondition);
  WORD code = 0;
  EXPECT_EQ(SenseKeyAndCode(&code), 0x04);
  BYTE again[160];
  EXPECT_EQ(transport_.Inquiry(again, 160), nk::kTkOk);
}

TEST_P(StillImageFaults, AVanishedDeviceFailsEveryCommand) {
  scanner_->Vanish();
  // A missing device gives kTkFailure, not kTkCheckCondition, which is kept for a device that
  // answered with sense.
  EXPECT_EQ(transport_.TestUnitReady(), nk::kTkFailure);
  BYTE inquiry[160];
  EXPECT_EQ(transport_.Inquiry(inquiry, 160), nk::kTkFailure);
  transport_.DeselectDevice();
  EXPECT_EQ(transport_.CountDevices(), 0);
}

TEST_P(StillImageFaults, DataOutReachesTheDevice) {
  // The handler accepts only 55 bytes starting with 0xAB. Data lost or shifted on the way would
  // turn the expected kTkOk into a check condition.
  scanner_->SetHandler(0x24, [](emu::CEmulatedScanner&, const emu::Command& c) {
    return c.dataOut.size() == 55 && c.dataOut[0] == 0xAB ? emu::Reply::Good() : emu::Reply::Check({5, 0x26, 0});
  });
  std::vector<BYTE> window(55, 0);
  window[0] = 0xAB;
  EXPECT_EQ(transport_.SetWindow(window.data(), 55), nk::kTkOk);
  const auto recorded = scanner_->Recorded();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().dataOut, window);
}

// False runs the commands through the driver, true through the raw protocol.
INSTANTIATE_TEST_SUITE_P(DriverAndRawProtocol, StillImageFaults, ::testing::Values(false, true));

TEST_F(StillImageToolKitTest, RawProtocolRunsTheCommandPipeStepByStep) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  CStillImageToolKit transport(4);
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);
  nk::SetRawProtocolForTests(true);
  BYTE inquiry[160] = {};
  plat::StiScsiCommand record;
  record.cdbLength = 6;
  // Byte 4 is the allocation length, 160, and matches inLength below.
  const BYTE cdb[6] = {0x12, 0, 0, 0, 160, 0};
  std::memcpy(record.cdb, cdb, 6);
  record.inLength = 160;
  record.inBuffer = inquiry;
  // Without the device lock a raw exchange still reaches the emulated pipe.
  EXPECT_EQ(transport.ExecuteUsbCommandIn(record), plat::kStiOk);
  EXPECT_EQ(record.status, 0);
  // The vendor field is 8 characters from byte 8 without a terminator, so the length is given
  // explicitly.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "VELTRANE");
}

TEST_F(StillImageToolKitTest, NonUsbDevicesUseTheDriversCompletionCodes) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44", "1394"));
  CStillImageToolKit transport(5);
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);
  EXPECT_EQ(transport.TestUnitReady(), nk::kTkOk);
  // Success is status 1 here and a check condition 4, whereas the raw USB exchange above ends with
  // status 0.
  EXPECT_EQ(transport.LastRecord().status, 1);
  backend_->ScannerByName("emulated-0")->QueueSense(kNoDocument);
  EXPECT_EQ(transport.TestUnitReady(), nk::kTkCheckCondition);
  EXPECT_EQ(transport.LastRecord().status, 4);
  // Not a USB device: the sense comes from a real REQUEST SENSE.
  BYTE sense[14] = {};
  EXPECT_EQ(transport.RequestSense(sense, 14), nk::kTkOk);
  EXPECT_EQ(sense[12], 0x3A);
}

TEST_F(StillImageToolKitTest, TargetIdOfScsiDevicesComesFromTheDriver) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44", "scsi", 5) + EmulatedDevices::Scanner("RK877-44", "scsi", 9));
  CStillImageToolKit transport(3);
  ASSERT_EQ(transport.CountDevices(), 2);
  EXPECT_EQ(transport.SelectDevice(0, 5), nk::kTkOk);
  // Needed before the next selection, which would otherwise return kTkBusy.
  transport.DeselectDevice();
  // An id above 6 counts as 0.
  EXPECT_EQ(transport.SelectDevice(1, 0), nk::kTkOk);
}

TEST_F(StillImageToolKitTest, ButtonNotificationsFollowTheTransport) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  CStillImageToolKit transport(4);
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);
  // A separate connection reads the state back, so the check does not rely on what the transport
  // believes.
  std::unique_ptr<plat::StillImage> sti;
  ASSERT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
  bool on = false;
  transport.EnableButtonEvents(0);
  ASSERT_EQ(sti->GetHwNotificationState("emulated-0", &on), plat::kStiOk);
  EXPECT_FALSE(on);
  transport.EnableButtonEvents(1);
  // The flag is still false from the first query, so a failed call here would show up in the next
  // check.
  sti->GetHwNotificationState("emulated-0", &on);
  EXPECT_TRUE(on);
}

TEST_F(StillImageToolKitTest, OpenDeviceByNameFindsTheDeviceAgain) {
  // The first device is an RK877-44 whose name contains RKQ887-75, so searching by name and
  // identifying by inquiry give different answers.
  devices_.Write(EmulatedDevices::Scanner("RK877-44") + "name = Network RKQ887-75 scanner\n" +
                 EmulatedDevices::Scanner("RKQ887-75") + "name = Veltrane RKQ887-75 on port 2\n");
  CStillImageToolKit transport(4);
  // Opening by name is refused until a device has been selected.
  EXPECT_EQ(transport.OpenDeviceByName("Veltrane", "RKQ887-75"), nk::kTkNotSupported);
  ASSERT_EQ(transport.SelectDevice(0, 0), nk::kTkOk);
  ASSERT_EQ(transport.OpenDeviceByName("VELTRANE", "RKQ887-75"), nk::kTkOk);
  int32_t kind = -1;
  ASSERT_EQ(transport.IdentifyDevice(&kind), nk::kTkOk);
  // The first device whose name holds the model text wins, whatever stands behind it.
  EXPECT_EQ(kind, 18);
  EXPECT_EQ(transport.OpenDeviceByName("Veltrane", "XX999"), nk::kTkNotIdentified);
  // The manual clock adds up the sleeps of the whole test: 9 waits of 300 ms, 2700 ms in total.
  EXPECT_EQ(clock_.SleptMs(), 9u * 300u);
}
