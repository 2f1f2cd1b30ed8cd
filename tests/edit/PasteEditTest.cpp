// The paste operation: the clipboard clip and its mask built from a copied area, clones for a
// view (palette mapping, twins, outside maps), burning in at every depth against references the
// test computes, the screen against the burn-in, the mouse states and the direct paste.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "edit/VEditArea.h"
#include "edit/VEditPaste.h"
#include "edit/VEditPasteDirect.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEdit;
using kelda::CVEditPaste;

// Page kinds: 1-bit, grey, colour palette, 24-bit.
enum class Kind { Bilevel, Grey, Palette, Colour };

std::vector<RGBQUAD> PaletteOf(Kind kind) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[i] = kind == Kind::Palette ? RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0}
                                       : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  palette[1] = kind == Kind::Bilevel ? RGBQUAD{255, 255, 255, 0} : palette[1];
  return palette;
}

// The test pattern: 1-bit (x + 2y) % 3 == 0; 8-bit a value per pixel; 24-bit blue, green, red
// from x and y (each pixel its own colour).
int PatternValue(Kind kind, int x, int y) {
  switch (kind) {
    case Kind::Bilevel: return (x + 2 * y) % 3 == 0 ? 1 : 0;
    case Kind::Grey:
    case Kind::Palette: return (x * 7 + y * 13) % 250 + 1;
    case Kind::Colour: return (x * 5 & 0xFF) | (y * 7 & 0xFF) << 8 | ((x + y) * 3 & 0xFF) << 16;
  }
  return 0;
}

std::unique_ptr<img::CDib> PatternPage(Kind kind, int w, int h, const std::function<int(int, int)>& f = {}) {
  std::unique_ptr<img::CDib> dib;
  switch (kind) {
    case Kind::Bilevel: dib = std::make_unique<img::CDibMono>(); break;
    case Kind::Grey: dib = std::make_unique<img::CDib8Bpp>(); break;
    case Kind::Palette: dib = std::make_unique<img::CDib256Color>(); break;
    case Kind::Colour: dib = std::make_unique<img::CDib24Bpp>(); break;
  }
  const std::vector<RGBQUAD> palette = PaletteOf(kind);
  EXPECT_EQ(dib->Create(w, h, kind == Kind::Colour ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4, 0);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), BYTE{0});
    for (int x = 0; x < w; ++x) {
      const int v = f ? f(x, y) : PatternValue(kind, x, y);
      if (kind == Kind::Bilevel) {
        if (v) row[x / 8] |= BYTE(0x80 >> (x % 8));
      } else if (kind == Kind::Colour) {
        row[3 * x] = BYTE(v), row[3 * x + 1] = BYTE(v >> 8), row[3 * x + 2] = BYTE(v >> 16);
      } else {
        row[x] = BYTE(v);
      }
    }
    EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// A pixel as the pattern writes it: the bit, the index, or blue | green << 8 | red << 16.
int Pixel(img::CDib& dib, int x, int y) {
  BYTE b[4] = {0, 0, 0, 0};
  EXPECT_TRUE(dib.GetRect(RECT{x, y, x + 1, y + 1}, b, nullptr));
  switch (dib.GetBitCount()) {
    case 1: return b[0] >> 7;
    case 8: return b[0];
    default: return b[0] | b[1] << 8 | b[2] << 16;
  }
}

