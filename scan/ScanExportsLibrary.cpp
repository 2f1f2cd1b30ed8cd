#include "scan/ScanExports.h"

namespace scan {

const ScanExports& LibraryExports() {
  static const ScanExports exports = {
      ::NKSelectInterface, ::NKOpen,         ::NKClose,          ::NKScanStart,        ::NKScanStop,
      ::NKGetImage,        ::NKGetScannerStatus, ::NKGetScannerStatusEx, ::NKSetThreshold, ::NKSetContrast,
      ::NKSetBrightness,   ::NKSetWhiteLevel, ::NKSetBlackLevel, ::NKSetRockerModeEnh, ::NKSetLoadMedium,
      ::NKSetStageMode,    ::NKGetPaperType, ::FltOpenFile,      ::FltWriteFile,       ::FltNewPage,
      ::FltCloseFile,
  };
  return exports;
}

}  // namespace scan
