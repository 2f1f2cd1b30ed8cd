#pragma once
// The scanner models the library knows, in the order in which enumeration tries them.

#include <cstdint>
#include <span>

namespace nk {

enum class ModelFamily { kOwn, kPartner };
enum class ModelGeneration { kOlder, kCurrent };  // current: indexes 18 and up
enum class ReferenceEdge { kLeft, kCentre };       // where the scan window's x is measured from

// What the library asks of a model by name instead of by index ranges.
struct ModelTraits {
  ModelFamily family = ModelFamily::kOwn;
  ModelGeneration generation = ModelGeneration::kOlder;
  ReferenceEdge reference = ReferenceEdge::kLeft;
  bool colour = false;  // scans colour; else grey and bilevel only

  bool Partner() const { return family == ModelFamily::kPartner; }
  bool Own() const { return family == ModelFamily::kOwn; }
  bool Current() const { return generation == ModelGeneration::kCurrent; }
  bool CentreReferenced() const { return reference == ReferenceEdge::kCentre; }
};

struct ModelRow {
  int32_t index;  // model index, the row key
  int32_t code;   // the device kind that identification gives
  const char* name;
  ModelTraits traits;
};

std::span<const ModelRow> ModelTable();

// Model index of a name (without regard to case, first match in table order), or -1.
int32_t FindModelIndexByName(const char* name);
// Identification code of a model index, or -1.
int32_t FindModelCode(int32_t modelIndex);
// The row of a model index, or null.
const ModelRow* FindModelRow(int32_t modelIndex);
// The traits of a model index; an index the table does not know has the defaults.
const ModelTraits& TraitsOf(int32_t modelIndex);

}  // namespace nk
