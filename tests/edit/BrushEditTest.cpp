// The stroke operations burnt into pages of every depth: pixel layout, the span painter, the
// stroke's rows and bands, translucency, rub-out under a later negative, mirroring, and the strip
// and whole-image paths giving the same bytes.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <memory>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/VEditBrush.h"
#include "edit/tools/VEditToolBrush.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEditBrush;
using kelda::CVEditRubout;
using kelda::CVEditToolBrush;

constexpr int kW = 64, kH = 48;

std::unique_ptr<img::CDib> Page(int bits, BYTE fill) { return rastertest::Page(bits, fill, kW, kH); }
using rastertest::Bytes;

// One pixel: the 1-bit pixel's bit, the 8-bit index, the 24-bit colour.
COLORREF Pixel(img::CDib& dib, int x, int y) {
  BYTE b[4] = {0, 0, 0, 0};
  EXPECT_TRUE(dib.GetRect(RECT{x, y, x + 1, y + 1}, b, nullptr));
  switch (dib.GetBitCount()) {
    case 1: return b[0] >> 7;
    case 8: return b[0];
    default: return RGB(b[2], b[1], b[0]);
  }
}

class Brush : public ::testing::TestWithParam<int> {
 protected:
  void Load(int bits, BYTE fill) {
    ASSERT_TRUE(doc.InsertPage(0, Page(bits, fill), 0, 200));
    view.SetImageDocument(&doc);
  }
  // A stroke through the points at the pen width, as the shape would have recorded it.
  template <class Edit = CVEditBrush>
  std::unique_ptr<Edit> Stroke(const std::vector<POINT>& points, int width) {
    auto edit = std::make_unique<Edit>(&view);
    EXPECT_TRUE(edit->CreateShape(nullptr));
    auto* stroke = static_cast<CVEditToolBrush*>(edit->shape);
    stroke->SetPenWidth(width);
    stroke->SetPoints(points);
    RECT bound = CVEditToolBrush::PenSquare(points[0], width);
    for (POINT p : points) {
      const RECT s = CVEditToolBrush::PenSquare(p, width);
      bound = RECT{std::min(bound.left, s.left), std::min(bound.top, s.top), std::max(bound.right, s.right),
                   std::max(bound.bottom, s.bottom)};
    }
    stroke->SetBoundRect(bound);
    stroke->SetDrawn(TRUE);
    return edit;
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  // The page with the stroke burnt in over the whole image.
  std::unique_ptr<img::CDib> Burnt(CVEditBrush& edit) {
    auto copy = PageDib().Duplicate(nullptr);
    EXPECT_TRUE(edit.RenderImage(copy.get(), nullptr));
    return copy;
  }
  // The same through strips of `rows` rows.
  std::unique_ptr<img::CDib> BurntInStrips(CVEditBrush& edit, int rows) {
    auto copy = PageDib().Duplicate(nullptr);
    const int stride = copy->GetLineStride();
    std::vector<BYTE> buffer(size_t(stride) * rows);
    for (int top = 0; top < kH; top += rows) {
      const int bottom = std::min(top + rows, kH);
      const RECT local{0, top, kW, bottom};
      EXPECT_TRUE(copy->GetRect(local, buffer.data(), nullptr));
      EXPECT_TRUE(edit.RenderStrip(buffer.data(), copy.get(), local));
      EXPECT_TRUE(copy->PutRect(local, buffer.data(), nullptr, 0));
    }
    return copy;
  }
  // Painted pixels: those whose value differs from the page's.
  std::vector<std::vector<bool>> Painted(img::CDib& before, img::CDib& after) {
    std::vector<std::vector<bool>> out(kH, std::vector<bool>(kW));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out[y][x] = Pixel(before, x, y) != Pixel(after, x, y);
    return out;
  }

  ui::test::Harness h;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

TEST_P(Brush, RowLayoutOfThePageDepth) {
  const int bits = GetParam();
  Load(bits, 0);
  CVEditBrush edit(&view);
  const struct {
    int bits, one, w33;
  } table[] = {{1, 4, 8}, {8, 4, 36}, {24, 4, 100}};
  for (const auto& t : table)
    if (t.bits == bits) {
      EXPECT_EQ(edit.GetRowBytes(1), t.one);
      EXPECT_EQ(edit.GetRowBytes(33), t.w33);
    }
  EXPECT_EQ(edit.PixelsToBytes(9), bits == 1 ? 2 : 9);
  EXPECT_EQ(edit.PixelOffsetToBytes(10), bits == 1 ? 1 : bits == 24 ? 30 : 10);
  EXPECT_EQ(edit.GetWordRowBytes(17), bits == 1 ? 4 : 18);
}

TEST_P(Brush, StrokeShapesPaintTheirRowsOnceAndStripsMatchTheWholeImage) {
  const int bits = GetParam();
  Load(bits, bits == 1 ? 0xFF : 200);
  // Value 0 is black on every page (palette entry 0, colour 0 on 24-bit).
  const struct {
    std::vector<POINT> points;
    int width;
    RECT painted;  // the bounds of the painted pixels
  } cases[] = {
      {{{5, 5}}, 1, {5, 5, 6, 6}},
      {{{7, 7}, {7, 7}}, 4, {6, 6, 10, 10}},
      {{{10, 10}, {20, 10}}, 3, {9, 9, 22, 12}},
      {{{10, 20}, {30, 40}}, 3, {9, 19, 32, 42}},
      {{{40, 20}, {20, 40}}, 3, {19, 19, 42, 42}},
      {{{3, 30}, {12, 33}, {6, 44}}, 2, {3, 30, 14, 46}},
  };
  for (const auto& c : cases) {
    auto edit = Stroke(c.points, c.width);
    auto whole = Burnt(*edit);
    auto painted = Painted(PageDib(), *whole);
    RECT got{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (painted[y][x]) {
          got = RECT{std::min<LONG>(got.left, x), std::min<LONG>(got.top, y), std::max<LONG>(got.right, x + 1),
                     std::max<LONG>(got.bottom, y + 1)};
          EXPECT_EQ(Pixel(*whole, x, y), 0u) << x << "," << y;
        }
    EXPECT_EQ(got.left, c.painted.left) << c.width;
    EXPECT_EQ(got.top, c.painted.top);
    EXPECT_EQ(got.right, c.painted.right);
    EXPECT_EQ(got.bottom, c.painted.bottom);
    // No gaps: the pen square of every pixel of a straight segment is painted.
    for (size_t j = 1; j < c.points.size(); ++j) {
      const POINT a = c.points[j - 1], b = c.points[j];
      const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
      if (steps == 0 || (std::abs(b.x - a.x) != std::abs(b.y - a.y) && a.y != b.y)) continue;
      for (int i = 0; i <= steps; ++i) {
        const POINT p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
        const RECT s = CVEditToolBrush::PenSquare(p, c.width);
        for (int y = s.top; y < s.bottom; ++y)
          for (int x = s.left; x < s.right; ++x) EXPECT_TRUE(painted[y][x]) << x << "," << y;
      }
    }
    for (int rows : {1, 5, kH}) EXPECT_EQ(Bytes(*BurntInStrips(*edit, rows)), Bytes(*whole)) << rows;
  }
}

TEST_P(Brush, MirroredPagesBurnTheStrokeAtTheTwinColumns) {
  const int bits = GetParam();
  Load(bits, bits == 1 ? 0xFF : 200);
  auto edit = Stroke({{4, 6}, {15, 9}}, 3);
  auto plain = Burnt(*edit);
  doc.GetPage(0).m_bMirror = TRUE;
  auto mirrored = Burnt(*edit);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(*mirrored, kW - 1 - x, y), Pixel(*plain, x, y)) << x;
  EXPECT_EQ(Bytes(*BurntInStrips(*edit, 7)), Bytes(*mirrored));
  doc.GetPage(0).m_bMirror = FALSE;
  EXPECT_EQ(Bytes(*Burnt(*edit)), Bytes(*plain));
}

// The page's mirror command turns the image's reads as well as the page's flag. A stroke drawn
// before it burns at the twin columns as the page shows them, over the whole image and through the
// document's burn-in, which cuts out the part under the stroke (whose pixels are stored as shown).
TEST_P(Brush, StrokesBurnIntoAMirroredImageAsItShows) {
  const int bits = GetParam();
  const struct {
    std::vector<POINT> points;
    int width;
  } strokes[] = {{{{4, 6}, {15, 9}}, 3}, {{{1, 1}}, 1}, {{{62, 40}, {33, 21}, {50, 5}}, 5}, {{{17, 30}, {18, 47}}, 2}};
  for (const auto& s : strokes) {
    SCOPED_TRACE(testing::Message() << s.points[0].x << "," << s.points[0].y << " width " << s.width);
    Load(bits, 0);
    rastertest::FillPattern(PageDib());
    auto edit = Stroke(s.points, s.width);
    auto plain = Burnt(*edit);
    PageDib().ToggleMirror();
    doc.GetPage(0).m_bMirror = TRUE;
    auto whole = Burnt(*edit);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*whole, kW - 1 - x, y), Pixel(*plain, x, y)) << x << "," << y;
    ASSERT_TRUE(doc.AddEdit(edit.release()));
    auto burnt = doc.RenderEditedImage(0, nullptr, nullptr);
    ASSERT_TRUE(burnt);
    EXPECT_TRUE(Bytes(*burnt) == Bytes(*whole));
    doc.DeletePage(0);
  }
}

