#pragma once
// Finding the one attached scanner of the maker: its model index, interface code and device name.
// Until the device list is read here, no scanner is ever found.

#include <functional>
#include <string>

#include "platform/core/Types.h"

namespace scan {

// FALSE after its own message (with showErrors) when no scanner, or more than one, is found.
BOOL DetectScanner(int* model, short* interfaceCode, std::string* deviceName, BOOL showErrors, BOOL factoryMode);

// Tests put another detection in its place; an empty function restores it.
using DetectScannerFunction = std::function<BOOL(int*, short*, std::string*, BOOL, BOOL)>;
void SetDetectScannerFunction(DetectScannerFunction function);

}  // namespace scan
