// Opening a 25,800 x 36,000 1-bit Group 4 TIFF into a document and saving it again, beside the
// TIFF filter's own read and write of the same rows (blocks of 128 rows in, one row at a time
// out, as the document does). The two sides alternate within the run; each reports its peak
// resident memory over the start of the run.

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "bench/ResidentMemory.h"
#include "filters/include/imgfilter.h"

namespace {

// Times copying one large bilevel page from TIFF to TIFF in two ways, through the filter calls and
// through a document object. Source draws the page row by row and writes it once to a temporary
// file, which both benchmarks then read. The filter side copies bands of rows itself, while the
// document side opens the file and saves it under another name. An empty path from Source means
// that the file could not be made, so both benchmarks test for that first.
constexpr uint32_t kWidth = 25800, kHeight = 36000, kBand = 128;
constexpr uint64_t kLineBytes = (kWidth + 7) / 8;

// Sets the pixels from "from" up to but not including "to", with the leftmost pixel in the highest
// bit: x = 10 sets 0x20 in byte 1. Bits are ORed in, so marks may overlap, and anything past the
// page width is dropped.
void Span(uint8_t* row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < kWidth; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// A line drawing: frame, grid, two diagonals, rows of marks.
void DrawRow(uint32_t y, uint8_t* row) {
  std::memset(row, 0, kLineBytes);
  if (y < 60 || y >= kHeight - 60) Span(row, 0, kWidth);
  Span(row, 0, 60);
  Span(row, kWidth - 60, kWidth);
  if (y % 1500 < 3) Span(row, 300, kWidth - 300);
  for (uint32_t x = 300; x < kWidth - 300; x += 1500) Span(row, x, x + 3);
  // On the last row, 35,999, d is 25,199, so the modulo has no effect at this page size. The
  // mirrored span below then starts at 599 or more, and its unsigned subtraction cannot wrap.
  const uint32_t d = (y * 7 / 10) % kWidth;
  Span(row, d, d + 2);
  Span(row, kWidth - d - 2, kWidth - d);
  // Marks fill the first 50 rows of one 80-row band in nine, beginning with rows 320 to 369. The
  // hash of x and y leaves gaps, and the widths vary from 4 to 12 pixels.
  if ((y / 80) % 9 == 4 && y % 80 < 50)
    for (uint32_t x = 900; x < 12000; x += 40)
      if (((x * 13) ^ (y * 7)) % 11 < 6) Span(row, x, x + 4 + (x ^ y) % 9);
}

FltFileInfo Record(const std::string& path, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  // A path too long for the field is cut to fit and still terminated.
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = FLT_TYPE_TIFF_G4_LSB;
  info.dpi = 400;
  info.whiteIsZero = 1;
  info.width = kWidth;
  info.height = kHeight;
  info.bitCount = 1;
  info.page = 1;
  info.pageCount = 1;
  info.jpegQuality = 75;
  return info;
}

std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".tif")).string();
}

// The file is made on the first call and its path reused afterwards, so the benchmarks call this
// before their timed loop to keep the drawing out of the result.
const std::string& Source() {
  static const std::string path = [] {
    const std::string p = TempFile("document_file_bench_src_");
    FltFileInfo info = Record(p, FLT_WRITE);
    FLTHANDLE h = FltOpenFile(&info);
    if (!h) return std::string();
    std::vector<uint8_t> row(kLineBytes);
    for (uint32_t y = 0; y < kHeight; ++y) {
      DrawRow(y, row.data());
      unsigned done = 0;
      if (FltWriteFile(h, row.data(), 1, &done) || done != 1) return std::string();
    }
    return FltCloseFile(h, 1) == 0 ? p : std::string();
  }();
  return path;
}

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is in kilobytes. It is the high-water mark of the whole process, so a later
  // run reports at least what an earlier one reached.
  return u.ru_maxrss / 1024.0;
}

bool FilterCopy(const std::string& in, const std::string& out) {
  FltFileInfo rinfo = Record(in, 0);
  FLTHANDLE r = FltOpenFile(&rinfo);
  FltFileInfo winfo = Record(out, FLT_WRITE);
  FLTHANDLE w = FltOpenFile(&winfo);
  if (!r || !w) return false;
  std::vector<uint8_t> band(kLineBytes * kBand);
  bool ok = true;
  for (uint32_t y = 0; y < kHeight && ok; y += kBand) {
    // 36,000 rows make 281 full bands and a last one of 32 rows.
    const uint32_t n = std::min(kBand, kHeight - y);
    unsigned done = 0;
    ok = FltReadFile(r, band.data(), n, &done) == 0 && done == n;
    for (uint32_t i = 0; i < n && ok; ++i) ok = FltWriteFile(w, &band[i * kLineBytes], 1, &done) == 0 && done == 1;
  }
  FltCloseFile(r, 1);
  // The output is closed with 1 only when every row was copied, and a failing close fails the copy
  // as well.
  return FltCloseFile(w, ok ? 1 : 0) == 0 && ok;
}

void BM_FilterReadWriteRows(benchmark::State& state) {
  if (Source().empty()) return state.SkipWithError("the source file could not be written");
  const std::string out = TempFile("document_file_bench_filter_");
  const int64_t before = ResidentBytes();
  for (auto _ : state)
    if (!FilterCopy(Source(), out)) state.SkipWithError("copy failed");
  state.counters["resident_mb_over_start"] = (ResidentBytes() - before) / 1048576.0;
  state.counters["peak_mb"] = PeakMb();
  state.SetItemsProcessed(state.iterations() * kHeight);
  std::filesystem::remove(out);
}

void BM_DocumentOpenAndSave(benchmark::State& state) {
  if (Source().empty()) return state.SkipWithError("the source file could not be written");
  kelda::RegisterKeldaStrings();
  const std::string out = TempFile("document_file_bench_doc_");
  int64_t held = 0;
  for (auto _ : state) {
    const int64_t before = ResidentBytes();
    kelda::CQUILLARNDoc doc;
    if (!doc.OnOpenDocument(Source())) state.SkipWithError("open failed");
    // Read while the document is open but before the save, so memory taken by saving does not
    // count.
    held = ResidentBytes() - before;
    if (!doc.OnSaveDocument(out)) state.SkipWithError("save failed");
  }
  // What the open document holds: its tile store.
  state.counters["document_mb"] = held / 1048576.0;
  state.counters["peak_mb"] = PeakMb();
  // 3,225 bytes x 36,000 rows is about 110.7 MB, the uncompressed size to hold document_mb
  // against.
  state.counters["packed_page_mb"] = kLineBytes * kHeight / 1048576.0;
  state.SetItemsProcessed(state.iterations() * kHeight);
  std::filesystem::remove(out);
}

// The library runs benchmarks in the order of registration, so listing the pair twice gives the
// alternation.
BENCHMARK(BM_FilterReadWriteRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentOpenAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterReadWriteRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentOpenAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
