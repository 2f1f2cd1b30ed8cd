#pragma once
// String tables: id -> UTF-8 text. Each program registers its own table once at start-up, from a
// static array of {id, text}; a library keeps a StringTable object of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Format.h"

namespace plat {

struct StringEntry {
  uint32_t id;
  const char* text;
};

class StringTable {
 public:
  StringTable() = default;
  // The entries' texts must outlive the table (they are meant to be static). Of two entries with
  // one id the first counts.
  explicit StringTable(std::span<const StringEntry> entries);

  // The text of the id; empty when the table has none.
  std::string_view Get(uint32_t id) const;
  bool Contains(uint32_t id) const;
  size_t size() const { return entries_.size(); }

  template <typename... Args>
  std::string Format(uint32_t id, const Args&... args) const {
    return plat::Format(Get(id), args...);
  }

 private:
  const StringEntry* Find(uint32_t id) const;

  std::vector<StringEntry> entries_;  // sorted by id
};

// The program's table. Register it before any other thread starts.
void RegisterProgramStrings(std::span<const StringEntry> entries);
const StringTable& ProgramStrings();

// Shorthands on the program's table.
inline std::string_view LoadText(uint32_t id) { return ProgramStrings().Get(id); }
template <typename... Args>
std::string FormatText(uint32_t id, const Args&... args) {
  return ProgramStrings().Format(id, args...);
}

}  // namespace plat
