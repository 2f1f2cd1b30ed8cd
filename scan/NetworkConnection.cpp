/*
 * Connects a scanner on a network server so that DetectScanner can find it, and releases it again.
 * ConnectNetworkScanner takes the address from the shared connection state, looks the server up in
 * a freshly filled table, checks status and model, connects, and polls DetectScanner.
 * DisconnectNetworkScanner works on the same state and polls until the device list is empty. The
 * server table is one static array that each enumeration clears, so pointers and spans into it
 * last until the next one.
 */
#include "scan/NetworkConnection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

#include "platform/core/Clock.h"
#include "platform/core/Format.h"
#include "platform/core/Profile.h"
#include "platform/ui/Prompter.h"
#include "scan/DetectScanner.h"
#include "scan/NetworkTarget.h"
#include "scan/ScannerModels.h"

namespace scan {
namespace {

constexpr size_t kServerCapacity = 256;
constexpr size_t kProductBytes = sizeof(TovnetServerInfo::name);
std::array<TovnetServerInfo, kServerCapacity> g_servers;
size_t g_serverCount = 0;

// A function-local static is built on first use, so a replacement can be set even while other
// static objects are still being constructed.
ConnectNetworkScannerFunction& Replacement() {
  static ConnectNetworkScannerFunction connect;
  return connect;
}

constexpr int kDetectTries = 5;
constexpr int kDisconnectWaits = 5;
constexpr uint64_t kWaitMs = 1000;

void Message(int id) { ui::MessageBox(SetupText(id), ui::MB_ICONEXCLAMATION); }

// Returns FALSE so that a check can report, mark the failure and leave in one statement.
BOOL Refuse(int id) {
  Message(id);
  SetNetworkConnectFailed(TRUE);
  return FALSE;
}

// compared is the number of leading characters that must match; it must not exceed the length of
// name, since a string_view is made from the two.
struct ProductRow {
  const char* name;
  size_t compared;
  int stringId;
};
// Longer names before the shorter names they begin with.
constexpr ProductRow kProducts[] = {
    {"RK877-44jZ-GTY", 14, 530}, {"RK877-44jZ", 10, 528},      {"RK377-44jZ-GTY", 14, 534},
    {"RK377-44jZ", 10, 532},     {"NK977-44jZ-GTY", 14, 538},  {"NK977-44jZ", 10, 536},
    {"WL5977Z", 7, 539},         {"RK877-73jZ-GTY", 14, 546},  {"NK977-73jZ-GTY", 14, 548},
    {"RK847-44jZ-GTY", 14, 557}, {"RK847-44jZ", 10, 556},      {"RK847-73jZ-GTY", 14, 558},
    {"NK947-44jZ-GTY", 14, 560}, {"NK947-44jZ", 10, 559},      {"NK947-GTY-BR-EK", 15, 562},
    {"NK947-GTY-EK", 12, 561},   {"RK347-44jZ-GTY", 14, 564},  {"RK347-44jZ", 10, 563},
    {"RKQ887-75", 9, 571},
};

}  // namespace

BOOL EnumerateNetworkServers() {
  std::memset(g_servers.data(), 0, sizeof g_servers);
  // Cleared before the call, so a failed enumeration leaves an empty table and not the previous
  // one.
  g_serverCount = 0;
  uint32_t bytes = 0, records = 0;
  if (!TovnetEnumPrintServers(nullptr, 0, g_servers.data(), static_cast<uint32_t>(sizeof g_servers), &bytes, &records))
    return FALSE;
  g_serverCount = std::min<size_t>(records, kServerCapacity);
  return TRUE;
}

std::span<const TovnetServerInfo> NetworkServerTable() { return {g_servers.data(), g_serverCount}; }

uint32_t ServerAddress(const TovnetServerInfo& server) {
  uint32_t address = 0;
  // Copies the bytes in their stored order and does not convert to a number: bytes 1, 2, 3, 4 give
  // 0x04030201 on a little-endian machine. DottedAddress copies them back the same way, so the
  // text still reads 1.2.3.4.
  std::memcpy(&address, server.ipv4, 4);
  return address;
}

std::string DottedAddress(uint32_t address) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  return plat::Format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

std::string GetModelNameFromProductId(const char* productName) {
  if (!productName) return {};
  // The first match wins. RK877-44jZ-GTY would also match the row RK877-44jZ and give string 528
  // instead of 530 if that row came first.
  for (const ProductRow& row : kProducts)
    if (ProductNameMatches(productName, kProductBytes, std::string_view(row.name, row.compared)))
      return ModelNameText(row.stringId);
  return {};
}

bool ProductNameMatches(const char* product, size_t bytes, std::string_view name) {
  // Turns away products shorter than the name, and strnlen keeps the length test inside a field
  // that has no terminator. What follows the compared part is ignored, as is upper or lower case.
  if (!product || name.empty() || strnlen(product, bytes) < name.size()) return false;
  return strncasecmp(product, name.data(), name.size()) == 0;
}

const TovnetServerInfo* FindNetworkServer(uint32_t address) {
  if (!EnumerateNetworkServers() || g_serverCount == 0) return nullptr;
  for (const TovnetServerInfo& server : NetworkServerTable())
    if (ServerAddress(server) == address) return &server;
  return nullptr;
}

int ServerStatusRow(int status) {
  switch (status) {
    case TOVNET_STATUS_FREE: return 0;
    case TOVNET_STATUS_CONNECTED: return 1;
    case TOVNET_STATUS_IN_USE: return 2;
    case TOVNET_STATUS_NOT_SCANNER: return 3;
    default: return 4;
  }
}

// TRUE means that the server was found, not that its model is known: for an unknown product *model
// is left untouched, so the caller has to preset it.
BOOL FindNetworkScannerModel(int* model, uint32_t address, BOOL factoryMode) {
  const TovnetServerInfo* server = FindNetworkServer(address);
  if (!server) return FALSE;
  // The extra zero byte terminates a name that fills the whole field.
  char product[sizeof server->name + 1] = {};
  std::memcpy(product, server->name, sizeof server->name);
  int found = -1;
  if (LookupModelByName(GetModelNameFromProductId(product), &found, factoryMode) && model) *model = found;
  return TRUE;
}

void GetRegisteredServerName(uint32_t address, std::string* name) {
  if (!name) return;
  uint8_t wanted[4];
  std::memcpy(wanted, &address, 4);
  const plat::Profile registry(kServerRegistryKey, kServerRegistryProgram);
  const std::string prefix = std::string(kServerRegistrySection) + "\\";
  for (const std::string& section : registry.SectionNames()) {
    if (section.size() <= prefix.size() || section.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string key = section.substr(prefix.size());
    // Only the servers' own keys, of names up to 64 characters.
    if (key.size() > 64 || key.find('\\') != std::string::npos) continue;
    const auto bytes = registry.GetBinary(section, "ADDRESS");
    // The value has to be exactly four bytes in the same order as address. A matching key without
    // a usable NAME is passed over and the search goes on; the dotted address is the last resort.
    if (!bytes || bytes->size() != 4 || std::memcmp(bytes->data(), wanted, 4) != 0) continue;
    // A string of at most 63 characters (a 64-byte buffer with its terminator).
    const std::string text = registry.GetString(section, "NAME", "");
    if (text.empty() || text.size() > 63 || text.find('\0') != std::string::npos) continue;
    *name = text;
    return;
  }
  *name = DottedAddress(address);
}

void SetConnectNetworkScanner(ConnectNetworkScannerFunction connect) { Replacement() = std::move(connect); }

BOOL ConnectNetworkScanner(int model, BOOL factoryMode, BOOL keep) {
  if (const ConnectNetworkScannerFunction& replacement = Replacement()) return replacement(model, factoryMode, keep);
  SetNetworkConnectFailed(FALSE);
  const NetworkConnectionState& state = GetNetworkConnectionState();
  // Without a network connection configured there is nothing to do, and that counts as success.
  if (!state.bNetworkConnect) return TRUE;
  if (state.nAddress == 0) return Refuse(1101);
  int serverModel = 0;
  if (!FindNetworkScannerModel(&serverModel, state.nAddress, factoryMode)) return Refuse(1316);
  switch (TovnetGetDeviceStatus(state.nAddress)) {
    case TOVNET_STATUS_CONNECTED:
      // A connection kept from before is taken over without connecting or detecting again.
      if (state.bKeep) {
        SetNetworkConnected(TRUE);
        return TRUE;
      }
      return Refuse(1322);
    case TOVNET_STATUS_IN_USE:
      return Refuse(1323);
    case TOVNET_STATUS_NOT_SCANNER:
      return Refuse(1324);
    case TOVNET_STATUS_FREE:
      if (serverModel != model) return Refuse(1101);
      // DetectScanner accepts exactly one device, so one that is already listed would make two
      // after the connect.
      if (CountScannerDevices(factoryMode) != 0) return Refuse(1317);
      break;
    default:
      return Refuse(1325);
  }
  if (!TovnetDeviceConnect(state.nAddress, state.abNodeAddress.data())) return Refuse(1320);
  SetNetworkConnected(TRUE);
  if (keep) SetNetworkKept(TRUE);

  bool otherModel = false;
  for (int attempt = 0; attempt < kDetectTries; ++attempt) {
    int detected = -1;
    short interfaceCode = -1;
    std::string device;
    // The first four tries stay silent because the device may need time to appear; the last may
    // show its message. With a pause after each try but the last, the pauses add up to four
    // seconds.
    const bool last = attempt == kDetectTries - 1;
    if (DetectScanner(&detected, &interfaceCode, &device, last ? TRUE : FALSE, factoryMode)) {
      if (detected == model) return TRUE;
      otherModel = true;
      break;
    }
    if (!last) plat::SleepMs(kWaitMs);
  }
  // After five failed tries DetectScanner was already asked to report the error, so a message is
  // needed here just for a scanner of another model.
  if (otherModel) Message(1101);
  DisconnectNetworkScanner(FALSE);
  SetNetworkConnectFailed(TRUE);
  return FALSE;
}

void DisconnectNetworkScanner(BOOL force) {
  const NetworkConnectionState& state = GetNetworkConnectionState();
  if (!state.bConnected || (state.bKeep && !force)) return;
  // The connection has already ended on the server's side, so clearing the flags is enough.
  if (TovnetGetDeviceStatus(state.nAddress) != TOVNET_STATUS_CONNECTED) {
    SetNetworkConnected(FALSE);
    SetNetworkKept(FALSE);
    return;
  }
  if (!TovnetDeviceDisconnect(state.nAddress, state.abNodeAddress.data())) {
    Message(1321);
    // The flags stay set, so a later call can try again.
    return;
  }
  SetNetworkConnected(FALSE);
  SetNetworkKept(FALSE);
  // Waits up to five seconds for the device to leave the list. The count is unfiltered, so another
  // attached scanner uses up all five waits.
  for (int wait = 0; wait < kDisconnectWaits; ++wait) {
    if (CountScannerDevices(FALSE) == 0) break;
    plat::SleepMs(kWaitMs);
  }
}

}  // namespace scan
