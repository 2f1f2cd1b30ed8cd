#include "scanner/model/ModelTable.h"

#include <strings.h>

namespace nk {
namespace {

constexpr ModelRow kRows[] = {
    {0, 0, "NK4777"},           {1, 1, "NK4477"},           {3, 3, "NK9477"},
    {4, 4, "WK377"},            {5, 5, "WK177"},            {6, 6, "WK3777"},
    {8, 6, "WK0777"},           {10, 7, "NK6477"},          {12, 8, "WK1777"},
    {13, 9, "RK4777"},          {14, 10, "RK4477"},         {16, 11, "RK9777"},
    {18, 12, "RK277-73"},       {20, 13, "RK677-47"},       {22, 14, "RK277-47"},
    {19, 15, "RK277-73jZ"},     {21, 16, "RK677-47jZ"},     {23, 17, "RK277-47jZ"},
    {24, 18, "RK877-44"},       {25, 19, "RK877-44jZ"},     {26, 20, "RK877-44GTY"},
    {27, 21, "RK877-44jZ-GTY"}, {28, 22, "RK377-44"},       {29, 23, "RK377-44jZ"},
    {30, 24, "RK377-44GTY"},    {31, 25, "RK377-44jZ-GTY"}, {32, 26, "NK977-44"},
    {33, 27, "NK977-44jZ"},     {34, 28, "NK977-44GTY"},    {35, 29, "NK977-44jZ-GTY"},
    {36, 30, "WL5977Z"},        {37, 33, "RK877-73jZ"},     {38, 34, "RK877-73jZ-GTY"},
    {39, 35, "NK977-73jZ"},     {40, 36, "NK977-73jZ-GTY"}, {41, 31, "H478KH"},
    {42, 32, "H478KR"},         {43, 37, "KE677"},          {44, 38, "KE677-R"},
    {45, 39, "KH977-75"},       {46, 40, "RKQ677-75"},      {47, 41, "H443"},
    {48, 42, "RK847-44jZ"},     {49, 43, "RK847-44jZ-GTY"}, {50, 46, "RK847-73jZ-GTY"},
    {51, 44, "NK947-44jZ"},     {52, 45, "NK947-44jZ-GTY"}, {53, 47, "NK947-GTY-EK"},
    {54, 48, "NK947-GTY-BR-EK"}, {55, 49, "RK347-44jZ"},    {56, 50, "RK347-44jZ-GTY"},
    {57, 51, "JK677-74"},       {58, 52, "KH917-75"},       {59, 53, "H440KR"},
    {60, 54, "H492KR"},         {61, 55, "RKQ847-75"},      {62, 56, "RKQ867-75"},
    {63, 57, "RKQ887-75"},      {64, 58, "JK687-74"},       {65, 59, "JK688-74"},
};

static_assert(sizeof kRows / sizeof kRows[0] == 60);

}  // namespace

std::span<const ModelRow> ModelTable() { return kRows; }

int32_t FindModelIndexByName(const char* name) {
  if (!name) return -1;
  for (const ModelRow& row : kRows) {
    if (strcasecmp(row.name, name) == 0) return row.index;
  }
  return -1;
}

const ModelRow* FindModelRow(int32_t modelIndex) {
  for (const ModelRow& row : kRows) {
    if (row.index == modelIndex) return &row;
  }
  return nullptr;
}

int32_t FindModelCode(int32_t modelIndex) {
  const ModelRow* row = FindModelRow(modelIndex);
  return row ? row->code : -1;
}

}  // namespace nk