TEST_P(Brush, AStrokeOutsideTheStripPaintsNothing) {
  const int bits = GetParam();
  Load(bits, 200);
  auto edit = Stroke({{10, 40}, {20, 40}}, 3);
  std::vector<BYTE> strip(size_t(PageDib().GetLineStride()) * 10, 0x5A);
  const auto before = strip;
  EXPECT_TRUE(edit->RenderStrip(strip.data(), &PageDib(), RECT{0, 0, kW, 10}));
  EXPECT_EQ(strip, before);
}

TEST_P(Brush, BigPagesBurnInNarrowStripsAsOverTheWholeImage) {
  // Over 500 rows: the page burns strip by strip, each strip only as wide as the strokes reach in
  // its band of rows; the bytes are those of the strokes burnt over the whole image.
  const int bits = GetParam();
  ASSERT_TRUE(doc.InsertPage(0, rastertest::Page(bits, bits == 1 ? 0xFF : 200, 2100, 1300), 0, 200));
  view.SetImageDocument(&doc);
  for (BOOL mirror : {FALSE, TRUE}) {
    SCOPED_TRACE(mirror);
    doc.GetPage(0).m_bMirror = mirror;
    std::vector<POINT> diagonal, level;
    for (int i = 0; i <= 400; ++i) diagonal.push_back(POINT{5 + i * 5, 3 + i * 3});
    for (int i = 0; i <= 300; ++i) level.push_back(POINT{40 + i * 6, 700 + i % 7});
    auto first = Stroke(diagonal, 9);
    auto second = Stroke(level, 4);
    auto whole = PageDib().Duplicate(nullptr);
    ASSERT_TRUE(first->RenderImage(whole.get(), nullptr));
    ASSERT_TRUE(second->RenderImage(whole.get(), nullptr));
    ASSERT_TRUE(doc.AddEdit(first.release()));
    ASSERT_TRUE(doc.AddEdit(second.release()));
    auto strips = doc.RenderEditedImage(0, nullptr, nullptr);
    ASSERT_TRUE(strips);
    EXPECT_TRUE(Bytes(*strips) == Bytes(*whole));
    doc.ClearUndoList(0);
  }
}

