// The raster stand-in's blits on a 1920 x 1080 screen-sized bitmap: a plain copy beside memcpy of
// the same bytes, and the stretched blits that drawing a display bitmap costs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/raster/Gdi.h"

using namespace plat;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Context {
  Context(int width, int height, int bits)
      : bitmap(CreateBitmap(width, height, 1, bits, nullptr)), dc(CreateCompatibleDC(nullptr)) {
    previous = SelectObject(dc.get(), bitmap.get());
  }
  ~Context() { SelectObject(dc.get(), previous); }
  UniqueBitmap bitmap;
  UniqueDC dc;
  HBITMAP previous;
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<BYTE> a(size_t{kWidth} * kHeight * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

// The same bytes row by row, as the blit copies them.
void BM_MemcpyRows(benchmark::State& state) {
  std::vector<BYTE> a(size_t{kWidth} * kHeight * 4, 1), b(a.size());
  const size_t row = size_t{kWidth} * 4;
  for (auto _ : state) {
    for (size_t y = 0; y < kHeight; ++y) std::memmove(b.data() + y * row, a.data() + y * row, row);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

void BM_BitBltCopy(benchmark::State& state) {
  Context src(kWidth, kHeight, 32), dst(kWidth, kHeight, 32);
  for (auto _ : state) BitBlt(dst.dc.get(), 0, 0, kWidth, kHeight, src.dc.get(), 0, 0, SRCCOPY);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// A 1-bit display bitmap twice the screen, halved onto it (keeping black).
void BM_StretchMonoHalf(benchmark::State& state) {
  Context src(kWidth * 2, kHeight * 2, 1), dst(kWidth, kHeight, 32);
  SetStretchBltMode(dst.dc.get(), static_cast<int>(state.range(0)));
  for (auto _ : state)
    StretchBlt(dst.dc.get(), 0, 0, kWidth, kHeight, src.dc.get(), 0, 0, kWidth * 2, kHeight * 2, SRCCOPY);
}

// A colour bitmap enlarged 4:1.
void BM_StretchColourFour(benchmark::State& state) {
  Context src(kWidth / 4, kHeight / 4, 32), dst(kWidth, kHeight, 32);
  SetStretchBltMode(dst.dc.get(), COLORONCOLOR);
  for (auto _ : state)
    StretchBlt(dst.dc.get(), 0, 0, kWidth, kHeight, src.dc.get(), 0, 0, kWidth / 4, kHeight / 4, SRCCOPY);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitBltCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchMonoHalf)->Arg(BLACKONWHITE)->Arg(COLORONCOLOR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchColourFour)->Unit(benchmark::kMillisecond);
