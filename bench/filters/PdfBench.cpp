// The PDF writer through the dispatcher and its plug-in, each page beside the coder alone on the
// same bytes in the same run: fifty A0 line drawings at 400 dpi against the Group 4 coder, with the
// resident memory after the first and the last page (it must not grow with the pages), and one
// palette page against zlib's compress2 at level 9.

#include <unistd.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ResidentMemory.h"
#include "bench/filters/LineDrawing.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/include/imgfilter.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPages = 50, kBand = 256;

// Keeps only the length of what the coder puts out, so the coder's time holds no cost of storing
// it. Write reports success each time, so the encoder never meets a failing sink.
class CountingSink final : public plat::ByteSink {
 public:
  bool Write(const uint8_t*, size_t n) override {
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The open and every new page get a fresh record. Fields not set here stay zero from the braces,
// and snprintf cuts a path too long for its field but still terminates it.
FltFileInfo Record(const std::string& path, uint32_t width, uint32_t height, uint16_t bits) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = FLT_WRITE;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  std::snprintf(info.maker, sizeof info.maker, "Veltrane");
  info.type = FLT_TYPE_PDF;
  info.dpi = 400;
  info.whiteIsZero = 1;
  info.width = width;
  info.height = height;
  info.bitCount = bits;
  info.page = 1;
  info.jpegQuality = 75;
  return info;
}

// The process id keeps simultaneous runs apart. Within one process both benchmarks get the same
// name, so one must be done with the file before the next starts.
std::string BenchFile() { return (std::filesystem::temp_directory_path() / ("pdf_bench_" + std::to_string(getpid()) + ".pdf")).string(); }

// Two drawn pages, used in turn.
const Bytes& DrawnPage(uint32_t page) {
  // Drawn on the first call and kept until the program ends. At 1,625 bytes by 18,700 rows a page
  // takes about 30 MB, so some 60 MB of both resident memory figures is these two pictures.
  static const std::vector<Bytes> pages = [] {
    std::vector<Bytes> p(2, Bytes(bench::kA0LineBytes * bench::kA0Height));
    for (uint32_t i = 0; i < 2; ++i)
      for (uint32_t y = 0; y < bench::kA0Height; ++y) bench::DrawA0Row(i, y, &p[i][y * bench::kA0LineBytes]);
    return p;
  }();
  return pages[page % 2];
}

bool WriteBands(FLTHANDLE h, const Bytes& rows, uint64_t lineBytes, uint32_t height) {
  for (uint32_t y = 0; y < height; y += kBand) {
    // For 18,700 rows this gives 73 full bands and a last one of 12 rows at y = 18,688. A short
    // write fails the same way as a nonzero return.
    const uint32_t n = std::min(kBand, height - y);
    unsigned done = 0;
    if (FltWriteFile(h, &rows[y * lineBytes], n, &done) || done != n) return false;
  }
  return true;
}

void BM_PdfFiftyA0PagesAgainstGroup4Coder(benchmark::State& state) {
  const std::string path = BenchFile();
  // Makes both pictures before the benchmark's own timing begins.
  DrawnPage(0);
  for (auto _ : state) {
    Clock::duration pdf{}, coder{};
    uint64_t coded = 0;
    FltFileInfo info = Record(path, bench::kA0Width, bench::kA0Height, 1);
    auto t = Clock::now();
    FLTHANDLE h = FltOpenFile(&info);
    pdf += Clock::now() - t;
    if (!h) {
      state.SkipWithError("open failed");
      return;
    }
    for (uint32_t page = 0; page < kPages; ++page) {
      const Bytes& rows = DrawnPage(page);
      // The side that runs second finds part of the page in the cache: the order changes every page.
      auto pdfPage = [&] {
        const auto start = Clock::now();
        // The open has already begun the first page, so only later pages ask for a new one, and
        // that cost belongs to the page's time.
        if (page > 0) {
          FltFileInfo next = Record(path, bench::kA0Width, bench::kA0Height, 1);
          if (FltNewPage(h, &next)) state.SkipWithError("new page failed");
        }
        if (!WriteBands(h, rows, bench::kA0LineBytes, bench::kA0Height)) state.SkipWithError("write failed");
        pdf += Clock::now() - start;
      };
      auto coderPage = [&] {
        const auto start = Clock::now();
        CountingSink sink;
        // Group 4 codes a row against the one above it, so each page needs a new encoder to start
        // without the last page's rows.
        flt::G4Encoder encoder(bench::kA0Width);
        for (uint32_t y = 0; y < bench::kA0Height; ++y) encoder.EncodeRow(&rows[y * bench::kA0LineBytes], sink);
        // End is handed the sink too, so the byte count is read only after it.
        encoder.End(sink, false);
        benchmark::DoNotOptimize(sink.bytes);
        coder += Clock::now() - start;
        coded += sink.bytes;
      };
      // Each side goes first on 25 of the 50 pages. DrawnPage also goes by page % 2, so picture 0
      // is always met by the PDF side first and picture 1 by the coder first.
      if (page % 2) {
        coderPage();
        pdfPage();
      } else {
        pdfPage();
        coderPage();
      }
      if (page == 0) state.counters["rss_mb_after_page_1"] = ResidentBytes() / 1048576.0;
    }
    // The close writes the table and the trailer, then waits for the disk (fsync) and renames.
    t = Clock::now();
    if (FltCloseFile(h, 1)) state.SkipWithError("close failed");
    state.counters["close_ms"] = Ms(Clock::now() - t);
    state.counters["rss_mb_after_page_50"] = ResidentBytes() / 1048576.0;
    state.counters["pdf_ms"] = Ms(pdf);
    state.counters["g4_coder_ms"] = Ms(coder);
    // This ratio includes the open but not the close, whose time depends on the disk; the next one
    // adds the close.
    state.counters["pdf_over_coder"] = Ms(pdf) / Ms(coder);
    state.counters["pdf_with_close_over_coder"] = (Ms(pdf) + state.counters["close_ms"]) / Ms(coder);
    state.counters["file_mb"] = std::filesystem::file_size(path) / 1048576.0;
    state.counters["coded_mb"] = coded / 1048576.0;
  }
  std::filesystem::remove(path);
}

// A palette page with flat areas, edges and some texture, as a reduced colour scan looks.
Bytes PalettePage(uint32_t width, uint32_t height) {
  Bytes rows(uint64_t{width} * height);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // The fixed seed and the wrapping 32-bit arithmetic give the same page on every run, so
      // sizes can be compared between runs.
      noise = noise * 1103515245u + 12345u;
      // Flat cells of 40 x 30 pixels: x = 80, y = 60 gives 2 * 7 + 2 * 13 = 40. The remainder
      // keeps v at 199 or less, so the texture added below cannot overflow the byte.
      uint8_t v = static_cast<uint8_t>(((x / 40) * 7 + (y / 30) * 13) % 200);
      if ((noise >> 24) < 40) v = static_cast<uint8_t>(v + (noise >> 29));
      rows[uint64_t{y} * width + x] = v;
    }
  return rows;
}