// Shape kinds: 0 rectangle, 2 ellipse, 3 polygon (a triangle).
void Figure(CVEdit& edit, int shapeKind, RECT box) {
  ASSERT_TRUE(edit.CreateShape(nullptr));
  kelda::CVEditTool* figure = edit.shape;
  if (shapeKind == 3)
    figure->SetPoints({{box.left, box.bottom - 1}, {(box.left + box.right) / 2, box.top}, {box.right - 1, box.bottom - 1},
                       {box.left, box.bottom - 1}});
  else if (shapeKind == 2)
    figure->SetPoints({{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, {box.right, box.bottom}});
  else
    figure->SetPoints({{box.left, box.top}, {box.right, box.bottom}});
  figure->SetBoundRect(box);
  figure->SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  figure->SetDrawn(TRUE);
}

class Paste : public ::testing::Test {
 protected:
  Paste() { kelda::RegisterKeldaStrings(); }
  void Load(Kind kind, int w, int h, int backValue = 0, int foreValue = 0) {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
    ASSERT_TRUE(doc.InsertPage(0, PatternPage(kind, w, h), 0, 300));
    doc.GetPage(0).m_nBackValue = backValue;
    doc.GetPage(0).m_nForeValue = foreValue;
    doc.GetPage(0).m_nFileType = 17;
    view.SetImageDocument(&doc);
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  // The page negated or mirrored as the page commands do it (`flag` TRUE), or back (FALSE).
  void TurnPage(bool negate, bool mirror, BOOL flag = TRUE) {
    if (negate) {
      PageDib().ToggleNegative();
      doc.GetPage(0).SetNegativeFlag(flag);
    }
    if (mirror) {
      PageDib().ToggleMirror();
      doc.GetPage(0).SetMirrorFlag(flag);
    }
  }

  // The clipboard paste of a copy of `box` (a figure of the shape kind) on the current page.
  std::unique_ptr<CVEditPaste> Clipboard(int shapeKind, RECT box) {
    kelda::CVEditCopy copy(&view);
    copy.shapeKind = shapeKind;
    Figure(copy, shapeKind, box);
    auto area = PageDib().Crop(box, nullptr);
    return std::unique_ptr<CVEditPaste>(static_cast<CVEditPaste*>(copy.CreatePaste(area.release())));
  }
  // Which pixels of a box of `size` lie inside the figure, as the landed fill paints it.
  std::vector<bool> InsideOf(int shapeKind, RECT box) {
    viewtest::ImageDoc refDoc;
    EXPECT_TRUE(refDoc.InsertPage(0, rastertest::Page(8, 0, PageDib().GetWidth(), PageDib().GetHeight()), 0, 300));
    kelda::CQUILLARNView refView;
    refView.SetImageDocument(&refDoc);
    kelda::CVEditFill fill(&refView);
    fill.shapeKind = shapeKind;
    Figure(fill, shapeKind, box);
    fill.shape->SetPenWidth(0);
    fill.SetForegroundValue(255);
    auto& page = *refDoc.GetPage(0).m_pDib;
    EXPECT_TRUE(fill.RenderImage(&page, nullptr));
    std::vector<bool> in;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) in.push_back(Pixel(page, x, y) == 255);
    return in;
  }
  // A committed clone placed with its top-left corner at `at`.
  std::unique_ptr<CVEditPaste> Placed(CVEditPaste& source, BOOL transparent, POINT at) {
    std::unique_ptr<CVEditPaste> clone(source.CloneForView(&view, transparent));
    if (!clone) return nullptr;
    clone->PlaceClipAt(at.x, at.y);
    clone->shape->SetComplete(TRUE);
    EXPECT_TRUE(clone->Finish());
    EXPECT_TRUE(clone->IsDrawn());
    return clone;
  }
  ui::test::Harness h;
  apptest::ScriptedPrompter prompter;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

TEST_F(Paste, SourceBuildsTheMaskAndTheOutside) {
  const RECT box{6, 5, 40, 31};
  const int w = box.right - box.left, hgt = box.bottom - box.top;
  const struct {
    Kind kind;
    int shapeKind, back;
  } rows[] = {{Kind::Bilevel, 2, 1}, {Kind::Bilevel, 0, 1}, {Kind::Grey, 2, 33}, {Kind::Colour, 3, 0x102030},
              {Kind::Colour, 0, 0x102030}, {Kind::Bilevel, 3, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.kind) << " shape " << r.shapeKind);
    Load(r.kind, 48, 40, r.back, r.kind == Kind::Bilevel ? 0 : 7);
    auto paste = Clipboard(r.shapeKind, box);
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->view, nullptr);
    EXPECT_EQ(paste->resolution, 300);
    EXPECT_EQ(paste->fileType, 17);
    EXPECT_EQ(paste->GetClipBitCount(), PageDib().GetBitCount());
    img::CDib& clip = *paste->clip;
    EXPECT_EQ(clip.GetBackValue(), r.back);
    ASSERT_EQ(paste->mask != nullptr, r.shapeKind != 0);
    const std::vector<bool> in = InsideOf(r.shapeKind, box);
    // Outside: the background value (24 bits: the colour's blue, green, red bytes).
    const int outside = r.kind == Kind::Colour ? int(clip.ValueToColor(r.back) >> 16 & 0xFF) |
                                                     int(clip.ValueToColor(r.back) & 0xFF00) |
                                                     int(clip.ValueToColor(r.back) & 0xFF) << 16
                                               : r.back;
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = r.shapeKind == 0 || in[size_t(y * w + x)];
        ASSERT_EQ(Pixel(clip, x, y), inside ? PatternValue(r.kind, x + box.left, y + box.top) : outside) << x << "," << y;
        if (paste->mask) ASSERT_EQ(Pixel(*paste->mask, x, y) != 0, inside) << x << "," << y;
      }
    // The clipboard survives its clones: each owns copies.
    std::unique_ptr<CVEditPaste> a(paste->CloneForView(&view, FALSE)), b(paste->CloneForView(&view, TRUE));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->clip.get(), paste->clip.get());
    a.reset();
    b.reset();
    EXPECT_EQ(Pixel(*paste->clip, 0, 0), Pixel(clip, 0, 0));
    if (r.kind == Kind::Bilevel && r.shapeKind == 2) {
      // Clones on 1 bit: outside 0, background value 0.
      std::unique_ptr<CVEditPaste> c(paste->CloneForView(&view, TRUE));
      EXPECT_EQ(c->clip->GetBackValue(), 0);
      EXPECT_EQ(Pixel(*c->clip, 0, 0), 0);
    }
  }
}