TEST_P(Brush, ALongStrokeBurnsAsItsSegmentsEachOnItsOwn) {
  // A row paints the union of its squares and bands, however they are gathered: a stroke of many
  // dense points (level runs, steps, turns, repeats) burns as its segments burnt one by one, in
  // whole-image strips and in narrow ones, plain and mirrored.
  const int bits = GetParam();
  Load(bits, bits == 1 ? 0xFF : 200);
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<POINT> points{{int(random() % kW), int(random() % kH)}};
    const int kind = round % 3;
    for (int i = 0; i < 60; ++i) {
      const POINT p = points.back();
      const int step = static_cast<int>(random() % 5);
      points.push_back(kind == 0   ? POINT{p.x + step % 2, p.y + (step == 4 ? 1 : 0)}
                       : kind == 1 ? POINT{p.x + step - 2, p.y + int(random() % 3) - 1}
                                   : POINT{int(random() % (kW + 20)) - 10, int(random() % (kH + 20)) - 10});
    }
    const int width = 1 + round % 9;
    for (int mirror : {0, 1}) {
      doc.GetPage(0).m_bMirror = mirror;
      auto stroke = Stroke(points, width);
      auto whole = Burnt(*stroke);
      auto pieces = PageDib().Duplicate(nullptr);
      for (size_t j = 1; j < points.size(); ++j)
        ASSERT_TRUE(Stroke({points[j - 1], points[j]}, width)->RenderImage(pieces.get(), nullptr));
      ASSERT_EQ(Bytes(*whole), Bytes(*pieces)) << round << " mirror " << mirror;
      EXPECT_EQ(Bytes(*BurntInStrips(*stroke, 3)), Bytes(*whole)) << round;
    }
  }
  doc.GetPage(0).m_bMirror = FALSE;
}

