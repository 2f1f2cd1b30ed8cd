// The library through its exports only, as the programs use it, on emulated scanners.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatedDevices.h"
#include "tests/scanner/ScanParams.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn() hands the child the
// variables set by EmulatedDevices, so both processes use the same device file and runtime folder.
extern char** environ;

namespace {

// Every test starts with a single NK4777 on USB, and may replace it through devices_.Write()
// before it opens anything. The library keeps its open scanner, interface and logging mode for the
// whole process, so TearDown() has to put them back for the next test.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { devices_.Write(EmulatedDevices::Scanner("NK4777")); }
  void TearDown() override {
    // Closing comes first, because selecting an interface answers NK_ERR_BUSY while a scanner is
    // open.
    NKClose();
    NKSelectInterface(0, nullptr, 0);
    NKSetLoggingMode(0);
  }
  // The folder is deleted with the fixture object, after TearDown(), so it still exists while
  // NKClose() runs.
  EmulatedDevices devices_;
};

// A second process that holds a scanner open through the library until released.
class Holder {
 public:
  // Starts the holder program with the interface number and the model as arguments. One pipe
  // becomes its standard input and keeps it waiting, the other its standard output and carries its
  // answer.
  Holder(int interfaceNumber, const char* model) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // If the child kept the write end of its own input pipe, closing release_ in the parent would
    // never give it an end of file.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    // The text needs a name of its own, since argv only points into it and it must last until
    // posix_spawn() has returned.
    const std::string interfaceText = std::to_string(interfaceNumber);
    char* argv[] = {const_cast<char*>(NORVIK_HOLDER), const_cast<char*>(interfaceText.c_str()),
                    const_cast<char*>(model), nullptr};
    // With pid_ at -1 after a failed start, Release() has no process to wait for.
    if (posix_spawn(&pid_, NORVIK_HOLDER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent has closed its copies of the child's ends, so a read from reply_ ends when the
    // child exits instead of blocking forever.
    release_ = toChild[1];
    reply_ = fromChild[0];
  }
  ~Holder() { Release(); }

  // The holder's open result.
  std::string Result() {
    // Reads one byte at a time up to the line end and blocks until the child has answered, so it
    // also tells the test when the child's open is over. A child that ends without an answer gives
    // an empty text.
    std::string text;
    char c;
    while (::read(reply_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  void Release() {
    // The pipe must be closed before waitpid(), or parent and child would wait for each other.
    // Each field returns to -1, so the destructor can call this again after a test has done so.
    // Once it returns, the child has ended and no longer holds the library.
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (reply_ >= 0) ::close(reply_);
    reply_ = -1;
  }

 private:
  // These values mean "nothing held", so Release() does nothing if the constructor returned early.
  pid_t pid_ = -1;
  int release_ = -1;
  int reply_ = -1;
};

}  // namespace

TEST_F(ExportsTest, SelectInterfaceChecksTypeAndRecord) {
  EXPECT_EQ(NKSelectInterface(7, nullptr, 0), NK_ERR_ARGUMENT);
  // With only the low 16 bits counted, -1 becomes 0xFFFF and is refused like 7, while 0x10004
  // becomes 4.
  EXPECT_EQ(NKSelectInterface(-1, nullptr, 0), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKSelectInterface(0x10004, nullptr, 0), NK_OK);  // only the low 16 bits count

  const int32_t size = sizeof(NKSelectInterfaceRecord);
  // Interface 2 needs a record. Each refusal below spoils one thing in this valid one: the
  // pointer, the size passed, the size stored in the record, or the name.
  NKSelectInterfaceRecord record{sizeof(NKSelectInterfaceRecord), "127.0.0.1", "client"};
  EXPECT_EQ(NKSelectInterface(2, nullptr, size), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKSelectInterface(2, &record, size - 1), NK_ERR_ARGUMENT);
  NKSelectInterfaceRecord badSize = record;
  badSize.size = 12;
  EXPECT_EQ(NKSelectInterface(2, &badSize, size), NK_ERR_ARGUMENT);
  NKSelectInterfaceRecord noName = record;
  noName.name = nullptr;
  EXPECT_EQ(NKSelectInterface(2, &noName, size), NK_ERR_ARGUMENT);
  // The refused selections kept interface 4.
  EXPECT_EQ(NKEnumScannerEx(2, nullptr, 0, nullptr, nullptr), NK_ERR_ARGUMENT);
  NKScannerInfo info{};
  EXPECT_EQ(NKOpen("NK4777", 0, &info), NK_OK);
  // The scanner has to be closed here, or the next selection would answer NK_ERR_BUSY.
  NKClose();

  // A host name of 400 characters passes the selection, and the failure shows only when the
  // interface is used. The record just points to the text, so longHost lives until the end of the
  // test.
  const std::string longHost(400, '1');
  NKSelectInterfaceRecord longRecord{sizeof(NKSelectInterfaceRecord), longHost.c_str(), "client"};
  EXPECT_EQ(NKSelectInterface(2, &longRecord, size), NK_OK);
  // The start values -1 and 9 show that a failed enumeration still sets both outputs to 0.
  int32_t needed = -1;
  uint32_t count = 9;
  EXPECT_EQ(NKEnumScannerEx(2, nullptr, 0, &needed, &count), NK_ERR_SHARING_PACKAGE);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_ERR_SHARING_PACKAGE);
}

TEST_F(ExportsTest, EnumeratesOpensAndClosesOnInterfaceFour) {
  ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  int32_t needed = -1;
  uint32_t count = 7;
  // Asking without a buffer gives the size to allocate. The count is the number of records
  // delivered, so it is 0 although one scanner was found.
  EXPECT_EQ(NKEnumScanner(nullptr, 0, &needed, &count), NK_ERR_BUFFER_SMALL);
  EXPECT_EQ(needed, static_cast<int32_t>(sizeof(NKScannerInfo)));
  EXPECT_EQ(count, 0u);
  std::vector<NKScannerInfo> found(2);
  ASSERT_EQ(NKEnumScanner(found.data(), sizeof(NKScannerInfo) * 2, &needed, &count), NK_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(found[0].id, 0);
  EXPECT_STREQ(found[0].vendor, "VELTRANE");
  EXPECT_STREQ(found[0].model, "NK4777");
  // In the byte order of firmware versions, 0x0001 is 1.00: the low byte is the number before the
  // point.
  EXPECT_EQ(found[0].firmwareVersion, 0x0001);
  EXPECT_EQ(NKInquiryOption(), NK_ERR_NOT_OPEN);

  NKScannerInfo info{};
  // The lower-case name is accepted, and info returns it in the spelling "NK4777".
  ASSERT_EQ(NKOpen("nk4777", 0, &info), NK_OK);
  EXPECT_EQ(info.id, 0);
  EXPECT_STREQ(info.vendor, "VELTRANE");
  EXPECT_STREQ(info.model, "NK4777");
  EXPECT_EQ(NKInquiryOption(), NK_INQUIRY_OPEN);
  EXPECT_EQ(NKGetScannerStatus(), NK_OK);
  uint32_t detail = 5;
  EXPECT_EQ(NKGetScannerStatusEx(&detail), NK_OK);
  EXPECT_EQ(detail, 0u);

  // An open scanner blocks a second open, a new interface and every enumeration, even for another
  // interface. The device list call returns a handle and no result code, so its refusal is a null
  // handle.
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_ERR_BUSY);
  EXPECT_EQ(NKSelectInterface(0, nullptr, 0), NK_ERR_BUSY);
  EXPECT_EQ(NKEnumScanner(found.data(), sizeof(NKScannerInfo) * 2, &needed, &count), NK_ERR_BUSY);
  EXPECT_EQ(NKEnumScannerEx(1, nullptr, 0, &needed, &count), NK_ERR_BUSY);
  EXPECT_EQ(NKCreateDeviceList(nullptr), nullptr);

  NKClose();
  EXPECT_EQ(NKInquiryOption(), NK_ERR_NOT_OPEN);
  // A second close in a row has no effect, and the scanner can be opened again afterwards.
  // TearDown() closes that last one.
  NKClose();
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_OK);
}

TEST_F(ExportsTest, EnumerationOnScsiFindsEveryId) {
  // On SCSI the target number of each entry becomes the scanner's id, so the ids found are 0 and 4
  // and not 0 and 1.
  devices_.Write(EmulatedDevices::Scanner("NK4777", "scsi", 0) + EmulatedDevices::Scanner("NK4477", "scsi", 4));
  ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_SCSI, nullptr, 0), NK_OK);
  int32_t needed = -1;
  uint32_t count = 0;
  EXPECT_EQ(NKEnumScannerEx(1, nullptr, 0, &needed, &count), NK_ERR_BUFFER_SMALL);
  EXPECT_EQ(needed, static_cast<int32_t>(2 * sizeof(NKScannerInfo)));
  std::vector<NKScannerInfo> found(2);
  // needed goes in by value as the buffer size and by address as an output, so the call still sees
  // the size from the query above.
  ASSERT_EQ(NKEnumScanner(found.data(), needed, &needed, &count), NK_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(found[0].id, 0);
  EXPECT_STREQ(found[0].model, "NK4777");
  EXPECT_EQ(found[1].id, 4);
  EXPECT_STREQ(found[1].model, "NK4477");
}

