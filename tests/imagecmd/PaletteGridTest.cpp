/*
 * Checks a palette grid without a window: the order in which it shows entries, where its cells
 * lie, and how clicks change the selection. GridOf fills a grid with a palette and a fixed
 * rectangle, and the tests then set a sort order and call ApplySortOrder before they read
 * positions. Display positions and palette indices differ once the grid is sorted: m_order maps
 * the first to the second, and the selection tests rely on both. The full palette is compared with
 * keys computed separately here.
 */
#include "imagecmd/PaletteGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace kelda {
namespace {

// RGBQUAD stores blue first, so the arguments are turned round. The reserved byte starts at 0,
// which lets a later check see it change.
RGBQUAD Q(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

// The rectangle gives 16 by 16 cells of 12 x 10 pixels from (10, 20). The palette must have room
// for the entries. The grid is neither sorted nor reset here, so a test that needs that does it
// itself.
CPaletteGrid GridOf(std::vector<RGBQUAD> entries, BOOL multi = FALSE) {
  CPaletteGrid g;
  g.m_nColors = static_cast<int>(entries.size());
  std::copy(entries.begin(), entries.end(), g.m_palette.begin());
  g.m_bMultiSelect = multi;
  g.SetGridRect(RECT{10, 20, 10 + 16 * 12, 20 + 16 * 10});
  return g;
}

// The palette index at each display position, cut off after the colours in use.
std::vector<int> Shown(const CPaletteGrid& g) { return {g.m_order.begin(), g.m_order.begin() + g.m_nColors}; }

TEST(PaletteGridTest, SortOrdersOfSmallPalettes) {
  struct Case {
    const char* what;
    std::vector<RGBQUAD> entries;
    int sortOrder;
    // Lists palette indices by display position. For "white first", the lightness keys 77R + 151G
    // + 28B are 65280 for white, 19635 for red, 7140 for blue and 0 for black, which gives 2, 1,
    // 3, 0.
    std::vector<int> order;
  } cases[] = {
      {"bilevel by index", {Q(0, 0, 0), Q(255, 255, 255)}, 0, {0, 1}},
      {"bilevel by lightness", {Q(0, 0, 0), Q(255, 255, 255)}, 1, {1, 0}},
      {"bilevel by hue", {Q(0, 0, 0), Q(255, 255, 255)}, 2, {1, 0}},
      {"white first, black last", {Q(0, 0, 0), Q(255, 0, 0), Q(255, 255, 255), Q(0, 0, 255)}, 1, {2, 1, 3, 0}},
      {"equal colours: higher index first", {Q(9, 9, 9), Q(50, 50, 50), Q(9, 9, 9), Q(50, 50, 50)}, 1, {3, 1, 2, 0}},
      {"greys after colours, light to dark",
       {Q(200, 200, 200), Q(255, 0, 0), Q(20, 20, 20), Q(0, 0, 255), Q(130, 128, 128)}, 2, {3, 1, 0, 4, 2}},
  };
  for (const Case& c : cases) {
    CPaletteGrid g = GridOf(c.entries);
    g.m_nSortOrder = c.sortOrder;
    g.ApplySortOrder();
    EXPECT_EQ(Shown(g), c.order) << c.what;
  }
}

TEST(PaletteGridTest, FullPaletteKeysAndOrderMatchAReference) {
  std::mt19937 rng(7);
  std::vector<RGBQUAD> entries(256);
  for (RGBQUAD& e : entries) e = Q(rng() % 256, rng() % 256, rng() % 256);
  // Two equal greys make sure that the tie rule and the grey branch of the hue key are both
  // reached.
  entries[40] = entries[41] = Q(128, 128, 128);
  // The hue is an angle in 256 steps, taken from red and blue less the luminance y. Negative
  // angles are moved up by 256, and the 1.5 rounds and keeps a colour's hue at 1 or more. Near
  // greys get hue 0 and so sort after the colours. Since y is at most 255, it orders entries
  // within one hue without spilling into the next. Pure red has y = 76 and hue 81, so its key is
  // 81 * 256 + 76 = 20812.
  const auto hueRef = [](const RGBQUAD& e) {
    const int y = (77 * e.rgbRed + 151 * e.rgbGreen + 28 * e.rgbBlue) / 256;
    const double a = std::atan2(double(e.rgbRed - y), double(e.rgbBlue - y)) * 128 / 3.14159265358979;
    const double c = std::hypot(double(e.rgbRed - y), double(e.rgbBlue - y));
    const int hue = c + 0.05 < 5 ? 0 : int((a < 0 ? a + 256 : a) + 1.5);
    return hue * 256 + y;
  };
  for (int type : {1, 2}) {
    CPaletteGrid g = GridOf(entries);
    g.m_nSortOrder = type;
    g.ApplySortOrder();
    std::vector<int> ref(256);
    std::iota(ref.begin(), ref.end(), 0);
    const auto key = [&](int i) {
      const RGBQUAD& e = entries[i];
      return type == 1 ? 77 * e.rgbRed + 151 * e.rgbGreen + 28 * e.rgbBlue : hueRef(e);
    };
    // Largest key first; equal keys with the higher index first.
    std::sort(ref.begin(), ref.end(), [&](int a, int b) { return key(a) != key(b) ? key(a) > key(b) : a > b; });
    EXPECT_EQ(Shown(g), ref) << "sort order " << type;
    // The keys are compared one by one as well, since different keys could still produce the same
    // order.
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(type == 1 ? CPaletteGrid::LuminanceKey(entries[i]) : CPaletteGrid::HueKey(entries[i]), key(i));
  }
}

TEST(PaletteGridTest, GeometryAndHits) {
  std::vector<RGBQUAD> twenty(20, Q(1, 2, 3));
  CPaletteGrid g = GridOf(twenty);
  // Cells 12 x 10 from (10, 20): 16 in the first row, 4 in the second.
  EXPECT_EQ(g.HitTest(POINT{10 + 15 * 12 + 5, 25}), 15);
  // The point lies exactly on the left and top edge of a cell, and that edge belongs to the cell:
  // row 1, column 3 is 16 + 3 = 19.
  EXPECT_EQ(g.HitTest(POINT{10 + 3 * 12, 30}), 19);
  // One column further would be cell 20, past the last of the twenty colours.
  EXPECT_EQ(g.HitTest(POINT{10 + 4 * 12, 30}), -1);
  EXPECT_EQ(g.HitTest(POINT{9, 25}), -1);
  // Cell 17 is row 1, column 1 and covers (22, 30) to (34, 40). Its colour starts 4 pixels in from
  // the left and top.
  const RECT c = g.CellColorRect(17);
  EXPECT_EQ((std::vector<LONG>{c.left, c.top, c.right, c.bottom}), (std::vector<LONG>{26, 34, 34, 40}));
  // The area to repaint covers the whole cell and 2 pixels more to the right and below.
  const RECT inv = g.CellInvalidRect(17);
  EXPECT_EQ((std::vector<LONG>{inv.left, inv.top, inv.right, inv.bottom}), (std::vector<LONG>{22, 30, 36, 42}));
  CPaletteGrid bilevel = GridOf({Q(0, 0, 0), Q(255, 255, 255)});
  EXPECT_EQ(bilevel.HitTest(POINT{10 + 12 + 1, 21}), 1);
  EXPECT_EQ(bilevel.HitTest(POINT{10 + 24 + 1, 21}), -1);
}

TEST(PaletteGridTest, SelectionClicks) {
  std::vector<RGBQUAD> e;
  for (int i = 0; i < 8; ++i) e.push_back(Q(i * 30, 0, 0));
  CPaletteGrid g = GridOf(e, TRUE);
  // The reds rise in steps of 30, so this is the colour of entry 2, and Reset makes that cell
  // current.
  g.m_crColor = RGB(60, 0, 0);
  g.Reset();
  EXPECT_EQ(g.m_nCurrent, 2);
  g.Click(5, TRUE, FALSE);  // Shift: 2..5 marked, current stays
  EXPECT_EQ(g.m_nSelected, 4);
  EXPECT_EQ(g.m_nCurrent, 2);
  EXPECT_EQ(g.m_strIndex, "5");
  g.Click(3, FALSE, TRUE);  // Ctrl with several: toggles 3 off, 3 current
  EXPECT_EQ(g.m_nSelected, 3);
  EXPECT_FALSE(g.IsSelected(3));
  EXPECT_EQ(g.m_nCurrent, 3);
  // The return value lists the changed entries. Entry 3 was toggled off, so it keeps its colour.
  const auto changed = g.SetColorOfSelection(RGB(1, 2, 3));
  EXPECT_EQ(changed, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(CPaletteGrid::ColorOf(g.m_palette[4]), RGB(1, 2, 3));
  // The changed entry carries 1 in its reserved byte, where Q had put 0.
  EXPECT_EQ(g.m_palette[4].rgbReserved, 1);
  // Several marks fall away at once, and the result asks for the whole grid instead of listing
  // cells.
  const auto r = g.Click(7, FALSE, FALSE);  // plain click with three: only 7 remains
  EXPECT_TRUE(r.all);
  EXPECT_EQ(g.m_nSelected, 1);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(g.IsSelected(p), p == 7) << p;
  EXPECT_EQ(g.m_strColor, "R:210, G:0, B:0");
  g.Click(1, FALSE, TRUE);  // Ctrl with one: adds 1, current 1
  g.Click(1, FALSE, TRUE);  // toggles 1 off again: the first marked becomes current
  EXPECT_EQ(g.m_nSelected, 1);
  EXPECT_EQ(g.m_nCurrent, 7);
  // Marks survive a new order.
  g.m_nSortOrder = 1;
  // A mark stays with its palette entry and moves to that entry's new position, here from 7 to 0.
  g.ApplySortOrder();
  EXPECT_TRUE(g.IsSelected(0));  // the brightest is entry 7
}

TEST(PaletteGridTest, SingleSelectionFindsColoursInDisplayOrder) {
  CPaletteGrid g = GridOf({Q(0, 0, 0), Q(5, 5, 5), Q(5, 5, 5), Q(255, 255, 255)});
  g.m_nSortOrder = 1;
  g.ApplySortOrder();  // 3, 2, 1, 0
  // Entry 1 sits at position 2, but entry 2 has the same colour and comes first at position 1. The
  // search goes by colour in display order, so position 1 wins and the index text reads 2.
  g.SelectPaletteIndex(1);
  EXPECT_EQ(g.m_nCurrent, 1);
  EXPECT_EQ(g.m_strIndex, "2");
  // This colour is not in the palette, so the selection falls back to position 0.
  g.SelectColor(RGB(9, 9, 9));
  EXPECT_EQ(g.m_nCurrent, 0);
  const auto r = g.Click(3, FALSE, FALSE);
  // With a single selection the result names just the old and the new cell to repaint.
  EXPECT_EQ(r.cells, (std::vector<int>{0, 3}));
  EXPECT_EQ(g.m_crColor, RGB(0, 0, 0));
}

}  // namespace
}  // namespace kelda
