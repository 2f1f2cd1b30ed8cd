// Line-stream throughput and memory of a full-width scan (25,800 pixels), in memory and in work
// files, on line art, a grey scan and photo-like content. Run by hand:
//   build/bin/line_stream_bench --benchmark_counters_tabular=true
// Counters: write and read MB/s of line bytes, lines per second written, memcpy MB/s of the same
// bytes, read / memcpy time ratio, and the peak resident memory of the case above its start
// (sampled as the lines flow, after the heap of earlier cases went back to the system; the memcpy
// source of up to 256 MB is made before the start and not counted). The input rows are made before
// the clock runs. Reads are timed with the tiles unpacked ahead on worker threads (read_per_memcpy,
// peak_MB) and by the reader alone (inline_*), alternating, the best of two each, and each followed
// by a memcpy pass, the best of four; pin the run with taskset to set the cores.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
#include "bench/PageContent.h"
#include "bench/ResidentMemory.h"
#include "tests/image/TestDib.h"

using namespace img;
using namespace benchpage;

namespace {

// Distinct chunks of input, cycled through: enough that the codecs see no repeats of whole tiles.
constexpr int kInputChunks = 24;

using Clock = std::chrono::steady_clock;

void BM_LineStream(benchmark::State& state) {
  const int bits = int(state.range(0));
  const int storage = int(state.range(1));  // 0 memory, 1 plain work files, 2 compressed work files
  const int height = int(state.range(2));
  const Content content = static_cast<Content>(state.range(3));
  // A folder of this run's own: another run beside it removes only its own.
  std::string name = (std::filesystem::temp_directory_path() / "kelda-bench-XXXXXX").string();
  if (!mkdtemp(name.data())) {
    state.SkipWithError("no work-file folder");
    return;
  }
  const std::filesystem::path dir = name;
  CDib::SetWorkFileLocation(dir.c_str(), "BEN");
  CImageSettings::SetOptions(storage == 0 ? 0 : storage == 1 ? 1 : 3);

  const int64_t stride = (int64_t(kWidth) * bits + 31) / 32 * 4;
  std::vector<std::vector<BYTE>> input(kInputChunks, std::vector<BYTE>(size_t(stride * kChunk)));
  for (int i = 0; i < kInputChunks; ++i) FillChunk(input[i], stride, bits, i * kChunk, content);
  std::vector<BYTE> out(size_t(stride * kChunk));
  const double mb = double(stride) * height / 1e6;

  // The memcpy source, larger than any cache as the image's tiles are, made before the baseline of
  // the memory figures so that they do not count it.
  const int ringLines = int(std::min<int64_t>(height, (256 << 20) / stride)) / kChunk * kChunk;
  std::vector<BYTE> ring(size_t(stride) * ringLines, 0x5A);

  for (auto _ : state) {
    malloc_trim(0);
    const int64_t base = ResidentBytes();
    int64_t peak = base;
    CTestDib dib(bits);
    dib.Create(kWidth, height, nullptr, 0, 0, 0, 0, 0, 0);
    auto t0 = Clock::now();
    for (int done = 0; done < height; done += kChunk) {
      dib.WriteLines(input[(done / kChunk) % kInputChunks].data(), std::min(kChunk, height - done));
      if ((done / kChunk) % 8 == 0) peak = std::max(peak, ResidentBytes());
    }
    dib.EndAccess(1);
    auto t1 = Clock::now();
    // The same bytes through memcpy.
    auto copyAll = [&] {
      const auto c0 = Clock::now();
      for (int done = 0; done < height; done += kChunk) {
        const int n = std::min(kChunk, height - done);
        std::memcpy(out.data(), ring.data() + (done % ringLines) * stride, size_t(n * stride));
        benchmark::DoNotOptimize(out.data());
      }
      return std::chrono::duration<double>(Clock::now() - c0).count();
    };
    // The whole image read twice each way, alternating: the reader unpacking every tile itself, and
    // with the workers unpacking ahead of it; each read followed by a memcpy of the same bytes, so
    // that on a loaded machine the best of each is taken from the same stretch of time.
    double read = 1e30, readInline = 1e30, copy = 1e30;
    int64_t peakInline = peak;
    for (int round = 0; round < 4; ++round) {
      const bool ahead = round % 2 == 1;
      int64_t& roundPeak = ahead ? peak : peakInline;
      dib.SetReadAheadThreads(ahead ? -1 : 0);
      malloc_trim(0);
      const auto r0 = Clock::now();
      dib.BeginAccess(0, 0);
      for (int done = 0; done < height; done += kChunk) {
        dib.ReadLines(out.data(), std::min(kChunk, height - done));
        benchmark::DoNotOptimize(out.data());
        if ((done / kChunk) % 8 == 0) roundPeak = std::max(roundPeak, ResidentBytes());
      }
      dib.EndAccess(1);
      const double seconds = std::chrono::duration<double>(Clock::now() - r0).count();
      (ahead ? read : readInline) = std::min(ahead ? read : readInline, seconds);
      copy = std::min(copy, copyAll());
    }

    const double write = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(write + read);
    state.counters["write_MBps"] = mb / write;
    state.counters["write_lines_per_s"] = height / write;
    state.counters["read_MBps"] = mb / read;
    state.counters["memcpy_MBps"] = mb / copy;
    state.counters["read_per_memcpy"] = read / copy;
    state.counters["inline_read_per_memcpy"] = readInline / copy;
    state.counters["peak_MB"] = double(peak - base) / 1e6;
    state.counters["inline_peak_MB"] = double(peakInline - base) / 1e6;
  }
  CImageSettings::SetOptions(0);
  std::filesystem::remove_all(dir);
  state.SetLabel(kContentNames[content]);
}

// Every depth and storage on every content; 24-bit compressed work files, the slowest, stop at
// 30,000 rows (their lines per second do not change with the height).
void Args(benchmark::internal::Benchmark* b) {
  for (int bits : {1, 8, 24}) {
    for (int content : {kLineArt, kGreyScan, kPhoto}) {
      b->Args({bits, 0, 10000, content});
      for (int storage : {1, 2})
        for (int height : {10000, 30000, 100000})
          if (bits != 24 || storage != 2 || height <= 30000) b->Args({bits, storage, height, content});
    }
  }
}

}  // namespace

BENCHMARK(BM_LineStream)->Apply(Args)->ArgNames({"bits", "storage", "height", "content"})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kSecond);