TEST_F(ExportsTest, OpenFailuresOfEachKind) {
  struct Case {
    int32_t interfaceNumber;
    const char* model;
    int32_t id;
    int32_t result;
  };
  // A bad id, a null name and an unknown name are argument errors. A known model that is not
  // attached gives NK_ERR_NO_SCANNER, and interfaces 0 and 1 give NK_ERR_NO_ADAPTER, since the
  // only device is on USB.
  const Case cases[] = {{4, "NK4777", 7, NK_ERR_ARGUMENT},  {4, nullptr, 0, NK_ERR_ARGUMENT},
                        {4, "NOSUCH", 0, NK_ERR_ARGUMENT},  {4, "NK4477", 0, NK_ERR_NO_SCANNER},
                        {0, "NK4777", 0, NK_ERR_NO_ADAPTER}, {1, "NK4777", 0, NK_ERR_NO_ADAPTER}};
  for (const Case& c : cases) {
    ASSERT_EQ(NKSelectInterface(c.interfaceNumber, nullptr, 0), NK_OK);
    EXPECT_EQ(NKOpen(c.model, c.id, nullptr), c.result) << c.interfaceNumber << " " << (c.model ? c.model : "null");
    // A failed open must leave nothing open, or the selection of the next case would answer
    // NK_ERR_BUSY.
    EXPECT_EQ(NKInquiryOption(), NK_ERR_NOT_OPEN);
  }
  devices_.Write("");
  // The last case left interface 1 selected. On interface 4 an empty device file means no scanner,
  // not a missing adapter.
  NKSelectInterface(4, nullptr, 0);
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_ERR_NO_SCANNER);
}

