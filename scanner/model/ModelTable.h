#pragma once
// The scanner models the library knows, in the order in which enumeration tries them.

#include <cstdint>
#include <span>

namespace nk {

struct ModelRow {
  int32_t index;  // model index, the row key
  int32_t code;   // the device kind that identification gives
  const char* name;
};

std::span<const ModelRow> ModelTable();

// Model index of a name (without regard to case, first match in table order), or -1.
int32_t FindModelIndexByName(const char* name);
// Identification code of a model index, or -1.
int32_t FindModelCode(int32_t modelIndex);
// The row of a model index, or null.
const ModelRow* FindModelRow(int32_t modelIndex);

}  // namespace nk
