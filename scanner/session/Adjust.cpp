// The service commands of the open session: identification texts, sensor and precision tables,
// density levels, calibration runs, firmware, shading data, user memory, pixel data, the older
// partner family's text diagnostics and the scanner-unique records.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/AdjustCodes.h"
#include "scanner/session/DiagnosticReplies.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/LibraryClock.h"

namespace nk {
namespace {

// Covers both text areas that AdjustGetDetailInfo cuts out: 36 + 60 ends at 96 and 96 + 64 ends at
// 160, so neither copy passes the end of the inquiry buffer.
constexpr int32_t kDetailInquiryBytes = 160;
// The test codes are the first byte of a diagnostic page. DiagnosticExchange compares that byte
// with runningTest_, where 0 means no test is running, so no test may use the code 0.
constexpr BYTE kMotorSpeedTest = 0x8D;
constexpr BYTE kSystemTest = 0x87;
constexpr BYTE kCalibrationTest = 0x82;
constexpr BYTE kMotorCalibrationTest = 0xA3;
constexpr BYTE kLeftRightStitchTest = 0xA2;
constexpr BYTE kFrontBackStitchTest = 0x90;
constexpr BYTE kSensorQueryTest = 0x8E;
// Characters without the terminator: a caller of AdjustLeftRightStitch must supply at least 231
// bytes.
constexpr int32_t kStitchTextLimit = 230;
constexpr int32_t kMonitorBufferBytes = 256;
// 245 characters and their terminator take 246 bytes, which must stay within kMonitorBufferBytes.
constexpr int32_t kMonitorTextLimit = 245;
constexpr uint32_t kNormalizePositionCount = 5669;
constexpr uint32_t kNormalizeSettleMs = 5000;
constexpr uint32_t kNormalizePollMs = 1000;
constexpr uint64_t kNormalizeLimitMs = 10 * 60 * 1000;
constexpr uint32_t kFirmwareEraseWaitMs = 4000;

constexpr char kUnrecognisedTarget[] = "Unable to recognize test target";
constexpr char kMotorOutOfRange[] = "Motor speed out of range";
constexpr char kMotorConstant[] = "Motor speed constant is ";
// Ends in the "1:" that AdjustLeftRightStitch keeps as the start of the text it hands back, so a
// change here also changes the offsets computed there.
constexpr char kStitchOffsets[] = "Stitch Offsets are  1:";

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The sets below hold model indexes and decide which commands a model is offered. They overlap
// without being equal: 10 takes density and gamma but no colour commands, 13 and 14 take density
// but no gamma, and 17 is in none of them.
bool ColourSet(int32_t i) { return i == 13 || i == 14 || i == 16 || InRange(i, 18, 65); }
bool DensitySet(int32_t i) { return i == 10 || ColourSet(i); }
bool GammaSet(int32_t i) { return i == 10 || i == 16 || InRange(i, 18, 65); }
bool MemorySet(int32_t i) { return i == 16 || InRange(i, 18, 65); }
bool CurrentSet(int32_t i) { return InRange(i, 18, 65); }
bool FirstPartners(int32_t i) { return i == 4 || i == 5; }

}  // namespace

// A failed command: the sense first, so that the scanner's error condition is cleared.
#define NK_FAIL_IF(expr, code)    \
  do {                            \
    if ((expr) != kTkOk) {        \
      ReadSense(nullptr, nullptr); \
      return (code);              \
    }                             \
  } while (0)

int32_t CScanner::AdjustGetDetailInfo(char* buffer, int32_t bytes, bool fpga) {
  if (!IsOwnFamily() || !buffer || bytes <= 0) return kAdjustNotNow;
  BYTE inquiry[kDetailInquiryBytes] = {};
  NK_FAIL_IF(transport_->Inquiry(inquiry, kDetailInquiryBytes), kAdjustFailed);
  // Cleared only after the inquiry has succeeded, so a failure leaves the caller's buffer as it
  // was. The text is zero-terminated for certain only when the buffer is longer than the area, at
  // least 61 bytes here or 65 for the fpga text.
  std::memset(buffer, 0, static_cast<size_t>(bytes));
  const int32_t at = fpga ? 96 : 36;
  const int32_t most = fpga ? 64 : 60;
  std::memcpy(buffer, inquiry + at, static_cast<size_t>(std::min(most, bytes)));
  return 0;
}

int32_t CScanner::AdjustVerticalPrecision(int16_t selector, BYTE* buffer, int16_t bytes, bool set) {
  if (!IsOwnFamily() || !buffer || bytes <= 0) return kAdjustNotNow;
  // The selector matters only on these two models with a sensor mode; elsewhere it is ignored. It
  // must go out before the transfer, which carries no selector of its own.
  if ((modelIndex_ == 3 || modelIndex_ == 10) && capability_.flags.hasSensorMode) {
    BYTE mode = static_cast<BYTE>(selector);
    NK_FAIL_IF(transport_->Send(3, &mode, 1, 0), kAdjustFailed);
  }
  NK_FAIL_IF(set ? transport_->SetVerticalPrecision(buffer, bytes) : transport_->GetVerticalPrecision(buffer, bytes),
             kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustSensorControl(BYTE* buffer, int16_t bytes, bool set) {
  if (!IsOwnFamily() || !buffer || bytes <= 0) return kAdjustNotNow;
  NK_FAIL_IF(set ? transport_->SetSensorControl(buffer, bytes) : transport_->GetSensorControl(buffer, bytes, 0),
             kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustSetGammaTable(const BYTE* table, int16_t bytes) {
  if (!GammaSet(modelIndex_) || !table || bytes <= 0) return kAdjustNotNow;
  NK_FAIL_IF(transport_->LoadImageControl(1, 0, table, bytes), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustDensityLevel(BYTE* buffer, int16_t bytes, bool set) {
  if (!DensitySet(modelIndex_) || !buffer || bytes <= 0) return kAdjustNotNow;
  NK_FAIL_IF(set ? transport_->SetCisParameter(buffer, bytes) : transport_->GetCisParameter(buffer, bytes),
             kAdjustFailed);
  return 0;
}

// Sends the low byte of the mode and returns without waiting for the scanner. AdjustNormalizeEx
// ends with the same command when it has no mask.
int32_t CScanner::AdjustNormalize(int16_t mode) {
  if (!DensitySet(modelIndex_)) return kAdjustNotNow;
  BYTE value = static_cast<BYTE>(mode);
  NK_FAIL_IF(transport_->Send(128, &value, 1, 0), kAdjustFailed);
  return 0;
}

// Waits until the scanner is idle after moving the document; a scanner still busy after ten
// minutes is taken as failed rather than waited for without end.
int32_t CScanner::WaitUntilIdle() {
  // This wait and the one after the loop make even a scanner that is idle at once take ten
  // seconds.
  WaitMilliseconds(kNormalizeSettleMs);
  // Counts only the pauses between polls, not the time the status queries take. The first query
  // runs at 0 and the 601st at 600000, where a scanner still busy is given up.
  for (uint64_t waited = 0;; waited += kNormalizePollMs) {
    const int32_t status = GetStatus(nullptr);
    if (status == NK_OK) break;
    // Only not ready and warming up are worth waiting through; any other status ends the wait as a
    // failure.
    if (status != NK_ERR_NOT_READY && status != NK_ERR_WARMING_UP) return kAdjustFailed;
    if (waited >= kNormalizeLimitMs) return kAdjustFailed;
    WaitMilliseconds(kNormalizePollMs);
  }
  WaitMilliseconds(kNormalizeSettleMs);
  return 0;
}

int32_t CScanner::AdjustNormalizeEx(int16_t mode, const BYTE* mask, int16_t maskBytes) {
  // A negative mask length cannot be sent.
  if (!ColourSet(modelIndex_) || (mask && maskBytes < 0)) return kAdjustNotNow;
  if (modelIndex_ == 13 || modelIndex_ == 14 || modelIndex_ == 16) {
    // A refused positioning command is fatal only if the sense behind it is an error too; with
    // NK_OK from SenseStatus the wait for idle goes ahead.
    if (transport_->ObjectPosition(2, kNormalizePositionCount) != kTkOk && SenseStatus() != NK_OK)
      return kAdjustFailed;
    const int32_t idle = WaitUntilIdle();
    if (idle != 0) return idle;
  }
  // With a mask the mode only chooses the command, 34 for mode 6 and 31 for the rest, and is not
  // itself sent. An empty mask counts as none, and then the mode goes out as the value.
  if (mask && maskBytes != 0) {
    // Send also serves reads through the same buffer argument, so the caller's constant mask goes
    // out as a copy.
    std::vector<BYTE> data(mask, mask + maskBytes);
    NK_FAIL_IF(transport_->Send(mode == 6 ? 34 : 31, data.data(), static_cast<int32_t>(data.size()), 0), kAdjustFailed);
    return 0;
  }
  BYTE value = static_cast<BYTE>(mode);
  NK_FAIL_IF(transport_->Send(128, &value, 1, 0), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustChartCheckData(bool set) {
  if (!capability_.flags.hasChartCheck) return kAdjustNotNow;
  NK_FAIL_IF(transport_->Send(set ? 131 : 132, nullptr, 0, 0), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustSensorData(BYTE* buffer, int16_t bytes, bool set) {
  if (!ColourSet(modelIndex_) || !buffer || bytes <= 0) return kAdjustNotNow;
  // The last argument of Send is the direction: 0 sends the buffer, 1 fills it.
  if (transport_->Send(set ? 32 : 33, buffer, bytes, set ? 0 : 1) != kTkOk) {
    int32_t key = 0;
    ReadSense(&key, nullptr);
    // The sense key is the low four bits. Key 4, a hardware error in SCSI, gets its own result so
    // that the caller can tell it from a refused command.
    return (key & 0x0F) == 4 ? kAdjustNoAnswer : kAdjustFailed;
  }
  return 0;
}

// Takes one block per call, numbered from 0. Indexes 3 and 10 and the colour models get the block
// with its number and the block count; the older second generation gets it through WriteBuffer
// with a checksum appended, and there kind and blockCount are not used.
int32_t CScanner::AdjustDownloadFirmware(int16_t kind, const BYTE* block, int32_t bytes, int16_t blockNo,
                                         int16_t blockCount) {
  if (!block || bytes <= 0) return kAdjustNotNow;
  // The scanner restarts into the new firmware: the session must not release it at the close.
  firmwareDownloadStarted_ = true;
  const int32_t i = modelIndex_;
  if (i == 3 || i == 10 || ColourSet(i)) {
    NK_FAIL_IF(transport_->LoadFirmware(static_cast<BYTE>(kind), static_cast<BYTE>(blockNo),
                                        static_cast<BYTE>(blockCount), block, bytes),
               kAdjustFailed);
    return 0;
  }
  if (!IsOlderOemGen2()) return kAdjustNotNow;
  // Block 0 triggers the erase, so it must come first. A refused erase only has its sense cleared;
  // the wait and the write follow all the same.
  if (blockNo == 0) {
    BYTE erase = 4;
    if (transport_->Send(5, &erase, 1, 0) != kTkOk) ReadSense(nullptr, nullptr);
    WaitMilliseconds(kFirmwareEraseWaitMs);
  }
  std::vector<BYTE> data(block, block + bytes);
  // The low 16 bits of the byte sum follow the data, high byte first. Bytes FF FF 03 add up to
  // 0x201, so 02 01 is appended.
  uint32_t sum = 0;
  for (BYTE b : data) sum += b;
  data.push_back(static_cast<BYTE>(sum >> 8));
  data.push_back(static_cast<BYTE>(sum));
  // Buffer numbers start at 1, so block 0 goes to buffer 1. The size sent includes the two
  // checksum bytes.
  NK_FAIL_IF(transport_->WriteBuffer(static_cast<BYTE>(blockNo + 1), 0, data.data(), static_cast<int32_t>(data.size())),
             kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustGetShadingData(BYTE* buffer, int32_t bytes) {
  if (!buffer || bytes <= 0 || !(modelIndex_ == 0 || modelIndex_ == 1)) return kAdjustNotNow;
  std::vector<BYTE> read;
  std::vector<uint32_t> sum;
  // Both buffers are obtained before the light goes on, so running out of memory leaves the
  // scanner untouched.
  try {
    read.assign(static_cast<size_t>(bytes), 0);
    sum.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return kAdjustNoMemory;
  }
  NK_FAIL_IF(transport_->LightSource(1), kAdjustFailed);
  for (int pass = 0; pass < 10; ++pass) {
    NK_FAIL_IF(transport_->ReadImageSensor(read.data(), bytes), kAdjustFailed);
    // Ten readings can add up to 2550, far beyond a byte, hence the 32-bit sums.
    for (size_t k = 0; k < read.size(); ++k) sum[k] += read[k];
  }
  NK_FAIL_IF(transport_->LightSource(0), kAdjustFailed);
  // The average is cut, not rounded: a sum of 1279 gives 127. The caller's buffer is written only
  // here, after all ten readings and the light command have succeeded.
  for (size_t k = 0; k < sum.size(); ++k) buffer[k] = static_cast<BYTE>(sum[k] / 10);
  return 0;
}

int32_t CScanner::AdjustWriteShadingData(const BYTE* data, int32_t bytes) {
  if (!data || bytes <= 0 || !(modelIndex_ == 0 || modelIndex_ == 1)) return kAdjustNotNow;
  NK_FAIL_IF(transport_->WriteShadingData(data, bytes), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustUserMemory(int32_t page, BYTE* buffer, int32_t bytes, bool set) {
  if (!MemorySet(modelIndex_) || !buffer || bytes <= 0) return kAdjustNotNow;
  // The result of a read is passed on as GetUserMemory gives it, while a failed write is always
  // kAdjustFailed.
  if (!set) return GetUserMemory(page, buffer, bytes);
  NK_FAIL_IF(transport_->SetUserMemory(static_cast<BYTE>(page), buffer, bytes), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustGetPixelData(int32_t first, int32_t second, BYTE* buffer, int32_t bytes) {
  if (!CurrentSet(modelIndex_) || !buffer || bytes <= 0) return kAdjustNotNow;
  NK_FAIL_IF(transport_->GetPixelData(first, second, buffer, bytes), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustSetWhiteBlackLevel(int16_t white, int16_t black) {
  if (!CurrentSet(modelIndex_)) return kAdjustNotNow;
  BYTE data[4];
  // White first, then black, each as two bytes with the high byte first: 0x0102 and 3 become 01 02
  // 00 03. A negative level keeps its bit pattern, so -1 is sent as FF FF.
  plat::WriteBE(data, 2, static_cast<uint16_t>(white));
  plat::WriteBE(data + 2, 2, static_cast<uint16_t>(black));
  NK_FAIL_IF(transport_->Send(35, data, 4, 0), kAdjustFailed);
  return 0;
}

// Has no model check of its own: a scanner that does not take the command shows up as
// kAdjustFailed.
int32_t CScanner::AdjustAutoAdjustment() {
  NK_FAIL_IF(transport_->Send(129, nullptr, 0, 0), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustAutoVerticalPrecision(BYTE* buffer, int16_t bytes, bool set) {
  if (!buffer || bytes <= 0) return kAdjustNotNow;
  NK_FAIL_IF(set ? transport_->SetAutoVerticalPrecision(buffer, bytes)
                 : transport_->GetAutoVerticalPrecision(buffer, bytes),
             kAdjustFailed);
  return 0;
}

// ---- Text diagnostics of the older partner family ----

int32_t CScanner::DiagnosticExchange(const BYTE* page, int32_t pageBytes, BYTE* reply, int32_t replyBytes) {
  // The page goes out only when its test is not already running; further calls with the same first
  // byte just fetch the next reply. Parameters after that byte therefore reach the scanner only
  // when a test starts.
  if (page[0] != runningTest_) {
    if (transport_->SendDiagnostic(4, page, pageBytes) != kTkOk) {
      ReadSense(nullptr, nullptr);
      // 1 means the page was refused and 2 below means no reply came. Neither is 0 or 4, the
      // answers on which callers keep polling, so a transport failure ends their loops.
      return 1;
    }
    // Noted only after the page was accepted, so a failed start is tried again by the next call.
    runningTest_ = page[0];
  }
  if (transport_->ReceiveDiagnostic(0, 0, reply, replyBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return 2;
  }
  // The state is the fifth byte, so replyBytes must be at least 5. Either bit of 0x81 marks the
  // test as over, and the next call with the same page starts it afresh.
  const BYTE state = reply[4];
  if (state & 0x81) runningTest_ = 0;
  return DiagnosticAnswer(state);
}

int32_t CScanner::EndDiagnosticTest() {
  static constexpr BYTE kEnd[4] = {0x80, 0, 0, 0};
  // runningTest_ is cleared only once the scanner has accepted the end page; on failure it keeps
  // its value.
  NK_FAIL_IF(transport_->SendDiagnostic(4, kEnd, sizeof kEnd), kAdjustNoAnswer);
  runningTest_ = 0;
  return 0;
}

// Runs a test until it has an answer, ends it and hands back the answer and the reply's text.
int32_t CScanner::RunTextTest(const BYTE* page, int32_t pageBytes, std::string* text) {
  BYTE reply[kDiagnosticReplyBytes];
  int32_t answer = 0;
  do {
    // Cleared for each poll so that a shorter reply does not keep the tail of an earlier one.
    std::memset(reply, 0, sizeof reply);
    answer = DiagnosticExchange(page, pageBytes, reply, kDiagnosticReplyBytes);
  } while (answer == 0 || answer == 4);
  if (text) *text = DiagnosticReplyText(reply, kDiagnosticReplyBytes);
  const int32_t ended = EndDiagnosticTest();
  // Negated so that callers can tell a failed end from a test answer: -207 comes back here and
  // they return it as 207.
  if (ended != 0) return -ended;
  return answer;
}

BYTE CScanner::QuerySensorByte() {
  static constexpr BYTE kPage[5] = {kSensorQueryTest, 0, 0, 1, 0};
  BYTE reply[kDiagnosticReplyBytes] = {};
  // Answer 5 is a finished test with a result. Anything else, or a reply that cannot be parsed,
  // gives 0, which a caller cannot tell from a reported 0.
  if (DiagnosticExchange(kPage, sizeof kPage, reply, kDiagnosticReplyBytes) != 5) return 0;
  const int32_t sensor = ParseSensorByte(reply, kDiagnosticReplyBytes);
  return sensor < 0 ? 0 : static_cast<BYTE>(sensor);
}

int32_t CScanner::ReadMotorSpeed(int16_t* speed) {
  static constexpr BYTE kPage[4] = {kMotorSpeedTest, 0, 0, 0};
  BYTE reply[kDiagnosticReplyBytes] = {};
  if (DiagnosticExchange(kPage, sizeof kPage, reply, kDiagnosticReplyBytes) != 5) return kAdjustFailed;
  return ParseMotorSpeed(reply, kDiagnosticReplyBytes, speed) ? 0 : kAdjustFailed;
}

int32_t CScanner::AdjustGetMotorSpeed(int16_t* speed) {
  if (!FirstPartners(modelIndex_) || !speed) return kAdjustNotNow;
  int16_t value = 0;
  const int32_t result = ReadMotorSpeed(&value);
  // Written only on success; after a failure the caller's value stands.
  if (result == 0) *speed = value;
  return result;
}

int32_t CScanner::AdjustFullSystemTest(bool oneStep) {
  if (!IsOlderOemFamily()) return kAdjustNotNow;
  static constexpr BYTE kPage[4] = {kSystemTest, 0, 0, 0};
  // One exchange per call: the first starts the test, later ones poll it. The caller repeats the
  // call as long as it gets kAdjustRunning, and the test is ended only once the answer is final.
  if (oneStep) {
    BYTE reply[kDiagnosticReplyBytes] = {};
    const int32_t answer = DiagnosticExchange(kPage, sizeof kPage, reply, kDiagnosticReplyBytes);
    if (answer == 0 || answer == 4) return kAdjustRunning;
    const int32_t ended = EndDiagnosticTest();
    if (ended != 0) return ended;
    return answer == 5 ? 0 : kAdjustFailed;
  }
  const int32_t answer = RunTextTest(kPage, sizeof kPage, nullptr);
  if (answer < 0) return -answer;
  return answer == 5 ? 0 : kAdjustFailed;
}

int32_t CScanner::AdjustCalibration() {
  if (!IsOlderOemFamily()) return kAdjustNotNow;
  static constexpr BYTE kPage[4] = {kCalibrationTest, 0, 0, 1};
  const int32_t answer = RunTextTest(kPage, sizeof kPage, nullptr);
  if (answer < 0) return -answer;
  return answer == 5 ? 0 : kAdjustFailed;
}

// The document back to the start position before and after the adjustments that read a target.
int32_t CScanner::PositionDocument(int32_t count) {
  NK_FAIL_IF(transport_->ObjectPosition(2, count), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustMotorCalibration(int16_t* constant) {
  if (!FirstPartners(modelIndex_)) return kAdjustNotNow;
  if (PositionDocument(0) != 0) return kAdjustFailed;
  static constexpr BYTE kPage[4] = {kMotorCalibrationTest, 0, 0, 0};
  std::string text;
  const int32_t answer = RunTextTest(kPage, sizeof kPage, &text);
  if (answer < 0) return -answer;
  // Moves the document back before the answer is judged, so it is in position even when the target
  // was not recognised.
  if (PositionDocument(0) != 0) return kAdjustFailed;
  if (answer != 5) return kAdjustFailed;
  if (StartsWith(text, kUnrecognisedTarget)) return kAdjustNoTarget;
  if (StartsWith(text, kMotorOutOfRange)) return kAdjustOutOfRange;
  if (!StartsWith(text, kMotorConstant)) return kAdjustNoAnswer;
  // sizeof counts the terminator, so one less is the length of the prefix: "Motor speed constant
  // is 120" leaves "120".
  const int16_t value = LeadingNumber(text.substr(sizeof kMotorConstant - 1));
  // A value of 0 or below skips command 29 and leaves *constant as the caller set it.
  if (value <= 0) return 0;
  BYTE zero = 0;
  NK_FAIL_IF(transport_->Send(29, &zero, 1, 0), kAdjustNoAnswer);
  if (constant) *constant = value;
  return 0;
}

// One session spans several calls: mode 0 or 1 measures and leaves the test running, and mode -1
// must close it, which ends the test and moves the document back.
int32_t CScanner::AdjustFrontBackStitch(int16_t mode, int16_t* offset) {
  if (!FirstPartners(modelIndex_)) return kAdjustNotNow;
  if (mode == -1) {
    stitchSide_ = -1;
    const int32_t ended = EndDiagnosticTest();
    if (ended != 0) return ended;
    return PositionDocument(0);
  }
  if (mode != 0 && mode != 1) return kAdjustNotNow;
  // Positions only when the mode changes, so repeated calls with one mode go on from where the
  // document lies.
  if (mode != stitchSide_) {
    stitchSide_ = mode;
    if (PositionDocument(0) != 0) return kAdjustFailed;
  }
  const BYTE page[5] = {kFrontBackStitchTest, 0, 0, 1, static_cast<BYTE>(mode)};
  BYTE reply[kDiagnosticReplyBytes] = {};
  // Expects 4, not 5: here the text is read while the test is still going on, an answer that
  // RunTextTest would simply poll past.
  if (DiagnosticExchange(page, sizeof page, reply, kDiagnosticReplyBytes) != 4) return kAdjustFailed;
  const std::string text = DiagnosticReplyText(reply, kDiagnosticReplyBytes);
  if (StartsWith(text, kUnrecognisedTarget)) return kAdjustNoTarget;
  if (offset) *offset = LeadingNumber(text);
  return 0;
}

int32_t CScanner::AdjustLeftRightStitch(char* text) {
  const int32_t i = modelIndex_;
  if (!(i == 4 || i == 5 || i == 8 || i == 12)) return kAdjustNotNow;
  if (PositionDocument(0) != 0) return kAdjustFailed;
  static constexpr BYTE kPage[4] = {kLeftRightStitchTest, 0, 0, 0};
  BYTE reply[kDiagnosticReplyBytes] = {};
  int32_t answer = 0;
  // Polls as RunTextTest does, but keeps the raw reply because its length byte is needed below.
  do {
    std::memset(reply, 0, sizeof reply);
    answer = DiagnosticExchange(kPage, sizeof kPage, reply, kDiagnosticReplyBytes);
  } while (answer == 0 || answer == 4);
  const int32_t ended = EndDiagnosticTest();
  if (ended != 0) return ended;
  if (PositionDocument(0) != 0) return kAdjustFailed;
  if (answer != 5) return kAdjustFailed;
  const std::string reported = DiagnosticReplyText(reply, kDiagnosticReplyBytes);
  if (StartsWith(reported, kUnrecognisedTarget)) return kAdjustNoTarget;
  if (!StartsWith(reported, kStitchOffsets)) return kAdjustNoAnswer;
  BYTE zero = 0;
  NK_FAIL_IF(transport_->Send(29, &zero, 1, 0), kAdjustNoAnswer);
  // Without a text buffer the test and command 29 have still been carried out; only the offsets
  // are not handed back.
  if (!text) return 0;
  // From the "1:" on; the first partner models count by the reply's length byte, which may be
  // smaller than the prefix or larger than the reply: the copy stays within 0 to 230 characters
  // and within the text received.
  const std::string offsets = reported.substr(sizeof kStitchOffsets - 3);
  int64_t count = std::min<int64_t>(kStitchTextLimit, static_cast<int64_t>(offsets.size()));
  // The prefix up to and including "1:" has 22 characters. A length byte of 60 allows 38, 10 gives
  // 0 and 255 is held at 230; the text received may lower the count further.
  if (FirstPartners(i)) count = std::min<int64_t>(count, std::clamp<int64_t>(int64_t{reply[3]} - 22, 0, kStitchTextLimit));
  std::memcpy(text, offsets.data(), static_cast<size_t>(count));
  text[count] = '\0';
  return 0;
}

int32_t CScanner::AdjustLampControl(int16_t on) {
  if (!IsOlderOemFamily()) return kAdjustNotNow;
  BYTE value = static_cast<BYTE>(on);
  NK_FAIL_IF(transport_->Send(8, &value, 1, 0), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustSendMonitorCommand(const char* text, BYTE* reply, int16_t replyBytes) {
  if (!text || !reply || replyBytes <= 0) return kAdjustNotNow;
  // Looks at no more than 246 characters, so a missing terminator does not lead the search
  // further; a result of 246 means too long.
  const size_t length = strnlen(text, kMonitorTextLimit + 1);
  if (length < 1 || length > kMonitorTextLimit) return kAdjustNotNow;
  BYTE command[kMonitorBufferBytes] = {};
  std::memcpy(command, text, length);
  // The extra byte is the terminator, already there because the command buffer starts zeroed.
  NK_FAIL_IF(transport_->SendMonitorCommand(command, static_cast<int32_t>(length + 1)), kAdjustFailed);
  NK_FAIL_IF(transport_->FetchMonitorReply(reply, replyBytes), kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustScannerUniqueInfo(int16_t kind, BYTE* record, uint16_t bytes, bool set) {
  // Kind 0 has a fixed record of 32 bytes; for other kinds any length but 0 passes. Arguments are
  // checked before the capability, so a bad one gives kAdjustNotNow even on a scanner without
  // records.
  if (!record || bytes == 0 || (kind == 0 && bytes != 32)) return kAdjustNotNow;
  if (!capability_.flags.hasUniqueInfo) return kAdjustNoCommand;
  NK_FAIL_IF(set ? transport_->SetUniqueRecord(static_cast<BYTE>(kind), record, bytes)
                 : transport_->GetUniqueRecord(static_cast<BYTE>(kind), record, bytes),
             kAdjustFailed);
  return 0;
}

int32_t CScanner::AdjustDiagFirmwareSum(BYTE* buffer, int16_t bytes) {
  if (!capability_.flags.hasFirmwareSum || !buffer || bytes != 6) return kAdjustNotNow;
  // Reads exactly six bytes. A failure is returned as SenseStatus reports it, not as one of the
  // kAdjust codes.
  if (transport_->Send(130, buffer, 6, 1) != kTkOk) return SenseStatus();
  return 0;
}

#undef NK_FAIL_IF

}  // namespace nk