// Every export refuses without an open scanner, each with its own code.
TEST_F(ExportsTest, ArgumentAndStateChecksWithoutAScanner) {
  uint8_t buffer[64];
  int32_t a = 0;
  int32_t b = 0;
  int16_t s = 0;
  uint32_t u = 0;
  // The lambdas refer to the local buffers above and run before those go out of scope. The names
  // only label a failure.
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"NKScanStart", [] { return NKScanStart(nullptr, 0, 0); }},
      {"NKGetImage", [&] { return NKGetImage(buffer, 1, &a, &b); }},
      {"NKGetScannerStatus", [] { return NKGetScannerStatus(); }},
      {"NKGetScannerStatusEx", [&] { return NKGetScannerStatusEx(&u); }},
      {"NKSetThreshold", [] { return NKSetThreshold(10); }},
      {"NKSetEdgeSharpening", [] { return NKSetEdgeSharpening(1); }},
      {"NKSetPreScanPosition", [] { return NKSetPreScanPosition(100); }},
      {"NKSetRockerModeEnh", [] { return NKSetRockerModeEnh(1, 0, 10); }},
      {"NKSetLoadMedium", [] { return NKSetLoadMedium(0); }},
      {"NKSetStageMode", [] { return NKSetStageMode(0); }},
      {"NKGetMediumEdgeInfo", [&] { return NKGetMediumEdgeInfo(buffer, 20); }},
      {"NKGetPaperType", [&] { return NKGetPaperType(&a); }},
      {"NKAutoDetectDocSize", [&] { return NKAutoDetectDocSize(0, &s); }},
      {"NKSetEnableSleepMode", [] { return NKSetEnableSleepMode(1, 0); }},
      {"NKGetSleepTimer", [&] { return NKGetSleepTimer(&s); }},
      {"NKBeginDiagnostics", [] { return NKBeginDiagnostics(0, 0); }},
  };
  // NKScanStart gets a null block as well, yet answers NK_ERR_NOT_OPEN: the missing scanner is
  // reported before the bad argument.
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), NK_ERR_NOT_OPEN) << name;
  EXPECT_EQ(NKSetRockerMode(), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKInquiryOption(), NK_ERR_NOT_OPEN);
  // The Diag and Adjust calls have number ranges of their own. Without a scanner they answer 501
  // and 201; with one open, 503 means that no diagnostic session runs and 202 is a bad argument.
  EXPECT_EQ(DiagStartMotor(0, 0), 501);
  EXPECT_EQ(DiagTestCisAFE(0, buffer, 1), 501);
  EXPECT_EQ(AdjustGetDetailInfo(reinterpret_cast<char*>(buffer), 64), 201);
  EXPECT_EQ(AdjustGetScannerStatus(0, &a), 201);
  EXPECT_EQ(AdjustGetMotorSpeed(&s), 201);
  // These two return nothing, so the check is that they can be called without a scanner.
  NKEndDiagnostics();
  NKScanStop();
}

