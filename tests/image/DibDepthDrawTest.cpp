// Drawing of the 1-bit, 8-bit and 24-bit images through the raster stand-in, checked pixel for
// pixel against pictures computed here from the images' pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "image/Tile.h"
#include "tests/image/GreyImages.h"
#include "tests/image/Raster.h"

using namespace plat;

namespace {

const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

// Sets the screen for the images made while it lives (their display bitmaps follow its size).
struct Screen {
  Screen(int w, int h) { SetScreenSize(w, h); }
  ~Screen() { SetScreenSize(1920, 1080); }
};

// A memory context with a 32-bit bitmap of its own.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill = RGB(1, 2, 3)) : dc_(CreateCompatibleDC(nullptr)), bm_(CreateBitmap(w, h, 1, 32, nullptr)) {
    previous_ = SelectObject(dc_.get(), bm_.get());
    const RECT all{0, 0, w, h};
    FillRect(dc_.get(), &all, fill);
  }
  ~Canvas() { SelectObject(dc_.get(), previous_); }
  HDC dc() const { return dc_.get(); }
  COLORREF at(int x, int y) const { return bm_->GetPixel(x, y); }
  int w() const { return bm_->Width(); }
  int h() const { return bm_->Height(); }

 private:
  UniqueDC dc_;
  UniqueBitmap bm_;
  HBITMAP previous_;
};

enum class Depth { Mono, Grey, Colour };

// Pixel values in, shown colours out.
COLORREF Shown(Depth d, uint32_t v) {
  switch (d) {
    case Depth::Mono: return v ? RGB(0, 0, 0) : RGB(255, 255, 255);
    case Depth::Grey: return RGB(v, v, v);
    default: return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
  }
}

Raster Picture(Depth d, int w, int h) {
  if (d == Depth::Grey) return Photo(w, h);
  Raster r = Pattern(w, h, d == Depth::Mono ? 1 : 24, 7);
  if (d == Depth::Mono)
    // Sparse ink with thin lines, so that an OR reduction is not all black.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) r.at(x, y) = (x % 37 == 5 || y % 29 == 3 || (x * 7 + y * 3) % 101 == 0) ? 1 : 0;
  return r;
}

// An image open for writing: 1-bit with white and black (stretch mode 1, keeping black), grey
// on the ramp, colour; nearest reduction for the byte depths.
std::unique_ptr<CDib> Open(Depth d, int w, int h, int tileCache = 0) {
  std::unique_ptr<CDib> dib;
  const auto ramp = Ramp();
  if (d == Depth::Mono) {
    dib = std::make_unique<CDibMono>();
    EXPECT_EQ(dib->Create(w, h, kWhiteBlack, 0, 0, 0, 2, tileCache, 0), 1);
  } else if (d == Depth::Grey) {
    dib = std::make_unique<CDib8Bpp>();
    EXPECT_EQ(dib->Create(w, h, ramp.data(), 0, 0, 0, 0, tileCache, 0), 1);
  } else {
    dib = std::make_unique<CDib24Bpp>();
    EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, tileCache, 0), 1);
  }
  return dib;
}

std::unique_ptr<CDib> Make(Depth d, const Raster& r, int tileCache = 0) {
  std::unique_ptr<CDib> dib = Open(d, r.w, r.h, tileCache);
  WriteRaster(*dib, r, 0, 100, r.h);
  dib->EndAccess(1);
  return dib;
}

int Bits(Depth d) { return d == Depth::Mono ? 1 : d == Depth::Grey ? 8 : 24; }

// ---- the reference ------------------------------------------------------------------------------

// Pixels top-down, as values of the image's depth.
using Pix = std::vector<std::vector<uint32_t>>;

Pix Blank(int w, int h) { return Pix(size_t(h), std::vector<uint32_t>(size_t(w))); }

Pix Cut(const Raster& r, const RECT& rect) {
  Pix p = Blank(rect.right - rect.left, rect.bottom - rect.top);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) p[y - rect.top][x - rect.left] = r.at(x, y);
  return p;
}

// One axis of a picture of image pixels [s0, s1) on n screen pixels at `zoom`, as the page drawn
// as one picture puts them: image pixel x lies on screen pixel trunc(zoom (x - s0)), and each
// screen pixel shows the image pixels that lie on it or, when none does (an enlargement), the
// last one before it. Tiles meet every 512 pixels; where a tile edge falls inside a screen pixel,
// that pixel is the later tile's, and a merging reduction gives the earlier tile's pixels that lie
// on it to the screen pixel before (so that a merge loses none of them).
struct Range {
  int first, last;
};

std::vector<Range> Axis(int s0, int s1, int n, double zoom, bool merge) {
  auto place = [&](int x) { return int64_t(zoom * double(x - s0)); };
  std::vector<Range> out(size_t(n), Range{-1, -1});
  for (int x = s0; x < s1; ++x) {
    int64_t at = place(x);
    const int edge = (x / 512 + 1) * 512;
    if (merge && edge < s1 && at == place(edge)) --at;
    if (at >= n) {
      if (!merge) continue;
      at = n - 1;
    }
    Range& r = out[size_t(at)];
    if (r.first < 0) r.first = x;
    r.last = x + 1;
  }
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].first < 0) out[i] = i ? Range{out[i - 1].last - 1, out[i - 1].last} : Range{s0, s0 + 1};
  return out;
}

