#pragma once
// The maintenance window's texts: its captions, messages and step prompts. A text it does not
// hold is looked up in the scan settings' table (device names, the open messages) and then in the
// program's own.

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/StringTable.h"

namespace maint {

enum : uint32_t {
  kIdsAdjustCaption = 1002,     // "スキャナの調整"
  kIdsScannerNotFound = 1101,
  kIdsScannerInUse = 1103,
  kIdsNoScsiAdapter = 1104,
  kIdsScsiInitFailed = 1105,
  kIdsNoWorkMemory = 1106,
  kIdsNotReadyContinue = 1109,
  kIdsScannerError = 1211,
  kIdsEnterValue = 1212,
  kIdsBadValue = 1213,
  kIdsNoNetworkAdapter = 1282,
  kIdsInsertColorSheet = 1296,
  kIdsScanning = 1577,
  kIdsDoNotSwitchOff = 1601,
  kIdsIdlePrompt = 57345,
  kIdsIntegerRange = 1118,      // "%d から %d までの整数を入力してください。"
  kIdsBadSetting = 1214,        // "設定に誤りがあります。"
  kIdsNoDensityValue = 1235,    // "濃度値が取得できません。"
  kIdsAdjustValueSet = 1919,    // "調整値を設定しました。"
};

std::span<const plat::StringEntry> AdjustStringEntries();
const plat::StringTable& AdjustStrings();
// The text of an id from the maintenance table, the scan settings' table or the program's.
std::string AdjustText(uint32_t id);

}  // namespace maint
