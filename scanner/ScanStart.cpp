// The scan start of the session: the parameter block, the set-up commands and the window.

#include <thread>

#include "scanner/Scanner.h"

namespace nk {

int32_t CScanner::SetScanParameters(const NKScanParams* block, int32_t mode, int32_t bandLines) {
  const int32_t processors = static_cast<int32_t>(std::thread::hardware_concurrency());
  return DeriveScanSettings(block, mode, bandLines, modelIndex_, capability_, processors, &settings_) ? 1 : 0;
}

}  // namespace nk