TEST_F(Paste, ClonesMapEightBitClipsToThePagePalette) {
  const RECT box{4, 4, 30, 24};
  const int w = box.right - box.left, hgt = box.bottom - box.top;
  // A grey clip onto a palette page: the nearest colours; onto a grey page: the indices stay.
  Load(Kind::Grey, 40, 30, 33);
  auto clipboard = Clipboard(2, box);
  ASSERT_NE(clipboard, nullptr);
  const std::vector<bool> in = InsideOf(2, box);
  for (Kind target : {Kind::Grey, Kind::Palette}) {
    for (BOOL transparent : {FALSE, TRUE}) {
      SCOPED_TRACE(testing::Message() << int(target) << " transparent " << transparent);
      Load(target, 40, 30, 5);
      std::unique_ptr<CVEditPaste> clone(clipboard->CloneForView(&view, transparent));
      ASSERT_NE(clone, nullptr);
      ASSERT_NE(clone->twin, nullptr);
      ASSERT_NE(clone->mask, nullptr);
      EXPECT_EQ(clone->outsideMap != nullptr, !transparent);
      EXPECT_EQ(clone->twinNegative, 0);
      const std::vector<RGBQUAD> grey = PaletteOf(Kind::Grey);
      for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
          const bool inside = in[size_t(y * w + x)];
          const int source = Pixel(*clipboard->clip, x, y);
          const RGBQUAD g = grey[size_t(source)];
          const int want = target == Kind::Grey ? source : PageDib().ColorToValue(RGB(g.rgbRed, g.rgbGreen, g.rgbBlue));
          const int outside = transparent ? PageDib().GetBackValue() : 0;
          ASSERT_EQ(Pixel(*clone->clip, x, y), inside ? want : outside) << x << "," << y;
          if (clone->outsideMap) ASSERT_EQ(Pixel(*clone->outsideMap, x, y), inside ? 0 : 1);
        }
      // A clone of a clone copies every image as it is.
      std::unique_ptr<CVEditPaste> again(clone->CloneForView(nullptr, transparent));
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(rastertest::Bytes(*again->clip), rastertest::Bytes(*clone->clip));
      EXPECT_EQ(rastertest::Bytes(*again->twin), rastertest::Bytes(*clone->twin));
      EXPECT_EQ(again->twinNegative, clone->twinNegative);
    }
  }
  // A failure between the two palette flips leaves the page as it was.
  Load(Kind::Palette, 40, 30, 5);
  const auto before = rastertest::Bytes(PageDib());
  const int negative = PageDib().IsNegative();
  CVEditPaste::failInverseRemap = true;
  std::unique_ptr<CVEditPaste> failed(clipboard->CloneForView(&view, FALSE));
  CVEditPaste::failInverseRemap = false;
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(PageDib().IsNegative(), negative);
  EXPECT_EQ(rastertest::Bytes(PageDib()), before);
}

