// Spot checks of the transcribed tables: model rows, capabilities, presets, papers, names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/ModelCapabilities.h"
#include "scan/PaperTable.h"
#include "scan/Presets.h"

using namespace scan;

namespace {

// Copying a table's array into a vector lets EXPECT_EQ compare length and contents together and
// print both lists when they differ. The count must not exceed the array, since nothing here
// checks it.
std::vector<int> List(const int* items, int count) { return std::vector<int>(items, items + count); }

// Paper row numbers in the order the table holds them. Order matters because vectors compare
// element by element. This list is kPF without row 5, and each of the three paper lists ends with
// row 10, the user-defined size.
const std::vector<int> kPE = {42, 43, 0,  1,  2,  3,  4,  6,  7,  8,  9,  17, 18, 19,
                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 10};
const std::vector<int> kPF = {42, 43, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  17, 18, 19,
                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 10};
const std::vector<int> kPC = {43, 1, 2, 3, 4, 7, 8, 9, 18, 19, 20, 21, 24, 25, 26, 27, 29, 30, 31, 32, 10};
// kR7 is this list with 9600 added, and kR8 is its start up to 1200. The top entry need not equal
// a model's nResolutionMax: row 36 carries this list up to 4800 with a limit of 800, so neither
// value can be derived from the other.
const std::vector<int> kR6 = {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800};
const std::vector<int> kR7 = {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800, 9600};
const std::vector<int> kR8 = {100, 200, 300, 400, 600, 800, 1200};
const std::vector<int> kS10 = {39, 40, 41, 42};
const std::vector<int> kS11 = {39, 40, 41, 42, 43, 48};
const std::vector<int> kS12 = {39, 40, 41, 42, 43, 45, 46, 47, 48};
const std::vector<int> kO4 = {0, 1, 2};
// Code 6 stands before code 5 on purpose of the comparison: the table's order is checked, not just
// its set of codes.
const std::vector<int> kO5 = {0, 1, 2, 3, 4, 6, 5};

}  // namespace

