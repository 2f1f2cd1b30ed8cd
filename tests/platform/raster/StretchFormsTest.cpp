// The faster forms of the stretch (copies that merge nothing, 1-bit sources merged from their packed
// bits, whole bytes of 1-bit rows) against the pixel-by-pixel form, over every width and offset.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/raster/Blit.h"

using namespace plat;
using namespace plat::raster;

namespace {

constexpr DWORD kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6;

void Randomise(CBitmap& bm, std::mt19937& random, bool sparse) {
  for (int y = 0; y < bm.Height(); ++y) {
    BYTE* row = bm.Row(y);
    for (int64_t i = 0; i < bm.Stride(); ++i) {
      // Mostly white with some black runs, as pages are, or noise.
      row[i] = static_cast<BYTE>(sparse && random() % 4 ? 0xFF : random());
      if (!bm.IsMono() && i % 4 == 3) row[i] = 0;
    }
  }
}

// A 1-bit device-independent bitmap over the mono bitmap's bits, bottom-up, with two colours.
struct Dib1 {
  explicit Dib1(const CBitmap& mono) : info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD)) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = mono.Width();
    h.biHeight = mono.Height();
    h.biPlanes = 1;
    h.biBitCount = 1;
    std::memcpy(info.data(), &h, sizeof h);
    const RGBQUAD colours[2] = {{10, 20, 30, 0}, {250, 240, 230, 0}};
    std::memcpy(info.data() + sizeof h, colours, sizeof colours);
    const int64_t stride = (int64_t{mono.Width()} + 31) / 32 * 4;
    bits.assign(static_cast<size_t>(stride * mono.Height()), 0);
    for (int y = 0; y < mono.Height(); ++y)
      std::memcpy(bits.data() + (mono.Height() - 1 - y) * stride, mono.Row(y),
                  static_cast<size_t>(std::min<int64_t>(stride, mono.Stride())));
    source.Init(reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data());
  }
  std::vector<BYTE> info, bits;
  CDibSource source;
};

struct Geometry {
  int x, y, w, h, sx, sy, sw, sh;
};

// Both forms onto copies of one destination; the bitmaps must come out byte for byte the same.
void ExpectSameAsPixelByPixel(const CBitmap& start, const CRowSource& src, const Geometry& g, DWORD rop, int mode) {
  CBitmap fast(start.Width(), start.Height(), 32), plain(start.Width(), start.Height(), 32);
  std::memcpy(fast.Row(0), start.Row(0), static_cast<size_t>(start.Stride() * start.Height()));
  std::memcpy(plain.Row(0), start.Row(0), static_cast<size_t>(start.Stride() * start.Height()));
  const uint32_t text = 0x123456, bk = 0xA0B0C0;
  Stretch(Target{fast, text, bk}, g.x, g.y, g.w, g.h, &src, g.sx, g.sy, g.sw, g.sh, rop, mode);
  StretchPixelByPixel(Target{plain, text, bk}, g.x, g.y, g.w, g.h, &src, g.sx, g.sy, g.sw, g.sh, rop, mode);
  ASSERT_EQ(std::memcmp(fast.Row(0), plain.Row(0), static_cast<size_t>(start.Stride() * start.Height())), 0)
      << "kind " << int(src.kind_) << " mode " << mode << " rop " << std::hex << rop << std::dec << " dest (" << g.x
      << ", " << g.y << ", " << g.w << ", " << g.h << ") src (" << g.sx << ", " << g.sy << ", " << g.sw << ", "
      << g.sh << ")";
}

}  // namespace

TEST(StretchForms, OneBitSourcesReduceAsPixelByPixel) {
  std::mt19937 random(42);
  CBitmap start(160, 12, 32);
  Randomise(start, random, false);
  // Source widths 1 to 150 at every bit offset of a byte, reduced by factors 1 to 75 across, and
  // blocks of 1 to 4 rows; merged blocks of mixed, all-white and all-black pixels.
  for (int width = 1; width <= 150; ++width) {
    CBitmap mono(width + 9, 9, 1);
    Randomise(mono, random, width % 2 == 0);
    const CBitmapSource bitmap(mono, 0xFFFFFF);
    const Dib1 dib(mono);
    const int offset = width % 9;
    const int across = 1 + (width * 7) % std::min(width, 75);
    for (int mode = 1; mode <= 4; ++mode) {
      for (const CRowSource* src : {static_cast<const CRowSource*>(&bitmap), static_cast<const CRowSource*>(&dib.source)}) {
        const int down = 1 + mode % 4;
        ExpectSameAsPixelByPixel(start, *src, {3, 1, std::max(width / across, 1), 8 / down, offset, 1, width, 8}, kSrcCopy,
                                 mode);
        // Mirrored both ways, and running past the destination's edges.
        ExpectSameAsPixelByPixel(start, *src, {width / across + 2, 9, -(width / across + 1), -8, offset, 0, width, 8 + mode},
                                 kSrcCopy, mode);
        ExpectSameAsPixelByPixel(start, *src, {-5, -2, width + 20, 15, offset, 0, width, 9}, kSrcCopy, mode);
      }
    }
    // Other rops keep to the pixel-by-pixel form and are compared too.
    ExpectSameAsPixelByPixel(start, bitmap, {0, 0, width, 9, 0, 0, width, 9}, kSrcAnd, 1);
  }
}

TEST(StretchForms, CopiesAndEnlargementsOfEveryKindAsPixelByPixel) {
  std::mt19937 random(7);
  CBitmap start(200, 10, 32);
  Randomise(start, random, false);
  for (int width = 1; width <= 90; ++width) {
    CBitmap mono(width + 8, 5, 1), colour(width + 8, 5, 32);
    Randomise(mono, random, width % 3 == 0);
    Randomise(colour, random, false);
    const CBitmapSource monoSource(mono, 0xFFFFFF), colourSource(colour, 0x00FF00);
    const Dib1 dib(mono);
    for (const CRowSource* src : {static_cast<const CRowSource*>(&monoSource),
                                  static_cast<const CRowSource*>(&colourSource),
                                  static_cast<const CRowSource*>(&dib.source)}) {
      for (int offset = 0; offset < 8; ++offset) {
        ExpectSameAsPixelByPixel(start, *src, {offset, 1, width, 4, offset, 1, width, 4}, kSrcCopy, 1);
        ExpectSameAsPixelByPixel(start, *src, {1, 0, 2 * width + offset, 9, offset, 0, width, 5}, kSrcCopy, 3);
        ExpectSameAsPixelByPixel(start, *src, {width + 1, 4, -width, -3, offset, 2, width, 3}, kSrcCopy, 4);
      }
    }
  }
}

TEST(StretchForms, OneBitDibRowsReadAtEveryOffsetAndLength) {
  std::mt19937 random(3);
  CBitmap mono(200, 2, 1);
  Randomise(mono, random, false);
  const Dib1 dib(mono);
  const uint32_t colours[2] = {0x1E140A, 0xE6F0FA};
  std::vector<uint32_t> out(200);
  for (int y = 0; y < 2; ++y)
    for (int x0 = 0; x0 < 17; ++x0)
      for (int n = 0; x0 + n <= 200; n += 1 + n / 16) {
        std::fill(out.begin(), out.end(), 0xDEADBEEF);
        dib.source.Read(y, x0, n, out.data());
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(out[i], colours[(mono.Row(y)[(x0 + i) / 8] >> (7 - (x0 + i) % 8)) & 1]) << y << " " << x0 << " " << n << " " << i;
        ASSERT_EQ(out[n < 200 ? n : 199], n < 200 ? 0xDEADBEEF : out[199]) << "nothing past the row";
      }
}