// The values of pixel values for a merge that keeps one pixel (the smallest; the first, row by row
// from the top, on a tie); none: the last pixel of each screen pixel's ranges.
using Rank = std::function<int(uint32_t)>;

// The page's picture of src on dw x dh pixels at zoom zx, zy: for a 1-bit image with `merge` the
// ink of all the pixels of each screen pixel (an OR), for the others the pixel the rank keeps or,
// without one, the lowest of the rightmost.
Pix PageReference(const Raster& img, const RECT& src, int dw, int dh, double zx, double zy, bool mono, bool merge,
                  const Rank& rank = {}) {
  const std::vector<Range> columns = Axis(src.left, src.right, dw, zx, merge);
  const std::vector<Range> rows = Axis(src.top, src.bottom, dh, zy, merge);
  Pix out = Blank(dw, dh);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const Range c = columns[size_t(x)], r = rows[size_t(y)];
      uint32_t v = img.at(c.last - 1, r.last - 1);
      if (merge && mono) {
        v = 0;
        for (int yy = r.first; yy < r.last; ++yy)
          for (int xx = c.first; xx < c.last; ++xx) v |= img.at(xx, yy);
      } else if (merge && rank) {
        v = img.at(c.first, r.first);
        for (int yy = r.first; yy < r.last; ++yy)
          for (int xx = c.first; xx < c.last; ++xx)
            if (rank(img.at(xx, yy)) < rank(v)) v = img.at(xx, yy);
      }
      out[size_t(y)][size_t(x)] = v;
    }
  return out;
}

// A drawing of src on dw x dh pixels, at the zoom those sizes make: the 1-bit image (stretch mode
// 1) ORs its ink below 100 %, the byte images here keep the nearest pixel.
Pix DrawnReference(const Raster& img, const RECT& src, int dw, int dh, bool mono) {
  const double zx = double(dw) / (src.right - src.left), zy = double(dh) / (src.bottom - src.top);
  return PageReference(img, src, dw, dh, zx, zy, mono, mono && std::max(zx, zy) < 1);
}

// The display bitmap at scale s: the whole image drawn at s.
Pix DisplayReference(const Raster& img, double s, bool mono) {
  return PageReference(img, RECT{0, 0, img.w, img.h}, int(s * img.w), int(s * img.h), s, s, mono, mono);
}

::testing::AssertionResult Matches(const Canvas& c, const Pix& want, Depth d, int x0 = 0, int y0 = 0) {
  for (size_t y = 0; y < want.size(); ++y)
    for (size_t x = 0; x < want[y].size(); ++x)
      if (c.at(x0 + int(x), y0 + int(y)) != Shown(d, want[y][x]))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << c.at(x0 + int(x), y0 + int(y)) << ", want " << Shown(d, want[y][x]);
  return ::testing::AssertionSuccess();
}

std::string Name(Depth d) { return d == Depth::Mono ? "1-bit" : d == Depth::Grey ? "8-bit" : "24-bit"; }

}  // namespace

TEST(DibDepthDraw, ZoomsEqualTheReference) {
  const Screen screen(64, 64);  // 1100 x 700 is cached at 1/16: 68 x 43
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const bool mono = d == Depth::Mono;
    const Raster img = Picture(d, 1100, 700);
    std::unique_ptr<CDib> dib = Make(d, img);
    ASSERT_DOUBLE_EQ(dib->GetCacheScale(), 1.0 / 16);
    ASSERT_NE(dib->GetDisplayBitmap(), nullptr);
    struct Case {
      double zoom;
      RECT src;
    } cases[] = {
        {1.0 / 16, {0, 0, 1100, 700}},  // the display bitmap
        {0.5, {0, 0, 1100, 700}},       // each tile reduced by the image, then blitted 1:1
        {1, {0, 0, 1100, 700}},
        {3, {400, 450, 700, 600}},      // across tile edges
        {8, {500, 500, 540, 530}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
      const int dw = int(c.zoom * (c.src.right - c.src.left)), dh = int(c.zoom * (c.src.bottom - c.src.top));
      Canvas canvas(dw + 4, dh + 4);
      ASSERT_EQ(dib->Draw(canvas.dc(), c.src, RECT{2, 2, 2 + dw, 2 + dh}, SRCCOPY, 0), 1);
      const Pix want = c.zoom < 0.1 ? DisplayReference(img, 1.0 / 16, mono) : DrawnReference(img, c.src, dw, dh, mono);
      EXPECT_TRUE(Matches(canvas, want, d, 2, 2));
      EXPECT_EQ(canvas.at(1, 1), RGB(1, 2, 3)) << "outside the destination";
      EXPECT_EQ(canvas.at(dw + 2, dh + 2), RGB(1, 2, 3));
    }
  }
}

