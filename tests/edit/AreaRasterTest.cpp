// The area rasteriser's fill modes on rectangles against their arithmetic, the strip and the
// whole-area forms giving the same bytes, a burn-in that runs out of memory, and the operation
// base's own rules: colours, finishing, cursors, stepping back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "edit/VEditBrush.h"
#include "edit/tools/VEditToolBrush.h"
#include "edit/tools/VEditToolRect.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEdit;

// The page is 64 by 48 and the box 30 by 30, well clear of the edges, so a wrong offset or a
// missed clip shows as a changed pixel outside the box. Rectangles are half-open: the box covers
// columns and rows 10 to 39, and 40 is already outside.
constexpr int kW = 64, kH = 48;
const RECT kBox{10, 10, 40, 40};

std::unique_ptr<img::CDib> Page(int bits, BYTE fill) { return rastertest::Page(bits, fill, kW, kH); }
using rastertest::Bytes;

// The 1-bit pixel's bit, the 8-bit index, the 24-bit pixel's blue byte.
int Pixel(img::CDib& dib, int x, int y) {
  // Reads a rectangle of one pixel. On a 1-bit page that pixel arrives in the top bit of the first
  // byte, hence the shift by 7.
  BYTE b[4] = {0, 0, 0, 0};
  EXPECT_TRUE(dib.GetRect(RECT{x, y, x + 1, y + 1}, b, nullptr));
  return dib.GetBitCount() == 1 ? b[0] >> 7 : b[0];
}

// A rectangle whose distance tables can be made or not, and whose spans can be given.
class TestRect : public kelda::CVEditToolRect {
 public:
  using CVEditToolRect::CVEditToolRect;
  // With failTables set, this reports failure without building anything, which stands in for
  // running out of memory while the distance tables are made.
  BOOL PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>* points) override {
    return failTables ? FALSE : CVEditToolRect::PrepareDistanceTest(tolerance, rect, points);
  }
  // The given crossings replace the rectangle's own only on the rows of kBox. Other rows still go
  // to the base, so a test list cannot paint above or below the box. The caller gets a copy and
  // owns it, and spans stays usable for the next row and the next rendering.
  std::unique_ptr<std::vector<int>> GetSpans(int row, int left, int right) override {
    if (spans.empty() || row < kBox.top || row >= kBox.bottom) return CVEditToolRect::GetSpans(row, left, right);
    return std::make_unique<std::vector<int>>(spans);
  }
  bool failTables = false;
  std::vector<int> spans;
};

// A fill of the rectangle: strips through the area rasteriser, whole areas through a copy.
class TestFill : public CVEdit {
 public:
  // rect and shape point to the same object: rect only saves the tests a cast. The figure is set
  // up as if already drawn with the mouse, with points, bounds and previous rectangle agreeing. A
  // test that moves the figure has to set these again.
  explicit TestFill(kelda::CQUILLARNView* v) : CVEdit(v) {
    rect = new TestRect(this);
    shape = rect;
    rect->SetPoints({{kBox.left, kBox.top}, {kBox.right, kBox.bottom}});
    rect->SetBoundRect(kBox);
    rect->SetPrevRect(POINT{kBox.left, kBox.top}, POINT{kBox.right, kBox.bottom});
    rect->SetDrawn(TRUE);
  }
  BOOL HasFrame() const override { return frameWidth > 0; }
  CVEdit* CreateNext(kelda::CQUILLARNView*) override { return nullptr; }
  // The buffer holds only the strip's rows, so its own rectangle starts at 0,0 while strip keeps
  // the place on the page: rows 7 to 14 of the page are rows 0 to 7 of the buffer. The buffer
  // takes raw pixel values, so each colour is converted for the image's depth first.
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override {
    std::vector<RGBQUAD> palette(256);
    image->GetPalette(palette.data());
    // Has to run before foreColor and backColor are read: it derives them from the values set on
    // the edit and from the page's negative state. The frame colour is taken straight from
    // frameValue and is not part of that step.
    UpdateRenderColors();
    return RenderMaskedStrip(rows, nullptr, strip, RECT{0, 0, strip.right - strip.left, strip.bottom - strip.top},
                             ColorToPixelValue(image, foreColor), ColorToPixelValue(image, backColor),
                             ColorToPixelValue(image, image->ValueToColor(frameValue)), frameWidth, palette.data(), 0,
                             nullptr);
  }
  // The counterpart of RenderStrip for a complete image. It hands over colours, not pixel values.
  // With an area, the image is a cut of the page whose top left pixel lies at the area's corner,
  // so that corner becomes the origin; without one the image is the page and the origin is 0,0.
  BOOL RenderImage(img::CDib* image, const RECT* area) override {
    std::vector<RGBQUAD> palette(256);
    image->GetPalette(palette.data());
    UpdateRenderColors();
    const POINT origin = area ? POINT{area->left, area->top} : POINT{0, 0};
    return RenderViaCopy(image, origin, RECT{0, 0, image->GetWidth(), image->GetHeight()}, foreColor, backColor,
                         image->ValueToColor(frameValue), frameWidth, palette.data(), nullptr);
  }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }

  TestRect* rect = nullptr;
  // 0 means no frame; HasFrame follows this value, so the two cannot disagree.
  int frameWidth = 0;
};

