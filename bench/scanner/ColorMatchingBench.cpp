// Colour matching: building the tables from a calibration block, loading them from the cache
// file, and converting a full-width line (25,800 pixels) with each generation, from a line of
// smooth colours and from the emulator's chart.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "emulator/ScanCommands.h"
#include "platform/core/ByteOrder.h"
#include "scanner/color/CalibrationBlock.h"
#include "scanner/color/ColorMatching.h"
#include "scanner/color/ColorMatching2.h"
#include "scanner/color/ColorMatching3.h"
#include "tests/platform/TestFolder.h"

namespace {

constexpr int kLinePixels = 25800;

// Segment s measured a little darker than the chart and with a colour cast of its own.
std::vector<BYTE> CalibrationPage() {
  std::vector<BYTE> page(nk::kCalibrationPageSize, 0);
  page[1] = page[3] = 1;
  plat::WriteBE16(&page[4], nk::kCalibrationBlockSize);
  for (int s = 0; s < nk::kSegmentCount; ++s)
    for (int p = 0; p < 216; ++p) {
      const int level[3] = {p / 36, p / 6 % 6, p % 6};
      for (int k = 0; k < 3; ++k) {
        const int v = static_cast<int>(nk::kChartStep * level[k] * (0.93 - 0.01 * s - 0.02 * k)) + 20;
        plat::WriteBE16(&page[6 + s * nk::kSegmentRecordSize + p * 6 + k * 2], static_cast<uint32_t>(v));
      }
    }
  return page;
}

template <typename Matching>
std::unique_ptr<Matching> Loaded(const std::filesystem::path& cache) {
  auto matching = std::make_unique<Matching>();
  matching->SetCacheFilePath(cache);
  matching->LoadCalibration(CalibrationPage());
  matching->SetLineWidth(kLinePixels);
  matching->SetSegmentWidths({5160, 5160, 5160, 5160, 5160});
  return matching;
}

template <typename Matching>
void BM_BuildTables(benchmark::State& state) {
  const std::vector<BYTE> page = CalibrationPage();
  Matching matching;
  for (auto _ : state) matching.BuildTables(page.data() + nk::kCalibrationBlockOffset);
}
BENCHMARK_TEMPLATE(BM_BuildTables, nk::CColorMatching)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_BuildTables, nk::CColorMatching2)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename Matching>
void BM_LoadCacheFile(benchmark::State& state) {
  TestFolder folder;
  const std::filesystem::path cache = folder.path() / "COLORCAL.DAT";
  const std::vector<BYTE> page = CalibrationPage();
  Loaded<Matching>(cache);  // builds and writes the file
  Matching matching;
  matching.SetCacheFilePath(cache);
  for (auto _ : state) {
    if (!matching.ReadCacheFile(page)) state.SkipWithError("cache file refused");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(cache)));
}
BENCHMARK_TEMPLATE(BM_LoadCacheFile, nk::CColorMatching)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadCacheFile, nk::CColorMatching2)->Unit(benchmark::kMillisecond);

std::vector<BYTE> ScannedLine() {
  std::vector<BYTE> line(3 * kLinePixels);
  std::mt19937 random(7);
  // Smooth colours with some noise, like a scanned drawing.
  for (int i = 0; i < kLinePixels; ++i)
    for (int k = 0; k < 3; ++k) line[3 * i + k] = static_cast<BYTE>((i / 40 * (k + 3) + random() % 9) & 0xFF);
  return line;
}

void ConvertLines(benchmark::State& state, nk::CColorMatching& matching) {
  const std::vector<BYTE> source = ScannedLine();
  std::vector<BYTE> line = source;
  for (auto _ : state) {
    line = source;
    matching.ConvertLine(line.data(), line.size());
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLinePixels);
}

// A matching object of the generation, its tables built (and cached in `cache`) or prepared.
std::unique_ptr<nk::CColorMatching> Generation(int64_t generation, const std::filesystem::path& cache) {
  if (generation == 1) return Loaded<nk::CColorMatching>(cache);
  if (generation == 2) return Loaded<nk::CColorMatching2>(cache);
  auto matching = std::make_unique<nk::CColorMatching3>();
  matching->SetLineWidth(kLinePixels);
  matching->Prepare(62, 0x0001, 0, 0);
  return matching;
}

void ConvertLines(benchmark::State& state, int64_t generation) {
  TestFolder folder;
  ConvertLines(state, *Generation(generation, folder.path() / "COLORCAL.DAT"));
}
void BM_ConvertLine1(benchmark::State& state) { ConvertLines(state, 1); }
void BM_ConvertLine2(benchmark::State& state) { ConvertLines(state, 2); }
void BM_ConvertLine3(benchmark::State& state) { ConvertLines(state, 3); }
BENCHMARK(BM_ConvertLine1);
BENCHMARK(BM_ConvertLine2);
BENCHMARK(BM_ConvertLine3);

// Lines of the emulator's colour chart, which moves through the colours faster than a drawing, a
// new line each time; with `pressure` 1, 512 KB of other work between lines, as the read path
// does between two conversions.
void BM_ConvertChart(benchmark::State& state) {
  TestFolder folder;
  const std::unique_ptr<nk::CColorMatching> matching = Generation(state.range(0), folder.path() / "COLORCAL.DAT");
  constexpr int kLines = 64;
  std::vector<std::vector<BYTE>> sources(kLines, std::vector<BYTE>(3 * kLinePixels));
  for (int y = 0; y < kLines; ++y)
    for (int x = 0; x < kLinePixels; ++x) emu::ChartColour(x, y, &sources[y][3 * x]);
  std::vector<BYTE> line(3 * kLinePixels), other(512 << 10);
  int y = 0;
  for (auto _ : state) {
    state.PauseTiming();
    line = sources[y++ % kLines];
    if (state.range(1)) std::memset(other.data(), y, other.size());
    benchmark::DoNotOptimize(other.data());
    state.ResumeTiming();
    matching->ConvertLine(line.data(), line.size());
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLinePixels);
}
BENCHMARK(BM_ConvertChart)->ArgNames({"generation", "pressure"})->ArgsProduct({{1, 2, 3}, {0, 1}});

}  // namespace
