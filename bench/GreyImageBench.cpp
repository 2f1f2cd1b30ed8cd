// Whole-image operations of the grey image on an A0 page at 400 dpi (13,000 x 18,700 pixels)
// against the peer library's in the same run: a quarter turn, bilinear halving and a 5 x 5 mean.
// Run by hand in Release:
//   build/bin/grey_image_bench --benchmark_counters_tabular=true
// "ours" keeps its tiles in memory, as the peer does. "flat" repeats ours with the tiles in work
// files at a quarter and at the full height: its peak_MB (the heap's peak above the start, the
// images' pixels on disk) is the working memory, which must not grow with the height.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "image/Dib8Bpp.h"
#include "image/ImageSettings.h"

// After the project's headers: Leptonica defines TRUE and FALSE as macros.
#include <leptonica/allheaders.h>

using namespace img;

namespace {

constexpr int kWidth = 13000;
constexpr int kHeight = 18700;

enum Op { kRotate, kResize, kSmooth };

BYTE PixelAt(int x, int y) {
  // Texture at several scales, as on a scanned drawing or photograph.
  const uint32_t n = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
  return BYTE(((x / 13 + y / 17) * 5 + (x ^ y) / 64 + (n >> 28)) & 0xFF);
}

std::unique_ptr<CDib8Bpp> MakePage(int height) {
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  auto dib = std::make_unique<CDib8Bpp>();
  dib->Create(kWidth, height, ramp, 0, 0, 0, 0, 0, 0);
  const int64_t stride = dib->GetLineStride();
  constexpr int kChunk = 64;
  std::vector<BYTE> chunk(size_t(stride * kChunk));
  for (int top = 0; top < height; top += kChunk) {
    const int n = std::min(kChunk, height - top);
    for (int j = 0; j < n; ++j)
      for (int x = 0; x < kWidth; ++x) chunk[size_t((n - 1 - j) * stride + x)] = PixelAt(x, top + j);
    dib->WriteLines(chunk.data(), n);
  }
  dib->EndAccess(1);
  return dib;
}

PIX* MakePix() {
  PIX* pix = pixCreate(kWidth, kHeight, 8);
  for (int y = 0; y < kHeight; ++y) {
    l_uint32* line = pixGetData(pix) + int64_t(y) * pixGetWpl(pix);
    for (int x = 0; x < kWidth; ++x) SET_DATA_BYTE(line, x, PixelAt(x, y));
  }
  return pix;
}

// Live and peak bytes of the heap, counted by the replaced global allocator below.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void ResetPeak() { g_peak = g_live.load(); }

}  // namespace

// Out of line, so that the compiler does not pair a new expression with the free below.
__attribute__((noinline)) void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const int64_t live = g_live += int64_t(malloc_usable_size(p));
  for (int64_t peak = g_peak; live > peak && !g_peak.compare_exchange_weak(peak, live);) {
  }
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (!p) return;
  g_live -= int64_t(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

std::unique_ptr<CDib> RunOurs(CDib8Bpp& page, Op op) {
  switch (op) {
    case kRotate: page.Rotate(90, nullptr); return nullptr;
    case kResize: return page.ResizeBilinear(SIZE{page.GetWidth() / 2, page.GetHeight() / 2}, 255, 0, nullptr);
    default: return page.Smooth(5, nullptr);
  }
}

void BM_Ours(benchmark::State& state) {
  const Op op = Op(state.range(0));
  CImageSettings::SetOptions(0);
  auto page = MakePage(kHeight);
  for (auto _ : state) {
    auto result = RunOurs(*page, op);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["Mpixels_per_s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Peer(benchmark::State& state) {
  const Op op = Op(state.range(0));
  PIX* pix = MakePix();
  for (auto _ : state) {
    PIX* out = op == kRotate ? pixRotateOrth(pix, 1)
               : op == kResize ? pixScaleGrayLI(pix, 0.5f, 0.5f)
                               : pixBlockconvGray(pix, nullptr, 2, 2);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  pixDestroy(&pix);
  state.counters["Mpixels_per_s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Flat(benchmark::State& state) {
  const Op op = Op(state.range(0));
  const int height = int(state.range(1));
  const std::string dir = "/tmp/kelda-grey-bench-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  CDib::SetWorkFileLocation(dir.c_str(), "BEN");
  CImageSettings::SetOptions(CImageSettings::kUseWorkFiles);
  {
    auto page = MakePage(height);
    for (auto _ : state) {
      const int64_t base = g_live;
      ResetPeak();
      auto result = RunOurs(*page, op);
      state.counters["peak_MB"] = double(g_peak - base) / 1e6;
    }
  }
  CImageSettings::SetOptions(0);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_Ours)->ArgName("op")->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer)->ArgName("op")->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat)->ArgNames({"op", "height"})->ArgsProduct({{0, 1, 2}, {kHeight / 4, kHeight}})->Iterations(1)
    ->Unit(benchmark::kMillisecond);