TEST_F(ExportsTest, ArgumentAndStateChecksOnAnOpenScanner) {
  NKSelectInterface(4, nullptr, 0);
  ASSERT_EQ(NKOpen("NK4777", 0, nullptr), NK_OK);
  uint8_t buffer[64];
  int32_t a = 0;
  int32_t b = 0;
  int16_t s = 0;
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t result;
  };
  // NK_ERR_NOT_ALLOWED_NOW is about the moment, such as a prescan setting outside a prescan, and
  // NK_ERR_NOT_SUPPORTED about the model. NKGetImage answers NK_ERR_ARGUMENT even to a proper
  // request while no scan runs, so that code alone does not tell the two causes apart.
  const std::vector<Case> cases = {
      {"NKGetImage null buffer", [&] { return NKGetImage(nullptr, 1, &a, &b); }, NK_ERR_ARGUMENT},
      {"NKGetImage 0 lines", [&] { return NKGetImage(buffer, 0, &a, &b); }, NK_ERR_ARGUMENT},
      {"NKGetImage 256 lines", [&] { return NKGetImage(buffer, 256, &a, &b); }, NK_ERR_ARGUMENT},
      {"NKGetImage not scanning", [&] { return NKGetImage(buffer, 1, &a, &b); }, NK_ERR_ARGUMENT},
      {"NKScanStart null block", [] { return NKScanStart(nullptr, 0, 0); }, NK_ERR_ARGUMENT},
      {"NKSetRockerMode", [] { return NKSetRockerMode(); }, NK_ERR_ARGUMENT},
      {"NKSetThreshold outside a prescan", [] { return NKSetThreshold(10); }, NK_ERR_NOT_ALLOWED_NOW},
      {"NKSetWhiteLevel outside a prescan", [] { return NKSetWhiteLevel(0); }, NK_ERR_NOT_ALLOWED_NOW},
      {"NKSetPreScanPosition outside a prescan", [] { return NKSetPreScanPosition(10); }, NK_ERR_NOT_ALLOWED_NOW},
      {"NKSetLoadMedium 5", [] { return NKSetLoadMedium(5); }, NK_ERR_ARGUMENT},
      {"NKSetLoadMedium -1", [] { return NKSetLoadMedium(-1); }, NK_ERR_ARGUMENT},
      {"NKGetMediumEdgeInfo 16 bytes", [&] { return NKGetMediumEdgeInfo(buffer, 16); }, NK_ERR_ARGUMENT},
      {"NKGetMediumEdgeInfo null", [] { return NKGetMediumEdgeInfo(nullptr, 20); }, NK_ERR_ARGUMENT},
      {"NKGetPaperType null", [] { return NKGetPaperType(nullptr); }, NK_ERR_ARGUMENT},
      {"NKAutoDetectDocSize null", [] { return NKAutoDetectDocSize(0, nullptr); }, NK_ERR_ARGUMENT},
      {"NKSetEnableSleepMode without power saving", [] { return NKSetEnableSleepMode(1, 0); }, NK_ERR_NOT_SUPPORTED},
      {"NKGetSleepTimer without power saving", [&] { return NKGetSleepTimer(&s); }, NK_ERR_NOT_SUPPORTED},
      {"NKBeginDiagnostics reserved", [] { return NKBeginDiagnostics(0, 1); }, NK_ERR_ARGUMENT},
      {"NKBeginDiagnostics without diagnostics", [] { return NKBeginDiagnostics(0, 0); }, NK_ERR_NOT_SUPPORTED},
      {"NKAutoDetectDocSize without detection", [&] { return NKAutoDetectDocSize(0, &s); }, NK_ERR_NOT_SUPPORTED},
      {"NKSetStageMode on a model without loading modes", [] { return NKSetStageMode(0); }, NK_ERR_ARGUMENT},
      {"NKSetStageMode -1", [] { return NKSetStageMode(-1); }, NK_ERR_ARGUMENT},
      {"DiagStartMotor outside the session", [] { return DiagStartMotor(0, 0); }, 503},
      {"DiagSetMotorSpeed outside the session", [] { return DiagSetMotorSpeed(9); }, 503},
      {"AdjustGetMotorSpeed null", [] { return AdjustGetMotorSpeed(nullptr); }, 202},
      {"AdjustGetScannerStatus reserved", [&] { return AdjustGetScannerStatus(1, &a); }, 202},
      {"AdjustGetScannerStatus", [&] { return AdjustGetScannerStatus(0, &a); }, 0},
      {"NKInquiryOption", [] { return NKInquiryOption(); }, NK_INQUIRY_OPEN},
  };
  // All cases run in order on the same open scanner, and the last one confirms that the refusals
  // before it did not close it.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.result) << c.name;
  // s started at 0 and was only passed to calls that were refused, so -1 shows that a refusal can
  // still write its output.
  EXPECT_EQ(s, -1);
}

