#pragma once
// The scanner library as the maintenance dialogs call it: one table of the exports they use, so
// that a test can put a recorder or a scripted answer in front of single calls. The program's
// table (LibraryAdjustExports) is the library itself.

#include "scanner/include/norvik32.h"

namespace maint {

struct AdjustExports {
  int32_t (*NKSelectInterface)(int32_t type, const NKSelectInterfaceRecord* record, int32_t size);
  int32_t (*NKOpen)(const char* modelName, int32_t id, NKScannerInfo* info);
  void (*NKClose)();
  int32_t (*NKScanStart)(const NKScanParams* params, int32_t mode, int32_t bandLines);
  int32_t (*NKGetImage)(uint8_t* buffer, int32_t maxLines, int32_t* linesRead, int32_t* linesPending);
  void (*NKScanStop)();
  int32_t (*AdjustSetScannerUniqueInfo)(int16_t kind, const void* data, uint16_t bytes);
  int32_t (*AdjustGetScannerUniqueInfo)(int16_t kind, void* buffer, uint16_t bytes);
  int32_t (*AdjustGetDetailInfo)(char* buffer, int32_t bytes);
  int32_t (*AdjustDiagFirmwareSum)(uint8_t* buffer, int16_t bytes);
  int32_t (*NKGetScannerStatus)();
  int32_t (*AdjustNormalizeEx)(int16_t mode, const uint8_t* mask, int16_t maskBytes);
  int32_t (*AdjustGetScannerStatus)(int16_t reserved, int32_t* progress);
  int32_t (*AdjustSetUserMemory)(int32_t page, const void* data, int32_t bytes);
  int32_t (*NKAutoDetectDocSize)(int16_t paperSet, int16_t* sizeIndex);
  int32_t (*AdjustGetDensityLevel)(void* buffer, int16_t bytes);
  int32_t (*AdjustSetDensityLevel)(const void* data, int16_t bytes);
  int32_t (*AdjustGetVerticalPrecision)(int16_t selector, void* buffer, int16_t bytes);
  int32_t (*AdjustSetVerticalPrecision)(int16_t selector, const void* data, int16_t bytes);
  int32_t (*AdjustGetSensorControl)(void* buffer, int16_t bytes);
  int32_t (*AdjustSetSensorControl)(const void* data, int16_t bytes);
  int32_t (*AdjustGetUserMemory)(int32_t page, void* buffer, int32_t bytes);
  int32_t (*AdjustGetScannerAdjustmentInfo)(uint16_t id, NKAdjustProgressProc progress, intptr_t user);
  int32_t (*AdjustSetScannerAdjustmentInfo)(const uint8_t* image, int32_t bytes, NKAdjustProgressProc progress,
                                            intptr_t user);
  int32_t (*NKSetEnableSleepMode)(int32_t enable, int32_t reserved);
  int32_t (*NKGetEnableSleepMode)(int32_t* enabled, int32_t* reserved);
  int32_t (*NKSetSleepTimer)(int16_t seconds);
  int32_t (*NKGetSleepTimer)(int16_t* seconds);
  int32_t (*AdjustAutoAdjustment)(int16_t mode);
  int32_t (*AdjustGetAutoVerticalPrecision)(int16_t selector, void* buffer, int16_t bytes);
  int32_t (*AdjustSetAutoVerticalPrecision)(int16_t selector, const void* data, int16_t bytes);
};

// The firmware download library's update call (its own dialog); the program's is the library's
// export, tests put a recorder in its place.
using FirmwareUpdater = void (*)(int nModel, int nScsiId);
FirmwareUpdater& InstalledFirmwareUpdater();

// The scanner library's own exports; the program links the library for them.
const AdjustExports& LibraryAdjustExports();

}  // namespace maint