TEST_F(Paste, WideRowsAreBuiltOneRowPerStrip) {
  // 22,000 pixels of 24 bits: 66,000 bytes a row, more than one strip buffer holds.
  const int w = 22000;
  while (doc.GetPageCount() > 0) doc.DeletePage(0);
  ASSERT_TRUE(doc.InsertPage(0, PatternPage(Kind::Colour, w, 3, [](int x, int) { return x & 0xFFFFFF; }), 0, 300));
  view.SetImageDocument(&doc);
  auto paste = Clipboard(2, RECT{0, 0, w, 3});
  ASSERT_NE(paste, nullptr);
  ASSERT_NE(paste->mask, nullptr);
  // The middle row's ends lie inside the ellipse box's widest row; the corners outside.
  EXPECT_NE(Pixel(*paste->mask, w / 2, 1), 0);
  EXPECT_EQ(Pixel(*paste->mask, 0, 0), 0);
  EXPECT_EQ(Pixel(*paste->clip, w / 2, 1), w / 2);
}

TEST_F(Paste, BurnInAtEveryDepthShapeOpacityAndPageState) {
  const int W = 48, H = 40;
  const RECT box{3, 2, 29, 22};
  const int w = box.right - box.left, hgt = box.bottom - box.top;
  const POINT at{15, 14};  // the clip hangs over the right and bottom edges
  enum State { Plain, Negated, Mirrored };
  for (Kind kind : {Kind::Bilevel, Kind::Grey, Kind::Colour}) {
    for (int shapeKind : {0, 2}) {
      for (int back : {0, 1}) {
        if (back == 1 && kind != Kind::Bilevel) continue;
        // The background value of the 8- and 24-bit pages is one of the clip's own pixels.
        const int backValue = kind == Kind::Bilevel ? back : PatternValue(kind, box.left + 5, box.top + 5);
        Load(kind, W, H, backValue);
        auto clipboard = Clipboard(shapeKind, box);
        ASSERT_NE(clipboard, nullptr);
        const std::vector<bool> in = InsideOf(shapeKind, box);
        for (BOOL transparent : {FALSE, TRUE}) {
          // What the burn-in must give at (x, y) of the plain page.
          auto want = [&](int x, int y) {
            const int page = PatternValue(kind, x, y);
            const int cx = x - at.x, cy = y - at.y;
            if (cx < 0 || cy < 0 || cx >= w || cy >= hgt) return page;
            if (shapeKind != 0 && !in[size_t(cy * w + cx)]) return page;
            const int clip = PatternValue(kind, cx + box.left, cy + box.top);
            return transparent && clip == backValue ? page : clip;
          };
          for (State state : {Plain, Negated, Mirrored}) {
            SCOPED_TRACE(testing::Message() << "depth " << int(kind) << " shape " << shapeKind << " back " << back
                                            << " transparent " << transparent << " state " << state);
            Load(kind, W, H, backValue);
            auto paste = Placed(*clipboard, transparent, at);
            ASSERT_NE(paste, nullptr);
            const auto clipBytes = rastertest::Bytes(*paste->clip);
            const auto maskBytes = paste->mask ? rastertest::Bytes(*paste->mask) : std::vector<BYTE>{};
            // Negated or mirrored after the paste was finished.
            TurnPage(state == Negated, state == Mirrored);
            auto burnt = PageDib().Duplicate(nullptr);
            ASSERT_TRUE(paste->RenderImage(burnt.get(), nullptr));
            const int all = kind == Kind::Bilevel ? 1 : 0xFFFFFF;
            for (int y = 0; y < H; ++y)
              for (int x = 0; x < W; ++x) {
                int expected = state == Mirrored ? want(W - 1 - x, y) : want(x, y);
                if (state == Negated && kind != Kind::Grey) expected ^= all;
                ASSERT_EQ(Pixel(*burnt, x, y), expected) << x << "," << y;
              }
            if (state != Mirrored)
              for (int rows : {1, 5, H}) EXPECT_EQ(rastertest::Bytes(*rastertest::InStrips(*paste, PageDib(), rows)), rastertest::Bytes(*burnt));
            // A failure on the way passes on and leaves the images as they were.
            CVEditPaste::failRendering = true;
            auto failed = PageDib().Duplicate(nullptr);
            EXPECT_THROW(paste->RenderImage(failed.get(), nullptr), std::bad_alloc);
            CVEditPaste::failRendering = false;
            // The clip and mask are as they were, states and pixels.
            EXPECT_EQ(paste->clip->IsNegative() || paste->clip->IsMirrored(), false);
            EXPECT_EQ(rastertest::Bytes(*paste->clip), clipBytes);
            if (paste->mask) EXPECT_EQ(rastertest::Bytes(*paste->mask), maskBytes);
          }
        }
      }
    }
  }
}