TEST(DibDepthDraw, CopiesDrawnInPlaceEqualThePictureAndStayInTheirRectangle) {
  // A plain copy is drawn straight onto the context; any other rop through a picture of its own.
  // ORed onto black, that picture must come out as the copy, and the copy must touch nothing
  // outside its rectangle, whatever the zoom and however far the rectangle runs off the context.
  const Screen screen(64, 64);
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    std::unique_ptr<CDib> dib = Make(d, Picture(d, 1100, 700));
    const struct {
      RECT src, dest;
    } cases[] = {
        {{0, 0, 1100, 700}, {5, 3, 73, 46}},      // the display bitmap
        {{0, 0, 1100, 700}, {3, 7, 553, 357}},    // each tile reduced
        {{300, 200, 900, 600}, {-40, -20, 560, 380}},  // 1:1, running off the top left
        {{400, 450, 700, 600}, {9, 4, 909, 454}},  // enlarged across tile edges
    };
    for (const auto& c : cases) {
      Canvas copy(620, 470, RGB(1, 2, 3)), ored(620, 470, RGB(0, 0, 0));
      ASSERT_EQ(dib->Draw(copy.dc(), c.src, c.dest, SRCCOPY, 0), 1);
      ASSERT_EQ(dib->Draw(ored.dc(), c.src, c.dest, SRCPAINT, 0), 1);
      for (int y = 0; y < copy.h(); ++y)
        for (int x = 0; x < copy.w(); ++x) {
          const bool inside = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
          ASSERT_EQ(copy.at(x, y), inside ? ored.at(x, y) : RGB(1, 2, 3))
              << "(" << x << ", " << y << ") for dest " << c.dest.left << ", " << c.dest.top;
        }
    }
  }
}

TEST(DibDepthDraw, NegativeAndMirroredAtOneToOne) {
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const Raster img = Picture(d, 600, 530);
    std::unique_ptr<CDib> dib = Make(d, img);
    const RECT all{0, 0, 600, 530};
    dib->ToggleNegative();
    {
      Canvas canvas(600, 530);
      ASSERT_EQ(dib->Draw(canvas.dc(), all, all, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(canvas, Cut(Inverted(img), all), d)) << "negative";
    }
    dib->ToggleNegative();
    dib->ToggleMirror();
    {
      Canvas canvas(600, 530);
      ASSERT_EQ(dib->Draw(canvas.dc(), all, all, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(canvas, Cut(Mirrored(img), all), d)) << "mirrored";
    }
  }
}

TEST(DibDepthDraw, RleTilesAtFullSizeAndHalf) {
  const Raster img = Photo(512, 512);
  auto dib = Grey(img);
  CTile* tile = dib->GetTile(0, 0);
  ASSERT_EQ(tile->GetCodecId(), 2);
  ASSERT_FALSE(tile->IsLoaded());
  const RECT whole{0, 0, 512, 512};
  {
    Canvas canvas(512, 512);
    EXPECT_EQ(dib->DrawTile(canvas.dc(), tile, whole, whole, SRCCOPY), 1);
    EXPECT_FALSE(tile->IsLoaded()) << "drawn from its packed data";
    EXPECT_TRUE(Matches(canvas, Cut(img, whole), Depth::Grey));
  }
  {
    // At half size each pixel shows the last of its two columns and its two rows (the blit alone
    // would keep the first).
    Canvas canvas(256, 256);
    EXPECT_EQ(dib->DrawTile(canvas.dc(), tile, RECT{0, 0, 256, 256}, whole, SRCCOPY), 1);
    EXPECT_FALSE(tile->IsLoaded());
    EXPECT_TRUE(Matches(canvas, DrawnReference(img, whole, 256, 256, false), Depth::Grey));
  }
  // A source outside the tile draws nothing.
  Canvas canvas(10, 10);
  EXPECT_EQ(dib->DrawTile(canvas.dc(), tile, RECT{0, 0, 10, 10}, RECT{0, 0, 513, 10}, SRCCOPY), 0);
  EXPECT_EQ(canvas.at(5, 5), RGB(1, 2, 3));
}

TEST(DibDepthDraw, OnePixelLineSurvivesHalfSize) {
  Raster img(512, 512, 1);
  for (int x = 0; x < 512; ++x) img.at(x, 301) = 1;  // an odd row, which a plain halving skips
  for (int y = 0; y < 512; ++y) img.at(77, y) = 1;
  std::unique_ptr<CDib> dib = Make(Depth::Mono, img);
  ASSERT_EQ(dib->GetStretchMode(), 1);
  Canvas canvas(256, 256);
  ASSERT_EQ(dib->Draw(canvas.dc(), RECT{0, 0, 512, 512}, RECT{0, 0, 256, 256}, SRCCOPY, 0), 1);
  for (int x = 0; x < 256; x += 17) EXPECT_EQ(canvas.at(x, 150), RGB(0, 0, 0)) << x;
  for (int y = 0; y < 256; y += 17) EXPECT_EQ(canvas.at(38, y), RGB(0, 0, 0)) << y;
  EXPECT_EQ(canvas.at(100, 100), RGB(255, 255, 255));
}

TEST(DibDepthDraw, SourceHalfOutsideFillsWorkspace) {
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const Raster img = Picture(d, 300, 200);
    std::unique_ptr<CDib> dib = Make(d, img);
    Canvas canvas(300, 200);
    ASSERT_EQ(dib->Draw(canvas.dc(), RECT{150, 0, 450, 200}, RECT{0, 0, 300, 200}, SRCCOPY, 0), 1);
    EXPECT_TRUE(Matches(canvas, Cut(img, RECT{150, 0, 300, 200}), d));
    EXPECT_EQ(canvas.at(150, 0), GetSysColor(COLOR_APPWORKSPACE));
    EXPECT_EQ(canvas.at(299, 199), GetSysColor(COLOR_APPWORKSPACE));
    // Entirely outside: workspace only.
    Canvas outside(50, 50);
    ASSERT_EQ(dib->Draw(outside.dc(), RECT{400, 0, 450, 50}, RECT{0, 0, 50, 50}, SRCCOPY, 0), 1);
    EXPECT_EQ(outside.at(25, 25), GetSysColor(COLOR_APPWORKSPACE));
  }
}