// Gives a test one page, a view on it and the two ways of burning an edit, both onto duplicates so
// that the page stays as loaded. Members are built in the order they are declared and destroyed in
// reverse: the harness exists before the view, and the view goes before the document it shows.
class AreaRaster : public ::testing::Test {
 protected:
  AreaRaster() { kelda::RegisterKeldaStrings(); }
  // Inserts at position 0 and removes nothing, so a test that loads several depths in turn deletes
  // the former page first.
  void Load(int bits, BYTE fill) {
    ASSERT_TRUE(doc.InsertPage(0, Page(bits, fill), 0, 200));
    view.SetImageDocument(&doc);
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  std::unique_ptr<img::CDib> Whole(CVEdit& edit) {
    auto copy = PageDib().Duplicate(nullptr);
    EXPECT_TRUE(edit.RenderImage(copy.get(), nullptr));
    return copy;
  }
  // Takes the rows out, paints them and puts them back, one strip after another. Strips do not
  // overlap, so each is read as loaded. With 7 rows the tops are 0, 7 and so on to 42, and the
  // last strip is cut to the 6 rows left; the buffer is sized for a full strip.
  std::unique_ptr<img::CDib> InStrips(CVEdit& edit, int rows) {
    auto copy = PageDib().Duplicate(nullptr);
    std::vector<BYTE> buffer(size_t(copy->GetLineStride()) * rows);
    for (int top = 0; top < kH; top += rows) {
      const RECT local{0, top, kW, std::min(top + rows, kH)};
      EXPECT_TRUE(copy->GetRect(local, buffer.data(), nullptr));
      EXPECT_TRUE(edit.RenderStrip(buffer.data(), copy.get(), local));
      EXPECT_TRUE(copy->PutRect(local, buffer.data(), nullptr, 0));
    }
    return copy;
  }
  // The caller owns the edit. Tests that pass it to the document release it first, since the
  // document's list then keeps it.
  std::unique_ptr<TestFill> Fill(int fore, int frame, int frameWidth) {
    auto edit = std::make_unique<TestFill>(&view);
    edit->SetForegroundValue(fore);
    edit->SetFrameColorValue(frame);
    edit->frameWidth = frameWidth;
    return edit;
  }

  ui::test::Harness h;
  apptest::ScriptedPrompter prompter;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

// The blend towards black: p - trunc(p * a), the opacity single, the product double.
int Blended(int p, float a) { return p - static_cast<int>(std::trunc(p * static_cast<double>(a))); }
// Keep-dark towards black: p - trunc((1 - 0 / 255) * (p * a)).
int Darkened(int p, float a) { return p - static_cast<int>(std::trunc(1.0 * (p * static_cast<double>(a)))); }

// The band's opacity at a depth, from the arithmetic of the band (-2: left as it is).
float BandOpacity(int depth, int frame, int width, int flat, int value, bool reversed) {
  // Returns an opacity from 0 to 1, or a mark outside that range: -1 for the frame, -2 for a pixel
  // left alone. For width 8, flat 3, value 20 and a frame of 2, depths 0 and 1 are frame, 2 to 4
  // have 0.8, 5 to 9 fall from 0.8 to 0.16 in steps of 0.16, and from 10 on nothing is painted.
  const float a = value >= 100 ? 0.0f : 1.0f - static_cast<float>(value) / 100.0f;
  if (depth < frame) return -1;
  // Past the band the plain gradient has faded out, while the reversed one has reached its full
  // opacity and keeps it to the middle of the box.
  if (depth >= frame + width) return reversed ? a : -2;
  const int q = width - flat;
  // A flat width as large as the band leaves no pixels to fade over. Leaving here also keeps q
  // from being a zero or negative divisor below: 6 with flat 8 gives q = -2 and the whole band
  // gets a.
  if (q <= 0) return a;
  if (depth < frame + flat) return reversed ? 0.0f : a;
  if (value >= 100) return 0.0f;
  // Percent of opacity lost per pixel of the fading part. Width 10, flat 0, value 0 gives 10 per
  // pixel, so depth 5 comes out at 0.5 in either direction.
  const float s = static_cast<float>(100 - value) / static_cast<float>(q);
  const float k = static_cast<float>(depth - flat - frame);
  return reversed ? (k * s) / 100.0f : 1.0f - (k * s + static_cast<float>(value)) / 100.0f;
}

// Depth of a pixel of the box: whole pixels to its nearest edge.
int Depth(int x, int y) {
  // The right and bottom edges are exclusive, hence the - 1: column 39 has depth 0 just as column
  // 10 has, and the deepest pixels have 14. The casts give the four values one type, which the
  // initializer list needs.
  return std::min({x - int(kBox.left), int(kBox.right) - 1 - x, y - int(kBox.top), int(kBox.bottom) - 1 - y});
}

bool Inside(int x, int y) { return x >= kBox.left && x < kBox.right && y >= kBox.top && y < kBox.bottom; }

// Works out the expected value of each pixel from its depth and compares it with the whole-image
// burn, then compares the strips with that burn. The fill is black on 200, so keep-dark at 25
// gives 200 - 150 = 50, and a white frame gives 255.
TEST_F(AreaRaster, FillModesOn24BitRectanglesFollowTheirArithmetic) {
  Load(24, 200);
  const struct {
    const char* name;
    int frame;          // frame band width (white)
    int transparent;    // 0 off, else the fill mode
    int value;          // transparency value
    int gradient[3];    // width, flat width, reversed; width 0: off
  } cases[] = {
      {"opaque with a frame of 3", 3, 0, 0, {0, 0, 0}},
      {"translucent at 100 paints only the frame", 3, 2, 100, {0, 0, 0}},
      {"translucent at 40", 0, 2, 40, {0, 0, 0}},
      {"keep-dark at 25", 0, 3, 25, {0, 0, 0}},
      {"gradient 10/0/0", 0, 2, 0, {10, 0, 0}},
      {"gradient 10/0/0 reversed", 0, 2, 0, {10, 0, 1}},
      {"flat width beyond the width", 0, 2, 50, {6, 8, 0}},
      {"flat width beyond the width reversed", 0, 2, 50, {6, 8, 1}},
      {"gradient 8/3 at 20 with a frame of 2", 2, 2, 20, {8, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto edit = Fill(0x000000, 0xFFFFFF, c.frame);
    edit->transparent = c.transparent != 0;
    // Without transparency the mode is set to 1, and the first case expects a plain opaque fill:
    // the mode has no effect while transparent is off.
    edit->fillMode = c.transparent ? c.transparent : 1;
    edit->transparencyValue = c.value;
    edit->gradient = c.gradient[0] > 0;
    edit->gradientWidth = c.gradient[0];
    edit->gradientFlatWidth = c.gradient[1];
    edit->gradientReversed = c.gradient[2];
    auto whole = Whole(*edit);
    const float a = c.value >= 100 ? 0.0f : 1.0f - c.value / 100.0f;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int want = 200;
        if (Inside(x, y)) {
          const int d = Depth(x, y);
          if (edit->gradient) {
            // The marks are tested before blending because they are no opacities. Comparing floats
            // for equality is exact here, as -1 and -2 are returned as they are and computed
            // opacities are not negative.
            const float o = BandOpacity(d, c.frame, c.gradient[0], c.gradient[1], c.value, c.gradient[2] != 0);
            want = o == -1 ? 255 : o == -2 ? 200 : Blended(200, o);
          } else if (d < c.frame) {
            want = 255;
          } else if (!c.transparent) {
            want = 0;
          } else if (c.transparent == 2) {
            want = Blended(200, a);
          } else {
            want = Darkened(200, a);
          }
        }
        ASSERT_EQ(Pixel(*whole, x, y), want) << x << "," << y;
      }
    // One row, a height that does not divide the page, and the page in one piece. Strips of 7
    // start inside the box, at 14 for example, so depths have to be counted from the figure's edge
    // and not from the strip's.
    for (int rows : {1, 7, kH}) EXPECT_EQ(Bytes(*InStrips(*edit, rows)), Bytes(*whole)) << rows;
  }
}

TEST_F(AreaRaster, GradientDepthsOfTheBand) {
  Load(24, 200);
  // Depths 0, 5 and 10 along the middle row: opacity 1, 0.5, none; reversed 0, 0.5, 1.
  for (int reversed : {0, 1}) {
    auto edit = Fill(0x000000, 0xFFFFFF, 0);
    edit->transparent = TRUE;
    edit->fillMode = 2;
    edit->gradient = TRUE;
    edit->gradientWidth = 10;
    edit->gradientReversed = reversed;
    auto whole = Whole(*edit);
    // Row 25 is 14 pixels from the nearest horizontal edge, so at columns 10, 15 and 20 the left
    // edge alone sets the depth. Depth 10 is the first one past the band: untouched at 200, or
    // fully black when reversed.
    const int want[2][3] = {{0, 100, 200}, {200, 100, 0}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(*whole, kBox.left + 5 * i, 25), want[reversed][i]) << reversed << i;
  }
  // Gradient and transparency on with no band and no frame paint nothing.
  auto none = Fill(0x000000, 0xFFFFFF, 0);
  none->transparent = TRUE, none->fillMode = 3, none->gradient = TRUE;
  EXPECT_EQ(Bytes(*Whole(*none)), Bytes(PageDib()));
}

TEST_F(AreaRaster, ColourKeyToleranceOddSpansAndEightBitWithoutPalette) {
  Load(24, 200);
  // In mode 1 the transparency value serves as the tolerance and the background value as the key;
  // pixels that match the key are painted. The page is 0xC8 per channel: 0xCA is 2 away and
  // matches at tolerance 2, so the limit is inclusive, while 0xFF is 55 away and needs more.
  for (const auto& [key, tolerance, painted] : {std::tuple{0xC8C8C8, 0, true}, std::tuple{0xFFFFFF, 0, false},
                                                std::tuple{0xFFFFFF, 255, true}, std::tuple{0xCACACA, 2, true}}) {
    auto edit = Fill(0x000000, 0, 0);
    edit->transparent = TRUE, edit->fillMode = 1, edit->transparencyValue = tolerance;
    edit->SetBackgroundValue(key);
    EXPECT_EQ(Pixel(*Whole(*edit), 20, 20), painted ? 0 : 200) << key << " " << tolerance;
  }
  // An odd list of crossings: the last is ignored.
  auto odd = Fill(0x000000, 0, 0);
  // Crossings are read in pairs of start and exclusive end: 12 and 15 paint columns 12 to 14, and
  // 20 has no partner.
  odd->rect->spans = {12, 15, 20};
  auto whole = Whole(*odd);
  for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(*whole, x, 20), x >= 12 && x < 15 ? 0 : 200) << x;
  EXPECT_EQ(Bytes(*InStrips(*odd, 5)), Bytes(*whole));
}

TEST_F(AreaRaster, EightBitColourKeyWithoutAPalettePaintsNothing) {
  Load(8, 200);
  // The key equals the page's index 200 and the tolerance is the widest used, so only the absent
  // palette can keep the pixels from matching.
  auto edit = Fill(7, 0, 0);
  edit->transparent = TRUE, edit->fillMode = 1, edit->transparencyValue = 255;
  std::vector<BYTE> strip(size_t(PageDib().GetLineStride()) * kH, 200);
  const auto before = strip;
  EXPECT_TRUE(edit->RenderMaskedStrip(strip.data(), nullptr, RECT{0, 0, kW, kH}, RECT{0, 0, kW, kH}, 7, 200, 0, 0,
                                      nullptr, 0, nullptr));
  EXPECT_EQ(strip, before);
  // A frame does not change this: the band stays unpainted too, and the call still reports
  // success.
  edit->frameWidth = 2;
  EXPECT_TRUE(edit->RenderMaskedStrip(strip.data(), nullptr, RECT{0, 0, kW, kH}, RECT{0, 0, kW, kH}, 7, 200, 9, 2,
                                      nullptr, 0, nullptr));
  EXPECT_EQ(strip, before);
}

TEST_F(AreaRaster, OpaqueFramesOnOneAndEightBitPagesAndTheirStrips) {
  for (int bits : {1, 8}) {
    SCOPED_TRACE(bits);
    if (doc.GetPageCount() > 0) doc.DeletePage(0);
    Load(bits, bits == 1 ? 0xFF : 200);
    // On the 1-bit page the frame value 1 equals the page around it, so the band shows as a ring
    // of 1 around a core of 0.
    auto edit = Fill(0, bits == 1 ? 1 : 9, 3);
    auto whole = Whole(*edit);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int outside = bits == 1 ? 1 : 200, band = bits == 1 ? 1 : 9;
        const int want = !Inside(x, y) ? outside : Depth(x, y) < 3 ? band : 0;
        ASSERT_EQ(Pixel(*whole, x, y), want) << x << "," << y;
      }
    for (int rows : {1, 6}) EXPECT_EQ(Bytes(*InStrips(*edit, rows)), Bytes(*whole)) << rows;
    // A 8-bit key fill with a frame: the band in the frame value, key-coloured pixels in the fore.
    if (bits == 8) {
      auto keyed = Fill(5, 9, 2);
      keyed->transparent = TRUE, keyed->fillMode = 1;
      keyed->SetBackgroundValue(200);
      auto k = Whole(*keyed);
      EXPECT_EQ(Pixel(*k, kBox.left, 20), 9);
      EXPECT_EQ(Pixel(*k, 20, 20), 5);
    }
  }
}

TEST_F(AreaRaster, MirroredAndNegatedPagesBurnTheTwinAndTheInverse) {
  Load(24, 200);
  auto edit = Fill(0x000000, 0xFFFFFF, 2);
  edit->rect->SetBoundRect(RECT{4, 10, 20, 30});
  edit->rect->SetPoints({{4, 10}, {20, 30}});
  edit->rect->SetPrevRect(POINT{4, 10}, POINT{20, 30});
  // Comes after the bounds, points and previous rectangle are set, so that the twin belongs to the
  // moved figure. Columns 4 to 19 have their twin at 44 to 59, since x goes to 63 - x.
  edit->rect->UpdateMirrorTwins();
  auto plain = Whole(*edit);
  // Only the page's flag changes here, not the image. The page is one flat value, so the mirrored
  // burn has to be the plain one read from right to left.
  doc.GetPage(0).m_bMirror = TRUE;
  auto mirrored = Whole(*edit);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*mirrored, kW - 1 - x, y), Pixel(*plain, x, y)) << x;
  doc.GetPage(0).m_bMirror = FALSE;
  EXPECT_EQ(Bytes(*Whole(*edit)), Bytes(*plain));
  // Negated later: the fill's colours are inverted.
  doc.GetPage(0).m_bNegative = TRUE;
  // The pixel lies past the frame of 2, so it shows the fill: black, inverted to white.
  EXPECT_EQ(Pixel(*Whole(*edit), 12, 20), 255);
}

