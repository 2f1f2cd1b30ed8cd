#pragma once
// The firmware download library's own string table: its title, texts, messages and the model
// names under which the scanner library knows each model.

#include <cstdint>

#include "platform/core/StringTable.h"

namespace dl {

enum : uint32_t {
  IDS_TITLE = 100,
  IDS_UNKNOWN = 101,
  IDS_FILE_FILTER = 103,
  IDS_PROGRESS_TITLE = 104,
  IDS_SUCCESS = 105,
  IDS_ALREADY_RUNNING = 215,
  IDS_INTERNAL_ERROR = 216,
};

const plat::StringTable& DownloadStrings();
inline std::string_view DownloadText(uint32_t id) { return DownloadStrings().Get(id); }

}  // namespace dl
