// The 1-bit image and the compressed line store. Run by hand in Release:
//   build/bin/mono_bench --benchmark_counters_tabular=true
// - line read: ReadLines of an A0 page at 400 dpi (13,244 x 18,724) against memcpy of the same
//   bytes from a buffer larger than any cache (read_per_memcpy is the time ratio);
// - Rotate(90) of that page against Leptonica's pixRotateOrth, and speck removal against Leptonica's pixSelectBySize in the same run;
// - the line store: 8-bit rows of a full-width scan put and got, MB/s of row bytes beside memcpy;
// - the big page: 17,180 x 1,574,800 line art (1091 mm x 100 m at 400 dpi), a sparse drawing and
//   a dense grid, written and read through the class, with the peak resident memory above the
//   start. Freed memory stays with the process, so run each case on its own for its peak:
//   --benchmark_filter='BigPage/rows:1574800/dense:1'.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ResidentMemory.h"
#include "image/DibMono.h"
#include "image/LineComp.h"

// After the project's headers: Leptonica defines TRUE and FALSE as macros.
#include <leptonica/allheaders.h>

using namespace img;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kA0Width = 13244;
constexpr int kA0Height = 18724;
constexpr int kChunk = 64;
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

int64_t StrideOf(int width) { return (int64_t(width) + 31) / 32 * 4; }

void SetRun(BYTE* row, int64_t from, int64_t to) {
  for (int64_t x = from; x < to; ++x) row[x / 8] |= BYTE(0x80 >> (x % 8));
}

// A drawing: a frame, a sparse grid of thin lines, a diagonal, blocks of "text" and a few specks.
void LineArtRow(BYTE* row, int64_t stride, int width, int64_t y) {
  std::memset(row, 0, size_t(stride));
  if (y % 1200 < 3) {
    SetRun(row, 40, width - 40);
    return;
  }
  SetRun(row, 40, 44);
  SetRun(row, width - 44, width - 40);
  for (int64_t x = 400; x < width - 44; x += 1600) SetRun(row, x, x + 2);
  const int64_t d = (y * 3) % width;
  SetRun(row, d, std::min<int64_t>(d + 3, width));
  if (y % 1200 > 100 && y % 1200 < 400 && (y / 6) % 3 != 0) {
    for (int64_t x = 2000; x < 6000 && x < width; x += 37) SetRun(row, x, x + 3 + (x * 7 + y) % 11);
  }
  if (y % 173 == 0) SetRun(row, (y * 131) % (width - 1), (y * 131) % (width - 1) + 1);
}

// A dense drawing: a grid every 97 pixels and 89 rows, as the codec tests' line art.
void DenseLineArtRow(BYTE* row, int64_t stride, int width, int64_t y) {
  std::memset(row, 0, size_t(stride));
  if (y % 89 < 2) {
    SetRun(row, 0, width);
    return;
  }
  for (int64_t x = 0; x < width; x += 97) SetRun(row, x, std::min<int64_t>(x + 2, width));
  const int64_t d = y % width;
  SetRun(row, d, std::min<int64_t>(d + 2, width));
}

std::unique_ptr<CDibMono> MakePage(int width, int height) {
  auto dib = std::make_unique<CDibMono>();
  dib->Create(width, height, kWhiteBlack, 0, 0, 0, 2, 0, 0);
  const int64_t stride = StrideOf(width);
  std::vector<BYTE> chunk(size_t(stride * kChunk));
  for (int done = 0; done < height; done += kChunk) {
    const int n = std::min(kChunk, height - done);
    // Bottom-up: the chunk's last line is its top one.
    for (int j = 0; j < n; ++j) LineArtRow(chunk.data() + (n - 1 - j) * stride, stride, width, done + j);
    dib->WriteLines(chunk.data(), n);
  }
  dib->EndAccess(1);
  return dib;
}

PIX* MakePix(int width, int height) {
  PIX* pix = pixCreate(width, height, 1);
  const int64_t stride = StrideOf(width);
  for (int y = 0; y < height; ++y) {
    BYTE* line = reinterpret_cast<BYTE*>(pixGetData(pix) + int64_t(y) * pixGetWpl(pix));
    LineArtRow(line, stride, width, y);
  }
  pixEndianByteSwap(pix);
  return pix;
}

void ReportAgainstPeer(benchmark::State& state, Clock::duration oursTime, Clock::duration theirsTime) {
  const double ours = std::chrono::duration<double>(oursTime).count();
  const double theirs = std::chrono::duration<double>(theirsTime).count();
  state.SetIterationTime(ours);
  state.counters["ours_s"] = ours;
  state.counters["leptonica_s"] = theirs;
  state.counters["ours_per_leptonica"] = ours / theirs;
}

void BM_LineRead(benchmark::State& state) {
  auto dib = MakePage(kA0Width, kA0Height);
  const int64_t stride = StrideOf(kA0Width);
  std::vector<BYTE> out(size_t(stride * kChunk));
  std::vector<BYTE> ring(size_t(stride) * kA0Height, 0x5A);
  const double mb = double(stride) * kA0Height / 1e6;
  for (auto _ : state) {
    auto t0 = Clock::now();
    dib->BeginAccess(0, 0);
    for (int done = 0; done < kA0Height; done += kChunk) {
      dib->ReadLines(out.data(), std::min(kChunk, kA0Height - done));
      benchmark::DoNotOptimize(out.data());
    }
    dib->EndAccess(1);
    auto t1 = Clock::now();
    for (int done = 0; done < kA0Height; done += kChunk) {
      const int n = std::min(kChunk, kA0Height - done);
      std::memcpy(out.data(), ring.data() + done * stride, size_t(n * stride));
      benchmark::DoNotOptimize(out.data());
    }
    auto t2 = Clock::now();
    const double read = std::chrono::duration<double>(t1 - t0).count();
    const double copy = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(read);
    state.counters["read_MBps"] = mb / read;
    state.counters["memcpy_MBps"] = mb / copy;
    state.counters["read_per_memcpy"] = read / copy;
  }
}

