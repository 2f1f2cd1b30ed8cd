/*
 * Finds the attached scanner and borrows one from a network device server for the length of a
 * procedure. Detection reads the scanner library's device list and turns the model name into a
 * code through kModels. ConnectNetworkScanner checks the server's scanner, connects it, then polls
 * that same detection until the device shows up locally. The flags for connected and
 * connect-failed live in the scan module and are shared by the whole process, so each way out of
 * connecting and disconnecting has to leave them right.
 */
#include "adjust/AdjustConnection.h"

#include <cstring>

#include "adjust/AdjustTexts.h"
#include "netclient/include/movnet.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Prompter.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkConnection.h"

namespace adjust {
namespace {

// Both lookups, by code and by name, walk this table. A model without a row here cannot be
// detected, even if its device is attached.
constexpr ModelListRow kModels[] = {
    {kAutoDetectModel, IDS_AUTO_DETECT},
    {25, 216}, {27, 218}, {29, 220}, {31, 222}, {33, 224}, {35, 226}, {38, 229}, {40, 231}, {45, 236}, {46, 238},
    {48, 240}, {49, 241}, {50, 242}, {51, 243}, {52, 244}, {53, 245}, {54, 246}, {55, 247}, {56, 248}, {61, 251},
    {62, 252}, {63, 253},
};

// Longer names before the shorter names they begin with.
constexpr uint32_t kProductNames[] = {218, 216, 222, 220, 226, 224, 229, 231, 241,
                                      240, 242, 244, 243, 246, 245, 248, 247, 253};

// Five tries with a wait between them make four waits, about four seconds before connecting gives
// up.
constexpr int kDetectTries = 5;
constexpr uint64_t kDetectWaitMs = 1000;

// Ends a connection attempt that has not yet taken the scanner: one message, the failed flag,
// FALSE. Once the scanner is connected this is not enough, because it must also be released.
BOOL Refuse(uint32_t id) {
  ShowAdjustMessage(id, ui::MB_ICONEXCLAMATION);
  scan::SetNetworkConnectFailed(TRUE);
  return FALSE;
}

}  // namespace

int ShowAdjustMessageText(const std::string& text, uint32_t type) {
  return ui::CurrentPrompter().MessageBox(text, AdjustProgramText(IDS_CAPTION), type);
}

int ShowAdjustMessage(uint32_t id, uint32_t type) { return ShowAdjustMessageText(AdjustProgramText(id), type); }

std::span<const ModelListRow> ModelList() { return kModels; }

std::string ModelListName(int model) {
  for (const ModelListRow& row : kModels)
    if (row.model == model) return AdjustProgramText(row.stringId);
  return {};
}

BOOL LookupModelByName(const std::string& name, int* model) {
  for (const ModelListRow& row : kModels) {
    if (AdjustProgramText(row.stringId) != name) continue;
    if (model) *model = row.model;
    return TRUE;
  }
  if (model) *model = -1;
  return FALSE;
}

std::string GetModelNameFromProductId(const char* product, size_t bytes) {
  for (uint32_t id : kProductNames) {
    const std::string name = AdjustProgramText(id);
    if (scan::ProductNameMatches(product, bytes, name)) return name;
  }
  return {};
}

// An answering server with an unknown product name still gives TRUE and leaves *model as it was,
// so callers must preset it.
BOOL FindServerModel(int* model, uint32_t address) {
  const TovnetServerInfo* server = scan::FindNetworkServer(address);
  if (!server) return FALSE;
  int found = -1;
  if (LookupModelByName(GetModelNameFromProductId(server->name, sizeof server->name), &found) && model)
    *model = found;
  return TRUE;
}

int CountScannerDevices() { return scan::CountScannerDevices(FALSE); }

// The out values are written only on success, and each of them may be null. The reason for a
// failure is collected first and reported after the list is gone.
BOOL DetectScanner(int* model, short* interfaceCode, std::string* name, BOOL showErrors) {
  const scan::DeviceListCalls& calls = scan::GetDeviceListCalls();
  auto fail = [&](uint32_t id) {
    if (showErrors) ShowAdjustMessage(id, ui::MB_ICONEXCLAMATION);
    return FALSE;
  };
  NKDeviceListHandle list = calls.create ? calls.create(nullptr) : nullptr;
  if (!list) return fail(IDS_SCANNER_NOT_FOUND);
  int32_t count = 0;
  NKDeviceInfo entry;
  std::memset(&entry, 0, sizeof entry);
  uint32_t failure = 0;
  if (!calls.size || calls.size(list, &count) != 0 || count <= 0)
    failure = IDS_NO_SCANNER_CHECK;
  else if (count >= 2)
    failure = IDS_TWO_SCANNERS;
  else if (!calls.info || calls.info(list, 0, &entry) != 0)
    failure = IDS_SCANNER_NOT_FOUND;
  // The list is released before any message box, so it is not held while the user reads.
  if (calls.remove) calls.remove(list);
  if (failure) return fail(failure);
  // The model field need not end in a zero when the name fills it, hence the bounded length.
  const std::string found(entry.model, strnlen(entry.model, sizeof entry.model));
  int code = -1;
  if (!LookupModelByName(found, &code)) return fail(IDS_SCANNER_NOT_FOUND);
  if (model) *model = code;
  if (interfaceCode) *interfaceCode = static_cast<short>(entry.interfaceNumber);
  if (name) *name = found;
  return TRUE;
}

BOOL ConnectNetworkScanner(int model) {
  // Clears the flag left by an earlier attempt, also when no network scanner is in use.
  scan::SetNetworkConnectFailed(FALSE);
  const scan::NetworkConnectionState& state = scan::GetNetworkConnectionState();
  if (!state.bNetworkConnect) return TRUE;
  if (state.nAddress == 0) return Refuse(IDS_SCANNER_NOT_FOUND);
  int serverModel = -1;
  if (!FindServerModel(&serverModel, state.nAddress)) return Refuse(IDS_NO_SCANNER_CHECK);
  switch (TovnetGetDeviceStatus(state.nAddress)) {
    case TOVNET_STATUS_FREE: break;
    case TOVNET_STATUS_CONNECTED: return Refuse(IDS_CONNECTED_ELSEWHERE);
    case TOVNET_STATUS_IN_USE: return Refuse(IDS_USED_BY_OTHER);
    case TOVNET_STATUS_NOT_SCANNER: return Refuse(IDS_NOT_A_SCANNER);
    default: return Refuse(IDS_NO_NETWORK);
  }
  // An unknown server model is still -1 here and so differs from the wanted code.
  if (serverModel != model) return Refuse(IDS_SCANNER_NOT_FOUND);
  // Detection accepts exactly one device. A scanner already attached here would make two once the
  // network one appears, so this is checked before connecting.
  if (CountScannerDevices() > 0) return Refuse(IDS_TWO_SCANNERS);
  if (!TovnetDeviceConnect(state.nAddress, state.abNodeAddress.data())) return Refuse(IDS_CONNECT_FAILED);
  // Set right after the connection succeeds, because DisconnectNetworkScanner does nothing without
  // it and the failure path below relies on it.
  scan::SetNetworkConnected(TRUE);
  for (int attempt = 0; attempt < kDetectTries; ++attempt) {
    const bool last = attempt == kDetectTries - 1;
    int detected = -1;
    short interfaceCode = -1;
    std::string name;
    // Early tries stay silent, since the device may need time to appear; the last one shows its
    // message.
    if (DetectScanner(&detected, &interfaceCode, &name, last ? TRUE : FALSE)) {
      if (detected == model) return TRUE;
      ShowAdjustMessage(IDS_SCANNER_NOT_FOUND, ui::MB_ICONEXCLAMATION);
      // A different model will not turn into the wanted one by waiting, so the remaining tries are
      // dropped.
      break;
    }
    if (!last) ui::WaitPumping(kDetectWaitMs);
  }
  DisconnectNetworkScanner();
  scan::SetNetworkConnectFailed(TRUE);
  return FALSE;
}

void DisconnectNetworkScanner() {
  const scan::NetworkConnectionState& state = scan::GetNetworkConnectionState();
  if (!state.bConnected) return;
  // When the server no longer reports the scanner as connected there is nothing to release, and
  // the flag is cleared without a disconnect call. If the disconnect is refused the flag stays
  // set, so a later call tries again.
  if (TovnetGetDeviceStatus(state.nAddress) != TOVNET_STATUS_CONNECTED ||
      TovnetDeviceDisconnect(state.nAddress, state.abNodeAddress.data())) {
    scan::SetNetworkConnected(FALSE);
    return;
  }
  ShowAdjustMessage(IDS_DISCONNECT_FAILED, ui::MB_ICONEXCLAMATION);
}

}  // namespace adjust
