#include "scan/DetectScanner.h"

#include "platform/ui/Prompter.h"

namespace scan {

namespace {

DetectScannerFunction replacement;

// The text of message 1101.
constexpr const char* kNoScannerFound = "スキャナが見つかりません。";

}  // namespace

BOOL DetectScanner(int* model, short* interfaceCode, std::string* deviceName, BOOL showErrors, BOOL factoryMode) {
  if (replacement) return replacement(model, interfaceCode, deviceName, showErrors, factoryMode);
  if (showErrors) ui::MessageBox(kNoScannerFound, ui::MB_ICONEXCLAMATION);
  return FALSE;
}

void SetDetectScannerFunction(DetectScannerFunction function) { replacement = std::move(function); }

}  // namespace scan
