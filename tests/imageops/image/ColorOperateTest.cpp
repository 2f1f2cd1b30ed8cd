// Colour delete, extract and modify on 24-bit rows and on palettes.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "imageops/image/ColorOperate.h"

using namespace imgops;
using img::CDib24Bpp;
using img::CDib256Color;

namespace {

CColorModifyDataArray List(std::initializer_list<ColorModifyData> entries) {
  CColorModifyDataArray list;
  for (const ColorModifyData& e : entries) list.Add(e);
  return list;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Sets the operation up from a one-row image and then converts a separate row of packed blue,
// green, red bytes. The image gives Setup its format and width; its own pixels are not filled in.
std::vector<COLORREF> Run24(CColorOperate& op, const CColorModifyDataArray& list, const std::vector<COLORREF>& in,
                            COLORREF replacement) {
  CDib24Bpp dib;
  EXPECT_EQ(dib.Create(int(in.size()), 1, nullptr, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(op.SetupWithColor(list, &dib, replacement), TRUE);
  dib.EndAccess(0);
  std::vector<BYTE> row(in.size() * 3);
  for (size_t i = 0; i < in.size(); ++i)
    row[3 * i] = GetBValue(in[i]), row[3 * i + 1] = GetGValue(in[i]), row[3 * i + 2] = GetRValue(in[i]);
  // A count of 0 means the whole row.
  EXPECT_EQ(op.ProcessRow(row.data(), 0), TRUE);
  std::vector<COLORREF> out;
  for (size_t i = 0; i < in.size(); ++i) out.push_back(RGB(row[3 * i + 2], row[3 * i + 1], row[3 * i]));
  return out;
}

}  // namespace

// Assignment carries the entries over and leaves the target's options alone, so b keeps its 9 and
// does not take on the flag set in a.
TEST(ColorModifyDataArray, CopiesEntriesNotOptionsAndChecksBounds) {
  CColorModifyDataArray a = List({{RGB(1, 2, 3), RGB(4, 5, 6), 7}});
  a.m_bModifyOtherColor = TRUE;
  CColorModifyDataArray b;
  b.m_crOtherColor = 9;
  b = a;
  EXPECT_EQ(b.GetSize(), 1);
  EXPECT_EQ(b[0].nRange, 7);
  EXPECT_FALSE(b.m_bModifyOtherColor);
  EXPECT_EQ(b.m_crOtherColor, 9u);
  EXPECT_THROW(b.GetAt(1), std::out_of_range);
  EXPECT_THROW(b.GetAt(-1), std::out_of_range);
}

TEST(ColorOperate24Bpp, MatchRulesPerOperation) {
  // (100, 100, 100) is 10 from the first entry and 6 from the second; (50, 50, 50) is as far from
  // the third as from the fourth.
  const auto list = List({{RGB(110, 100, 100), RGB(1, 0, 0), 20},
                          {RGB(102, 102, 102), RGB(2, 0, 0), 20},
                          {RGB(48, 50, 50), RGB(3, 0, 0), 5},
                          {RGB(52, 50, 50), RGB(4, 0, 0), 5},
                          {RGB(200, 0, 0), RGB(5, 0, 0), 0}});
  // The third pixel equals an entry of range 0, and the fourth misses it by 1 and stays unmatched.
  // The last is far from every entry.
  const std::vector<COLORREF> in = {RGB(100, 100, 100), RGB(50, 50, 50), RGB(200, 0, 0), RGB(201, 0, 0),
                                    RGB(10, 200, 30)};
  const COLORREF bg = RGB(250, 240, 230);
  struct Case {
    const char* name;
    std::unique_ptr<CColorOperate> op;
    std::vector<COLORREF> expect;
  };
  // Built ahead of the table because the flag has to be set before the operation is moved into its
  // case.
  auto extractDest = std::make_unique<CColorOperate24BppExtract>();
  extractDest->useDestination = TRUE;
  // Delete and extract need only know whether some entry matches. Modify and extract to
  // destinations need the best one: the first pixel takes the second entry, as 2 + 2 + 2 is less
  // than 10, and on the tie of 2 against 2 the earlier entry wins.
  Case cases[] = {
      {"delete", std::make_unique<CColorOperate24BppDelete>(), {bg, bg, bg, RGB(201, 0, 0), RGB(10, 200, 30)}},
      {"modify", std::make_unique<CColorOperate24BppModify>(),
       {RGB(2, 0, 0), RGB(3, 0, 0), RGB(5, 0, 0), RGB(201, 0, 0), RGB(10, 200, 30)}},
      {"extract", std::make_unique<CColorOperate24BppExtract>(), {in[0], in[1], in[2], bg, bg}},
      {"extract to destinations", std::move(extractDest), {RGB(2, 0, 0), RGB(3, 0, 0), RGB(5, 0, 0), bg, bg}},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Run24(*k.op, list, in, bg), k.expect);
  }
  // With an empty list nothing matches, so extract turns every pixel into the replacement.
  CColorOperate24BppExtract none;
  EXPECT_EQ(Run24(none, CColorModifyDataArray(), in, kWhite), std::vector<COLORREF>(in.size(), kWhite));
}

TEST(ColorOperate24Bpp, MapValueAndPartialRows) {
  CColorOperate24BppModify op;
  // The image inside Run24 is gone when this returns, so the calls below work from what the setup
  // stored in op.
  const auto out = Run24(op, List({{RGB(10, 20, 30), RGB(40, 50, 60), 0}}), {RGB(10, 20, 30)}, kWhite);
  EXPECT_EQ(out[0], RGB(40, 50, 60));
  // The value of a 24-bit pixel is its blue, green and red bytes.
  EXPECT_EQ(op.MapValue(30 | 20 << 8 | 10 << 16), 60 | 50 << 8 | 40 << 16);
  // Two equal pixels in memory order, blue first; a count of 1 must change the first and leave the
  // second.
  BYTE row[6] = {30, 20, 10, 30, 20, 10};
  op.ProcessRow(row, 1);
  EXPECT_EQ(row[0], 60);
  EXPECT_EQ(row[3], 30) << "only the counted pixels change";
}

namespace {

// An 8-bit image with a known palette, which is also kept here so that Old can give the colours
// from before the operation. The image is only 4 x 2 because the tests look at the palette and the
// index map.
struct PaletteImage {
  std::array<RGBQUAD, 256> palette{};
  std::unique_ptr<CDib256Color> dib = std::make_unique<CDib256Color>();
  explicit PaletteImage(std::initializer_list<COLORREF> colors) {
    // Entries past the listed ones repeat a colour nothing matches.
    for (RGBQUAD& e : palette) e = RGBQUAD{7, 7, 7, 0};
    int i = 0;
    // At most 256 colours may be listed, since each takes the next palette slot.
    for (COLORREF c : colors) palette[i++] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    EXPECT_EQ(dib->Create(4, 2, palette.data(), 0, 0, 0, 0, 0, 0), 1);
    dib->EndAccess(0);
  }
  COLORREF Old(int i) const { return RGB(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue); }
};

// Follows an old index to its new one and reads the colour there. Tests compare colours this way
// because an operation may renumber the entries.
COLORREF New(CColorOperate8Bpp& op, int i) {
  const RGBQUAD& q = op.GetNewPalette()[op.MapValue(i)];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

}  // namespace

TEST(ColorOperate8Bpp, DeleteRecoloursFirstDeletedEntryWhenReplacementIsMissing) {
  PaletteImage image({RGB(0, 0, 0), RGB(200, 10, 10), RGB(20, 200, 20), RGB(205, 12, 8)});
  CColorOperate8BppDelete op;
  const COLORREF bg = RGB(90, 91, 92);
  // Entry 3 differs from the listed colour by 5, 2 and 2. Their sum of 9 is above the range of 6
  // and the entry still counts as a match, so the range is not a limit on the sum of the
  // differences.
  op.SetupWithColor(List({{RGB(200, 10, 10), RGB(200, 10, 10), 6}}), image.dib.get(), bg);
  EXPECT_EQ(New(op, 1), bg);
  EXPECT_EQ(New(op, 3), bg);
  // No palette entry had the background colour, so it gets one slot that both deleted entries
  // share.
  EXPECT_EQ(op.MapValue(1), op.MapValue(3));
  EXPECT_EQ(New(op, 0), image.Old(0));
  EXPECT_EQ(New(op, 2), image.Old(2));
  // Black, the background, green and the filler grey.
  EXPECT_EQ(op.GetPaletteCount(), 4);
  BYTE row[4] = {0, 1, 2, 3};
  op.ProcessRow(row, 0);
  EXPECT_EQ(row[1], row[3]);
}

TEST(ColorOperate8Bpp, ModifyMergesEqualColoursAndWhitensTheTail) {
  PaletteImage image({RGB(0, 0, 0), RGB(10, 10, 250), RGB(255, 0, 0), RGB(12, 9, 251)});
  CColorOperate8BppModify op;
  // Matches entries 1 and 3, the latter off by 2, 1 and 1. Their destination is already the colour
  // of entry 2, so all three end up on one index.
  op.Setup(List({{RGB(10, 10, 250), RGB(255, 0, 0), 3}}), image.dib.get(), 0);
  EXPECT_EQ(New(op, 1), RGB(255, 0, 0));
  EXPECT_EQ(New(op, 3), RGB(255, 0, 0));
  EXPECT_EQ(op.MapValue(1), op.MapValue(2));
  EXPECT_EQ(op.MapValue(3), op.MapValue(2));
  const int n = op.GetPaletteCount();
  EXPECT_EQ(n, 3);  // black, red, the filler grey
  for (int i = n; i < 256; ++i) EXPECT_EQ(op.GetNewPalette()[i].rgbRed, 255);
  // Every old index, the filler ones included, has to point into the part of the new palette that
  // is in use.
  for (int i = 0; i < 256; ++i) EXPECT_LT(op.MapValue(i), n);
}

TEST(ColorOperate8Bpp, ExtractKeepsMatchesAndSendsTheRestToReplacement) {
  PaletteImage image({RGB(255, 255, 255), RGB(30, 40, 50), RGB(31, 40, 50), RGB(200, 0, 0)});
  CColorOperate8BppExtract op;
  // A range of 1 takes in entry 2, which differs by 1 in red. Both matches keep their own colours
  // and are not merged.
  op.SetupWithColor(List({{RGB(30, 40, 50), RGB(30, 40, 50), 1}}), image.dib.get(), kWhite);
  EXPECT_EQ(New(op, 1), image.Old(1));
  EXPECT_EQ(New(op, 2), image.Old(2));
  EXPECT_EQ(New(op, 3), kWhite);
  // White is already in the palette, so unmatched entries share the index of entry 0 and no slot
  // is added.
  EXPECT_EQ(op.MapValue(3), op.MapValue(0));
  EXPECT_EQ(New(op, 200), kWhite);
  // By index: the replacement is the colour of entry 3.
  CColorOperate8BppExtract byIndex;
  byIndex.useDestination = TRUE;
  // Setup takes the replacement as a palette index, where SetupWithColor takes a colour. With
  // range 0 entry 2 no longer matches, so it gets the replacement along with white.
  byIndex.Setup(List({{RGB(30, 40, 50), RGB(1, 2, 3), 0}}), image.dib.get(), 3);
  EXPECT_EQ(New(byIndex, 1), RGB(1, 2, 3));
  EXPECT_EQ(New(byIndex, 2), RGB(200, 0, 0));
  EXPECT_EQ(New(byIndex, 0), RGB(200, 0, 0));
}

// Here the index map alone changes. A destination that is not in the palette has to settle for the
// nearest existing entry.
TEST(ColorOperate8Bpp, ChangeIndexKeepsThePalette) {
  PaletteImage image({RGB(0, 0, 0), RGB(250, 250, 250), RGB(100, 0, 0), RGB(0, 100, 0)});
  struct Case {
    BOOL useDestination, mapUnmatched;
    int expect[4];
  } cases[] = {
      {TRUE, FALSE, {0, 1, 3, 3}},   // modify: red goes to the entry nearest its destination
      {FALSE, FALSE, {0, 1, 1, 3}},  // delete: red goes to the replacement
      {TRUE, TRUE, {1, 1, 3, 1}},    // extract: the rest goes to the replacement
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.useDestination * 2 + k.mapUnmatched);
    CColorOperate8BppCngIndex op;
    // Both flags are set before Setup, and the map is read after it.
    op.useDestination = k.useDestination;
    op.mapUnmatched = k.mapUnmatched;
    // Red is to become (0, 98, 2), which the palette lacks; entry 3, (0, 100, 0), is nearest, 2
    // away in green and in blue. The last argument makes entry 1 the replacement.
    op.Setup(List({{RGB(100, 0, 0), RGB(0, 98, 2), 0}}), image.dib.get(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(op.MapValue(i), k.expect[i]) << i;
    // A count of 0 tells that no new palette was built; entry 2 is still red below, though in each
    // case its pixels move elsewhere.
    EXPECT_EQ(op.GetPaletteCount(), 0);
    EXPECT_EQ(op.GetNewPalette()[2].rgbRed, 100);
  }
}