TEST_P(Brush, StrokesApartBurnInStripsOfTheirOwnAndOverlapsInListOrder) {
  // Over 500 rows: strokes whose columns are apart burn in narrow strips of their own, strokes
  // that cross burn together, the later over the earlier, as over the whole image.
  const int bits = GetParam();
  ASSERT_TRUE(doc.InsertPage(0, rastertest::Page(bits, bits == 1 ? 0xFF : 200, 2100, 1300), 0, 200));
  view.SetImageDocument(&doc);
  const struct {
    std::vector<POINT> points;
    bool rubout;
  } strokes[] = {
      {{{100, 400}, {300, 900}}, false},    // left, alone in its columns
      {{{1500, 300}, {1900, 800}}, false},  // right
      {{{1950, 300}, {1450, 800}}, true},   // rubs out across the right one, further left below
      {{{800, 600}, {820, 610}}, true},     // a short one between them
  };
  auto whole = PageDib().Duplicate(nullptr);
  for (const auto& s : strokes) {
    std::unique_ptr<CVEditBrush> e;
    if (s.rubout) {
      e = Stroke<CVEditRubout>(s.points, 7);
      e->backValue = PageDib().ColorToValue(RGB(255, 255, 255));
    } else {
      e = Stroke(s.points, 11);
    }
    ASSERT_TRUE(e->RenderImage(whole.get(), nullptr));
    ASSERT_TRUE(doc.AddEdit(e.release()));
  }
  auto strips = doc.RenderEditedImage(0, nullptr, nullptr);
  ASSERT_TRUE(strips);
  EXPECT_TRUE(Bytes(*strips) == Bytes(*whole));
}

INSTANTIATE_TEST_SUITE_P(Depths, Brush, ::testing::Values(1, 8, 24));

class BrushOn24 : public Brush {};

