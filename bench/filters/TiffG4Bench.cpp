// Multi-page Group 4 TIFF through the filter exports: ten A0 pages at 400 dpi (13,000 x 18,700)
// written and read back in bands of rows, with the peak resident memory after the first page and
// after the last: rows stream, so the second must not grow with the page count.

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"

namespace {

constexpr uint32_t kWidth = 13000, kHeight = 18700, kPages = 10, kBand = 256;
constexpr uint64_t kLineBytes = (kWidth + 7) / 8;

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void Span(uint8_t* row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < kWidth; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// One row of a line drawing (frames, grid, diagonals, lettering-like marks), made as it is needed.
void DrawRow(uint32_t page, uint32_t y, uint8_t* row) {
  std::memset(row, 0, kLineBytes);
  if (y < 40 || y >= kHeight - 40) Span(row, 0, kWidth);
  Span(row, 0, 40);
  Span(row, kWidth - 40, kWidth);
  if ((y + 37 * page) % 1100 < 3) Span(row, 200, kWidth - 200);
  for (uint32_t x = 200 + page * 10; x < kWidth - 200; x += 1300) Span(row, x, x + 3);
  const uint32_t d = (y * 7 / 10 + page * 100) % kWidth;
  Span(row, d, d + 2);
  Span(row, kWidth - d - 2, kWidth - d);
  if ((y / 60) % 9 == 4 && y % 60 < 40)
    for (uint32_t x = 600; x < 6000; x += 36)
      if (((x * 13) ^ (y * 7) ^ page) % 11 < 6) Span(row, x, x + 4 + (x ^ y) % 9);
}

FltFileInfo Record(const std::string& path, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = FLT_TYPE_TIFF_G4_MULTI_LSB;
  info.dpi = 400;
  info.whiteIsZero = 1;
  info.width = kWidth;
  info.height = kHeight;
  info.bitCount = 1;
  info.page = 1;
  return info;
}

std::string BenchFile() { return (std::filesystem::temp_directory_path() / ("tiff_g4_bench_" + std::to_string(getpid()) + ".tif")).string(); }

bool WritePages(const std::string& path, benchmark::State& state) {
  FltFileInfo info = Record(path, FLT_WRITE);
  FLTHANDLE h = FltOpenFile(&info);
  if (!h) return false;
  std::vector<uint8_t> band(kLineBytes * kBand);
  for (uint32_t page = 0; page < kPages; ++page) {
    if (page > 0) {
      FltFileInfo next = Record(path, FLT_WRITE);
      if (FltNewPage(h, &next)) return false;
    }
    for (uint32_t y = 0; y < kHeight; y += kBand) {
      const uint32_t n = std::min(kBand, kHeight - y);
      for (uint32_t i = 0; i < n; ++i) DrawRow(page, y + i, &band[i * kLineBytes]);
      unsigned done = 0;
      if (FltWriteFile(h, band.data(), n, &done) || done != n) return false;
    }
    if (page == 0) state.counters["peak_mb_after_page_1"] = PeakMb();
  }
  const bool ok = FltCloseFile(h, 1) == 0;
  state.counters["peak_mb_after_page_10"] = PeakMb();
  return ok;
}

void BM_TiffG4WriteTenA0Pages(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state)
    if (!WritePages(path, state)) state.SkipWithError("writing failed");
  state.counters["file_mb"] = std::filesystem::file_size(path) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * kPages * kHeight);
  std::filesystem::remove(path);
}

void BM_TiffG4ReadTenA0Pages(benchmark::State& state) {
  const std::string path = BenchFile();
  if (!WritePages(path, state)) {
    state.SkipWithError("writing failed");
    return;
  }
  std::vector<uint8_t> band(kLineBytes * kBand);
  for (auto _ : state) {
    FltFileInfo info = Record(path, 0);
    FLTHANDLE h = FltOpenFile(&info);
    if (!h || info.pageCount != static_cast<int>(kPages)) {
      state.SkipWithError("opening failed");
      break;
    }
    for (uint32_t page = 0; page < kPages; ++page) {
      if (page > 0 && FltNewPage(h, &info)) state.SkipWithError("page change failed");
      for (uint32_t y = 0; y < kHeight; y += kBand) {
        unsigned done = 0;
        if (FltReadFile(h, band.data(), kBand, &done)) state.SkipWithError("reading failed");
      }
      if (page == 0) state.counters["read_peak_mb_after_page_1"] = PeakMb();
    }
    FltCloseFile(h, 1);
    state.counters["read_peak_mb_after_page_10"] = PeakMb();
  }
  state.SetItemsProcessed(state.iterations() * kPages * kHeight);
  std::filesystem::remove(path);
}

BENCHMARK(BM_TiffG4WriteTenA0Pages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TiffG4ReadTenA0Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
