// Drawing a large page into a screen-sized context. Run by hand in Release:
//   build/bin/draw_bench --benchmark_counters_tabular=true
// A 25,800 x 36,000 page (an A0 roll at 600 dpi), 1-bit and 8-bit, made once per depth, drawn with
// DrawZoomed into a 1920 x 1080 bitmap at fit (the whole page), 1:1 and 4:1 (a window from the
// page's middle), with the caches on (display bitmap and per-tile pictures) and off (no-cache
// flag; the 1-bit page also loses its display bitmap, which that flag does not turn off).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/Dib8Bpp.h"
#include "image/DibMono.h"

using namespace img;
using namespace plat;

namespace {

constexpr int kWidth = 25800, kHeight = 36000;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

// Access to the display bitmap, so that the cache-off runs draw from the tiles.
template <class Base>
class CBenchImage : public Base {
 public:
  void DropDisplayBitmap() { this->DeleteBitmap(this->displayBitmap_); }
};

// A drawing: a frame, a grid of thin lines every 400 pixels, blocks of strokes like text.
bool Ink(int64_t x, int64_t y) {
  if (x < 40 || x >= kWidth - 40 || y < 40 || y >= kHeight - 40) return false;
  if (x < 44 || x >= kWidth - 44 || y < 44 || y >= kHeight - 44) return true;
  if (x % 400 < 2 || y % 400 < 2) return true;
  const int64_t bx = x % 400, by = y % 400;
  return by > 60 && by < 340 && (by / 12) % 2 == 0 && bx > 40 && bx < 360 && (x * 7 + y / 12) % 13 < 5;
}

template <class Image>
std::unique_ptr<Image> MakePage(int bits, bool tileCache) {
  auto dib = std::make_unique<Image>();
  std::vector<RGBQUAD> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  const RGBQUAD* palette = bits == 1 ? kWhiteBlack : ramp.data();
  if (!dib->Create(kWidth, kHeight, palette, 0, 0, 0, 2, tileCache ? 1 : 0, 0)) return nullptr;
  const int64_t stride = dib->GetLineStride();
  constexpr int kChunk = 64;
  std::vector<BYTE> block(size_t(stride) * kChunk);
  for (int done = 0; done < kHeight; done += kChunk) {
    const int n = std::min(kChunk, kHeight - done);
    for (int j = 0; j < n; ++j) {
      // Buffer line 0 is the lowest line of the block.
      const int64_t y = done + n - 1 - j;
      BYTE* row = block.data() + j * stride;
      std::memset(row, bits == 1 ? 0 : 255, size_t(stride));
      for (int64_t x = 0; x < kWidth; ++x) {
        if (!Ink(x, y)) continue;
        if (bits == 1)
          row[x / 8] |= BYTE(0x80 >> (x % 8));
        else
          row[x] = BYTE(40 + (x + y) % 60);
      }
    }
    if (dib->WriteLines(block.data(), n) != n) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

// One page per depth and cache choice, made on first use and kept for the run.
CDib* Page(int bits, bool caches) {
  static std::unique_ptr<CDib> pages[2][2];
  std::unique_ptr<CDib>& page = pages[bits == 1 ? 0 : 1][caches ? 1 : 0];
  if (!page) {
    if (bits == 1) {
      auto mono = MakePage<CBenchImage<CDibMono>>(1, caches);
      if (mono && !caches) mono->DropDisplayBitmap();
      page = std::move(mono);
    } else {
      auto grey = MakePage<CBenchImage<CDib8Bpp>>(8, caches);
      if (grey && !caches) grey->DropDisplayBitmap();
      page = std::move(grey);
    }
    // The display caches are built on first use: built here, so that the timed draws only draw.
    if (page) page->FlushDisplayCache();
  }
  return page.get();
}

// zoom 0: fit; else the window of that zoom from the page's middle.
void BM_DrawZoomed(benchmark::State& state) {
  const int bits = int(state.range(0));
  const int zoom = int(state.range(1));
  const bool caches = state.range(2) != 0;
  CDib* page = Page(bits, caches);
  if (!page) {
    state.SkipWithError("the page cannot be made");
    return;
  }
  UniqueBitmap screen(CreateBitmap(kScreenWidth, kScreenHeight, 1, 32, nullptr));
  UniqueDC dc(CreateCompatibleDC(nullptr));
  HBITMAP previous = SelectObject(dc.get(), screen.get());
  RECT src, dest;
  double z;
  if (zoom == 0) {
    z = std::min(double(kScreenWidth) / kWidth, double(kScreenHeight) / kHeight);
    src = RECT{0, 0, kWidth, kHeight};
    dest = RECT{0, 0, LONG(z * kWidth), LONG(z * kHeight)};
  } else {
    z = zoom;
    const int w = kScreenWidth / zoom, h = kScreenHeight / zoom;
    // Off the tile grid, as a scrolled window is.
    src = RECT{kWidth / 2 - w / 2 + 77, kHeight / 2 - h / 2 + 33, 0, 0};
    src.right = src.left + w;
    src.bottom = src.top + h;
    dest = RECT{0, 0, kScreenWidth, kScreenHeight};
  }
  for (auto _ : state)
    page->DrawZoomed(dc.get(), src, dest, SRCCOPY, z, z, page->GetStretchMode(), caches ? 0 : 1);
  state.counters["display_bitmap"] = page->GetDisplayBitmap() ? 1 : 0;
  SelectObject(dc.get(), previous);
}

}  // namespace

BENCHMARK(BM_DrawZoomed)
    ->ArgNames({"bits", "zoom", "caches"})
    ->ArgsProduct({{1, 8}, {0, 1, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
