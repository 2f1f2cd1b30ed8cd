#pragma once
// The string table of kelda: every text the program shows, by id. Start-up registers it as the
// program's table (plat::RegisterProgramStrings); tests register it themselves.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/StringTable.h"

namespace kelda {

// Ids the code names.
enum : uint32_t {
  kIdsTooManyPages = 1182,      // "%dページ以上のページは作成できません。"
  kIdsUpdateFailed = 1183,      // the image could not be updated
  kIdsRotating = 1522,
  kIdsUpdatingImage = 1523,
  kIdsPageOfPages = 1525,       // " [ページ %d / %d]"
  kIdsSaveChanges = 61699,      // "%1 への変更を保存しますか?"
};

std::span<const plat::StringEntry> KeldaStrings();
// Registers the table as the program's.
void RegisterKeldaStrings();

// The text of `id` with "%1" replaced by `insert`, as the message boxes that name a file use it.
std::string FormatString1(uint32_t id, std::string_view insert);

}  // namespace kelda