TEST(DibDepthDraw, NegativeOneBitPrintedZoomedAndInBands) {
  const Raster img = Picture(Depth::Mono, 300, 1200);
  std::unique_ptr<CDib> dib = Make(Depth::Mono, img);
  dib->ToggleNegative();
  const RECT all{0, 0, 300, 1200};
  {
    // A printer that stretch-blits only: zoomed with NOTSRCCOPY.
    UniqueDC printer(CreatePrinterDC(300, 1200));
    SetRasterCaps(printer.get(), RC_BITBLT | RC_BITMAP64 | RC_STRETCHBLT);
    ASSERT_EQ(dib->Draw(printer.get(), all, all, SRCCOPY, 1), 1);
    EXPECT_TRUE(printer->bands_.empty());
    for (int y = 0; y < 1200; y += 37)
      for (int x = 0; x < 300; x += 13)
        ASSERT_EQ(printer->Surface().GetPixel(x, y), Shown(Depth::Mono, !img.at(x, y))) << x << ", " << y;
  }
  {
    // One that stretches device-independent bitmaps: bands of 512 lines, inverted by the reads.
    UniqueDC printer(CreatePrinterDC(600, 2400));
    ASSERT_EQ(dib->Draw(printer.get(), all, RECT{0, 0, 600, 2400}, SRCCOPY, 1), 1);
    ASSERT_EQ(printer->bands_.size(), 3u);
    EXPECT_EQ(printer->bands_[0].top, 0);
    EXPECT_EQ(printer->bands_[0].bottom, 1024);
    EXPECT_EQ(printer->bands_[1].bottom, 2048);
    EXPECT_EQ(printer->bands_[2].bottom, 2400);
    for (int y = 0; y < 2400; y += 41)
      for (int x = 0; x < 600; x += 11)
        ASSERT_EQ(printer->Surface().GetPixel(x, y), Shown(Depth::Mono, !img.at(x / 2, y / 2))) << x << ", " << y;
  }
  {
    // Part of the page goes through a cropped copy.
    UniqueDC printer(CreatePrinterDC(100, 100));
    ASSERT_EQ(dib->Draw(printer.get(), RECT{10, 600, 110, 700}, RECT{0, 0, 100, 100}, SRCCOPY, 1), 1);
    ASSERT_EQ(printer->bands_.size(), 1u);
    for (int y = 0; y < 100; y += 7)
      for (int x = 0; x < 100; x += 7)
        ASSERT_EQ(printer->Surface().GetPixel(x, y), Shown(Depth::Mono, !img.at(10 + x, 600 + y)));
  }
  // A printer that can do neither prints nothing.
  UniqueDC printer(CreatePrinterDC(10, 10));
  SetRasterCaps(printer.get(), RC_BITBLT);
  EXPECT_EQ(dib->Draw(printer.get(), all, RECT{0, 0, 10, 10}, SRCCOPY, 1), 0);
}

TEST(DibDepthDraw, MonochromeBitmapsAndReducedBits) {
  CDibMono mono;
  UniqueBitmap bitmap(mono.CreateCompatibleBitmap(1024, 1024, nullptr));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 1024);
  EXPECT_EQ(bitmap->Height(), 1024);
  EXPECT_TRUE(bitmap->IsMono());
  CDibMonoColor colour;
  UniqueBitmap coloured(colour.CreateCompatibleBitmap(16, 16, nullptr));
  EXPECT_FALSE(coloured->IsMono());

  // 8 x 2 -> 3 x 1 by OR, AND and nearest; bytes after the pixels stay 0.
  const BYTE rows[2][4] = {{0x81, 0, 0, 0}, {0x10, 0, 0, 0}};  // buffer rows 0 and 1
  BITMAPINFOHEADER size{};
  size.biWidth = 8;
  size.biHeight = 2;
  struct Case {
    int type;
    BYTE want;
  } cases[] = {{1, 0xE0}, {2, 0x00}, {3, 0x80}};
  for (const Case& c : cases) {
    const std::vector<BYTE> out = mono.MakeReducedBits(size, &rows[0][0], SIZE{3, 1}, c.type);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], c.want) << c.type;
    EXPECT_EQ(out[1] | out[2] | out[3], 0);
  }
  const BYTE ones[2][4] = {{0xFF, 0, 0, 0}, {0xFF, 0, 0, 0}};
  EXPECT_EQ(mono.MakeReducedBits(size, &ones[0][0], SIZE{3, 1}, 2)[0], 0xE0);
}

TEST(DibDepthDraw, RankReductionKeepsTheDarkest) {
  // Keep-darkest 24-bit: of blue (weight 31) and green (143) the blue stays.
  CDib24Bpp colour;
  ASSERT_EQ(colour.Create(4, 2, nullptr, 0, 0, 0, 2, 0, 0), 1);
  const BYTE src[2][12] = {{0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0},
                           {0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0}};
  BYTE out[4] = {};
  colour.ResampleBlock(out, 1, 1, &src[0][0], 4, 2);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0);
  // Keep-darkest grey: a dark pixel of the second row beats what the first row left.
  const auto ramp = Ramp();
  CDib8Bpp grey;
  ASSERT_EQ(grey.Create(4, 2, ramp.data(), 0, 0, 0, 2, 0, 0), 1);
  const BYTE g[2][4] = {{200, 180, 220, 10}, {90, 250, 250, 250}};
  BYTE o[4] = {};
  grey.ResampleBlock(o, 2, 1, &g[0][0], 4, 2);
  EXPECT_EQ(o[0], 90);
  // The last source pixel counts only through the fill after the last output position.
  EXPECT_EQ(o[1], 220);
}

