/*
 * Runs one scanner session from finding the device to letting it go. The constructor picks a
 * transport by interface number, and Open tries the ids in turn through SearchDevice and
 * IdentityMatches until one device answers as the wanted model. That device stays selected, and
 * its model index, identity and capability record then drive the feature questions, the
 * reservation and the reading of sense codes. A model index of -1 means that nothing is open.
 * Close must undo the reservation before it clears that index and deselects the device.
 */
#include "scanner/session/Scanner.h"

#include <cstring>

#include "platform/core/ByteOrder.h"
#include "scanner/transport/AdaptecToolKit.h"
#include "scanner/transport/LibraryClock.h"
#include "scanner/model/ModelTable.h"
#include "scanner/transport/RelayDockToolKit.h"
#include "scanner/transport/SenseCodes.h"
#include "scanner/session/ScanRun.h"
#include "scanner/transport/StillImageToolKitEx.h"
#include "scanner/transport/WindowsToolKit.h"
#include "scanner/include/norvik32.h"

namespace nk {
namespace {

constexpr uint32_t kMismatchWaitMs = 100;
// Just long enough to reach bytes 12 and 13, which ReadSense joins into the sense code.
constexpr int32_t kSenseRequestBytes = 14;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

std::unique_ptr<CToolKit> MakeTransport(int32_t interfaceNumber) {
  switch (interfaceNumber) {
    case NK_INTERFACE_ASPI:
      return std::make_unique<CAdaptecToolKit>();
    case NK_INTERFACE_SPTI:
      return std::make_unique<CWindowsToolKit>();
    case NK_INTERFACE_SHARING:
      return std::make_unique<CRelayDockToolKit>();
    case NK_INTERFACE_STI_SCSI:
    case NK_INTERFACE_STI_USB:
    case NK_INTERFACE_STI_1394:
    case NK_INTERFACE_STI_USB_NETWORK:
      return std::make_unique<CStillImageToolKitEx>(interfaceNumber);
    default:
      // An unknown number leaves the session without a transport; Open then answers NK_ERR_MEMORY
      // once the name and id have passed their checks.
      return nullptr;
  }
}


}  // namespace

CScanner::CScanner(int32_t interfaceNumber) : CScanner(interfaceNumber, MakeTransport(interfaceNumber)) {}

CScanner::CScanner(int32_t interfaceNumber, std::unique_ptr<CToolKit> transport)
    : interface_(interfaceNumber), transport_(std::move(transport)) {}

// Defined here because the header only declares ScanRun, and destroying run_ needs the complete
// type.
CScanner::~CScanner() = default;

void CScanner::SetLoggingMode(int32_t mode) {
  if (transport_) transport_->SetLoggingMode(mode);
}

int32_t CScanner::FindModelByName(const char* name) { return FindModelIndexByName(name); }
// Takes a model index and gives the code that IdentityMatches compares with the kind the device
// reports.
int32_t CScanner::FindModelByKind(int32_t modelIndex) { return FindModelCode(modelIndex); }

bool CScanner::IsOlderOemFamily() const { return TraitsOf(modelIndex_).Partner(); }
bool CScanner::IsOlderOemGen2() const { return modelIndex_ == 6 || modelIndex_ == 8 || modelIndex_ == 12; }
bool CScanner::IsOwnFamily() const { return FindModelRow(modelIndex_) && TraitsOf(modelIndex_).Own(); }

bool CScanner::IsColourModel() const { return TraitsOf(modelIndex_).colour; }

// The capability record outlives Close, so this and the other capability questions keep answering
// for the last model opened.
bool CScanner::HasSleep() const { return capability_.flags.hasSleep != 0; }

bool CScanner::HasDiagnostics() const { return capability_.flags.hasDiagnostics != 0; }

bool CScanner::HasDocSizeDetect() const { return capability_.flags.hasDocSizeDetect != 0; }

bool CScanner::HasEdgeInfo() const { return modelIndex_ == 16 || TraitsOf(modelIndex_).Current(); }

// Loading modes: the colour models, the second partner generation and the current grey-scale group.
bool CScanner::HasStageModes() const {
  const int32_t i = modelIndex_;
  const bool greyGroup = InRange(i, 32, 36) || InRange(i, 39, 41) || i == 43 || i == 51 || i == 53;
  return IsColourModel() || IsOlderOemGen2() || greyGroup;
}

bool CScanner::HasPaperSlide() const { return InRange(modelIndex_, 24, 65); }

bool CScanner::UsesReserve() const { return TraitsOf(modelIndex_).Current() && !capability_.flags.noReserve; }

// The kind alone does not settle indexes 6 and 8: a partner byte of 49 is accepted for 6 and one
// of 50 for 8.
bool CScanner::IdentityMatches(int32_t modelIndex) {
  int32_t kind = -1;
  if (transport_->IdentifyDevice(&kind) != kTkOk || kind != FindModelCode(modelIndex)) return false;
  WORD partner = 0;
  transport_->GetIdentity(nullptr, nullptr, nullptr, &partner);
  if (modelIndex == 6) return partner < 50;
  if (modelIndex == 8) return partner >= 50;
  return true;
}

// Tries every device number at one id; 0 when a device of the model answered and stays selected.
int32_t CScanner::SearchDevice(int32_t modelIndex, int32_t id, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    const int32_t selected = transport_->SelectDevice(j, id);
    if (selected == kTkOk) {
      if (IdentityMatches(modelIndex)) return NK_OK;
      // The wrong device must be let go before the next device number is tried.
      transport_->DeselectDevice();
      WaitMilliseconds(kMismatchWaitMs);
      continue;
    }
    if (selected == kTkNoDevice) continue;
    if (selected == kTkBusy) return NK_ERR_BUSY;
    // For interfaces 4 to 6 this result lets Open go on to the next id; NK_ERR_TRANSPORT ends the
    // whole search.
    if (selected == kTkNotAvailable) return InRange(interface_, 4, 6) ? NK_ERR_NO_SCANNER : NK_ERR_TRANSPORT;
    return NK_ERR_TRANSPORT;
  }
  return NK_ERR_NO_SCANNER;
}

