#pragma once
// The string-table entries of the scan settings. The program registers them with its own table;
// the settings load their names from this table, so that they work before and without it.

#include <span>

#include "platform/core/StringTable.h"

namespace scan {

// Ids of the scan settings' own texts.
inline constexpr int kIdsNewSettingTitle = 917;    // the title of a new settings set
inline constexpr int kIdsSaveDialogCaption = 969;  // the caption of the title prompt
inline constexpr int kIdsEnterTitle = 1158;        // a title is needed

std::span<const plat::StringEntry> ScanStringEntries();
const plat::StringTable& ScanStrings();

}  // namespace scan