TEST(DibDepthDraw, ScanIsShownWhileItArrivesAndCutWhenShort) {
  const Screen screen(64, 64);
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const Raster img = Picture(d, 1024, 1024);
    std::unique_ptr<CDib> dib = Open(d, 1024, 1024);
    ASSERT_NE(dib->GetDisplayContext(), nullptr);
    ASSERT_EQ(dib->GetDisplayBitmap()->SelectedInto(), dib->GetDisplayContext());
    WriteRaster(*dib, img, 0, 64, 600);  // the first tile row is finished, the second is open
    const Pix want = DisplayReference(Rows(img, 0, 512), 1.0 / 16, d == Depth::Mono);
    // While the write is open every zoom comes from the display bitmap.
    Canvas canvas(128, 128);
    ASSERT_EQ(dib->DrawZoomed(canvas.dc(), RECT{0, 0, 1024, 1024}, RECT{0, 0, 64, 64}, SRCCOPY, 1.0 / 16,
                              1.0 / 16, COLORONCOLOR, 1),
              1);
    EXPECT_TRUE(Matches(canvas, want, d));
    EXPECT_EQ(canvas.at(10, 50), RGB(255, 255, 255)) << "not yet written";
    dib->EndAccess(1);
    EXPECT_EQ(dib->GetDisplayContext(), nullptr);
    EXPECT_EQ(dib->IsThumbnailStale(), 1);
    ASSERT_NE(dib->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(dib->GetDisplayBitmap()->Height(), 600 / 16);
    EXPECT_EQ(dib->GetDisplayBitmap()->Width(), 64);
    Canvas after(64, 64);
    ASSERT_EQ(dib->Draw(after.dc(), RECT{0, 0, 1024, 600}, RECT{0, 0, 64, 37}, SRCCOPY, 0), 1);
    EXPECT_TRUE(Matches(after, want, d));
  }
}

TEST(DibDepthDraw, RotateRebuildsTheDisplayTurned) {
  const Screen screen(64, 64);
  const Raster img = Picture(Depth::Grey, 1024, 512);
  auto dib = Grey(img);
  ASSERT_EQ(dib->GetDisplayBitmap()->Width(), 64);
  ASSERT_EQ(dib->GetDisplayBitmap()->Height(), 32);
  ASSERT_EQ(dib->Rotate(90, nullptr), 1);
  EXPECT_EQ(dib->GetDisplayContext(), nullptr);
  ASSERT_NE(dib->GetDisplayBitmap(), nullptr);
  EXPECT_EQ(dib->GetDisplayBitmap()->Width(), 32);
  EXPECT_EQ(dib->GetDisplayBitmap()->Height(), 64);
  const Raster turned = Rotated(img, 90);
  Canvas canvas(32, 64);
  ASSERT_EQ(dib->Draw(canvas.dc(), RECT{0, 0, 512, 1024}, RECT{0, 0, 32, 64}, SRCCOPY, 0), 1);
  EXPECT_TRUE(Matches(canvas, DisplayReference(turned, 1.0 / 16, false), Depth::Grey));
}