TEST_F(ExportsTest, ChecksThatDependOnTheModel) {
  devices_.Write(EmulatedDevices::Scanner("JK677-74", "usb", 0, "Ubo"));
  NKSelectInterface(4, nullptr, 0);
  ASSERT_EQ(NKOpen("JK677-74", 0, nullptr), NK_OK);
  int32_t a = 0;
  // The NK4777 answers the sleep calls with NK_ERR_NOT_SUPPORTED. This model has the feature, so
  // the calls get as far as checking their arguments.
  EXPECT_EQ(NKSetEnableSleepMode(1, 1), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKGetEnableSleepMode(&a, nullptr), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKGetSleepTimer(nullptr), NK_ERR_ARGUMENT);
  // 59 and 7200 both lie outside the accepted range.
  EXPECT_EQ(NKSetSleepTimer(59), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKSetSleepTimer(7200), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKSetStageMode(31), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKSetStageMode(-3), NK_ERR_ARGUMENT);
  uint8_t edge[20];
  // EXPECT_NE only asks that the argument check is passed, whatever the scanner then answers.
  EXPECT_NE(NKGetMediumEdgeInfo(edge, 20), NK_ERR_ARGUMENT);
  NKClose();

  // One device at a time, so that no open waits out a device of another model first.
  devices_.Write(EmulatedDevices::Scanner("RK677-47"));
  // Interface 4 is not selected again, because the selection outlasts NKClose().
  ASSERT_EQ(NKOpen("RK677-47", 0, nullptr), NK_OK);
  EXPECT_EQ(NKSetStageMode(-1), NK_ERR_ARGUMENT);
  // The limit depends on the model: 30 passes the argument check here, while 31 was refused on the
  // JK677-74.
  EXPECT_NE(NKSetStageMode(30), NK_ERR_ARGUMENT);
}

