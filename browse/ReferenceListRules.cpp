/*
 * Window-free rules for the result list: lengths as text, texts cut to a column, and row order.
 * The caller passes the measuring function and the row texts in, so nothing here touches a view.
 */
#include "browse/ReferenceListRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace browse {

std::string FormatMillimetres(int64_t pixels, int dotsPerInch) {
  if (dotsPerInch < 1) return {};
  // 64 bits: pixels x 2540 leaves 32 bits from 845,467 pixels.
  const int64_t q = pixels * 2540 / dotsPerInch;
  char text[48];
  // 100 pixels at 300 dots per inch give q = 846, printed as "8.46"; the two-digit padding keeps
  // 805 from becoming "8.5".
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(q / 100), static_cast<long long>(q % 100));
  return text;
}

std::string ShortenToFit(const std::string& text, int columnWidth, int offset,
                         const std::function<int(const std::string&)>& width) {
  if (text.empty() || width(text) + offset <= columnWidth) return text;
  const int dots = width("...");
  std::string cut = text;
  while (true) {
    // The start of the last character: back over continuation bytes.
    size_t last = cut.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(cut[last]) & 0xC0) == 0x80) --last;
    // Tested before cutting, so the first character always stays, even when it and the dots are
    // wider than the column.
    if (last == 0 || width(cut) + dots + offset <= columnWidth) break;
    cut.resize(last);
  }
  return cut + "...";
}

bool SortRows(const std::vector<SortRow>& rows, int column, bool ascending, std::vector<int>& order) {
  // A refused column leaves the order as it was.
  if (column < 0 || column >= kListColumns) return false;
  struct Key {
    int entry;
    bool last;
    long number;
    const std::string* text;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (const SortRow& r : rows) {
    if (column == kColorColumn)
      keys.push_back({r.entry, r.unsupported, r.colorKind, &r.text});
    else if (column >= 4 && column <= 6)
      keys.push_back({r.entry, r.text.empty(), r.text.empty() ? -1 : std::atol(r.text.c_str()), &r.text});
    else
      keys.push_back({r.entry, r.text.empty(), 0, &r.text});
  }
  // Text order would put "10" before "9"; these columns compare the parsed numbers instead.
  const bool numeric = column >= 3 && column <= 6;
  const auto less = [&](const Key& a, const Key& b) {
    if (numeric) return ascending ? a.number < b.number : a.number > b.number;
    const int c = ::strcasecmp(a.text->c_str(), b.text->c_str());
    return ascending ? c < 0 : c > 0;
  };
  std::stable_sort(keys.begin(), keys.end(), less);
  // Done after the sort, so the rows marked last stay at the end in descending order too, and both
  // groups keep their sorted order.
  std::stable_partition(keys.begin(), keys.end(), [](const Key& k) { return !k.last; });
  order.clear();
  for (const Key& k : keys) order.push_back(k.entry);
  return true;
}

}  // namespace browse
