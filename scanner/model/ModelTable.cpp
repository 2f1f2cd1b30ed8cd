/*
 * Holds the fixed table of known scanner models and answers lookups in it. A caller that has a
 * name turns it into a model index, and that index is then the key to the row, its identification
 * code and its traits. The code and traits lookups go through the same row search, so they agree
 * on which indexes exist. Everything is constant data, so no setup is needed and pointers or
 * references into the table stay valid for the whole run.
 */
#include "scanner/model/ModelTable.h"

#include <strings.h>

namespace nk {
namespace {

// Short names for the enumerators keep each table row on one line.
constexpr ModelFamily kOwn = ModelFamily::kOwn;
constexpr ModelFamily kPartner = ModelFamily::kPartner;
constexpr ModelGeneration kOlder = ModelGeneration::kOlder;
constexpr ModelGeneration kCurrent = ModelGeneration::kCurrent;
constexpr ReferenceEdge kLeft = ReferenceEdge::kLeft;
constexpr ReferenceEdge kCentre = ReferenceEdge::kCentre;

// index, identification code, name, traits: family, generation, reference edge, colour.
constexpr ModelRow kRows[] = {
    {0, 0, "NK4777", {kOwn, kOlder, kLeft, false}},
    {1, 1, "NK4477", {kOwn, kOlder, kLeft, false}},
    {3, 3, "NK9477", {kOwn, kOlder, kLeft, false}},
    {4, 4, "WK377", {kPartner, kOlder, kLeft, false}},
    {5, 5, "WK177", {kPartner, kOlder, kLeft, false}},
    {6, 6, "WK3777", {kPartner, kOlder, kLeft, false}},
    {8, 6, "WK0777", {kPartner, kOlder, kLeft, false}},
    {10, 7, "NK6477", {kOwn, kOlder, kLeft, false}},
    {12, 8, "WK1777", {kPartner, kOlder, kLeft, false}},
    {13, 9, "RK4777", {kOwn, kOlder, kCentre, true}},
    {14, 10, "RK4477", {kOwn, kOlder, kCentre, true}},
    {16, 11, "RK9777", {kOwn, kOlder, kCentre, true}},
    {18, 12, "RK277-73", {kOwn, kCurrent, kCentre, true}},
    {20, 13, "RK677-47", {kOwn, kCurrent, kCentre, true}},
    {22, 14, "RK277-47", {kOwn, kCurrent, kCentre, true}},
    {19, 15, "RK277-73jZ", {kOwn, kCurrent, kCentre, true}},
    {21, 16, "RK677-47jZ", {kOwn, kCurrent, kCentre, true}},
    {23, 17, "RK277-47jZ", {kOwn, kCurrent, kCentre, true}},
    {24, 18, "RK877-44", {kOwn, kCurrent, kCentre, true}},
    {25, 19, "RK877-44jZ", {kOwn, kCurrent, kCentre, true}},
    {26, 20, "RK877-44GTY", {kOwn, kCurrent, kCentre, true}},
    {27, 21, "RK877-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {28, 22, "RK377-44", {kOwn, kCurrent, kCentre, true}},
    {29, 23, "RK377-44jZ", {kOwn, kCurrent, kCentre, true}},
    {30, 24, "RK377-44GTY", {kOwn, kCurrent, kCentre, true}},
    {31, 25, "RK377-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {32, 26, "NK977-44", {kOwn, kCurrent, kCentre, false}},
    {33, 27, "NK977-44jZ", {kOwn, kCurrent, kCentre, false}},
    {34, 28, "NK977-44GTY", {kOwn, kCurrent, kCentre, false}},
    {35, 29, "NK977-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {36, 30, "WL5977Z", {kOwn, kCurrent, kCentre, false}},
    {37, 33, "RK877-73jZ", {kOwn, kCurrent, kCentre, true}},
    {38, 34, "RK877-73jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {39, 35, "NK977-73jZ", {kOwn, kCurrent, kCentre, false}},
    {40, 36, "NK977-73jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {41, 31, "H478KH", {kOwn, kCurrent, kCentre, false}},
    {42, 32, "H478KR", {kOwn, kCurrent, kCentre, true}},
    {43, 37, "KE677", {kOwn, kCurrent, kCentre, false}},
    {44, 38, "KE677-R", {kOwn, kCurrent, kCentre, true}},
    {45, 39, "KH977-75", {kOwn, kCurrent, kCentre, true}},
    {46, 40, "RKQ677-75", {kOwn, kCurrent, kCentre, true}},
    {47, 41, "H443", {kOwn, kCurrent, kCentre, true}},
    {48, 42, "RK847-44jZ", {kOwn, kCurrent, kCentre, true}},
    {49, 43, "RK847-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {50, 46, "RK847-73jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {51, 44, "NK947-44jZ", {kOwn, kCurrent, kCentre, false}},
    {52, 45, "NK947-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {53, 47, "NK947-GTY-EK", {kOwn, kCurrent, kCentre, false}},
    {54, 48, "NK947-GTY-BR-EK", {kOwn, kCurrent, kCentre, true}},
    {55, 49, "RK347-44jZ", {kOwn, kCurrent, kCentre, true}},
    {56, 50, "RK347-44jZ-GTY", {kOwn, kCurrent, kCentre, true}},
    {57, 51, "JK677-74", {kOwn, kCurrent, kCentre, true}},
    {58, 52, "KH917-75", {kOwn, kCurrent, kCentre, true}},
    {59, 53, "H440KR", {kOwn, kCurrent, kCentre, true}},
    {60, 54, "H492KR", {kOwn, kCurrent, kCentre, true}},
    {61, 55, "RKQ847-75", {kOwn, kCurrent, kCentre, true}},
    {62, 56, "RKQ867-75", {kOwn, kCurrent, kCentre, true}},
    {63, 57, "RKQ887-75", {kOwn, kCurrent, kCentre, true}},
    {64, 58, "JK687-74", {kOwn, kCurrent, kCentre, true}},
    {65, 59, "JK688-74", {kOwn, kCurrent, kCentre, true}},
};

// Adding or removing a row fails to compile until this count is changed too. It checks the number
// of rows only, not that the indexes or names are unique.
static_assert(sizeof kRows / sizeof kRows[0] == 60);

}  // namespace

// The span views the static table itself, so no rows are copied. A position in it is not a model
// index: position 2 holds index 3.
std::span<const ModelRow> ModelTable() { return kRows; }

int32_t FindModelIndexByName(const char* name) {
  if (!name) return -1;
  for (const ModelRow& row : kRows) {
    // The whole name must match, so "rk277-73" gives 18 and does not stop at "RK277-73jZ", which
    // is 19.
    if (strcasecmp(row.name, name) == 0) return row.index;
  }
  return -1;
}

// The search compares keys instead of subscripting, because the indexes have gaps (there is no 2
// or 7) and are not in ascending order: 19 comes after 22.
const ModelRow* FindModelRow(int32_t modelIndex) {
  for (const ModelRow& row : kRows) {
    if (row.index == modelIndex) return &row;
  }
  return nullptr;
}

const ModelTraits& TraitsOf(int32_t modelIndex) {
  // Static, because the function returns a reference that must outlive the call. An unknown index
  // therefore reads as an own, older, left-referenced model without colour, just like index 0; a
  // caller that must tell the two apart has to test FindModelRow for null.
  static constexpr ModelTraits kUnknown{};
  const ModelRow* row = FindModelRow(modelIndex);
  return row ? row->traits : kUnknown;
}

int32_t FindModelCode(int32_t modelIndex) {
  const ModelRow* row = FindModelRow(modelIndex);
  // The code cannot be turned back into an index, since indexes 6 and 8 both give 6. Code 0 is
  // valid and belongs to index 0, so failure has to be tested as -1, not as zero.
  return row ? row->code : -1;
}

}  // namespace nk
