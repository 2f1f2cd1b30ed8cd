/*
 * Finds the single attached scanner through the stored device-list calls and turns the name it
 * reports into a model code. DetectScanner makes a list, insists on exactly one entry, reads it,
 * deletes the list and looks the name up; CountScannerDevices makes a list just to count it. The
 * calls and the replacement detection are shared by the whole program and start empty, so
 * SetDeviceListCalls has to run before a list can be made.
 */
#include "scan/DetectScanner.h"

#include <cstring>

#include "platform/ui/Prompter.h"
#include "scan/ScannerModels.h"

namespace scan {

namespace {

DetectScannerFunction replacement;
DeviceListCalls calls;

constexpr int kIdsNoScanner = 1101;
constexpr int kIdsNoScannerCheck = 1316;
constexpr int kIdsTwoScanners = 1317;

void Message(BOOL show, int id) {
  if (show) ui::MessageBox(SetupText(id), ui::MB_ICONEXCLAMATION);
}

// The maker's signature with flags 1, or no filter at all.
NKDeviceListHandle MakeList(BOOL filtered) {
  if (!calls.create) return nullptr;
  NKDeviceFilter filter{};
  filter.size = sizeof filter;
  filter.signature = NK_DEVICE_FILTER_SIGNATURE;
  filter.brandMask = 1;
  return calls.create(filtered ? &filter : nullptr);
}

void Delete(NKDeviceListHandle list) {
  if (calls.remove) calls.remove(list);
}

}  // namespace

void SetDeviceListCalls(const DeviceListCalls& c) { calls = c; }
const DeviceListCalls& GetDeviceListCalls() { return calls; }

int CountScannerDevices(BOOL filter) {
  NKDeviceListHandle list = MakeList(filter);
  if (!list) return 0;
  int32_t count = 0;
  // A missing call, a failed count and a negative count all become 0, so a caller cannot tell them
  // from an empty list.
  if (!calls.size || calls.size(list, &count) != 0 || count < 0) count = 0;
  Delete(list);
  return count;
}

BOOL DetectScanner(int* model, short* interfaceCode, std::string* deviceName, BOOL showErrors, BOOL factoryMode) {
  if (replacement) return replacement(model, interfaceCode, deviceName, showErrors, factoryMode);
  // Reset before the first return that can fail; deviceName is written on success alone and
  // otherwise keeps the caller's text.
  if (model) *model = -1;
  if (interfaceCode) *interfaceCode = -1;
  NKDeviceInfo record;
  std::memset(&record, 0, sizeof record);
  NKDeviceListHandle list = MakeList(factoryMode);
  if (!list) {
    Message(showErrors, kIdsNoScanner);
    return FALSE;
  }
  int32_t count = 0;
  if (!calls.size || calls.size(list, &count) != 0 || count <= 0) {
    Message(showErrors, kIdsNoScannerCheck);
    Delete(list);
    return FALSE;
  }
  if (count >= 2) {
    Message(showErrors, kIdsTwoScanners);
    Delete(list);
    return FALSE;
  }
  if (!calls.info || calls.info(list, 0, &record) != 0) {
    Message(showErrors, kIdsNoScanner);
    Delete(list);
    return FALSE;
  }
  // The name is already in the local record, so the list can go before the lookup. The earlier
  // failure returns each delete it themselves.
  Delete(list);
  // The field holds at most 31 characters and its terminator; a full field is cut there.
  const std::string name(record.model, strnlen(record.model, sizeof record.model));
  int found = -1;
  if (!LookupModelByName(name, &found, factoryMode)) {
    Message(showErrors, kIdsNoScanner);
    return FALSE;
  }
  if (model) *model = found;
  if (interfaceCode) *interfaceCode = static_cast<short>(record.interfaceNumber);
  if (deviceName) *deviceName = name;
  return TRUE;
}

void SetDetectScannerFunction(DetectScannerFunction function) { replacement = std::move(function); }

}  // namespace scan
