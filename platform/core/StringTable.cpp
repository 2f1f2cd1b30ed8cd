/*
 * Maps ids to texts by binary search in a sorted vector. The constructor establishes what Find
 * relies on: ascending ids, no duplicates and no null texts. One table, made on first use, serves
 * the whole program, and registering strings replaces its contents rather than adding to them.
 */
#include "platform/core/StringTable.h"

#include <algorithm>

namespace plat {
namespace {

StringTable& ProgramTable() {
  static StringTable table;
  return table;
}

}  // namespace

StringTable::StringTable(std::span<const StringEntry> entries) : entries_(entries.begin(), entries.end()) {
  // Goes first, so a null entry cannot win over a later one with the same id and a real text.
  std::erase_if(entries_, [](const StringEntry& e) { return e.text == nullptr; });
  // Must be stable: unique keeps the first of equal ids, which has to be the first one given.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
  auto last = std::unique(entries_.begin(), entries_.end(),
                          [](const StringEntry& a, const StringEntry& b) { return a.id == b.id; });
  entries_.erase(last, entries_.end());
}

const StringEntry* StringTable::Find(uint32_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const StringEntry& e, uint32_t key) { return e.id < key; });
  return (it != entries_.end() && it->id == id) ? &*it : nullptr;
}

std::string_view StringTable::Get(uint32_t id) const {
  const StringEntry* e = Find(id);
  return e ? std::string_view(e->text) : std::string_view();
}

bool StringTable::Contains(uint32_t id) const { return Find(id) != nullptr; }

void RegisterProgramStrings(std::span<const StringEntry> entries) { ProgramTable() = StringTable(entries); }

const StringTable& ProgramStrings() { return ProgramTable(); }

}  // namespace plat
