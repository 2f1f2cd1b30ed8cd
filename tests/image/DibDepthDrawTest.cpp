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

// The image's own reduction of a tile for drawing, in the closed forms of its rules: the 1-bit
// image ORs the ink of each block (blocks [m i / w, m (i + 1) / w) in buffer order, bottom row
// first); the byte images keep the last source pixel of each group (nearest reduction mode).
Pix Reduce(const Pix& t, int w, int h, bool mono) {
  const int m = int(t[0].size()), n = int(t.size());
  auto line = [](int bufferRow, int rows) { return rows - 1 - bufferRow; };
  Pix out = Blank(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      uint32_t v = 0;
      if (mono) {
        for (int k = int(int64_t(n) * j / h); k < int(int64_t(n) * (j + 1) / h); ++k)
          for (int c = int(int64_t(m) * i / w); c < int(int64_t(m) * (i + 1) / w); ++c) v |= t[line(k, n)][c];
      } else {
        const int k = w == m ? i : int((int64_t(i + 1) * m + w - 1) / w) - 1;
        const int row = h == n ? j : int((int64_t(j + 1) * n + h - 1) / h) - 1;
        v = t[line(row, n)][k];
      }
      out[line(j, h)][i] = v;
    }
  return out;
}

// The blit's stretch: destination column i takes source columns [i sw / dw, (i + 1) sw / dw), at
// least one; 1-bit ink survives a merge (the stretch mode ANDs white), the others keep the first.
Pix Stretch(const Pix& p, const RECT& s, int dw, int dh, bool mono) {
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  Pix out = Blank(dw, dh);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const int64_t a = int64_t(x) * sw / dw, b = std::max<int64_t>((int64_t(x) + 1) * sw / dw, a + 1);
      const int64_t c = int64_t(y) * sh / dh, e = std::max<int64_t>((int64_t(y) + 1) * sh / dh, c + 1);
      uint32_t v = p[s.top + c][s.left + a];
      if (mono)
        for (int64_t yy = c; yy < e; ++yy)
          for (int64_t xx = a; xx < b; ++xx) v |= p[s.top + yy][s.left + xx];
      out[y][x] = v;
    }
  return out;
}

// One tile part drawn as the tile drawing does it: the ratio r in thousandths, the image's own
// reduction when r shrinks enough, then the blit.
Pix DrawPart(const Raster& img, const RECT& tile, RECT s, int dw, int dh, bool mono) {
  const int tw = tile.right - tile.left, th = tile.bottom - tile.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const int64_t r = std::max(int64_t(dw) * 1000 / sw, int64_t(dh) * 1000 / sh);
  Pix t = Cut(img, tile);
  if ((mono ? r <= 999 : r < 720) && r * sw > 1000 && r * sh > 1000) {
    t = Reduce(t, int(tw * r / 1000), int(th * r / 1000), mono);
    s = RECT{LONG(s.left * r / 1000), LONG(s.top * r / 1000), LONG(s.right * r / 1000), LONG(s.bottom * r / 1000)};
  }
  return Stretch(t, s, dw, dh, mono);
}

RECT TileRect(const Raster& img, int col, int row) {
  return RECT{col * 512, row * 512, std::min(img.w, col * 512 + 512), std::min(img.h, row * 512 + 512)};
}