// The page's burn-in works a 1-bit page tile by tile, deciding uniform tiles from their packed
// blocks and burning the others in their own rows; every other page goes through strips. Both give
// the bytes of burning the paste into the whole image. The page is 3 x 2 tiles: white, black and
// patterned ones. The clip is a copy of the page (or of a part, so that its tiles are mixed),
// placed at every bit offset of a 64-bit word, hanging over the page's edges, with every shape,
// opacity, background and page state in turn.
TEST_F(Paste, TileBurnInEqualsTheWholeImageBurnIn) {
  const int W = 1100, H = 600;
  // Left column of tiles white, the middle black, the right patterned; the bottom row all patterned.
  const auto bilevel = [](int x, int y) {
    if (y >= 512 || x >= 1024) return (x * 3 + y) % 7 < 3 ? 1 : 0;
    return x < 512 ? 1 : 0;
  };
  enum State { Plain, Negated, Mirrored };
  int n = 0;
  for (Kind kind : {Kind::Bilevel, Kind::Colour, Kind::Grey}) {
    for (int back : {0, 1}) {
      if (back == 1 && kind != Kind::Bilevel) continue;
      while (doc.GetPageCount() > 0) doc.DeletePage(0);
      ASSERT_TRUE(doc.InsertPage(0, kind == Kind::Bilevel ? PatternPage(kind, W, H, bilevel) : PatternPage(kind, W, H), 0, 300));
      const int backValue = kind == Kind::Bilevel ? back : PatternValue(kind, 5, 5);
      doc.GetPage(0).m_nBackValue = backValue;
      doc.GetPage(0).m_nFileType = 17;
      view.SetImageDocument(&doc);
      // Whole-page clips keep their tiles where the page has them; a clip from (300, 50) mixes them.
      // Each paste reaches more than 500 rows, so that the page is burnt strip by strip.
      const RECT whole{0, 0, W, H}, part{300, 50, W, H};
      std::unique_ptr<CVEditPaste> clipboards[2][2];  // [ellipse][part]
      for (int e : {0, 1})
        for (int p : {0, 1}) ASSERT_NE(clipboards[e][p] = Clipboard(e ? 2 : 0, p ? part : whole), nullptr);
      // Offsets: every bit offset 0-63 on a 1-bit page (even ones with background 0, odd ones with
      // 1), and an opaque whole-page rectangle on the page's own tiles; a few on the byte pages.
      std::vector<std::pair<int, bool>> offsets;  // dx, aligned
      if (kind == Kind::Bilevel) {
        for (int dx = back; dx < 64; dx += 2) offsets.push_back({dx, false});
        if (back == 0) offsets.insert(offsets.end(), {{0, true}, {512, true}});
      } else {
        offsets = {{5, false}, {37, false}};
      }
      for (const auto& [dx, aligned] : offsets) {
        ++n;
        const bool ellipse = n % 2 == 0 && !aligned, fromPart = n % 5 == 0 && !aligned;
        const BOOL transparent = (n / 2) % 2 && !aligned;
        const State state = kind == Kind::Bilevel && !aligned ? State(n % 3) : Plain;
        const POINT at = aligned ? POINT{dx, dx}
                                 : POINT{dx + (n % 4 == 0 ? 512 : 0) - (n % 7 == 0 ? 40 : 0),
                                         (n * 37) % 40 - (n % 3 == 0 && !fromPart ? 60 : 0)};
        SCOPED_TRACE(testing::Message() << "depth " << int(kind) << " dx " << dx << " ellipse " << ellipse
                                        << " part " << fromPart << " transparent " << transparent << " back "
                                        << back << " state " << state << " at " << at.x << "," << at.y);
        auto paste = Placed(*clipboards[ellipse][fromPart], transparent, at);
        ASSERT_NE(paste, nullptr);
        TurnPage(state == Negated, state == Mirrored);
        auto burnt = PageDib().Duplicate(nullptr);
        ASSERT_TRUE(paste->RenderImage(burnt.get(), nullptr));
        ASSERT_TRUE(doc.AddEdit(paste.release()));
        auto tiled = doc.RenderEditedImage(0, nullptr, nullptr);
        ASSERT_NE(tiled, nullptr);
        ASSERT_EQ(rastertest::Bytes(*tiled), rastertest::Bytes(*burnt));
        doc.ClearUndoList(0);
        TurnPage(state == Negated, state == Mirrored, FALSE);
      }
    }
  }
}