// The page's mirror command turns the image's reads too: the fill burns at the twin as the page
// shows it, over the whole image and through the document's cut of the part under it.
TEST_F(AreaRaster, AMirroredImageBurnsTheTwinAsItShows) {
  Load(24, 0);
  // A pattern instead of a flat page, so that pixels read or written on the wrong side show up and
  // not just a misplaced figure.
  rastertest::FillPattern(PageDib());
  auto edit = Fill(0x000000, 0xFFFFFF, 2);
  edit->rect->SetBoundRect(RECT{3, 10, 20, 31});
  edit->rect->SetPoints({{3, 10}, {20, 31}});
  edit->rect->SetPrevRect(POINT{3, 10}, POINT{20, 31});
  edit->rect->UpdateMirrorTwins();
  auto plain = Whole(*edit);
  // The image's own mirroring and the page's flag are switched together: the first turns what is
  // read, the second makes the edit burn at its twin.
  PageDib().ToggleMirror();
  doc.GetPage(0).m_bMirror = TRUE;
  auto mirrored = Whole(*edit);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*mirrored, kW - 1 - x, y), Pixel(*plain, x, y)) << x << "," << y;
  ASSERT_TRUE(doc.AddEdit(edit.release()));
  auto burnt = doc.RenderEditedImage(0, nullptr, nullptr);
  ASSERT_TRUE(burnt);
  EXPECT_EQ(Bytes(*burnt), Bytes(*mirrored));
}

