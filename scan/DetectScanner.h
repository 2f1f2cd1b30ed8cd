#pragma once
// Finding the one attached scanner of the maker through the scanner library's device list: its
// model code, interface code and model name. The program hands in the library's four device-list
// calls; without them no scanner is ever found.

#include <functional>
#include <string>

#include "platform/core/Types.h"
#include "scanner/include/norvik32.h"

namespace scan {

struct DeviceListCalls {
  NKDeviceListHandle (*create)(const NKDeviceFilter* filter) = nullptr;
  int32_t (*size)(NKDeviceListHandle list, int32_t* count) = nullptr;
  int32_t (*info)(NKDeviceListHandle list, uint32_t index, NKDeviceInfo* info) = nullptr;
  int32_t (*remove)(NKDeviceListHandle list) = nullptr;
};
void SetDeviceListCalls(const DeviceListCalls& calls);
const DeviceListCalls& GetDeviceListCalls();

// The number of Still Image scanners in the device list (only the maker's, with the filter);
// 0 when the list cannot be made or counted.
int CountScannerDevices(BOOL filter);

// FALSE after its own message (with showErrors) when no scanner, more than one, or an unknown or
// unsupported one is found.
BOOL DetectScanner(int* model, short* interfaceCode, std::string* deviceName, BOOL showErrors, BOOL factoryMode);

// Tests put another detection in its place; an empty function restores it.
using DetectScannerFunction = std::function<BOOL(int*, short*, std::string*, BOOL, BOOL)>;
void SetDetectScannerFunction(DetectScannerFunction function);

}  // namespace scan