// A paste of fewer than 500 rows burns through a cut of the page under it, put back when burnt.
// The cut stores its pixels as the page shows them and reads them in order, though it carries the
// page's mirrored state: the burn must still give the bytes of the whole-image burn, on pages
// negated or mirrored after the paste, at odd offsets and widths and across tile edges.
TEST_F(Paste, SmallAreaBurnInEqualsTheWholeImageBurnIn) {
  const int W = 1100, H = 600;
  struct Case {
    Kind kind;
    int shapeKind;
    BOOL transparent;
    bool negate, mirror;
    RECT box;
    POINT at;
    bool copiedMirrored = false;  // copied and placed on the page mirrored, then turned back
  } cases[] = {
      {Kind::Bilevel, 2, FALSE, false, true, {100, 50, 161, 91}, {517, 296}},
      {Kind::Bilevel, 0, TRUE, false, true, {3, 7, 40, 30}, {1, 11}},
      {Kind::Bilevel, 2, TRUE, true, true, {101, 50, 166, 77}, {487, 533}},
      {Kind::Bilevel, 3, FALSE, true, false, {9, 9, 58, 40}, {1051, 5}},
      {Kind::Grey, 2, FALSE, false, true, {100, 50, 161, 91}, {517, 296}},
      {Kind::Grey, 0, TRUE, false, true, {10, 10, 47, 33}, {1069, 577}},
      {Kind::Grey, 2, FALSE, true, true, {5, 5, 40, 26}, {499, 3}},
      {Kind::Colour, 2, FALSE, false, true, {100, 50, 161, 91}, {517, 296}},
      {Kind::Colour, 3, TRUE, false, true, {20, 20, 53, 61}, {3, 491}},
      {Kind::Colour, 0, FALSE, true, true, {7, 3, 20, 8}, {1093, 1}},
      {Kind::Colour, 2, FALSE, false, false, {100, 50, 161, 91}, {517, 296}},
      {Kind::Bilevel, 2, FALSE, false, true, {100, 50, 161, 91}, {517, 296}, true},
      {Kind::Grey, 3, TRUE, true, true, {33, 20, 70, 51}, {611, 97}, true},
      {Kind::Colour, 2, FALSE, false, true, {100, 50, 161, 91}, {517, 296}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << int(c.kind) << " shape " << c.shapeKind << " transparent "
                                    << c.transparent << " negated " << c.negate << " mirrored " << c.mirror
                                    << " at " << c.at.x << "," << c.at.y << " copied mirrored " << c.copiedMirrored);
    Load(c.kind, W, H, c.kind == Kind::Bilevel ? 0 : PatternValue(c.kind, c.box.left + 3, c.box.top + 3));
    if (c.copiedMirrored) TurnPage(false, true);
    auto clipboard = Clipboard(c.shapeKind, c.box);
    ASSERT_NE(clipboard, nullptr);
    auto paste = Placed(*clipboard, c.transparent, c.at);
    ASSERT_NE(paste, nullptr);
    TurnPage(c.negate, false);
    TurnPage(false, c.mirror, c.copiedMirrored ? FALSE : TRUE);
    auto whole = PageDib().Duplicate(nullptr);
    ASSERT_TRUE(paste->RenderImage(whole.get(), nullptr));
    ASSERT_TRUE(doc.AddEdit(paste.release()));
    auto burnt = doc.RenderEditedImage(0, nullptr, nullptr);
    ASSERT_NE(burnt, nullptr);
    EXPECT_EQ(burnt->IsMirrored(), PageDib().IsMirrored());
    EXPECT_TRUE(rastertest::Bytes(*burnt) == rastertest::Bytes(*whole));
  }
}

