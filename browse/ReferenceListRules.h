#pragma once
// The search result list's rules that need no window: millimetre texts, cutting a text to its
// column with "...", and the order of the rows when a column is sorted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace browse {

// Hundredths of a millimetre, truncated, as "%d.%02d"; empty for a resolution below 1.
std::string FormatMillimetres(int64_t pixels, int dotsPerInch);

// The text unchanged when it is empty or its width plus the offset fits the column; else cut by
// whole UTF-8 characters from the end (at least one kept) until it fits with "..." appended.
std::string ShortenToFit(const std::string& text, int columnWidth, int offset,
                         const std::function<int(const std::string&)>& width);

// One row as the sort sees it.
struct SortRow {
  int entry = 0;        // index of the document's entry
  std::string text;     // the row's text in the sorted column
  int colorKind = 0;    // for the colour column
  bool unsupported = false;
};

constexpr int kListColumns = 8;
constexpr int kColorColumn = 3;

// The display order sorted by the column (equal keys keep their order): the colour column by
// kind, unsupported rows last; columns 4-6 by the number the text starts with, empty cells last;
// the others by text ignoring case, empty cells last. False for a column above 7.
bool SortRows(const std::vector<SortRow>& rows, int column, bool ascending, std::vector<int>& order);

}  // namespace browse