TEST_F(AreaRaster, AFailingDistanceTableLeavesThePageAndTheFileAlone) {
  Load(24, 200);
  auto* edit = Fill(0x000000, 0xFFFFFF, 3).release();
  edit->rect->failTables = true;
  ASSERT_TRUE(doc.AddEdit(edit));
  const auto before = Bytes(PageDib());
  // A failed commit is all or nothing: the pixels stay as they were and the edit remains in the
  // list.
  EXPECT_FALSE(doc.CommitEdits(0, FALSE));
  EXPECT_EQ(Bytes(PageDib()), before);
  EXPECT_EQ(doc.GetPage(0).m_undo.GetCount(), 1);
  // Through many strips as well (list position 11).
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(doc.AddEdit(Fill(0x000000, 0, 0).release()));
  EXPECT_FALSE(doc.CommitEdits(0, FALSE));
  EXPECT_EQ(Bytes(PageDib()), before);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kelda-area-raster-unsaved.tif";
  // Removes a leftover of an earlier run, so that the last check speaks only of this save.
  std::filesystem::remove(file);
  // The qualified name calls this class's own save directly, without virtual dispatch. The burn
  // fails before anything is written, so the user gets the message and no file appears.
  EXPECT_FALSE(doc.kelda::CQUILLARNDoc::OnSaveDocument(file.string()));
  ASSERT_FALSE(prompter.shown.empty());
  EXPECT_EQ(prompter.shown.back().text, "イメージの更新に失敗しました。保存できません。");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Strokes and fills applied through the page's list: the strip path (12 operations) and the
// whole-image path give the same bytes; undo and redo burn as before; all undone is the page.
TEST_F(AreaRaster, BurningThroughTheListIsExactUnderUndoAndRedo) {
  for (int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    if (doc.GetPageCount() > 0) doc.DeletePage(0);
    Load(bits, bits == 1 ? 0xFF : 200);
    doc.GetPage(0).m_bNegative = bits != 8;  // a pending negative
    const auto loaded = Bytes(PageDib());
    // Builds a finished stroke without the mouse. The bounds are the union of the pen's squares at
    // its points, because a wide pen paints beyond the points themselves; the check of uncovered
    // pixels below relies on them.
    auto stroke = [&](std::vector<POINT> points, int width) {
      auto* e = new kelda::CVEditBrush(&view);
      e->CreateShape(nullptr);
      auto* s = static_cast<kelda::CVEditToolBrush*>(e->shape);
      s->SetPenWidth(width);
      s->SetPoints(points);
      RECT b = kelda::CVEditToolBrush::PenSquare(points[0], width);
      for (POINT p : points) {
        const RECT q = kelda::CVEditToolBrush::PenSquare(p, width);
        b = RECT{std::min(b.left, q.left), std::min(b.top, q.top), std::max(b.right, q.right), std::max(b.bottom, q.bottom)};
      }
      s->SetBoundRect(b);
      s->SetDrawn(TRUE);
      return e;
    };
    std::vector<CVEdit*> edits;
    // Strokes run from the top to row 40 with widths 1, 2, 3, 1, 2, 3. The fills are boxes of 8 by
    // 4 to the right of them, from 40,2 to 45,37, so many strips cut through several operations.
    for (int i = 0; i < 6; ++i) edits.push_back(stroke({{2 + 5 * i, 3}, {30 - 3 * i, 40}}, 1 + i % 3));
    for (int i = 0; i < 6; ++i) {
      auto* f = Fill(0, 0, 0).release();
      f->rect->SetBoundRect(RECT{40 + i, 2 + 7 * i, 48 + i, 6 + 7 * i});
      f->rect->SetPoints({{40 + i, 2 + 7 * i}, {48 + i, 6 + 7 * i}});
      edits.push_back(f);
    }
    // Burnt through strips (12 operations) against each burnt over the whole image in turn.
    for (CVEdit* e : edits) ASSERT_TRUE(doc.AddEdit(e));
    auto strips = doc.RenderEditedImage(0, nullptr, nullptr);
    auto whole = PageDib().Duplicate(nullptr);
    // The document's list holds the edits now; these pointers stay usable because the list keeps
    // them. They are burnt in list order, as the strips are.
    for (CVEdit* e : edits) e->RenderImage(whole.get(), nullptr);
    ASSERT_EQ(Bytes(*strips), Bytes(*whole));
    // Every pixel outside the operations' bounds is as loaded.
    const auto burnt = Bytes(*strips);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool covered = false;
        for (CVEdit* e : edits) {
          RECT b;
          e->GetBoundingRect(&b);
          covered = covered || (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
        }
        if (!covered) {
          // Holds for the pages with a pending negative too: it alters the colours the edits burn
          // with, while the page's own pixels come out as stored.
          ASSERT_EQ(Pixel(*strips, x, y), Pixel(PageDib(), x, y)) << x << "," << y;
        }
      }
    // Stepping 3 back leaves part of the list standing, 12 empties it. Rendering works on a copy,
    // so the page itself does not change until the commit below.
    for (int k : {3, 12}) {
      for (int i = 0; i < k; ++i) doc.UndoEdit();
      for (int i = 0; i < k; ++i) doc.RedoEdit();
      EXPECT_EQ(Bytes(*doc.RenderEditedImage(0, nullptr, nullptr)), burnt) << k;
    }
    for (int i = 0; i < 12; ++i) doc.UndoEdit();
    EXPECT_EQ(Bytes(*doc.RenderEditedImage(0, nullptr, nullptr)), loaded);
    for (int i = 0; i < 12; ++i) doc.RedoEdit();
    ASSERT_TRUE(doc.CommitEdits(0, TRUE));
    EXPECT_EQ(Bytes(PageDib()), burnt);
  }
}

// ---- the operation base's own rules ----

TEST_F(AreaRaster, RenderColoursFollowTheNegativeExceptOnEightBit) {
  for (int bits : {1, 8, 24}) {
    if (doc.GetPageCount() > 0) doc.DeletePage(0);
    Load(bits, 0);
    for (int negated : {0, 1}) {
      doc.GetPage(0).m_bNegative = negated;
      kelda::CVEditBrush edit(&view);
      edit.SetForegroundValue(bits == 24 ? 0x102030 : 1);
      edit.SetBackgroundValue(0);
      edit.UpdateRenderColors();
      const COLORREF fore = PageDib().ValueToColor(edit.foreValue), back = PageDib().ValueToColor(0);
      // Inverting is an XOR of the colour bits: 0x102030 becomes 0xEFDFCF. On an 8-bit page the
      // colour is left as it is, whatever the flag says.
      const COLORREF flip = negated && bits != 8 ? 0xFFFFFF : 0;
      EXPECT_EQ(edit.foreColor, fore ^ flip) << bits << negated;
      EXPECT_EQ(edit.backColor, back ^ flip) << bits << negated;
      // The raster values: 0 or 255 on 1-bit pages, the index on 8-bit, the colour on 24-bit.
      const int value = edit.ColorToPixelValue(&PageDib(), edit.foreColor);
      // The colour passed in is already inverted. Value 1 on a 1-bit page is white and gives 255,
      // or 0 when negated; on an 8-bit page the colour has to lead back to index 1.
      const int want = bits == 1 ? (negated ? 0 : 255) : bits == 8 ? 1 : static_cast<int>(fore ^ flip);
      EXPECT_EQ(value, want) << bits << negated;
    }
  }
}

TEST_F(AreaRaster, FinishTakesThePageAndClipsTheBounds) {
  Load(24, 200);
  doc.GetPage(0).m_bNegative = TRUE;
  view.SetCurrentEdit(std::make_unique<kelda::CVEditBrush>(&view), 6);
  view.SetTransparentMode(TRUE, 1);
  view.SetTransparencyValue(12);
  auto edit = Fill(0, 0, 0);
  // Reaches past the right and bottom edges, so finishing cuts 90 and 70 down to the page's 64 and
  // 48. The negative state comes from the page, the transparency and its value from the view.
  edit->rect->SetBoundRect(RECT{50, 40, 90, 70});
  EXPECT_TRUE(edit->Finish());
  RECT r;
  edit->GetBoundingRect(&r);
  EXPECT_EQ(r.right, kW);
  EXPECT_EQ(r.bottom, kH);
  EXPECT_EQ(edit->onImage, 1);
  EXPECT_EQ(edit->negativeState, 1);
  EXPECT_TRUE(edit->IsTransparent());
  EXPECT_EQ(edit->transparencyValue, 12);
  EXPECT_TRUE(edit->IsDrawn());
  // Wholly off the page: not on the image, the bounds left.
  auto off = Fill(0, 0, 0);
  off->rect->SetBoundRect(RECT{70, 50, 90, 60});
  off->Finish();
  EXPECT_EQ(off->onImage, 0);
  off->GetBoundingRect(&r);
  EXPECT_EQ(r.left, 70);
  // Translucency is not the base's: mode 2 leaves transparency off.
  view.SetTransparentMode(TRUE, 2);
  // Finishing again reads the view's settings afresh, so the same edit can be used for the second
  // mode.
  off->Finish();
  EXPECT_FALSE(off->IsTransparent());
  EXPECT_EQ(off->fillMode, 1);
}

TEST_F(AreaRaster, CursorIdsGiveTheirShapes) {
  const struct {
    int id;
    uint32_t shape;
  } table[] = {{4001, 4001}, {4012, 4012}, {4021, 4021}, {4036, 4036}, {4037, ui::IDC_SIZEWE},
               {4038, ui::IDC_SIZENS}, {4039, ui::IDC_SIZENESW}, {4040, ui::IDC_SIZENWSE},
               {4041, ui::IDC_SIZEALL}, {4023, ui::IDC_CROSS}, {4003, ui::IDC_CROSS}, {0, ui::IDC_CROSS}};
  // The cursor choice is made without a view. Ids 4037 to 4041 map to the system's sizing shapes,
  // some others keep their own number, and the rest of the table, 4003 and 0 included, falls back
  // to the cross.
  TestFill edit(nullptr);
  for (const auto& t : table) {
    edit.SetCursorById(t.id);
    EXPECT_EQ(static_cast<uint32_t>(edit.GetShownCursorId()), t.shape) << t.id;
  }
}

TEST_F(AreaRaster, SteppingBackTheLastStrokeOfAFileMakesItUnmodified) {
  Load(24, 200);
  // Cleared so that the unsaved-change flag alone decides the outcome in the loop below.
  doc.m_bPagesChanged = FALSE;
  TestFill bare(&view);
  delete bare.shape;
  // The pointer is cleared after the delete so that the edit does not use or free the figure
  // again. rect still holds the old address and must not be used from here on.
  bare.shape = nullptr;
  EXPECT_EQ(bare.StepBack(), -1);
  for (int unsaved : {0, 1}) {
    doc.m_bUnsavedChange = unsaved;
    doc.kelda::CQUILLARNDoc::SetModifiedFlag(TRUE);
    kelda::CVEditBrush stroke(&view);
    stroke.CreateShape(nullptr);
    // A single point, so one step back leaves nothing of the stroke and the result is -1, as for
    // an edit without a figure.
    stroke.shape->SetPoints({{5, 5}});
    stroke.shape->SetDrawn(TRUE);
    EXPECT_EQ(stroke.StepBack(), -1);
    // Without other unsaved changes the document counts as unmodified again; with them it has to
    // stay modified although the stroke is gone.
    EXPECT_EQ(doc.kelda::CQUILLARNDoc::IsModified(), unsaved ? TRUE : FALSE) << unsaved;
  }
}

TEST_F(AreaRaster, ShapeUndoAndRedoStepsWriteTheColourBack) {
  Load(8, 200);
  view.SetCurrentEdit(std::make_unique<kelda::CVEditBrush>(&view), 6);
  auto edit = Fill(3, 0, 0);
  EXPECT_FALSE(edit->UndoShapeStep());
  EXPECT_FALSE(edit->RedoShapeStep());
  edit->rect->SetComplete(TRUE);
  // Records the state with value 3 before the colour changes, which gives the undo below a step to
  // return to. Undo and redo write the value to the page as well as to the edit, so the two stay
  // in step.
  edit->rect->RecordUndo();
  edit->ChangeForeground(7);  // recorded
  EXPECT_TRUE(edit->UndoShapeStep());
  EXPECT_EQ(edit->foreValue, 3);
  EXPECT_EQ(doc.GetPage(0).m_nForeValue, 3);
  EXPECT_TRUE(edit->RedoShapeStep());
  EXPECT_EQ(edit->foreValue, 7);
  EXPECT_EQ(doc.GetPage(0).m_nForeValue, 7);
  EXPECT_TRUE(edit->HasShape());
}

}  // namespace