TEST_F(ExportsTest, DeviceListHandlesAreChecked) {
  int32_t count = 5;
  EXPECT_EQ(NKGetDeviceListSize(nullptr, &count), NK_ERR_ARGUMENT);
  EXPECT_EQ(count, 0);
  NKDeviceInfo info;
  // The address is real memory, but NKCreateDeviceList() never returned it, so it must be refused
  // and not read as a list.
  NKDeviceListHandle bogus = reinterpret_cast<NKDeviceListHandle>(&info);
  EXPECT_EQ(NKGetDeviceInfo(bogus, 0, &info), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKDeleteDeviceList(bogus), NK_ERR_ARGUMENT);

  devices_.Write(EmulatedDevices::Scanner("RK877-44jZ") + EmulatedDevices::Scanner("KE677"));
  // Without a filter the list holds the RK877-44jZ but not the KE677, which is why the count is 1.
  NKDeviceListHandle list = NKCreateDeviceList(nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(NKGetDeviceListSize(list, &count), NK_OK);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(NKGetDeviceInfo(list, 0, &info), NK_OK);
  EXPECT_STREQ(info.model, "RK877-44jZ");
  EXPECT_EQ(info.interfaceNumber, NK_INTERFACE_STI_USB_NETWORK);
  // Indexes start at 0, so the count itself is the first one out of range.
  EXPECT_EQ(NKGetDeviceInfo(list, static_cast<uint32_t>(count), &info), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKGetDeviceInfo(list, 0, nullptr), NK_ERR_ARGUMENT);
  EXPECT_EQ(NKDeleteDeviceList(list), NK_OK);
  // The handle is no longer valid after the first delete, and a second one gets the same answer as
  // the bogus handle.
  EXPECT_EQ(NKDeleteDeviceList(list), NK_ERR_ARGUMENT);

  // A filter with the wrong signature is ignored; a right one chooses the brands.
  NKDeviceFilter filter{sizeof(NKDeviceFilter), 0x12345678, 0x01, {}};
  list = NKCreateDeviceList(&filter);
  ASSERT_EQ(NKGetDeviceListSize(list, &count), NK_OK);
  EXPECT_EQ(count, 1);
  NKDeleteDeviceList(list);
  filter.signature = NK_DEVICE_FILTER_SIGNATURE;
  // Now the mask 0x01 counts and both scanners are listed. The step from 1 to 2 is what shows that
  // the filter was used.
  list = NKCreateDeviceList(&filter);
  ASSERT_EQ(NKGetDeviceListSize(list, &count), NK_OK);
  EXPECT_EQ(count, 2);
  NKDeleteDeviceList(list);
}

TEST_F(ExportsTest, ASecondProcessSeesTheLibraryInUse) {
  NKSelectInterface(4, nullptr, 0);
  Holder holder(4, "NK4777");
  // The answer has to be read before the calls below, since only then is the child's open known to
  // be finished.
  ASSERT_EQ(holder.Result(), "0");
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_ERR_BUSY);
  int32_t needed = 0;
  uint32_t count = 0;
  EXPECT_EQ(NKEnumScanner(nullptr, 0, &needed, &count), NK_ERR_BUSY);
  // Release() returns only after the child has ended, so the open that follows does not race with
  // it.
  holder.Release();
  EXPECT_EQ(NKOpen("NK4777", 0, nullptr), NK_OK);
}

