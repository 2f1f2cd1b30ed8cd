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

#include "bench/filters/LineDrawing.h"
#include "filters/include/imgfilter.h"

namespace {

constexpr uint32_t kWidth = bench::kA0Width, kHeight = bench::kA0Height, kPages = 10, kBand = 256;
constexpr uint64_t kLineBytes = bench::kA0LineBytes;

// Linux gives ru_maxrss in kilobytes. It is a high-water mark for the whole process and never
// falls, so only a rise between two readings says anything.
double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// DrawA0Row clears the row first, so the band can be used again without being wiped.
void DrawRow(uint32_t page, uint32_t y, uint8_t* row) { bench::DrawA0Row(page, y, row); }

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

// Holds one band of 1,625 * 256 = 416,000 bytes, never a whole page of 30 MB, so that the peak
// shows what the filter keeps. Rows are drawn just before they are written, which puts the drawing
// inside the write benchmark's time.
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
      // Stops at the first error or short write; both callers turn false into a skipped benchmark.
      if (FltWriteFile(h, band.data(), n, &done) || done != n) return false;
    }
    if (page == 0) state.counters["peak_mb_after_page_1"] = PeakMb();
  }
  const bool ok = FltCloseFile(h, 1) == 0;
  // Read after the close, so memory used in finishing the file counts too.
  state.counters["peak_mb_after_page_10"] = PeakMb();
  return ok;
}

void BM_TiffG4WriteTenA0Pages(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state)
    if (!WritePages(path, state)) state.SkipWithError("writing failed");
  state.counters["file_mb"] = std::filesystem::file_size(path) / 1048576.0;
  // Items are rows, 187,000 in each iteration, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * kPages * kHeight);
  std::filesystem::remove(path);
}

void BM_TiffG4ReadTenA0Pages(benchmark::State& state) {
  const std::string path = BenchFile();
  // The write benchmark removes its file, so this one makes its own, before the timed loop. The
  // read peaks below therefore start from the peak of this writing and show only what goes beyond
  // it.
  if (!WritePages(path, state)) {
    state.SkipWithError("writing failed");
    return;
  }
  std::vector<uint8_t> band(kLineBytes * kBand);
  for (auto _ : state) {
    FltFileInfo info = Record(path, 0);
    FLTHANDLE h = FltOpenFile(&info);
    // The open fills in pageCount; checking it first ensures that the loop does not ask for pages
    // the file lacks.
    if (!h || info.pageCount != static_cast<int>(kPages)) {
      state.SkipWithError("opening failed");
      break;
    }
    for (uint32_t page = 0; page < kPages; ++page) {
      if (page > 0 && FltNewPage(h, &info)) state.SkipWithError("page change failed");
      for (uint32_t y = 0; y < kHeight; y += kBand) {
        unsigned done = 0;
        // The last call of a page asks for 256 rows where 12 remain, so this relies on a short
        // read not being reported as an error.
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

// Registered with one iteration because a single pass already covers ten pages.
BENCHMARK(BM_TiffG4WriteTenA0Pages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TiffG4ReadTenA0Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
