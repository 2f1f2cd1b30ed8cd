// Line-stream throughput and memory of a full-width scan (25,800 pixels), in memory and in work
// files, on line art, a grey scan and photo-like content. Run by hand:
//   build/bin/line_stream_bench --benchmark_counters_tabular=true
// Counters: write and read MB/s of line bytes, lines per second written, memcpy MB/s of the same
// bytes, read / memcpy time ratio, and the peak resident memory of the case above its start
// (sampled as the lines flow, after the heap of earlier cases went back to the system; the memcpy
// source of up to 256 MB comes after the sampling). The input rows are made before the clock runs.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

constexpr int kWidth = 25800;
constexpr int kChunk = 64;
// Distinct chunks of input, cycled through: enough that the codecs see no repeats of whole tiles.
constexpr int kInputChunks = 24;

enum Content { kLineArt, kGreyScan, kPhoto };
const char* const kContentNames[] = {"line art", "grey scan", "photo"};


uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// One chunk of a page. Line art: paper white with thin dark strokes. Grey scan: paper with a little
// sensor noise, text-like grey marks (in colour, the three channels nearly alike). Photo: smooth
// colour gradients with noise and detail. 1-bit rows threshold the line art and the grey scan and
// dither the photo.
void FillChunk(std::vector<BYTE>& chunk, int64_t stride, int bits, int firstRow, Content content) {
  std::fill(chunk.begin(), chunk.end(), 0);
  uint32_t seed = 2463534242u + static_cast<uint32_t>(firstRow);
  for (int j = 0; j < kChunk; ++j) {
    BYTE* row = chunk.data() + j * stride;
    const int y = firstRow + j;
    for (int x = 0; x < kWidth; ++x) {
      int v[3];
      const int noise = static_cast<int>(Next(seed) & 7) - 4;
      if (content == kLineArt) {
        const bool ink = (x - (y * 7) % 97) % 97 == 0 || y % 89 < 2 || (x + y) % 1031 < 2;
        v[0] = v[1] = v[2] = ink ? 16 : 240;
      } else if (content == kGreyScan) {
        const bool mark = (y % 40 < 24) && ((x / 3 + y / 2) % 17 < 3) && (x / 400) % 3 != 2;
        const int g = (mark ? 60 : 232) + noise;
        v[0] = g + 2, v[1] = g, v[2] = g - 3;
      } else {
        v[0] = 128 + static_cast<int>(90 * std::sin(x / 150.0) * std::cos(y / 110.0)) + 3 * noise;
        v[1] = 120 + static_cast<int>(70 * std::sin((x + y) / 90.0)) + 3 * noise;
        v[2] = 110 + static_cast<int>(60 * std::cos(x / 60.0 - y / 170.0)) + ((x ^ y) & 15) + 3 * noise;
      }
      for (int& c : v) c = std::clamp(c, 0, 255);
      if (bits == 1) {
        static const int kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const bool black = content == kPhoto ? v[1] < 16 * kDither[y & 3][x & 3] + 8 : v[1] < 128;
        if (black) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else if (bits == 8) {
        row[x] = static_cast<BYTE>(v[1]);
      } else {
        row[3 * x] = static_cast<BYTE>(v[2]);
        row[3 * x + 1] = static_cast<BYTE>(v[1]);
        row[3 * x + 2] = static_cast<BYTE>(v[0]);
      }
    }
  }
}

using Clock = std::chrono::steady_clock;

void BM_LineStream(benchmark::State& state) {
  const int bits = int(state.range(0));
  const int storage = int(state.range(1));  // 0 memory, 1 plain work files, 2 compressed work files
  const int height = int(state.range(2));
  const Content content = static_cast<Content>(state.range(3));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelda-bench";
  std::filesystem::create_directories(dir);
  CDib::SetWorkFileLocation(dir.c_str(), "BEN");
  CImageSettings::SetOptions(storage == 0 ? 0 : storage == 1 ? 1 : 3);

  const int64_t stride = (int64_t(kWidth) * bits + 31) / 32 * 4;
  std::vector<std::vector<BYTE>> input(kInputChunks, std::vector<BYTE>(size_t(stride * kChunk)));
  for (int i = 0; i < kInputChunks; ++i) FillChunk(input[i], stride, bits, i * kChunk, content);
  std::vector<BYTE> out(size_t(stride * kChunk));
  const double mb = double(stride) * height / 1e6;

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
    state.counters["write_lines_per_s"] = height / write;
    state.counters["read_MBps"] = mb / read;
    state.counters["memcpy_MBps"] = mb / copy;
    state.counters["read_per_memcpy"] = read / copy;
    state.counters["peak_MB"] = double(peak - base) / 1e6;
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