TEST_F(ExportsTest, LoggingModeWritesTheTraceLog) {
  NKSelectInterface(4, nullptr, 0);
  // Logging is switched on before the open, as the INQUIRY expected in the log is sent while
  // opening. TearDown() switches it off again.
  NKSetLoggingMode(1);
  ASSERT_EQ(NKOpen("NK4777", 0, nullptr), NK_OK);
  NKClose();
  const std::string log = devices_.ReadTraceLog();
  EXPECT_NE(log.find("CM: INQUIRY\r\n"), std::string::npos);
  // 160 is the length of the INQUIRY data, and the log lines end with a carriage return and a line
  // feed.
  EXPECT_NE(log.find("DI: 160 Bytes\r\n"), std::string::npos);
  EXPECT_NE(log.find("CM: TEST UNIT READY\r\n"), std::string::npos);
}

TEST_F(ExportsTest, ScansAWholeImageThroughTheExports) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  ASSERT_EQ(NKOpen("RK877-44", 0, nullptr), NK_OK);
  const NKScanParams p = nk::test::ScanParams();
  // Only the resolution differs from the valid block. The refused start must leave no scan
  // running, or the next one would answer NK_ERR_SCAN_RUNNING.
  NKScanParams refused = p;
  refused.resolution = 500;
  EXPECT_EQ(NKScanStart(&refused, 0, 0), NK_ERR_ARGUMENT);
  ASSERT_EQ(NKScanStart(&p, 0, 0), NK_OK);
  EXPECT_EQ(NKScanStart(&p, 0, 0), NK_ERR_SCAN_RUNNING);
  EXPECT_EQ(NKGetImage(nullptr, 10, nullptr, nullptr), NK_ERR_ARGUMENT);

  // Room for 100 lines of 784 bytes, matching the 100 lines asked for in each call.
  std::vector<uint8_t> buffer(784 * 100);
  int64_t lines = 0;
  int32_t result = NK_OK;
  // NK_ERR_NO_DATA_YET only means to ask again, so the loop goes on. The limit of 1000 calls keeps
  // a scan that never ends from hanging the test.
  for (int calls = 0; calls < 1000 && (result == NK_OK || result == NK_ERR_NO_DATA_YET); ++calls) {
    int32_t read = 0;
    result = NKGetImage(buffer.data(), 100, &read, nullptr);
    // Lines are added before the result is looked at, so those delivered with the final code count
    // too. The 472 lines take at least five calls: four of 100 and one of 72.
    lines += read;
  }
  EXPECT_EQ(result, NK_ERR_END_OF_IMAGE);
  EXPECT_EQ(lines, 472);
  NKScanStop();
  // A second stop has no effect. The image call then fails although its buffer and line count are
  // valid, because no scan runs any more.
  NKScanStop();
  EXPECT_EQ(NKGetImage(buffer.data(), 10, nullptr, nullptr), NK_ERR_ARGUMENT);
  // The same parameters start a new scan without another open, and NKClose() is then called while
  // that scan is still running.
  EXPECT_EQ(NKScanStart(&p, 0, 0), NK_OK);
  NKClose();
}
