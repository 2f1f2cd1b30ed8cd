#pragma once
// The scanner library and the file filters as the scan engine calls them: one table of the C
// exports it uses. The engine reaches both libraries only through such a table, so that a test can
// put a recorder or a scripted answer in front of single calls and pass the rest on.

#include "filters/include/imgfilter.h"
#include "scanner/include/norvik32.h"

namespace scan {

struct ScanExports {
  int32_t (*NKSelectInterface)(int32_t type, const NKSelectInterfaceRecord* record, int32_t size);
  int32_t (*NKOpen)(const char* modelName, int32_t id, NKScannerInfo* info);
  void (*NKClose)();
  int32_t (*NKScanStart)(const NKScanParams* params, int32_t mode, int32_t bandLines);
  void (*NKScanStop)();
  int32_t (*NKGetImage)(uint8_t* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending);
  int32_t (*NKGetScannerStatus)();
  int32_t (*NKGetScannerStatusEx)(uint32_t* detail);
  int32_t (*NKSetThreshold)(int16_t value);
  int32_t (*NKSetContrast)(int16_t value);
  int32_t (*NKSetBrightness)(int16_t value);
  int32_t (*NKSetWhiteLevel)(int16_t value);
  int32_t (*NKSetBlackLevel)(int16_t value);
  int32_t (*NKSetRockerModeEnh)(int32_t on, int32_t position, int32_t lines);
  int32_t (*NKSetLoadMedium)(int16_t action);
  int32_t (*NKSetStageMode)(int16_t mode);
  int32_t (*NKGetPaperType)(int32_t* type);

  FLTHANDLE (*FltOpenFile)(FltFileInfo* info);
  int (*FltWriteFile)(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done);
  int (*FltNewPage)(FLTHANDLE handle, FltFileInfo* next);
  int (*FltCloseFile)(FLTHANDLE handle, int commit);

  // Paper detection and the prescan position.
  int32_t (*NKAutoDetectDocSize)(int16_t paperSet, int16_t* sizeIndex);
  int32_t (*NKGetMediumEdgeInfo)(void* buffer, int32_t bytes);
  int32_t (*AdjustGetSensorControl)(void* buffer, int16_t bytes);
  int32_t (*NKSetPreScanPosition)(int32_t position);
};

// The libraries themselves (libnorvik32 and libimgfilter).
const ScanExports& LibraryExports();

}  // namespace scan