TEST_F(Paste, StripsBesideTheClipAndClipsOffThePage) {
  Load(Kind::Grey, 40, 40);
  auto clipboard = Clipboard(0, RECT{0, 0, 10, 10});
  auto paste = Placed(*clipboard, FALSE, POINT{5, 5});
  ASSERT_NE(paste, nullptr);
  // A strip wholly below the clip changes no byte.
  std::vector<BYTE> strip(size_t(PageDib().GetLineStride()) * 5, 0x5A);
  const auto before = strip;
  ASSERT_TRUE(paste->RenderStrip(strip.data(), &PageDib(), RECT{0, 20, 40, 25}));
  EXPECT_EQ(strip, before);
  // Wholly off the page: nothing burnt, and onImage 0 at the finish.
  auto off = Placed(*clipboard, FALSE, POINT{60, 5});
  auto copy = PageDib().Duplicate(nullptr);
  ASSERT_TRUE(off->RenderImage(copy.get(), nullptr));
  EXPECT_EQ(rastertest::Bytes(*copy), rastertest::Bytes(PageDib()));
  off->shape->SetDrawn(FALSE);
  off->shape->SetComplete(TRUE);
  EXPECT_TRUE(off->Finish());
  EXPECT_EQ(off->onImage, 0);
  EXPECT_TRUE(paste->Finish());
  EXPECT_EQ(paste->onImage, 1);
}