TEST_F(BrushOn24, OneBitSpansChangeOnlyTheirBits) {
  Load(1, 0);
  CVEditBrush edit(&view);
  BYTE row[4] = {0, 0, 0, 0};
  edit.FillSpan(3, 4, row, RECT{0, 0, 32, 1}, 255, 0, nullptr);
  EXPECT_EQ(row[0], 0x18);
  BYTE wide[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  edit.FillSpan(5, 26, wide, RECT{0, 0, 32, 1}, 0, 0, nullptr);
  EXPECT_EQ(wide[0], 0xF8);
  EXPECT_EQ(wide[1], 0x00);
  EXPECT_EQ(wide[2], 0x00);
  EXPECT_EQ(wide[3], 0x1F);
}

TEST_F(BrushOn24, TranslucentBlackAtFiftyOverWhiteIsGrey128) {
  Load(24, 0xFF);
  auto edit = Stroke({{10, 10}, {20, 10}}, 3);
  edit->SetTransparent(TRUE, 2);
  edit->transparencyValue = 50;
  auto burnt = Burnt(*edit);
  EXPECT_EQ(Pixel(*burnt, 15, 10), RGB(128, 128, 128));
  EXPECT_EQ(Pixel(*burnt, 15, 13), RGB(255, 255, 255));
  EXPECT_EQ(Bytes(*BurntInStrips(*edit, 4)), Bytes(*burnt));
}

TEST_F(BrushOn24, ColourKeyReplacesOnlyMatchingPixels) {
  Load(24, 200);
  for (int tolerance : {0, 255}) {
    auto edit = Stroke({{10, 10}}, 1);
    edit->SetTransparent(TRUE, 1);
    edit->transparencyValue = tolerance;
    edit->SetBackgroundValue(0x00FFFFFF);  // white key; the page is grey 200
    auto burnt = Burnt(*edit);
    EXPECT_EQ(Pixel(*burnt, 10, 10), tolerance == 0 ? RGB(200, 200, 200) : RGB(0, 0, 0)) << tolerance;
  }
}

TEST_F(BrushOn24, RuboutUnderALaterNegativePaintsTheInvertedBackground) {
  Load(24, 200);
  auto edit = Stroke<CVEditRubout>({{10, 10}}, 1);
  edit->SetBackgroundValue(0x00FFFFFF);
  EXPECT_EQ(Pixel(*Burnt(*edit), 10, 10), RGB(255, 255, 255));
  doc.GetPage(0).m_bNegative = TRUE;
  EXPECT_EQ(Pixel(*Burnt(*edit), 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(edit->GetCursorId(), 4012);
  EXPECT_FALSE(edit->UsesForeground());
}

TEST_F(BrushOn24, RuboutOnEightBitKeepsTheValue) {
  Load(8, 200);
  auto edit = Stroke<CVEditRubout>({{10, 10}}, 1);
  edit->SetBackgroundValue(255);
  doc.GetPage(0).m_bNegative = TRUE;
  EXPECT_EQ(Pixel(*Burnt(*edit), 10, 10), 255u);
}

TEST_F(BrushOn24, NextStrokeKeepsClassAndKindAndTakesTheViewsTransparency) {
  Load(24, 200);
  view.SetCurrentEdit(std::make_unique<CVEditBrush>(&view), 6);
  view.SetTransparentMode(TRUE, 3);
  view.SetTransparencyValue(40);
  CVEditBrush edit(&view);
  edit.editKind = 6;
  std::unique_ptr<kelda::CVEdit> next(edit.CreateNext(nullptr));
  ASSERT_TRUE(next);
  EXPECT_NE(dynamic_cast<CVEditBrush*>(next.get()), nullptr);
  EXPECT_NE(next->shape, nullptr);
  EXPECT_EQ(next->editKind, 6);
  EXPECT_EQ(next->fillMode, 3);
  EXPECT_EQ(next->transparencyValue, 40);
  EXPECT_EQ(next->capabilities, 0x030);
  CVEditRubout rubout(&view);
  std::unique_ptr<kelda::CVEdit> other(rubout.CreateNext(nullptr));
  EXPECT_NE(dynamic_cast<CVEditRubout*>(other.get()), nullptr);
  EXPECT_EQ(rubout.capabilities, 0x010);
}

TEST(BrushIntervals, TouchingRunsMerge) {
  std::vector<POINT> list;
  CVEditBrush::InsertInterval(list, 10, 12);
  CVEditBrush::InsertInterval(list, 20, 22);
  CVEditBrush::InsertInterval(list, 13, 15);  // touches the first
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].x, 10);
  EXPECT_EQ(list[0].y, 15);
  CVEditBrush::InsertInterval(list, 16, 19);  // joins both
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].y, 22);
  CVEditBrush::InsertInterval(list, 0, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].x, 0);
}

}  // namespace

namespace {

// An operation that runs out of memory after painting part of the page.
class HalfBurnt : public viewtest::StubEdit {
 public:
  using StubEdit::StubEdit;
  BOOL RenderImage(img::CDib* image, const RECT*) override {
    std::vector<BYTE> row(size_t(image->GetLineStride()), 0);
    image->PutRect(RECT{0, 0, image->GetWidth(), 1}, row.data(), nullptr, 0);
    throw std::bad_alloc();
  }
  RECT* GetBoundingRect(RECT* rect) const override {
    *rect = RECT{0, 0, 8, 8};
    return rect;
  }
};

TEST(BrushBurnIn, RunningOutOfMemoryLeavesThePageAsItWas) {
  ui::test::Harness h;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
  ASSERT_TRUE(doc.InsertPage(0, Page(8, 200), 0, 200));
  view.SetImageDocument(&doc);
  const auto before = Bytes(*doc.GetPage(0).m_pDib);
  ASSERT_TRUE(doc.AddEdit(new HalfBurnt(&view)));
  EXPECT_FALSE(doc.CommitEdits(0, FALSE));
  EXPECT_EQ(Bytes(*doc.GetPage(0).m_pDib), before);
  EXPECT_EQ(doc.GetPage(0).m_undo.GetCount(), 1);
}

}  // namespace