// The picture of src at an exact zoom (tile edges land on whole pixels): every tile part drawn
// at zoom times its size, at zoom times its offset.
Pix ZoomedReference(const Raster& img, const RECT& src, double zoom, bool mono) {
  const int dw = int(zoom * (src.right - src.left)), dh = int(zoom * (src.bottom - src.top));
  Pix out = Blank(dw, dh);
  for (int row = 0; row * 512 < img.h; ++row)
    for (int col = 0; col * 512 < img.w; ++col) {
      const RECT t = TileRect(img, col, row);
      const RECT part{std::max(t.left, src.left), std::max(t.top, src.top), std::min(t.right, src.right),
                      std::min(t.bottom, src.bottom)};
      if (part.right <= part.left || part.bottom <= part.top) continue;
      const int x0 = int(zoom * (part.left - src.left)), y0 = int(zoom * (part.top - src.top));
      const int w = int(zoom * (part.right - src.left)) - x0, h = int(zoom * (part.bottom - src.top)) - y0;
      const Pix p = DrawPart(img, t, RECT{part.left - t.left, part.top - t.top, part.right - t.left, part.bottom - t.top},
                             w, h, mono);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[y0 + y][x0 + x] = p[y][x];
    }
  return out;
}

// The display bitmap at scale s: each tile drawn into its scaled rectangle as it was finished,
// or, with the per-tile cache, its reduced picture copied there.
Pix DisplayReference(const Raster& img, double s, bool mono, bool fromTilePictures = false) {
  const int dw = int(s * img.w), dh = int(s * img.h);
  Pix out = Blank(dw, dh);
  for (int row = 0; row * 512 < img.h; ++row)
    for (int col = 0; col * 512 < img.w; ++col) {
      const RECT t = TileRect(img, col, row);
      const RECT d = CDib::ScaleRect(t, s);
      const int w = std::max<int>(d.right - d.left, 1), h = std::max<int>(d.bottom - d.top, 1);
      const Pix p = fromTilePictures ? Reduce(Cut(img, t), w, h, mono)
                                     : DrawPart(img, t, RECT{0, 0, t.right - t.left, t.bottom - t.top}, w, h, mono);
      for (int y = 0; y < h && d.top + y < dh; ++y)
        for (int x = 0; x < w && d.left + x < dw; ++x) out[d.top + y][d.left + x] = p[y][x];
    }
  return out;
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
      const Pix want = c.zoom < 0.1 ? DisplayReference(img, 1.0 / 16, mono) : ZoomedReference(img, c.src, c.zoom, mono);
      EXPECT_TRUE(Matches(canvas, want, d, 2, 2));
      EXPECT_EQ(canvas.at(1, 1), RGB(1, 2, 3)) << "outside the destination";
      EXPECT_EQ(canvas.at(dw + 2, dh + 2), RGB(1, 2, 3));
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
    // At half size the image keeps the last pixel of each pair (the blit alone would keep the first).
    Canvas canvas(256, 256);
    EXPECT_EQ(dib->DrawTile(canvas.dc(), tile, RECT{0, 0, 256, 256}, whole, SRCCOPY), 1);
    EXPECT_FALSE(tile->IsLoaded());
    EXPECT_TRUE(Matches(canvas, Reduce(Cut(img, whole), 256, 256, false), Depth::Grey));
    EXPECT_NE(canvas.at(0, 0), RGB(img.at(0, 1), img.at(0, 1), img.at(0, 1)));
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
  // The display bitmap was drawn from the tile pictures, each reduced straight to its place.
  Pix want = DisplayReference(Inverted(img), 1.0 / 16, false, true);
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
      EXPECT_TRUE(Matches(first, DisplayReference(img, 1.0 / 16, mono, tileCache), d));
      // Across a tile edge, so that two tiles change; a third changes before the negative is shown.
      PutBlock(*dib, img, RECT{400, 600, 640, 800}, ink);
      Canvas second(64, 64);
      ASSERT_EQ(dib->Draw(second.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(second, DisplayReference(img, 1.0 / 16, mono, tileCache), d));
      PutBlock(*dib, img, RECT{40, 40, 200, 120}, ink);
      dib->ToggleNegative();
      dib->ToggleNegative();
      Canvas third(64, 64);
      ASSERT_EQ(dib->Draw(third.dc(), all, RECT{0, 0, 64, 64}, SRCCOPY, 0), 1);
      EXPECT_TRUE(Matches(third, DisplayReference(img, 1.0 / 16, mono, tileCache), d));
    }
}