TEST_F(Paste, FailingSourceGivesNoPasteAndTheDirectPasteRules) {
  Load(Kind::Colour, 40, 30, 0x102030);
  // An area image that cannot be read: no paste, the image freed (the sanitizer's leak check).
  kelda::CVEditCopy copy(&view);
  copy.shapeKind = 2;
  Figure(copy, 2, RECT{2, 2, 20, 20});
  EXPECT_EQ(copy.CreatePaste(new img::CDib24Bpp()), nullptr);
  kelda::CVEditSelectArea select(&view);
  select.shapeKind = 2;
  Figure(select, 2, RECT{2, 2, 20, 20});
  EXPECT_EQ(select.CreatePaste(new img::CDib24Bpp()), nullptr);
  // Memory running out once the mask is made: no paste, every image freed.
  CVEditPaste::failSourceImages = true;
  EXPECT_EQ(copy.CreatePaste(PageDib().Crop(RECT{2, 2, 20, 20}, nullptr).release()), nullptr);
  EXPECT_EQ(select.CreatePaste(PageDib().Crop(RECT{2, 2, 20, 20}, nullptr).release()), nullptr);
  CVEditPaste::failSourceImages = false;

  // The direct paste of an elliptical selection: placed where it was, finished, bound to its view.
  const RECT box{4, 3, 30, 25};
  Figure(select, 2, box);
  std::unique_ptr<CVEdit> made(select.CreatePaste(PageDib().Crop(box, nullptr).release()));
  auto* direct = dynamic_cast<kelda::CVEditPasteDirect*>(made.get());
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->view, &view);
  EXPECT_TRUE(direct->IsDrawn());
  EXPECT_NE(direct->backgroundImage, nullptr);
  EXPECT_EQ(direct->CloneForView(&view, FALSE), nullptr);
  EXPECT_EQ(direct->CreateNext(nullptr), nullptr);
  RECT bound;
  direct->GetBoundingRect(&bound);
  EXPECT_EQ(bound.left, box.left);
  EXPECT_EQ(bound.top, box.top);
  // An image of another depth is refused; a processed one of the clip's depth paints only inside.
  direct->SetClipImage(rastertest::Page(8, 0, 26, 22));
  EXPECT_EQ(direct->GetClipBitCount(), 24);
  direct->SetClipImage(rastertest::Page(24, 0, 26, 22));
  auto burnt = PageDib().Duplicate(nullptr);
  ASSERT_TRUE(direct->RenderImage(burnt.get(), nullptr));
  const std::vector<bool> in = InsideOf(2, box);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
                          in[size_t((y - box.top) * (box.right - box.left) + x - box.left)];
      ASSERT_EQ(Pixel(*burnt, x, y), inside ? 0 : PatternValue(Kind::Colour, x, y)) << x << "," << y;
    }
  // A selection wholly off the page hands nothing over.
  Figure(select, 0, RECT{50, 40, 60, 50});
  EXPECT_EQ(select.CreatePaste(rastertest::Page(24, 0, 10, 10).release()), nullptr);
}

// A preview pane at 1:1 without scrolling: its client points are image points.
class Pane : public kelda::IPreviewPane {
 public:
  Pane(int w, int h) : dc_(plat::CreateCompatibleDC(nullptr)), bitmap_(plat::CreateBitmap(w, h, 1, 32, nullptr)) {
    plat::SelectObject(dc_.get(), bitmap_.get());
    const RECT all{0, 0, w, h};
    plat::FillRect(dc_.get(), &all, 0x123456);
    size_ = all;
  }
  plat::HDC GetPaneDC() override { ++taken; return dc_.get(); }
  void ReleasePaneDC(plat::HDC) override { --taken; }
  RECT GetPaneClientRect() const override { return size_; }
  void AddPaneScrollPosition(RECT&) const override {}
  void PaneZoomedToImage(POINT*, int) const override {}
  void PaneImageRectToClient(POINT&, POINT&) const override {}
  COLORREF At(int x, int y) const { return bitmap_->GetPixel(x, y); }
  int taken = 0;

 private:
  plat::UniqueDC dc_;
  plat::UniqueBitmap bitmap_;
  RECT size_;
};

TEST_F(Paste, TheDirectPasteDrawsItsRegionOnAPreviewPane) {
  Load(Kind::Colour, 40, 30, 0x102030);
  for (int shapeKind : {0, 2}) {
    SCOPED_TRACE(shapeKind);
    const RECT box{5, 4, 31, 24};
    kelda::CVEditSelectArea select(&view);
    select.shapeKind = shapeKind;
    Figure(select, shapeKind, box);
    std::unique_ptr<CVEdit> made(select.CreatePaste(PageDib().Crop(box, nullptr).release()));
    auto* direct = dynamic_cast<kelda::CVEditPasteDirect*>(made.get());
    ASSERT_NE(direct, nullptr);
    direct->DrawOnPreView(nullptr, nullptr);
    Pane pane(40, 30);
    direct->DrawOnPreView(&pane, nullptr);
    EXPECT_EQ(pane.taken, 0);
    const std::vector<bool> in = InsideOf(shapeKind, box);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
                            (shapeKind == 0 || in[size_t((y - box.top) * (box.right - box.left) + x - box.left)]);
        const int v = PatternValue(Kind::Colour, x, y);
        ASSERT_EQ(pane.At(x, y), inside ? RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF) : COLORREF(0x123456))
            << x << "," << y;
      }
  }
}

}  // namespace