void BM_PdfFlatePageAgainstCompress2(benchmark::State& state) {
  constexpr uint32_t kWidth = 3000, kHeight = 2000;
  const Bytes rows = PalettePage(kWidth, kHeight);
  const std::string path = BenchFile();
  // These add up over all iterations and are divided by rounds after the loop, while the two sizes
  // set inside it are simply those of the last iteration.
  Clock::duration pdf{}, zlib{};
  int rounds = 0;
  for (auto _ : state) {
    FltFileInfo info = Record(path, kWidth, kHeight, 8);
    // The casts wrap modulo 256, so entry 100 gets 300 - 256 = 44 as its first value.
    for (int i = 0; i < 256; ++i)
      info.palette[i] = {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
    auto t = Clock::now();
    FLTHANDLE h = FltOpenFile(&info);
    // The order matters: a failed open skips the writing, and only a fully written file is closed
    // with 1. Unlike in the A0 benchmark, the close is part of pdf_ms here.
    if (!h || !WriteBands(h, rows, kWidth, kHeight) || FltCloseFile(h, 1)) state.SkipWithError("writing failed");
    pdf += Clock::now() - t;

    t = Clock::now();
    // packed goes into compress2 as the room in out and comes back as the compressed length, which
    // zlib_mb reports. Allocating the buffer is timed as well.
    uLongf packed = compressBound(rows.size());
    Bytes out(packed);
    if (compress2(out.data(), &packed, rows.data(), rows.size(), 9) != Z_OK) state.SkipWithError("compress2 failed");
    zlib += Clock::now() - t;
    ++rounds;
    state.counters["zlib_mb"] = packed / 1048576.0;
    state.counters["file_mb"] = std::filesystem::file_size(path) / 1048576.0;
  }
  state.counters["pdf_ms"] = Ms(pdf) / rounds;
  state.counters["compress2_ms"] = Ms(zlib) / rounds;
  state.counters["pdf_over_compress2"] = Ms(pdf) / Ms(zlib);
  std::filesystem::remove(path);
}

BENCHMARK(BM_PdfFiftyA0PagesAgainstGroup4Coder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfFlatePageAgainstCompress2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
