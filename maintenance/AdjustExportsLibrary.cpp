/*
 * Binds the table of scanner calls to the library's real functions.
 */
#include "maintenance/AdjustExports.h"

namespace maint {

const AdjustExports& LibraryAdjustExports() {
  // The entries are matched by position, so their order must follow the struct's fields. Swapping
  // two of the same signature, such as NKClose and NKScanStop, would still compile. The table is
  // static because dialogs keep a reference to it.
  static const AdjustExports exports = {
      ::NKSelectInterface, ::NKOpen,     ::NKClose,
      ::NKScanStart,       ::NKGetImage, ::NKScanStop,
      ::AdjustSetScannerUniqueInfo, ::AdjustGetScannerUniqueInfo,
      ::AdjustGetDetailInfo, ::AdjustDiagFirmwareSum, ::NKGetScannerStatus,
      ::AdjustNormalizeEx, ::AdjustGetScannerStatus,
      ::AdjustSetUserMemory, ::NKAutoDetectDocSize,
      ::AdjustGetDensityLevel, ::AdjustSetDensityLevel,
      ::AdjustGetVerticalPrecision, ::AdjustSetVerticalPrecision,
      ::AdjustGetSensorControl, ::AdjustSetSensorControl,
      ::AdjustGetUserMemory,
      ::AdjustGetScannerAdjustmentInfo, ::AdjustSetScannerAdjustmentInfo,
      ::NKSetEnableSleepMode, ::NKGetEnableSleepMode, ::NKSetSleepTimer, ::NKGetSleepTimer,
      ::AdjustAutoAdjustment, ::AdjustGetAutoVerticalPrecision, ::AdjustSetAutoVerticalPrecision,
  };
  return exports;
}

}  // namespace maint
