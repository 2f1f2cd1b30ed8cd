// Skew detection and deskew of an A0 1-bit page at 400 dpi (13,244 x 18,724) and an A1 24-bit page
// at 300 dpi (7,016 x 9,933), against Leptonica's pixFindSkew and pixDeskew in the same run. Run
// by hand in Release:
//   build/bin/imageops_skew_bench --benchmark_counters_tabular=true
// Counters: rows_per_s, source rows a second; work_MB, what the engine holds (ring, output store,
// tables), which stays the same whatever the height (the Memory rows: one and four pages high).

#include <benchmark/benchmark.h>

#include <memory>

#include "imageops/AutoDeg.h"
#include "imageops/Deskew.h"
#include "imageops/Deskew24Bpp.h"
#include "imageops/Deskew8Bpp.h"
#include "tests/imageops/SkewPage.h"

// Last: Leptonica defines TRUE and FALSE as macros, which our own headers declare as constants.
#include <leptonica/allheaders.h>

using namespace imgops;
using namespace imgops::test;

namespace {

constexpr double kTilt = 3.5;
constexpr int kBlock = 512;

const Plane& A0Page() {
  static const Plane page = MakeTiltedPage(13244, 18724, kTilt, 5);
  return page;
}

const Plane& A1Colour() {
  static const Plane page = [] {
    const Plane mono = MakeTiltedPage(7016, 9933, kTilt, 6);
    Plane p = MakePlane(mono.width, mono.height, 3 * mono.width, 255);
    for (int y = 0; y < mono.height; ++y)
      for (int x = 0; x < mono.width; ++x)
        if (mono.Row(y)[x >> 3] & (0x80 >> (x & 7))) p.At(x, y, 0, 3) = 30, p.At(x, y, 1, 3) = 60, p.At(x, y, 2, 3) = 90;
    return p;
  }();
  return page;
}

PIX* ToPix(const Plane& page, int channels) {
  PIX* pix = pixCreate(page.width, page.height, channels == 0 ? 1 : 32);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < page.height; ++y) {
    l_uint32* line = pixGetData(pix) + static_cast<int64_t>(y) * wpl;
    if (channels == 0) {
      // Leptonica keeps 1-bit rows in native 32-bit words, first pixel in the top bit.
      for (int w = 0; w < wpl; ++w) {
        l_uint32 v = 0;
        for (int b = 0; b < 4; ++b) {
          const int at = 4 * w + b;
          v = (v << 8) | (at < page.stride ? page.Row(y)[at] : 0);
        }
        line[w] = v;
      }
      continue;
    }
    for (int x = 0; x < page.width; ++x)
      composeRGBPixel(page.At(x, y, 2, 3), page.At(x, y, 1, 3), page.At(x, y, 0, 3), line + x);
  }
  return pix;
}

void Rate(benchmark::State& state, int64_t rows) {
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_AutoDegA0(benchmark::State& state) {
  const Plane& page = A0Page();
  std::vector<uint8_t> block(static_cast<size_t>(page.stride) * kBlock);
  int64_t rows = 0;
  double angle = 0;
  for (auto _ : state) {
    CAutoDeg autoDeg;
    autoDeg.Init(page.width, 4, false, 0);
    for (int y = 0; y < page.height; y += kBlock) {
      const int n = std::min(kBlock, page.height - y);
      for (int i = 0; i < n; ++i)
        std::copy(page.Row(y + i), page.Row(y + i) + page.stride, block.begin() + static_cast<int64_t>(n - 1 - i) * page.stride);
      autoDeg.AddLines(block.data(), n);
    }
    autoDeg.Calculate();
    angle = autoDeg.GetAngle();
    rows += page.height;
  }
  state.counters["angle"] = angle;
  Rate(state, rows);
}

void BM_LeptonicaFindSkewA0(benchmark::State& state) {
  PIX* pix = ToPix(A0Page(), 0);
  int64_t rows = 0;
  l_float32 angle = 0, conf = 0;
  for (auto _ : state) {
    pixFindSkew(pix, &angle, &conf);
    rows += A0Page().height;
  }
  pixDestroy(&pix);
  state.counters["angle"] = -angle;
  Rate(state, rows);
}

void RunEngine(benchmark::State& state, CDeskew& engine, const Plane& page, int mode, int fill) {
  std::vector<uint8_t> block(static_cast<size_t>(page.stride) * kBlock);
  int64_t rows = 0;
  int64_t work = 0;
  for (auto _ : state) {
    DeskewParam p;
    p.width = page.width;
    p.height = page.height;
    p.fillValue = fill;
    p.linesPerBlock = kBlock;
    p.mode = mode;
    if (engine.Init(kTilt, &p) != 0) {
      state.SkipWithError("Init failed");
      return;
    }
    work = engine.GetWorkBytes();
    int64_t out = 0;
    for (int y = 0; y < page.height; y += kBlock) {
      const int n = std::min(kBlock, page.height - y);
      for (int i = 0; i < n; ++i)
        std::copy(page.Row(y + i), page.Row(y + i) + page.stride, block.begin() + static_cast<int64_t>(n - 1 - i) * page.stride);
      engine.PutLines(block.data(), n);
      out += engine.GetOutputLineCount();
      benchmark::DoNotOptimize(engine.GetOutputLines());
    }
    if (out != page.height) state.SkipWithError("lines lost");
    rows += page.height;
  }
  state.counters["work_MB"] = static_cast<double>(work) / (1 << 20);
  Rate(state, rows);
}

void BM_DeskewA0(benchmark::State& state) {
  CDeskew engine;
  RunEngine(state, engine, A0Page(), 0, 0);
}

// Leptonica's own measure-and-turn of the whole page, for the same rows.
void RunLeptonicaDeskew(benchmark::State& state, const Plane& page, int channels) {
  PIX* pix = ToPix(page, channels);
  int64_t rows = 0;
  for (auto _ : state) {
    PIX* out = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
    rows += page.height;
  }
  pixDestroy(&pix);
  Rate(state, rows);
}

void BM_LeptonicaDeskewA0(benchmark::State& state) { RunLeptonicaDeskew(state, A0Page(), 0); }

void BM_DeskewA1Colour(benchmark::State& state) {
  CDeskew24Bpp engine;
  RunEngine(state, engine, A1Colour(), static_cast<int>(state.range(0)), 0xFFFFFF);
}

void BM_LeptonicaDeskewA1Colour(benchmark::State& state) { RunLeptonicaDeskew(state, A1Colour(), 3); }

// The engine's memory for a page of the A0 width, one and four A0 heights tall.
void BM_DeskewMemory(benchmark::State& state) {
  const int height = 18724 * static_cast<int>(state.range(1));
  const int bits = static_cast<int>(state.range(0));
  std::unique_ptr<CDeskew> engine;
  if (bits == 1) engine = std::make_unique<CDeskew>();
  else engine = std::make_unique<CDeskew8Bpp>();
  for (auto _ : state) {
    DeskewParam p;
    p.width = 13244;
    p.height = height;
    p.linesPerBlock = kBlock;
    engine->Init(kTilt, &p);
  }
  state.counters["work_MB"] = static_cast<double>(engine->GetWorkBytes()) / (1 << 20);
  state.counters["ring_rows"] = engine->GetRingRows();
}

}  // namespace

BENCHMARK(BM_AutoDegA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaFindSkewA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaDeskewA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewA1Colour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaDeskewA1Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewMemory)->Args({1, 1})->Args({1, 4})->Args({8, 1})->Args({8, 4})->Unit(benchmark::kMillisecond);
