// Rows a second of the window filters, speck removal, unsharp mask and moire filter at full scan
// width (25,772 pixels: 1091 mm at 600 dpi), against Leptonica's block mean and unsharp masking of
// the same rows in the same run. Run by hand in Release:
//   build/bin/imageops_filter_bench --benchmark_counters_tabular=true
// Counter rows_per_s: source rows a second. Each engine is fed the way its client feeds it; the
// peers get the whole block as one image.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "imageops/DespeckleEx.h"
#include "imageops/DespeckleEx8Bpp.h"
#include "imageops/Mean24Bpp.h"
#include "imageops/Mean8Bpp.h"
#include "imageops/MoireFilter.h"
#include "imageops/Sharp8Bpp.h"
#include "imageops/UnsharpMask.h"
#include "tests/imageops/FilterDriver.h"

// Last: Leptonica defines TRUE and FALSE as macros, which our own headers declare as constants.
#include <leptonica/allheaders.h>

using namespace imgops;
using namespace imgops::test;

namespace {

// Wide enough that row buffers run to tens of kilobytes: 25,772 bytes of grey or 77,316 of colour,
// before any padding.
constexpr int kWidth = 25772;
// Must stay a multiple of 64: the unsharp mask and moire loops step through the page in whole
// blocks of 64 rows (here four) and would read past its end otherwise.
constexpr int kRows = 256;

// Equal arguments give the same page, so an engine and its Leptonica peer get identical rows by
// passing the same seed.
Plane Scan(int bytesPerRow, uint32_t seed) {
  Plane p = MakePlane(kWidth, kRows, bytesPerRow);
  Noise noise(seed);
  // A grey page with a little noise and some dark strokes, like a scanned drawing.
  for (int y = 0; y < kRows; ++y)
    for (int i = 0; i < bytesPerRow; ++i) {
      const uint32_t n = noise.Next();
      // Strokes are diagonal, as i / 3 + y is constant along them, and the division keeps the
      // three bytes of a colour pixel on the same side of an edge. Dark bytes fall in 20 to 49,
      // light ones in 200 to 239; about one byte in 97 turns dark on its own as a speck.
      p.Row(y)[i] = static_cast<uint8_t>((n % 97 == 0 || (i / 3 + y) % 211 < 3) ? 20 + n % 30 : 200 + n % 40);
    }
  return p;
}

// Takes the total over all iterations, since kIsRate divides it by the elapsed time of the whole
// run.
void Rows(benchmark::State& state, int64_t rows) {
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// Feeds one row at a time and adds up the rows handed back, because a window filter can't finish a
// row before it has seen those below. Init sits inside the timed loop so that each pass starts a
// fresh page.
template <class Filter>
void RunSmooth(benchmark::State& state, Filter& filter, const Plane& in) {
  std::vector<uint8_t> row(static_cast<size_t>(in.stride));
  int64_t rows = 0;
  for (auto _ : state) {
    filter.Init(kWidth, kRows, in.stride, nullptr, 0, static_cast<int>(state.range(0)));
    int out = 0;
    for (int y = 0; y < kRows; ++y) {
      // The filter writes its result over the row it is given, so the shared page has to be copied
      // first.
      std::copy(in.Row(y), in.Row(y) + in.stride, row.begin());
      out += filter.ProcessLines(row.data(), 1);
    }
    while (out < kRows) out += filter.ProcessLines(row.data(), 1);
    benchmark::DoNotOptimize(row.data());
    rows += kRows;
  }
  Rows(state, rows);
}

void BM_Mean8Bpp(benchmark::State& state) {
  static const Plane in = Scan(kWidth, 1);
  CMean8Bpp mean(1);
  RunSmooth(state, mean, in);
}

void BM_Sharp8Bpp(benchmark::State& state) {
  static const Plane in = Scan(kWidth, 2);
  CSharp8Bpp sharp(1);
  RunSmooth(state, sharp, in);
}

void BM_Mean24Bpp(benchmark::State& state) {
  static const Plane in = Scan(3 * kWidth, 3);
  CMean24Bpp mean;
  RunSmooth(state, mean, in);
}

// The caller owns the returned PIX and must pixDestroy it. Leptonica stores pixels in 32-bit
// words, most significant byte first, so SET_DATA_BYTE places each one; a plain row copy would
// swap pixels on a little-endian machine.
PIX* GreyPix(const Plane& in) {
  PIX* pix = pixCreate(in.width, in.height, 8);
  for (int y = 0; y < in.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<int64_t>(y) * pixGetWpl(pix);
    for (int x = 0; x < in.width; ++x) SET_DATA_BYTE(line, x, in.At(x, y));
  }
  return pix;
}

void BM_LeptonicaBlockconvGray(benchmark::State& state) {
  static const Plane in = Scan(kWidth, 1);
  PIX* pix = GreyPix(in);
  // Leptonica takes half widths and covers 2 * half + 1 pixels: 3, 5 and 15 become 1, 2 and 7,
  // which give the same windows again.
  const int half = static_cast<int>(state.range(0)) / 2;
  int64_t rows = 0;
  for (auto _ : state) {
    PIX* out = pixBlockconvGray(pix, nullptr, half, half);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
    rows += kRows;
  }
  pixDestroy(&pix);
  Rows(state, rows);
}

void BM_UnsharpMask(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  static const Plane grey = Scan(kWidth, 4);
  static const Plane colour = Scan(3 * kWidth, 5);
  const Plane& in = channels == 1 ? grey : colour;
  std::unique_ptr<CUnsharpMask> mask;
  if (channels == 1) mask = std::make_unique<CUnsharpMask8BppCalc>();
  else mask = std::make_unique<CUnsharpMask24BppCalc>();
  // Only the first 64 rows are used: each block is copied there and sharpened in place, leaving
  // the input intact for the next iteration.
  Plane buffer = in;
  int64_t rows = 0;
  for (auto _ : state) {
    mask->Init(kWidth, kRows, in.stride);
    // The scan engine's blocks: 64 lines at a time.
    for (int y = 0; y < kRows; y += 64) {
      std::copy(in.Row(y), in.Row(y + 64), buffer.Row(0));
      benchmark::DoNotOptimize(mask->Run(buffer.Row(0), 64, 128));
    }
    rows += kRows;
  }
  Rows(state, rows);
}

void BM_LeptonicaUnsharpMaskingGray(benchmark::State& state) {
  static const Plane in = Scan(kWidth, 4);
  PIX* pix = GreyPix(in);
  int64_t rows = 0;
  for (auto _ : state) {
    // Half width 1 is a 3 x 3 window; the call returns a new image, freed in each pass.
    PIX* out = pixUnsharpMaskingGray(pix, 1, 0.5f);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
    rows += kRows;
  }
  pixDestroy(&pix);
  Rows(state, rows);
}

void BM_MoireFilter(benchmark::State& state) {
  static const Plane in = Scan(3 * kWidth, 6);
  CMoireFilter moire;
  Plane out = in;
  int64_t rows = 0;
  for (auto _ : state) {
    moire.Init(kWidth, kRows, in.stride, static_cast<int>(state.range(0)), 12);
    int made = 0;
    // Output lags behind input, so each call writes at the row after the last one made; null input
    // then draws out the rest.
    for (int y = 0; y < kRows; y += 64) made += moire.Process(in.Row(y), out.Row(made), 64);
    while (made < kRows) made += moire.Process(nullptr, out.Row(made), kRows - made);
    rows += kRows;
  }
  Rows(state, rows);
}

void BM_Despeckle(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int maxSpeck = static_cast<int>(state.range(1));
  static const Plane grey = Scan(kWidth, 7);
  static const Plane colour = Scan(3 * kWidth, 8);
  static const Plane mono = [] {
    Plane p = MakePlane(kWidth, kRows, (kWidth + 7) / 8);
    Noise noise(9);
    // Sets a single random bit in about one byte of 53, giving isolated one-pixel specks.
    for (auto& b : p.bytes) b = noise.Next() % 53 == 0 ? static_cast<uint8_t>(1u << (noise.Next() % 8)) : 0;
    // Adds a solid run of eight pixels per row, seven bytes further right each time.
    for (int y = 0; y < kRows; ++y) p.Row(y)[(y * 7) % p.stride] = 0xFF;
    return p;
  }();
  const Plane& in = bits == 1 ? mono : bits == 8 ? grey : colour;
  std::unique_ptr<CDespeckleEx> engine;
  if (bits == 1) engine = std::make_unique<CDespeckleEx>();
  else if (bits == 8) engine = std::make_unique<CDespeckleEx8Bpp>();
  else engine = std::make_unique<CDespeckleEx24Bpp>();
  // Room for several rows, as the closing call passes all the rows still owed at once: 12 for a
  // maxSpeck of 4, 44 for 20.
  std::vector<uint8_t> buffer(static_cast<size_t>(in.stride) * (2 * maxSpeck + 4));
  int64_t rows = 0;
  for (auto _ : state) {
    engine->Init(kWidth, in.stride, maxSpeck, 0, 1);
    int out = 0;
    for (int y = 0; y < kRows; ++y) {
      std::copy(in.Row(y), in.Row(y) + in.stride, buffer.begin());
      out += engine->ProcessLines(buffer.data(), 1, 0);
    }
    out += engine->ProcessLines(buffer.data(), kRows - out, 1);
    benchmark::DoNotOptimize(out);
    rows += kRows;
  }
  Rows(state, rows);
}

}  // namespace

BENCHMARK(BM_Mean8Bpp)->Arg(3)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaBlockconvGray)->Arg(3)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharp8Bpp)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean24Bpp)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaUnsharpMaskingGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoireFilter)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
// Each pair is bits per pixel, then maxSpeck.
BENCHMARK(BM_Despeckle)->Args({1, 4})->Args({1, 20})->Args({8, 4})->Args({24, 4})->Unit(benchmark::kMillisecond);
