// The result list's windowless rules: millimetre texts, cutting texts to their column by whole
// characters, and the row order per sorted column.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/ReferenceListRules.h"

namespace browse {
namespace {

TEST(ListRulesTest, Millimetres) {
  struct Case {
    int64_t pixels;
    int dpi;
    const char* text;
  } cases[] = {{1000, 400, "63.50"}, {1, 400, "0.06"},   {845467, 1, "21474861.80"},
               {3000000, 1200, "63500.00"}, {5, 0, ""}, {0, 300, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(FormatMillimetres(c.pixels, c.dpi), c.text) << c.pixels;
}

TEST(ListRulesTest, ShortenCutsWholeCharacters) {
  // Ten pixels a character whatever its byte count, three a dot.
  const auto width = [](const std::string& s) {
    int n = 0;
    for (const char c : s) n += c == '.' ? 3 : (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 10 : 0;
    return n;
  };
  struct Case {
    const char* text;
    int column;
    int offset;
    const char* shown;
  } cases[] = {
      {"", 0, 12, ""},
      {"W", 5, 0, "W..."},
      {"abc", 42, 12, "abc"},
      {"abcdef", 62, 12, "abcd..."},
      {"フォルダ名", 45, 0, "フォル..."},
      {"フォルダ名", 12, 0, "フ..."},
      {"フォルダ名", 50, 0, "フォルダ名"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenToFit(c.text, c.column, c.offset, width), c.shown) << c.text << c.column;
}

TEST(ListRulesTest, SortOrders) {
  const std::vector<SortRow> rows = {
      {0, "2024/03/01 9:00", 4, false}, {1, "", 0, true}, {2, "2024/03/01 10:00", 1, false},
      {3, "b.TIF", 4, false}, {4, "100.20", 2, false}, {5, "99.00", 1, false},
  };
  struct Case {
    int column;
    bool ascending;
    std::vector<int> order;
  } cases[] = {
      {0, true, {4, 2, 0, 5, 3, 1}},   // as text: "10:00" before "9:00", digits before letters
      {0, false, {3, 5, 0, 2, 4, 1}},  // empty last either way
      {5, true, {3, 5, 4, 0, 2, 1}},   // by leading number, text without one as 0
      {5, false, {0, 2, 4, 5, 3, 1}},
      {3, true, {2, 5, 4, 0, 3, 1}},   // colour kind, equal kinds in their order, unsupported last
      {3, false, {0, 3, 4, 2, 5, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int> order;
    ASSERT_TRUE(SortRows(rows, c.column, c.ascending, order));
    EXPECT_EQ(order, c.order) << c.column << c.ascending;
  }
  std::vector<int> order;
  EXPECT_FALSE(SortRows(rows, 8, true, order));
}

}  // namespace
}  // namespace browse