void BM_Rotate90(benchmark::State& state) {
  auto dib = MakePage(kA0Width, kA0Height);
  PIX* pix = MakePix(kA0Width, kA0Height);
  for (auto _ : state) {
    auto t0 = Clock::now();
    dib->Rotate(90, nullptr);
    auto t1 = Clock::now();
    PIX* peer = pixRotateOrth(pix, 1);
    auto t2 = Clock::now();
    pixDestroy(&peer);
    ReportAgainstPeer(state, t1 - t0, t2 - t1);
  }
  pixDestroy(&pix);
}

void BM_Despeckle(benchmark::State& state) {
  const int size = int(state.range(0));
  auto dib = MakePage(kA0Width, kA0Height);
  PIX* pix = MakePix(kA0Width, kA0Height);
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto clean = dib->Despeckle(size, nullptr, 0);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(clean.get());
    clean.reset();
    auto t2 = Clock::now();
    PIX* peer = pixSelectBySize(pix, size, size, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GT, nullptr);
    auto t3 = Clock::now();
    pixDestroy(&peer);
    ReportAgainstPeer(state, t1 - t0, t3 - t2);
  }
  pixDestroy(&pix);
}

// A grey scan row: paper with faint texture and dark strokes.
void GreyRow(BYTE* row, int width, int y) {
  for (int x = 0; x < width; ++x) row[x] = BYTE(235 + ((x * 7 + y * 3) % 13 == 0 ? 4 : 0));
  for (int x = (y * 5) % 300; x < width; x += 300) std::memset(row + x, 20, std::min(4, width - x));
}

void BM_LineStore(benchmark::State& state) {
  constexpr int kWidth = 25800;
  constexpr int kRows = 4000;
  std::vector<std::vector<BYTE>> rows(64, std::vector<BYTE>(kWidth));
  for (int y = 0; y < 64; ++y) GreyRow(rows[y].data(), kWidth, y);
  std::vector<BYTE> out(kWidth);
  std::vector<BYTE> ring(size_t(kWidth) * kRows, 0x5A);
  const double mb = double(kWidth) * kRows / 1e6;
  for (auto _ : state) {
    CLineComp store;
    store.Create(kRows, kWidth, kWidth);
    auto t0 = Clock::now();
    for (int y = 0; y < kRows; ++y) store.PutLine(rows[y % 64].data());
    store.EndWrite();
    auto t1 = Clock::now();
    store.BeginRead(1);
    for (int y = 0; y < kRows; ++y) {
      store.GetLine(out.data());
      benchmark::DoNotOptimize(out.data());
    }
    auto t2 = Clock::now();
    for (int y = 0; y < kRows; ++y) {
      std::memcpy(out.data(), ring.data() + int64_t(y) * kWidth, kWidth);
      benchmark::DoNotOptimize(out.data());
    }
    auto t3 = Clock::now();
    const double put = std::chrono::duration<double>(t1 - t0).count();
    const double get = std::chrono::duration<double>(t2 - t1).count();
    const double copy = std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(put + get);
    state.counters["put_MBps"] = mb / put;
    state.counters["get_MBps"] = mb / get;
    state.counters["memcpy_MBps"] = mb / copy;
  }
}

void BM_BigPage(benchmark::State& state) {
  constexpr int kWidth = 17180;
  const int height = int(state.range(0));
  const bool dense = state.range(1) != 0;
  const int64_t stride = StrideOf(kWidth);
  std::vector<BYTE> chunk(size_t(stride * kChunk));
  for (auto _ : state) {
    const int64_t base = ResidentBytes();
    int64_t peak = base;
    auto t0 = Clock::now();
    {
      CDibMono dib;
      dib.Create(kWidth, height, kWhiteBlack, 0, 0, 0, 2, 0, 0);
      for (int done = 0; done < height; done += kChunk) {
        const int n = std::min(kChunk, height - done);
        for (int j = 0; j < n; ++j) {
          BYTE* row = chunk.data() + (n - 1 - j) * stride;
          if (dense) DenseLineArtRow(row, stride, kWidth, done + j);
          else LineArtRow(row, stride, kWidth, done + j);
        }
        dib.WriteLines(chunk.data(), n);
        if ((done / kChunk) % 64 == 0) peak = std::max(peak, ResidentBytes());
      }
      dib.EndAccess(1);
      peak = std::max(peak, ResidentBytes());
      state.counters["large_image"] = dib.IsLargeImage();
      dib.BeginAccess(0, 0);
      for (int done = 0; done < height; done += kChunk) {
        dib.ReadLines(chunk.data(), std::min(kChunk, height - done));
        benchmark::DoNotOptimize(chunk.data());
        if ((done / kChunk) % 64 == 0) peak = std::max(peak, ResidentBytes());
      }
      dib.EndAccess(1);
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    state.counters["raw_MB"] = double(stride) * height / 1e6;
    state.counters["peak_MB"] = double(peak - base) / 1e6;
  }
}

}  // namespace

BENCHMARK(BM_LineRead)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Despeckle)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineStore)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigPage)->Args({100000, 0})->Args({1574800, 0})->Args({1574800, 1})->ArgNames({"rows", "dense"})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
