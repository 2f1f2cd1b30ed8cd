// The session's device control besides scanning: the scanner status, settings changed during a
// prescan, document moves and loading modes, edge, paper and width-sensor information, power
// saving and the diagnostics session.

#include <algorithm>
#include <cstring>

#include "platform/core/ByteOrder.h"
#include "scanner/model/ModelTable.h"
#include "scanner/session/AdjustCodes.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/transport/LibraryClock.h"
#include "scanner/transport/SenseCodes.h"

namespace nk {
namespace {

// Also the size of the buffer for the width-sensor query in AutoDetectDocSize, so both queries can
// fill the same array.
constexpr int32_t kEdgeInfoBytes = 20;
constexpr int32_t kSleepDataBytes = 16;
constexpr int32_t kDiagPageBytes = 16;
constexpr uint32_t kSleepWaitMs = 1500;
constexpr uint32_t kCisPollWaitMs = 5000;
// With kCisPollWaitMs between polls this bounds the front-end test in DiagCommand at 120 x 5 s,
// ten minutes, during which the caller is blocked.
constexpr int32_t kCisPolls = 120;
// Counts the first sense too, so GetStatus ends even when a scanner never reports an empty stack.
constexpr int32_t kPartnerSenseReads = 16;
constexpr WORD kNoSense = CScanner::kSenseUnreadable;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
// A setting that is not adjustable on this model fails for every value, so callers need no
// separate check.
bool InRange(const SettingRange& r, int32_t value) {
  return r.Adjustable() && value >= r.minimum && value <= r.maximum;
}

// Paper sizes by paper set (rows) and width-sensor state (columns); -1 is no size.
constexpr int16_t kSizesOf41[5][5] = {{260, 259, 258, 257, -1},
                                      {517, 516, 515, 514, -1},
                                      {770, 771, 772, 773, -1},
                                      {1026, 1027, 1028, -1, 1029},
                                      {1284, 1283, 1282, 1281, -1}};
// Columns stand for the states 31, 0, 1, 3, 7, 15 in that order; without the first column the rows
// equal those of kSizesOf41. The order must match the list given to Column in AutoDetectDocSize.
constexpr int16_t kSizesOf47[5][6] = {{261, 260, 259, 258, 257, -1},
                                      {518, 517, 516, 515, 514, -1},
                                      {769, 770, 771, 772, 773, -1},
                                      {1025, 1026, 1027, 1028, -1, 1029},
                                      {1285, 1284, 1283, 1282, 1281, -1}};
// Differs from kSizesOf47 in one cell: paper set 1024 with state 7 gives 1030 here and no size
// there.
constexpr int16_t kSizesOfOthers[5][6] = {{261, 260, 259, 258, 257, -1},
                                          {518, 517, 516, 515, 514, -1},
                                          {769, 770, 771, 772, 773, -1},
                                          {1025, 1026, 1027, 1028, 1030, 1029},
                                          {1285, 1284, 1283, 1282, 1281, -1}};

// The position of the state in the list is the table column: state 3 in {0, 1, 3, 7, 15} gives 2.
// A state that is not listed gives -1, which callers must test before indexing.
int32_t Column(BYTE state, std::initializer_list<BYTE> states) {
  int32_t column = 0;
  for (BYTE s : states) {
    if (s == state) return column;
    ++column;
  }
  return -1;
}

}  // namespace

// Tests the unit first and turns a refusal into an error by the family's own sense rules. Only the
// older OEM family goes on to the buffer and sensor checks, so for the others detail stays 0. May
// be null when the caller does not want the pending count.
int32_t CScanner::GetStatus(uint32_t* detail) {
  if (detail) *detail = 0;
  if (!transport_ || modelIndex_ < 0) return NK_ERR_NOT_OPEN;
  bool ready = transport_->TestUnitReady() == kTkOk;
  if (!ready && IsOwnFamily()) {
    const WORD sense = ReadSense(nullptr, nullptr);
    if (sense == 0x0400 || sense == 0x0401) return NK_ERR_WARMING_UP;
    const int32_t condition = OwnFamilyDeviceCondition(sense);
    // The unit has just refused the test, so a sense that maps to no error or to the stop button
    // must not come out as success or as a stop.
    return (condition == NK_OK || condition == NK_ERR_STOP_BUTTON) ? NK_ERR_NOT_READY : condition;
  }
  if (!ready) {
    // The partner family keeps a stack of senses: read until it is empty, judge by the first.
    const WORD first = ReadSense(nullptr, nullptr);
    // Starts at 1 because the first sense is already read; at most 15 more follow. Their values
    // only end the loop, the decision below rests on the first.
    for (int reads = 1, sense = first; reads < kPartnerSenseReads && sense != 0; ++reads)
      sense = ReadSense(nullptr, nullptr);
    if (IsPartnerWarmingSense(first)) return NK_ERR_WARMING_UP;
    if (first != 0x0402) return NK_ERR_NOT_READY;
    // The scanner lost its window (after a reset): it gets it again and is asked once more.
    SetWindow();
    // Only a second refusal is an error; a scanner that accepts now goes on to the checks below
    // like one that was ready at once.
    if (transport_->TestUnitReady() != kTkOk) {
      const WORD again = ReadSense(nullptr, nullptr);
      return (again == 0x0401 || again == 0x0800) ? NK_ERR_WARMING_UP : NK_ERR_NOT_READY;
    }
  }
  if (!IsOlderOemFamily()) return NK_OK;
  uint32_t pending = 0;
  BYTE status[16] = {};
  // A failed buffer query does not fail the status: its sense is read and dropped, and the pending
  // count stays 0.
  if (transport_->GetDataBufferStatus(status, sizeof status) != kTkOk) {
    ReadSense(nullptr, nullptr);
  } else {
    // The count is the last four bytes of the 16-byte reply, high byte first: 00 00 01 00 is 256.
    pending = plat::ReadBE32(status + 12);
  }
  if (detail) *detail = pending;
  if (modelIndex_ == 4 || modelIndex_ == 5) {
    // Bits 2, 3 and 4 must all be set: 0x1D passes, 0x0C does not. Detail is already filled in, so
    // the caller gets the count even with this error.
    if ((QuerySensorByte() & 0x1C) != 0x1C) return NK_ERR_NOT_READY;
    if (settings_.rewindFirst && pending != 0) return NK_ERR_NOT_READY;
  }
  return NK_OK;
}

// ---- Live settings ----

int32_t CScanner::SendImageControl() {
  const ScanSettings& s = settings_;
  const int32_t i = modelIndex_;
  if (i == 0 || i == 1) return NK_OK;
  BYTE v[9] = {};
  if (i == 3) {
    v[1] = static_cast<BYTE>(s.threshold);
    v[4] = static_cast<BYTE>(s.brightness);
    v[6] = s.edgeSharpening ? 1 : 0;
  } else if (i == 10 || TraitsOf(i).CentreReferenced()) {
    v[1] = static_cast<BYTE>(s.threshold);
    v[2] = static_cast<BYTE>(s.contrast);
    v[4] = static_cast<BYTE>(s.brightness);
    if (capability_.flags.hasLevels) {
      v[7] = static_cast<BYTE>(s.whiteLevel);
      v[8] = static_cast<BYTE>(s.blackLevel);
    }
  } else if (IsOlderOemFamily()) {
    // Settings can be sent with no run in progress, hence the test of run_ before its direction is
    // read.
    v[0] = run_ && run_->reverse ? 1 : 0;
    v[1] = static_cast<BYTE>(s.threshold);
    v[2] = s.dynamicThreshold ? 1 : 0;
    v[3] = static_cast<BYTE>(s.contrast);
    v[4] = static_cast<BYTE>(s.brightness);
    v[5] = static_cast<BYTE>(s.variability);
    v[6] = s.edgeSharpening ? 1 : 0;
    v[8] = 6;
  } else {
    return NK_OK;
  }
  if (transport_->Send(28, v, sizeof v, 0) != kTkOk) return SenseStatus();
  return NK_OK;
}

// Checks the value against the model's capability, stores it in settings_ and then sends the whole
// image control block, because the scanner takes these settings together. The store comes before
// the send, since SendImageControl reads settings_ and not the arguments.
int32_t CScanner::SetLiveSetting(int32_t which, int32_t value) {
  ScanSettings& s = settings_;
  if (!capability_.flags.allowsPrescan) return NK_ERR_ARGUMENT;
  switch (which) {
    case kLiveThreshold:
      // A fixed threshold is refused while the dynamic threshold is on.
      if (!InRange(capability_.threshold, value) || s.dynamicThreshold) return NK_ERR_ARGUMENT;
      s.threshold = value;
      break;
    case kLiveContrast:
      if (!InRange(capability_.contrast, value)) return NK_ERR_ARGUMENT;
      s.contrast = value;
      // Here the library makes the bilevel image from grey itself, so the running pipeline has to
      // learn the new contrast too; the block is still sent afterwards.
      if (s.quality == 0 && s.bilevelFromGrey && run_ && run_->pipeline) run_->pipeline->SetLiveContrast(value);
      break;
    case kLiveVariability:
      if (!InRange(capability_.variability, value)) return NK_ERR_ARGUMENT;
      s.variability = value;
      break;
    case kLiveBrightness:
      if (!InRange(capability_.brightness, value)) return NK_ERR_ARGUMENT;
      s.brightness = value;
      break;
    case kLiveWhiteLevel:
    case kLiveBlackLevel: {
      const bool white = which == kLiveWhiteLevel;
      if (!capability_.flags.hasLevels) return NK_ERR_ARGUMENT;
      // The ranges are shifted by one: 255 is valid only for white, 0 only for black.
      if (white ? !InRange(value, 1, 255) : !InRange(value, 0, 254)) return NK_ERR_ARGUMENT;
      (white ? s.whiteLevel : s.blackLevel) = value;
      // For grey and colour the new level is just kept in settings_; only a bilevel image has it
      // sent at once.
      if (s.imageClass != kClassBilevel) return NK_OK;
      break;
    }
    case kLiveEdgeSharpening:
      s.edgeSharpening = value != 0;
      // These models switch grey sharpening with a command of its own that carries no data, 20 for
      // on and 21 for off, in place of the control block.
      if (IsOlderOemFamily() && modelIndex_ != 6 && s.imageClass == kClassGrey) {
        if (transport_->Send(s.edgeSharpening ? 20 : 21, nullptr, 0, 0) != kTkOk) return SenseStatus();
        return NK_OK;
      }
      break;
    default:
      return NK_ERR_ARGUMENT;
  }
  return SendImageControl();
}

// ---- Document moves, loading, edge and paper information ----

int32_t CScanner::SetLoadMedium(int16_t action) {
  int32_t type = 0;
  int32_t count = 0;
  switch (action) {
    case 0:
      break;
    case 1:
      type = 1;
      break;
    case 2:
      if (IsOwnFamily()) {
        count = -1;
      } else if (IsOlderOemFamily()) {
        type = 1;
      } else {
        return NK_ERR_ARGUMENT;
      }
      break;
    case 3:
      type = 2;
      count = 0x7FFFFF;
      break;
    case 4:
      type = 2;
      break;
    default:
      return NK_ERR_ARGUMENT;
  }
  if (transport_->ObjectPosition(type, count) != kTkOk) return SenseStatus();
  return NK_OK;
}

// One argument serves two controls: 0 to 30 selects a stage mode, -1 and -2 switch the paper slide
// on and off. Each has its own capability check.
int32_t CScanner::SetStageMode(int16_t mode) {
  if (mode >= 0) {
    if (mode > 30 || !HasStageModes()) return NK_ERR_ARGUMENT;
    // The first byte tells off from on, the second carries the mode: 0 is sent as {0, 15}, 7 as
    // {1, 7}.
    BYTE data[2] = {static_cast<BYTE>(mode == 0 ? 0 : 1), static_cast<BYTE>(mode == 0 ? 15 : mode)};
    if (transport_->Send(42, data, 2, 0) != kTkOk) return SenseStatus();
    return NK_OK;
  }
  if ((mode != -1 && mode != -2) || !HasPaperSlide()) return NK_ERR_ARGUMENT;
  BYTE on = mode == -1 ? 1 : 0;
  if (transport_->Send(64, &on, 1, 0) != kTkOk) return SenseStatus();
  return NK_OK;
}

int32_t CScanner::GetMediumEdgeInfo(BYTE* buffer, int32_t bytes) {
  if (!buffer || bytes != kEdgeInfoBytes || !HasEdgeInfo()) return NK_ERR_ARGUMENT;
  if (transport_->GetEdgeInfo(buffer, kEdgeInfoBytes) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_QUERY_FAILED;
  }
  return NK_OK;
}

int32_t CScanner::GetPaperType(int32_t* type) {
  if (!type) return NK_ERR_ARGUMENT;
  *type = 0;
  BYTE value = 0;
  if (transport_->GetPaperType(&value, 1) != kTkOk) {
    ReadSense(nullptr, nullptr);
    return NK_ERR_QUERY_FAILED;
  }
  *type = value;
  return NK_OK;
}

// The paper set picks the table row and the sensor state the column: model 41, set 256 and state 3
// give 258. The result is -1 on every error, and also with NK_OK when the table has no size for
// that pair, so callers must check both.
int32_t CScanner::AutoDetectDocSize(int16_t paperSet, int16_t* sizeIndex) {
  if (!sizeIndex) return NK_ERR_ARGUMENT;
  *sizeIndex = -1;
  if (!HasDocSizeDetect()) return NK_ERR_NOT_SUPPORTED;
  // An unknown paper set is treated like 512.
  int32_t row = 1;
  switch (paperSet) {
    case 256: row = 0; break;
    case 512: row = 1; break;
    case 768: row = 2; break;
    case 1024: row = 3; break;
    case 1280: row = 4; break;
    default: break;
  }
  const int32_t i = modelIndex_;
  BYTE sensors[kEdgeInfoBytes] = {};
  if (i == 41 || i == 42 || i == 47 || i == 59 || i == 60) {
    const int32_t edge = GetMediumEdgeInfo(sensors, kEdgeInfoBytes);
    if (edge != NK_OK) return edge;
  } else if (i == 46 || i == 57 || InRange(i, 62, 65)) {
    if (transport_->GetWidthSensorStatus(sensors, kEdgeInfoBytes) != kTkOk) {
      ReadSense(nullptr, nullptr);
      return NK_ERR_QUERY_FAILED;
    }
  } else {
    return NK_ERR_NOT_SUPPORTED;
  }
  const BYTE state = sensors[0];
  if (i == 41 || i == 42) {
    // These two models have no state 31, so it is refused here while the other models take it as
    // their first column.
    const int32_t column = Column(state, {0, 1, 3, 7, 15});
    if (column < 0) return NK_ERR_ARGUMENT;
    *sizeIndex = kSizesOf41[row][column];
    return NK_OK;
  }
  const int32_t column = Column(state, {31, 0, 1, 3, 7, 15});
  if (column < 0) return NK_ERR_ARGUMENT;
  *sizeIndex = (i == 47 || i == 59 || i == 60) ? kSizesOf47[row][column] : kSizesOfOthers[row][column];
  return NK_OK;
}

// ---- Power saving ----

int32_t CScanner::SleepCommand(int32_t which, int32_t value, int32_t* out) {
  if (!HasSleep()) return NK_ERR_NOT_SUPPORTED;
  const int32_t status = GetStatus(nullptr);
  const bool idle = status == NK_OK || status == NK_ERR_NOT_READY || status == NK_ERR_COVER_OPEN;
  // Reading values and leaving sleep are also allowed during warm-up; changing values is not.
  const bool awake = idle || status == NK_ERR_WARMING_UP;
  auto failed = [this]() { return ReadSenseOrNone() == kNoSense ? NK_ERR_NO_SCANNER : NK_ERR_NOT_READY; };
  BYTE data[kSleepDataBytes] = {};
  switch (which) {
    case kSleepSetEnable:
      if (!idle) return status;
      // The switch is written at byte 4 but comes back at byte 0 of the reply to kSleepGetEnable.
      data[4] = static_cast<BYTE>(value);
      if (transport_->SleepControlSet(0, data, kSleepDataBytes) != kTkOk) return failed();
      return NK_OK;
    case kSleepGetEnable:
      if (!awake) return status;
      if (transport_->SleepControlGet(0, data, kSleepDataBytes) != kTkOk) return failed();
      *out = data[0] == 1 ? 1 : 0;
      return NK_OK;
    case kSleepEnter:
      // Sleep is entered only from the not-ready state: a ready scanner is turned away, and any
      // other status is passed on.
      if (status == NK_OK) return NK_ERR_NOT_READY;
      if (status != NK_ERR_NOT_READY) return status;
      if (transport_->SleepControlGet(0, data, kSleepDataBytes) != kTkOk) return failed();
      if (data[0] != 1) return NK_ERR_NOT_READY;
      // The buffer still holds the reply of the enable query, which must not go out with the sleep
      // command.
      std::memset(data, 0, sizeof data);
      if (transport_->SleepControlSet(2, data, kSleepDataBytes) != kTkOk) return failed();
      WaitMilliseconds(kSleepWaitMs);
      return NK_OK;
    case kSleepExit:
      if (!awake) return status;
      if (transport_->SleepControlSet(3, data, kSleepDataBytes) != kTkOk) return failed();
      WaitMilliseconds(kSleepWaitMs);
      return NK_OK;
    case kSleepSetTimer:
      if (!idle) return status;
      // The timer is a 16-bit number with the high byte first: 600 is stored as 02 58.
      // kSleepGetTimer reads the same two bytes back.
      plat::WriteBE(data + 2, 2, static_cast<uint32_t>(value));
      if (transport_->SleepControlSet(1, data, kSleepDataBytes) != kTkOk) return failed();
      return NK_OK;
    case kSleepGetTimer:
      if (!awake) return status;
      if (transport_->SleepControlGet(1, data, kSleepDataBytes) != kTkOk) return failed();
      *out = static_cast<int32_t>(plat::ReadBE16(data + 2));
      return NK_OK;
    default:
      return NK_ERR_ARGUMENT;
  }
}

// ---- Diagnostics session ----

int32_t CScanner::BeginDiagnostics() {
  if (diagnostics_) EndDiagnostics();
  if (!HasDiagnostics()) return NK_ERR_NOT_SUPPORTED;
  // Unless the model allows diagnostics at any time, the scanner must be not ready or have its
  // cover open; a ready one is refused.
  if (!capability_.flags.diagnosticsAlways) {
    const int32_t status = GetStatus(nullptr);
    if (status == NK_OK) return NK_ERR_NOT_READY;
    if (status != NK_ERR_NOT_READY && status != NK_ERR_COVER_OPEN) return status;
  }
  BYTE page[kDiagPageBytes] = {};
  const bool cleared = transport_->SendDiagnostic(0, page, kDiagPageBytes) == kTkOk;
  page[1] = 4;
  page[3] = 8;
  // The second page goes out only after the cleared one was accepted, and the session counts as
  // open only after both.
  if (!cleared || transport_->SendDiagnostic(0, page, kDiagPageBytes) != kTkOk)
    return ReadSenseOrNone() == kNoSense ? NK_ERR_NO_SCANNER : NK_ERR_NOT_READY;
  diagnostics_ = true;
  motorRunning_ = false;
  return NK_OK;
}

// Sends nothing but the motor stop. The flags are cleared whatever that command returns, so the
// session is over for the library even when the scanner no longer answers.
void CScanner::EndDiagnostics() {
  if (!diagnostics_) return;
  if (motorRunning_) DiagCommand(kDiagStopMotor, 0, nullptr, nullptr);
  motorRunning_ = false;
  diagnostics_ = false;
}

// Each test fills one 16-byte page; motorRunning_ keeps the sensor tests and a second start from
// running beside the motor, while the speed may be changed at any time.
int32_t CScanner::DiagCommand(int32_t which, int32_t argument, int32_t* state, BYTE* result) {
  if (!HasDiagnostics()) return kDiagNotSupported;
  // A failed command: no device when its sense cannot be read, else the test failed.
  auto failed = [this]() { return ReadSenseOrNone() == kNoSense ? NK_ERR_NO_SCANNER : kDiagFailed; };
  BYTE page[kDiagPageBytes] = {};
  switch (which) {
    case kDiagControlSensor: {
      const bool extended = argument == 16 || argument == 65;
      if (!(InRange(argument, 0, 2) || (extended && capability_.flags.hasExtendedSensors)) || !state)
        return kDiagBadArgument;
      if (motorRunning_) return kDiagMotorRunning;
      if (transport_->ReceiveDiagnostic(0, static_cast<BYTE>(argument), page, kDiagPageBytes) != kTkOk) return failed();
      // Byte 0 of a reply is the error mark and byte 2 the sensor state.
      if (page[0] != 0) return kDiagFailed;
      *state = page[2];
      return NK_OK;
    }
    case kDiagStartMotor: {
      if (motorRunning_) return kDiagMotorRunning;
      const int32_t status = GetStatus(nullptr);
      if (status != NK_ERR_NOT_READY && status != NK_ERR_COVER_OPEN) return kDiagNotReady;
      if (argument != 0 && argument != 1) return kDiagBadArgument;
      page[1] = argument == 0 ? 2 : 3;
      if (transport_->SendDiagnostic(1, page, kDiagPageBytes) != kTkOk) return failed();
      motorRunning_ = true;
      return NK_OK;
    }
    case kDiagStopMotor:
      if (!motorRunning_) return NK_OK;
      page[1] = 1;
      if (transport_->SendDiagnostic(1, page, kDiagPageBytes) != kTkOk) return failed();
      // Cleared only after the scanner took the stop, so a failed stop can be tried again.
      motorRunning_ = false;
      return NK_OK;
    case kDiagMotorSpeed:
      if (!InRange(argument, 1, 8)) return kDiagBadArgument;
      page[1] = 4;
      page[3] = static_cast<BYTE>(argument);
      if (transport_->SendDiagnostic(1, page, kDiagPageBytes) != kTkOk) return failed();
      return NK_OK;
    case kDiagImageSensor:
      if (motorRunning_) return kDiagMotorRunning;
      page[1] = 0x0A;
      if (transport_->SendDiagnostic(2, page, kDiagPageBytes) != kTkOk) return failed();
      return NK_OK;
    case kDiagCisFrontEnd: {
      if (!InRange(modelIndex_, 59, 65)) return kDiagNotSupported;
      if (motorRunning_) return kDiagMotorRunning;
      if (argument != 0 || !result) return kDiagBadArgument;
      if (transport_->SendDiagnostic(3, page, kDiagPageBytes) != kTkOk) return failed();
      // Byte 0 set means failure, byte 2 set means finished with the result in byte 4; otherwise
      // the test is still running and is asked again after the wait.
      for (int32_t poll = 0; poll < kCisPolls; ++poll) {
        if (transport_->ReceiveDiagnostic(3, 0, page, kDiagPageBytes) != kTkOk) return failed();
        if (page[0] != 0) return kDiagFailed;
        if (page[2] != 0) {
          *result = page[4];
          return NK_OK;
        }
        WaitMilliseconds(kCisPollWaitMs);
      }
      return NK_OK;
    }
    default:
      return kDiagBadArgument;
  }
}

}  // namespace nk