TEST(DibDepthDraw, GreyNegativeKeepsBothDisplayBitmaps) {
  const Screen screen(64, 64);
  const Raster img = Picture(Depth::Grey, 1024, 1024);
  auto dib = Grey(img);
  HBITMAP shown = dib->GetDisplayBitmap();
  dib->ToggleNegative();
  EXPECT_EQ(dib->GetDisplayBitmap(), nullptr);
  Canvas canvas(64, 64);
  // No display bitmap: drawing rebuilds it from the tiles through the negative header.
  ASSERT_EQ(dib->Draw(canvas.dc(), RECT{0, 0, 1024, 1024}, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
  EXPECT_TRUE(Matches(canvas, DisplayReference(Inverted(img), 1.0 / 16, false), Depth::Grey));
  dib->ToggleNegative();
  EXPECT_EQ(dib->GetDisplayBitmap(), shown) << "kept for its state";
  // Changed pixels drop the other state's bitmap.
  EXPECT_NE(dib->GetAlternateDisplayBitmap(), nullptr);
  const BYTE black[4] = {0, 0, 0, 0};
  ASSERT_EQ(dib->PutRect(RECT{0, 0, 1, 1}, black, nullptr, 0), 1);
  EXPECT_EQ(dib->GetAlternateDisplayBitmap(), nullptr);
}

TEST(DibDepthDraw, ColourNegativeDrawsInvertedAndRebuildsFromTheOtherBitmap) {
  const Screen screen(64, 64);
  const Raster img = Picture(Depth::Colour, 1024, 1024);
  std::unique_ptr<CDib> made = Make(Depth::Colour, img, 1);
  auto* dib = static_cast<CDib24Bpp*>(made.get());
  // A mark only the display bitmap has: a rebuild from the tiles would not bring it back.
  dib->GetDisplayBitmap()->SetPixel(0, 0, RGB(255, 0, 0));
  dib->ToggleNegative();
  EXPECT_EQ(dib->GetDisplayBitmap(), nullptr);
  ASSERT_NE(dib->GetNegativeDisplayBitmap(), nullptr);
  {
    // A tile drawn under the negative shows inverted colours; its pixels stay.
    Canvas canvas(512, 512);
    const RECT whole{0, 0, 512, 512};
    ASSERT_EQ(dib->DrawTile(canvas.dc(), dib->GetTile(1, 1), whole, whole, SRCCOPY), 1);
    EXPECT_TRUE(Matches(canvas, Cut(Inverted(img), RECT{512, 512, 1024, 1024}), Depth::Colour));
  }
  Canvas canvas(64, 64);
  ASSERT_EQ(dib->Draw(canvas.dc(), RECT{0, 0, 1024, 1024}, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
  ASSERT_NE(dib->GetDisplayBitmap(), nullptr);
  EXPECT_EQ(canvas.at(0, 0), RGB(0, 255, 255)) << "the other state's bitmap, inverted";
  // The display bitmap was drawn from the tile pictures, each showing its part of the page.
  Pix want = DisplayReference(Inverted(img), 1.0 / 16, false);
  want[0][0] = 0x00FFFF;
  EXPECT_TRUE(Matches(canvas, want, Depth::Colour));
  dib->ToggleNegative();
  EXPECT_TRUE(SameRaster(img, ReadRaster(*dib, 24, 0, 0, 256))) << "pixels unchanged";
  // The tile pictures of the state shown come back inverted from the other state's.
  EXPECT_FALSE(dib->GetNegativeTileBitmaps().empty());
}

TEST(DibDepthDraw, TileCacheKeepsPixels) {
  const Screen screen(64, 64);
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const Raster img = Picture(d, 1024, 1024);
    std::unique_ptr<CDib> dib = Make(d, img, 1);
    EXPECT_TRUE(SameRaster(img, ReadRaster(*dib, Bits(d), 0, 0, 256)));
  }
}

TEST(DibDepthDraw, DeviceWithoutStretchBltTakesTheRowsFromBelow) {
  // StretchDIBits measures a bottom-up source from its lower edge: part of a tile lands right.
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour}) {
    SCOPED_TRACE(Name(d));
    const Raster img = Picture(d, 300, 200);
    std::unique_ptr<CDib> dib = Make(d, img);
    Canvas canvas(100, 50);
    SetRasterCaps(canvas.dc(), RC_BITBLT | RC_BITMAP64 | RC_STRETCHDIB);
    const RECT part{20, 30, 120, 80};
    ASSERT_EQ(dib->DrawTile(canvas.dc(), dib->GetTile(0, 0), RECT{0, 0, 100, 50}, part, SRCCOPY), 1);
    EXPECT_TRUE(Matches(canvas, Cut(img, part), d));
  }
}

TEST(DibDepthDraw, PrintPreviewIsMirroredOnlyWhenTheImageIs) {
  const Raster img = Picture(Depth::Grey, 200, 100);
  std::unique_ptr<CDib> dib = Make(Depth::Grey, img);
  const RECT all{0, 0, 200, 100};
  Canvas plain(200, 100);
  ASSERT_EQ(dib->DrawForPrint(plain.dc(), all, all, SRCCOPY, 0), 1);
  EXPECT_TRUE(Matches(plain, Cut(img, all), Depth::Grey));
  dib->ToggleMirror();
  Canvas mirrored(200, 100);
  ASSERT_EQ(dib->DrawForPrint(mirrored.dc(), all, all, SRCCOPY, 0), 1);
  EXPECT_TRUE(Matches(mirrored, Cut(Mirrored(img), all), Depth::Grey));
}

TEST(DibDepthDraw, PaletteImageShowsItsEntries) {
  const std::array<RGBQUAD, 256> palette = [] {
    std::array<RGBQUAD, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
    return p;
  }();
  const Raster img = Photo(600, 300);
  CDib256Color dib;
  ASSERT_EQ(dib.Create(600, 300, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  WriteRaster(dib, img, 0, 64, 300);
  dib.EndAccess(1);
  Canvas canvas(600, 300);
  const RECT all{0, 0, 600, 300};
  ASSERT_EQ(dib.Draw(canvas.dc(), all, all, SRCCOPY, 0), 1);
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x < 600; x += 5) {
      const RGBQUAD& q = palette[img.at(x, y)];
      ASSERT_EQ(canvas.at(x, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << x << ", " << y;
    }
}

namespace {

// Counts the tiles drawn, so that a test sees when the display caches are built.
template <class Base>
class Counting : public Base {
 public:
  int DrawTile(HDC dc, img::CTile* tile, const RECT& dest, const RECT& src, DWORD rop) override {
    ++drawn;
    return Base::DrawTile(dc, tile, dest, src, rop);
  }
  int drawn = 0;
};

// A block of `value` into both the image and its reference, through PutRect.
void PutBlock(CDib& dib, Raster& img, const RECT& r, uint32_t value) {
  Raster block(r.right - r.left, r.bottom - r.top, img.bits);
  for (auto& v : block.px) v = value;
  const int stride = StrideFor(img.bits, block.w);
  std::vector<BYTE> bits(size_t(stride) * block.h);
  for (int y = 0; y < block.h; ++y) PackRow(block, block.h - 1 - y, bits.data() + size_t(y) * stride);
  ASSERT_EQ(dib.PutRect(r, bits.data(), nullptr, 0), 1);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) img.at(x, y) = value;
}

}  // namespace

TEST(DibDepthDraw, WholeWritesAndReadsDrawNothingUntilShown) {
  const Screen screen(64, 64);
  Raster img = Picture(Depth::Mono, 1024, 1024);
  Counting<CDibMono> dib;
  ASSERT_EQ(dib.Create(1024, 1024, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  WriteRaster(dib, img, 0, 100, 1024);
  dib.EndAccess(1);
  EXPECT_TRUE(SameRaster(img, ReadRaster(dib, 1, 0, 0, 128)));
  EXPECT_EQ(dib.drawn, 0);
  const RECT all{0, 0, 1024, 1024};
  Canvas canvas(64, 64);
  ASSERT_EQ(dib.Draw(canvas.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
  EXPECT_EQ(dib.drawn, 4) << "each tile once, when first shown";
  EXPECT_TRUE(Matches(canvas, DisplayReference(img, 1.0 / 16, true), Depth::Mono));
  ASSERT_EQ(dib.Draw(canvas.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
  EXPECT_EQ(dib.drawn, 4) << "unchanged tiles are not drawn again";
  PutBlock(dib, img, RECT{700, 100, 900, 300}, 1);
  EXPECT_EQ(dib.drawn, 4);
  ASSERT_EQ(dib.Draw(canvas.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
  EXPECT_EQ(dib.drawn, 5) << "only the changed tile";
  EXPECT_TRUE(Matches(canvas, DisplayReference(img, 1.0 / 16, true), Depth::Mono));
}

TEST(DibDepthDraw, TileChangedAfterADrawIsDrawnAnew) {
  const Screen screen(64, 64);
  for (Depth d : {Depth::Mono, Depth::Grey, Depth::Colour})
    for (int tileCache : {0, 1}) {
      SCOPED_TRACE(testing::Message() << Name(d) << (tileCache ? ", tile pictures" : ""));
      const bool mono = d == Depth::Mono;
      Raster img = Picture(d, 1024, 1024);
      std::unique_ptr<CDib> dib = Make(d, img, tileCache);
      const RECT all{0, 0, 1024, 1024};
      const uint32_t ink = mono ? 1 : d == Depth::Grey ? 0 : 0x0000FF;
      Canvas first(64, 64);
      ASSERT_EQ(dib->Draw(first.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(first, DisplayReference(img, 1.0 / 16, mono), d));
      // Across a tile edge, so that two tiles change; a third changes before the negative is shown.
      PutBlock(*dib, img, RECT{400, 600, 640, 800}, ink);
      Canvas second(64, 64);
      ASSERT_EQ(dib->Draw(second.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(second, DisplayReference(img, 1.0 / 16, mono), d));
      PutBlock(*dib, img, RECT{40, 40, 200, 120}, ink);
      dib->ToggleNegative();
      dib->ToggleNegative();
      Canvas third(64, 64);
      ASSERT_EQ(dib->Draw(third.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(third, DisplayReference(img, 1.0 / 16, mono), d));
    }
}

namespace {

// The kinds of page drawn for the edges: each depth with its paper and its ink, the 8-bit palette
// image and a grey image that keeps the darkest pixel of those it reduces.
struct PageKind {
  const char* name;
  Depth depth;
  bool palette;
  int mode;
  uint32_t paper, ink;
};

const std::array<RGBQUAD, 256> kPalette = [] {
  std::array<RGBQUAD, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
  return p;
}();

COLORREF ShownOn(const PageKind& k, uint32_t v) {
  if (!k.palette) return Shown(k.depth, v);
  const RGBQUAD& q = kPalette[v];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

std::unique_ptr<CDib> MakePage(const PageKind& k, const Raster& r) {
  std::unique_ptr<CDib> dib;
  if (k.palette) {
    dib = std::make_unique<CDib256Color>();
    EXPECT_EQ(dib->Create(r.w, r.h, kPalette.data(), 0, 0, 0, k.mode, 0, 0), 1);
  } else if (k.depth == Depth::Grey) {
    const auto ramp = Ramp();
    dib = std::make_unique<CDib8Bpp>();
    EXPECT_EQ(dib->Create(r.w, r.h, ramp.data(), 0, 0, 0, k.mode, 0, 0), 1);
  } else {
    return Make(k.depth, r);
  }
  WriteRaster(*dib, r, 0, 100, r.h);
  dib->EndAccess(1);
  return dib;
}

// The rows of column x (columns of row y with `across`) where a run of `ink` starts.
std::vector<int> Starts(const Canvas& c, int at, COLORREF ink, bool across) {
  std::vector<int> starts;
  const int n = across ? c.w() : c.h();
  bool in = false;
  for (int i = 0; i < n; ++i) {
    const bool now = (across ? c.at(i, at) : c.at(at, i)) == ink;
    if (now && !in) starts.push_back(i);
    in = now;
  }
  return starts;
}

// Whether every column that does not start with ink has its runs of ink start on the same rows,
// and every such row its runs on the same columns: bands of ink across the page run straight.
::testing::AssertionResult Straight(const Canvas& c, COLORREF ink) {
  const std::vector<int> rows = Starts(c, 0, ink, false), columns = Starts(c, 0, ink, true);
  for (int x = 0; x < c.w(); ++x)
    if (c.at(x, 0) != ink && Starts(c, x, ink, false) != rows)
      return ::testing::AssertionFailure() << "column " << x << " steps from column 0";
  for (int y = 0; y < c.h(); ++y)
    if (c.at(0, y) != ink && Starts(c, y, ink, true) != columns)
      return ::testing::AssertionFailure() << "row " << y << " steps from row 0";
  return ::testing::AssertionSuccess();
}

}  // namespace

// A band of ink across every tile column and one down every tile row, both off the tile grid:
// at every zoom each band starts on the same screen row (column) on both sides of every tile
// edge, and the whole picture is the page's, plain, negative and mirrored.
TEST(DibDepthDraw, EdgesRunStraightAcrossTileEdges) {
  const Screen screen(64, 64);  // the display bitmap at 1/16: every zoom here draws the tiles
  const PageKind kinds[] = {
      {"1-bit", Depth::Mono, false, 2, 0, 1},
      {"8-bit grey", Depth::Grey, false, 0, 230, 20},
      {"8-bit grey, keeping the darkest", Depth::Grey, false, 2, 230, 20},
      {"8-bit palette", Depth::Grey, true, 0, 200, 3},
      {"24-bit", Depth::Colour, false, 0, 0xFFFFFF, 0xFF0000},
  };
  constexpr int kW = 1100, kH = 1060;
  const RECT src{400, 400, kW, 1000};
  for (const PageKind& k : kinds) {
    SCOPED_TRACE(k.name);
    Raster img(kW, kH, Bits(k.depth));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) img.at(x, y) = (y >= 701 && y < 761) || (x >= 903 && x < 955) ? k.ink : k.paper;
    std::unique_ptr<CDib> dib = MakePage(k, img);
    const bool mono = k.depth == Depth::Mono;
    const bool keyed = k.mode >= 2 && !mono;
    for (int state = 0; state < 3; ++state) {
      const bool negative = state == 1, mirrored = state == 2;
      if (negative) dib->ToggleNegative();
      if (mirrored) dib->ToggleMirror();
      const Raster shown = negative && !k.palette ? Inverted(img) : img;
      for (double zoom : {0.179, 0.33, 0.5, 0.71, 1.0, 1.5}) {
        SCOPED_TRACE(testing::Message() << (negative ? "negative, " : mirrored ? "mirrored, " : "") << "zoom " << zoom);
        const int dw = int(zoom * (src.right - src.left)), dh = int(zoom * (src.bottom - src.top));
        Canvas canvas(dw, dh);
        const RECT from = mirrored ? RECT{kW - src.right, src.top, kW - src.left, src.bottom} : src;
        ASSERT_EQ(dib->Draw(canvas.dc(), from, RECT{0, 0, dw, dh}, SRCCOPY, 0), 1);
        const COLORREF ink = negative && k.palette ? ~ShownOn(k, k.ink) & 0xFFFFFF : ShownOn(k, shown.at(0, 720));
        ASSERT_EQ(Starts(canvas, 0, ink, false).size(), 1u);
        ASSERT_EQ(Starts(canvas, 0, ink, true).size(), 1u);
        ASSERT_TRUE(Straight(canvas, ink));
        if (k.palette && negative) continue;  // shown through the inverted palette
        const double zx = double(dw) / (src.right - src.left), zy = double(dh) / (src.bottom - src.top);
        const bool merge = mono ? std::max(zx, zy) < 1 : keyed && std::max(zx, zy) < 0.72;
        const Rank rank = [&](uint32_t v) { return int(negative ? 255 - v : v); };
        // The 1-bit image merges its ink and shows the result inverted.
        const Pix want = PageReference(mono ? img : shown, src, dw, dh, zx, zy, mono, merge, keyed ? rank : Rank{});
        const uint32_t flip = mono && negative ? 1 : 0;
        for (int y = 0; y < dh; ++y)
          for (int x = 0; x < dw; ++x) {
            const COLORREF expected = ShownOn(k, want[size_t(y)][size_t(x)] ^ flip);
            if (canvas.at(mirrored ? dw - 1 - x : x, y) != expected)
              FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << canvas.at(mirrored ? dw - 1 - x : x, y)
                     << ", want " << expected;
          }
      }
      if (negative) dib->ToggleNegative();
      if (mirrored) dib->ToggleMirror();
    }
  }
}

// The display bitmap, built tile by tile at a scale that puts the tile edges between pixels, is
// the page at that scale too.
TEST(DibDepthDraw, DisplayBitmapOffTheTileGridIsThePage) {
  const Screen screen(500, 400);
  Raster img(1100, 1060, 24);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.at(x, y) = (y >= 701 && y < 761) || (x >= 903 && x < 955) ? 0xFF0000 : 0xFFFFFF;
  for (const bool mono : {true, false}) {
    SCOPED_TRACE(mono ? "1-bit" : "24-bit");
    Raster page = img;
    if (mono)
      for (auto& v : page.px) v = v == 0xFF0000 ? 1 : 0;
    page.bits = mono ? 1 : 24;
    std::unique_ptr<CDib> dib = Make(mono ? Depth::Mono : Depth::Colour, page);
    const double s = dib->GetCacheScale();
    ASSERT_GT(512 * s - int(512 * s), 0.1) << "tile edges between pixels";
    ASSERT_LT(s, 0.72);
    const int dw = int(s * img.w), dh = int(s * img.h);
    Canvas canvas(dw, dh);
    ASSERT_EQ(dib->Draw(canvas.dc(), RECT{0, 0, img.w, img.h}, RECT{0, 0, dw, dh}, SRCCOPY, 0), 1);
    EXPECT_TRUE(Straight(canvas, mono ? RGB(0, 0, 0) : RGB(255, 0, 0)));
    EXPECT_TRUE(Matches(canvas, DisplayReference(page, s, mono), mono ? Depth::Mono : Depth::Colour));
  }
}
