// The 24-bit image's reduction to a palette and quarter turn on bands of a 600 dpi A1 colour scan
// (14,032 pixels wide) against the bare palette engines and the peer library in the same run.
// Run by hand in Release:
//   build/bin/colour_image_bench --benchmark_counters_tabular=true
// The full page is 19,866 rows; pass --benchmark_filter=rows:19866 to run it (about 2.5 GB of memory
// with the peer's copy). max_rss_MB is the process's peak resident size after the case.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <memory>
#include <vector>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/ImageSettings.h"
#include "tests/image/ReductionEngines.h"

// After our headers: its TRUE and FALSE are macros.
#include <leptonica/allheaders.h>

using namespace img;

namespace {

constexpr int kWidth = 14032;

// A colour photograph's mix of smooth areas and texture, blue, green, red.
void PixelAt(int x, int y, BYTE* p) {
  const uint32_t n = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
  p[0] = BYTE(((x / 11 + y / 19) * 3 + (n >> 29)) & 0xFF);
  p[1] = BYTE(((x ^ y) / 48 + (y / 7) + (n >> 30)) & 0xFF);
  p[2] = BYTE((200 - x / 97 + y / 53 + (n >> 29)) & 0xFF);
}

int64_t Stride() { return (int64_t(kWidth) * 3 + 3) / 4 * 4; }

std::vector<BYTE> MakeRows(int height) {
  std::vector<BYTE> rows(size_t(Stride() * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kWidth; ++x) PixelAt(x, y, rows.data() + y * Stride() + 3 * x);
  return rows;
}

std::unique_ptr<CDib24Bpp> MakePage(const std::vector<BYTE>& rows, int height) {
  auto dib = std::make_unique<CDib24Bpp>();
  dib->Create(kWidth, height, nullptr, 0, 0, 0, 0, 0, 0);
  // Stream buffers hold their lines bottom-up: one line at a time keeps it simple.
  for (int y = 0; y < height; ++y) dib->WriteLines(rows.data() + y * Stride(), 1);
  dib->EndAccess(1);
  return dib;
}

PIX* MakePix(const std::vector<BYTE>& rows, int height) {
  PIX* pix = pixCreate(kWidth, height, 32);
  for (int y = 0; y < height; ++y) {
    l_uint32* line = pixGetData(pix) + int64_t(y) * pixGetWpl(pix);
    const BYTE* p = rows.data() + y * Stride();
    for (int x = 0; x < kWidth; ++x, p += 3) composeRGBPixel(p[2], p[1], p[0], line + x);
  }
  return pix;
}

void Finish(benchmark::State& state, int height) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["Mpixels_per_s"] =
      benchmark::Counter(double(kWidth) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ClassReduce(benchmark::State& state) {
  const int height = int(state.range(0));
  CImageSettings::SetOptions(0);
  auto page = MakePage(MakeRows(height), height);
  for (auto _ : state) {
    auto reduced = page->ReduceTo256Color(nullptr);
    benchmark::DoNotOptimize(reduced.get());
  }
  Finish(state, height);
}

// The same two passes straight over the rows, with no image around them.
void BM_BareEngines(benchmark::State& state) {
  const int height = int(state.range(0));
  const std::vector<BYTE> rows = MakeRows(height);
  std::vector<BYTE> out(size_t(kWidth) + 4);
  std::array<RGBQUAD, 256> palette;
  for (auto _ : state) {
    testimg::ReduceRowsWithEngines(rows.data(), kWidth, height, Stride(), palette, out.data(), [](int, const BYTE*) {});
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, height);
}

void BM_PeerMedianCut(benchmark::State& state) {
  const int height = int(state.range(0));
  PIX* pix = MakePix(MakeRows(height), height);
  for (auto _ : state) {
    PIX* out = pixMedianCutQuant(pix, 0);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
  Finish(state, height);
}

void BM_ClassRotate90(benchmark::State& state) {
  const int height = int(state.range(0));
  CImageSettings::SetOptions(0);
  auto page = MakePage(MakeRows(height), height);
  for (auto _ : state) benchmark::DoNotOptimize(page->Rotate(90, nullptr));
  Finish(state, height);
}

void BM_PeerRotateOrth(benchmark::State& state) {
  const int height = int(state.range(0));
  PIX* pix = MakePix(MakeRows(height), height);
  for (auto _ : state) {
    PIX* out = pixRotateOrth(pix, 1);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
  Finish(state, height);
}

}  // namespace

BENCHMARK(BM_ClassReduce)->ArgName("rows")->Arg(2048)->Arg(19866)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEngines)->ArgName("rows")->Arg(2048)->Arg(19866)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMedianCut)->ArgName("rows")->Arg(2048)->Arg(19866)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassRotate90)->ArgName("rows")->Arg(2048)->Arg(19866)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRotateOrth)->ArgName("rows")->Arg(2048)->Arg(19866)->Iterations(2)->Unit(benchmark::kMillisecond);