int32_t CScanner::Open(const char* modelName, int32_t id) {
  if (modelIndex_ >= 0) return NK_ERR_BUSY;
  const int32_t modelIndex = FindModelByName(modelName);
  if (modelIndex < 0 || !InRange(id, -1, kMaxTarget)) return NK_ERR_ARGUMENT;
  if (!transport_) return NK_ERR_MEMORY;

  const int32_t count = transport_->CountDevices();
  // Zero and negative counts differ by interface: on 5, -1 gives NK_ERR_NO_ADAPTER and 0 gives
  // NK_ERR_NO_SCANNER.
  if (count < 1) {
    if (interface_ == NK_INTERFACE_SHARING) return count < 0 ? NK_ERR_BUSY : NK_ERR_SHARING_PACKAGE;
    if (InRange(interface_, 3, 6)) return count < 0 ? NK_ERR_NO_ADAPTER : NK_ERR_NO_SCANNER;
    return NK_ERR_NO_ADAPTER;
  }
  if (!transport_->IsTransportReady()) return NK_ERR_TRANSPORT;

  // An id of -1 searches 0 to kMaxTarget, while 3 tries 3 alone.
  const int32_t firstId = id < 0 ? 0 : id;
  const int32_t lastId = id < 0 ? kMaxTarget : id;
  int32_t found = NK_ERR_NO_SCANNER;
  int32_t foundId = -1;
  for (int32_t tryId = firstId; tryId <= lastId && found == NK_ERR_NO_SCANNER; ++tryId) {
    found = SearchDevice(modelIndex, tryId, count);
    foundId = tryId;
  }
  if (found != NK_OK) return found;

  transport_->GetIdentity(vendor_, model_, &firmwareVersion_, &partnerByte_);
  // Set before UsesReserve, which reads the model index and the capability record.
  modelIndex_ = modelIndex;
  targetId_ = foundId;
  capability_ = CapabilityOfModel(modelIndex, firmwareVersion_, model_);

  // A refused reservation takes the open back, so that a later Open is not turned away as busy.
  if (UsesReserve() && transport_->ReserveUnit() != kTkOk) {
    ReadSense(nullptr, nullptr);
    transport_->DeselectDevice();
    modelIndex_ = -1;
    targetId_ = -1;
    return NK_ERR_BUSY;
  }
  transport_->EnableButtonEvents(0);
  return NK_OK;
}

void CScanner::Close() {
  // Needs the model index and the selected device, so it comes before both are given up. Once a
  // firmware download has started, no release is sent.
  if (transport_ && TraitsOf(modelIndex_).Current()) {
    if (capability_.flags.hasDiagnostics && diagnostics_) EndDiagnostics();
    if (!firmwareDownloadStarted_ && !capability_.flags.noReserve && transport_->ReleaseUnit() != kTkOk)
      ReadSense(nullptr, nullptr);
  }
  modelIndex_ = -1;
  targetId_ = -1;
  run_.reset();  // the colour objects a failed scan start left behind
  if (!transport_) return;
  transport_->EnableButtonEvents(1);
  transport_->DeselectDevice();
}

WORD CScanner::ReadSense(int32_t* senseKey, uint32_t* information) {
  BYTE sense[kSenseRequestBytes] = {};
  // A sense that cannot be read is no error at all in a zeroed buffer: a scanner gone mid-page
  // would read as one with nothing to say, and a read would wait for it for ever.
  if (!transport_ || transport_->RequestSense(sense, kSenseRequestBytes) != kTkOk) {
    if (senseKey) *senseKey = 0;
    if (information) *information = 0;
    return kSenseUnreadable;
  }
  if (senseKey) *senseKey = sense[2];
  if (information) {
    *information = plat::ReadBE32(sense + 3);
  }
  // Bytes 0x3A and 0x00 give 0x3A00, which SenseToStatus reports as not ready.
  return plat::ReadBE16(sense + 12);
}

// General codes are tested before the family ones, and a code that no test claims becomes
// NK_ERR_READ.
int32_t CScanner::SenseToStatus(WORD sense) const {
  if (sense == 0x0000) return NK_OK;
  if (IsEndOfDataSense(sense)) return NK_ERR_NO_DATA_YET;
  if (sense == 0x3A00) return NK_ERR_NOT_READY;
  if (IsOwnFamily()) {
    const int32_t button = OwnFamilyDeviceCondition(sense);
    if (button != NK_OK) return button;
  }
  if (IsOlderOemFamily() && IsPartnerWarmingSense(sense)) return NK_ERR_WARMING_UP;
  return NK_ERR_READ;
}

}  // namespace nk
