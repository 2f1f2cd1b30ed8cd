// Line-stream throughput and memory of a full-width scan (25,772 pixels: 1091 mm at 600 dpi), in
// memory and in work files. Run by hand:
//   build/bin/line_stream_bench --benchmark_counters_tabular=true
// Counters: write and read MB/s of line bytes, memcpy MB/s of the same bytes, read / memcpy time
// ratio, and the peak resident memory above the start of the run (sampled as the lines flow; the
// memcpy source of up to 256 MB comes after the sampling).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "image/Dib.h"
#include "image/ImageSettings.h"
#include "image/Tile24Bpp.h"
#include "image/Tile8Bpp.h"
#include "image/TileMono.h"
#include "bench/ResidentMemory.h"
#include "tests/image/TestDib.h"

using namespace img;

namespace {

constexpr int kWidth = 25772;
constexpr int kChunk = 64;


// A scan-like page: mostly paper white with dark lines, so that the codecs see realistic runs.
void FillChunk(std::vector<BYTE>& chunk, int64_t stride, int bits, int firstRow) {
  std::fill(chunk.begin(), chunk.end(), bits == 1 ? 0x00 : 0xF0);
  for (int j = 0; j < kChunk; ++j) {
    BYTE* row = chunk.data() + j * stride;
    const int y = firstRow + j;
    for (int64_t x = (y * 7) % 97; x < stride; x += 97) row[x] = bits == 1 ? 0xFF : 0x10;
  }
}

using Clock = std::chrono::steady_clock;

void BM_LineStream(benchmark::State& state) {
  const int bits = int(state.range(0));
  const int storage = int(state.range(1));  // 0 memory, 1 plain work files, 2 compressed work files
  const int height = int(state.range(2));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelda-bench";
  std::filesystem::create_directories(dir);
  CDib::SetWorkFileLocation(dir.c_str(), "BEN");
  CImageSettings::SetOptions(storage == 0 ? 0 : storage == 1 ? 1 : 3);

  const int64_t stride = (int64_t(kWidth) * bits + 31) / 32 * 4;
  std::vector<BYTE> chunk(size_t(stride * kChunk));
  std::vector<BYTE> out(size_t(stride * kChunk));
  const double mb = double(stride) * height / 1e6;

  for (auto _ : state) {
    const int64_t base = ResidentBytes();
    int64_t peak = base;
    CTestDib dib(bits);
    dib.Create(kWidth, height, nullptr, 0, 0, 0, 0, 0, 0);
    auto t0 = Clock::now();
    for (int done = 0; done < height; done += kChunk) {
      FillChunk(chunk, stride, bits, done);
      dib.WriteLines(chunk.data(), std::min(kChunk, height - done));
      if ((done / kChunk) % 8 == 0) peak = std::max(peak, ResidentBytes());
    }
    dib.EndAccess(1);
    auto t1 = Clock::now();
    dib.BeginAccess(0, 0);
    for (int done = 0; done < height; done += kChunk) {
      dib.ReadLines(out.data(), std::min(kChunk, height - done));
      benchmark::DoNotOptimize(out.data());
      if ((done / kChunk) % 8 == 0) peak = std::max(peak, ResidentBytes());
    }
    dib.EndAccess(1);
    auto t2 = Clock::now();

    // The same bytes through memcpy, from a source larger than any cache, as the image's are.
    const int ringLines = int(std::min<int64_t>(height, (256 << 20) / stride)) / kChunk * kChunk;
    std::vector<BYTE> ring(size_t(stride) * ringLines, 0x5A);
    auto t3 = Clock::now();
    for (int done = 0; done < height; done += kChunk) {
      const int n = std::min(kChunk, height - done);
      std::memcpy(out.data(), ring.data() + (done % ringLines) * stride, size_t(n * stride));
      benchmark::DoNotOptimize(out.data());
    }
    auto t4 = Clock::now();

    const double write = std::chrono::duration<double>(t1 - t0).count();
    const double read = std::chrono::duration<double>(t2 - t1).count();
    const double copy = std::chrono::duration<double>(t4 - t3).count();
    state.SetIterationTime(write + read);
    state.counters["write_MBps"] = mb / write;
    state.counters["read_MBps"] = mb / read;
    state.counters["memcpy_MBps"] = mb / copy;
    state.counters["read_per_memcpy"] = read / copy;
    state.counters["peak_MB"] = double(peak - base) / 1e6;
  }
  CImageSettings::SetOptions(0);
  std::filesystem::remove_all(dir);
}

void Args(benchmark::internal::Benchmark* b) {
  for (int bits : {1, 8, 24}) {
    b->Args({bits, 0, 10000});
    for (int storage : {1, 2})
      for (int height : {10000, 30000, 100000}) b->Args({bits, storage, height});
  }
}

}  // namespace

BENCHMARK(BM_LineStream)->Apply(Args)->ArgNames({"bits", "storage", "height"})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kSecond);
