/*
 * Fills the engine's default call table with the linked libraries' own functions.
 */
#include "scan/ScanExports.h"

namespace scan {

const ScanExports& LibraryExports() {
  // Entries bind by position, so keep the order of ScanExports: swapping NKSetThreshold and
  // NKSetContrast, which share a signature, would still compile. Static because engines keep only
  // a reference.
  static const ScanExports exports = {
      ::NKSelectInterface, ::NKOpen,         ::NKClose,          ::NKScanStart,        ::NKScanStop,
      ::NKGetImage,        ::NKGetScannerStatus, ::NKGetScannerStatusEx, ::NKSetThreshold, ::NKSetContrast,
      ::NKSetBrightness,   ::NKSetWhiteLevel, ::NKSetBlackLevel, ::NKSetRockerModeEnh, ::NKSetLoadMedium,
      ::NKSetStageMode,    ::NKGetPaperType, ::FltOpenFile,      ::FltWriteFile,       ::FltNewPage,
      ::FltCloseFile,      ::NKAutoDetectDocSize, ::NKGetMediumEdgeInfo, ::AdjustGetSensorControl,
      ::NKSetPreScanPosition,
  };
  return exports;
}

}  // namespace scan
