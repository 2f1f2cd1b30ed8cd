#include "maintenance/AdjustExports.h"

namespace maint {

const AdjustExports& LibraryAdjustExports() {
  static const AdjustExports exports = {
      ::NKSelectInterface, ::NKOpen,     ::NKClose,
      ::NKScanStart,       ::NKGetImage, ::NKScanStop,
      ::AdjustSetScannerUniqueInfo, ::AdjustGetScannerUniqueInfo,
      ::AdjustGetDetailInfo, ::AdjustDiagFirmwareSum, ::NKGetScannerStatus,
      ::AdjustNormalizeEx, ::AdjustGetScannerStatus,
      ::NKSetEnableSleepMode, ::NKGetEnableSleepMode, ::NKSetSleepTimer, ::NKGetSleepTimer,
      ::AdjustGetDensityLevel, ::AdjustSetDensityLevel,
  };
  return exports;
}

}  // namespace maint