TEST(ScanTables, ModelRows) {
  struct Case {
    int row;
    const char* name;
    std::vector<int> papers, resolutions, presets, outputs;
    double width;
    int units, maxDpi, paper;
    const char* letters;
  };
  const Case cases[] = {
      {18,
       "RK277-73",
       kPC,
       {100, 200, 300, 400, 600, 800},
       {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49},
       kO5,
       635,
       30912,
       800,
       34,
       "CMKRSOXLgchiF"},
      {36, "WL5977Z", kPF, kR6, kS10, kO4, 1066.8, 51520, 800, 34, "KQSOLgh"},
      {45, "KH977-75", kPE, kR8, kS11, kO5, 932.2, 44040, 1200, 3, "CMQLhiF"},
      {58, "KH917-75", kPE, kR8, kS12, kO5, 932.2, 44040, 1200, 3, "CMQOhiFBb"},
      {61, "RKQ847-75", kPE, kR6, kS12, kO5, 932.2, 44040, 4800, 3, "CMKQEOYgchiFBbZ"},
      {63, "RKQ887-75", kPE, kR7, kS12, kO5, 932.2, 44040, 9600, 40, "CMKQAPOYgchiFBbZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const ScannerModelInfo* row = GetModelInfo(c.row);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(GetModelName(c.row), c.name);
    EXPECT_EQ(List(row->anPapers, row->nPaperCount), c.papers);
    EXPECT_EQ(List(row->anResolutions, row->nResolutionCount), c.resolutions);
    EXPECT_EQ(List(row->anPresets, row->nPresetCount), c.presets);
    EXPECT_EQ(List(row->anOutputs, row->nOutputCount), c.outputs);
    // Row 18 is the one case with an empty quality list; the other five carry the codes 0, 1 and
    // 2.
    const std::vector<int> qualities = c.row == 18 ? std::vector<int>{} : std::vector<int>{0, 1, 2};
    EXPECT_EQ(List(row->anQualities, row->nQualityCount), qualities);
    // Slots behind the count must stay zero up to the end of the 44 entries, which catches a count
    // that is too small for its list. ASSERT ends the test at the first stray value.
    for (int i = row->nPaperCount; i < 44; ++i) ASSERT_EQ(row->anPapers[i], 0);
    const ModelLimits* limits = GetModelLimits(c.row);
    ASSERT_NE(limits, nullptr);
    EXPECT_DOUBLE_EQ(limits->dWidthMax, c.width);
    EXPECT_EQ(limits->nScanWidthMax, c.units);
    EXPECT_EQ(limits->nResolutionMax, c.maxDpi);
    EXPECT_EQ(limits->nDefaultPaper, c.paper);
    // The letters are compared as text, so their order counts as well as their presence.
    EXPECT_STREQ(limits->pszCapabilities, c.letters);
  }
}

// The set-up's model-name ids name the same models as the rows.
TEST(ScanTables, ModelNameIdsMatchTheSetUpList) {
  // Row and id do not run in step over the whole table: up to row 36 the id is row + 503 (36 gives
  // 539), from row 38 on it is row + 508 (38 gives 546). A single offset would therefore miss part
  // of the list.
  const std::pair<int, int> kIds[] = {{25, 528}, {27, 530}, {33, 536}, {34, 537}, {36, 539}, {38, 546},
                                      {40, 548}, {41, 549}, {45, 553}, {58, 566}, {63, 571}, {65, 573}};
  for (const auto& [row, id] : kIds) EXPECT_EQ(GetModelInfo(row)->nNameId, id) << row;
  // Compares addresses: the lookup by kTwainModel has to return the very entry of row 10, not an
  // equal copy.
  EXPECT_EQ(GetModelRow(kTwainModel), GetModelInfo(10));
  EXPECT_EQ(GetModelName(kTwainModel), "NK6477");
  // Row 65 is still found above, so 66 is the first row past the end.
  EXPECT_EQ(GetModelInfo(66), nullptr);
  EXPECT_EQ(GetModelInfo(-1), nullptr);
  // Row 17 lies inside the range of rows yet has no limits, so a caller has to test this pointer
  // separately from the one for the model.
  EXPECT_EQ(GetModelLimits(17), nullptr);
  EXPECT_EQ(GetModelLimits(66), nullptr);
  EXPECT_EQ(GetModelName(-1), "");
}

TEST(ScanTables, Presets) {
  struct Case {
    int row;
    const char* name;
    DocumentTypePreset values;
  };
  // Rows 0 and 39 share name id 240 and the same text but differ in fields 5 and 8 (128 and 0
  // against 0 and 115), so a preset cannot be identified by its name.
  const Case cases[] = {
      {0, "白黒", {240, 0, 0, 0, 0, 128, 0, 0, 0, 0, 256, 0}},
      {28, "カラー", {247, 3, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0}},
      {39, "白黒", {240, 0, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0}},
      {49, "地図／図面4096", {255, 5, 0, 0, 0, 0, 0, 0, 115, 2, 256, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const DocumentTypePreset* p = GetPresetInfo(c.row);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPresetRowName(c.row), c.name);
    // Both structs are walked as twelve consecutive ints, which holds only while nNameId is the
    // first member and the rest are ints too. A member added at the end would go unchecked until
    // the 12 is raised.
    const int* got = &p->nNameId;
    const int* want = &c.values.nNameId;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
  }
  EXPECT_EQ(GetPresetInfo(50), nullptr);
}

TEST(ScanTables, Papers) {
  struct Case {
    int row;
    const char* name;
    double width, length;
    int series;
  };
  // Sizes are in millimetres: ANSI E is 34 by 44 inches, and 34 * 25.4 = 863.6. Automatic
  // detection in row 40 has no size of its own and holds 0 by 0.
  const Case cases[] = {
      {17, "ANSI E", 863.6, 1117.6, 3}, {39, "指定サイズ", 210, 297, 0},     {43, "A1キャリアシート", 596, 860, 0},
      {10, "ユーザ定義", 896, 1800, 0}, {40, "自動検出-JIS A系列", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PaperSizeInfo* p = GetPaperInfo(c.row);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPaperRowName(c.row), c.name);
    EXPECT_DOUBLE_EQ(p->dWidth, c.width);
    EXPECT_DOUBLE_EQ(p->dLength, c.length);
    EXPECT_EQ(p->nSeries, c.series);
  }
  EXPECT_EQ(GetPaperInfo(44), nullptr);
}

TEST(ScanTables, OutputAndQualityNames) {
  const char* kOutputs[] = {"2値白黒",
                            "中間調白黒",
                            "グレースケール",
                            "8ビットカラー(標準)",
                            "8ビットカラー(最適化)",
                            "24ビット カラー",
                            "8ビットカラー(パレット)"};
  // The array index is the output code itself, so the strings must stay in code order, not in the
  // order kO5 lists them.
  for (int code = 0; code < 7; ++code) EXPECT_EQ(GetOutputTypeText(code), kOutputs[code]);
  EXPECT_EQ(GetScanQualityText(0), "高品質");
  EXPECT_EQ(GetScanQualityText(1), "標準");
  EXPECT_EQ(GetScanQualityText(2), "高速");
  EXPECT_EQ(GetOutputTypeText(7), "");
}
