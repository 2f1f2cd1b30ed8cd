// Group 4 coding of an A0 line drawing at 400 dpi (13,000 x 18,700) and of a 6,500 x 9,350
// halftone, ours against libtiff's codec on the same rows in the same run.

#include <tiffio.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/filters/Halftone.h"
#include "filters/ccitt/G4Decoder.h"
#include "filters/ccitt/G4Encoder.h"

namespace {

// Compares two Group 4 codecs on identical packed rows. A content function makes its Page on the
// first call and keeps it; the encode benchmarks code that page anew on each iteration, while the
// decode ones code it once before timing and then decode the same bytes repeatedly. MemTiff takes
// the place of a file, so that libtiff works in memory as our codec does and no disk time counts.
constexpr uint32_t kWidth = 13000, kHeight = 18700;
constexpr uint64_t kLineBytes = (kWidth + 7) / 8;
constexpr uint32_t kHalftoneWidth = 6500, kHalftoneHeight = 9350;
using Bytes = std::vector<uint8_t>;

struct Page {
  uint32_t width, height;
  Bytes rows;
  // Rows are padded to whole bytes: 13,000 pixels take exactly 1,625 bytes, 6,500 take 813 with 4
  // bits spare.
  uint64_t LineBytes() const { return (uint64_t{width} + 7) / 8; }
};

// Sets pixels from to to - 1, the leftmost pixel of a byte in its top bit. It ORs, so marks may
// overlap, and it clips at kWidth, so it fits only rows of the drawing. Nothing is set when from
// isn't below to.
void Span(uint8_t* row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < kWidth; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Frames, a grid of thin lines, diagonals, circles and blocks of lettering-like marks.
const Page& Drawing() {
  static const Page page = [] {
    Bytes r(kLineBytes * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = &r[y * kLineBytes];
      if (y < 40 || y >= kHeight - 40) Span(row, 0, kWidth);
      Span(row, 0, 40);
      Span(row, kWidth - 40, kWidth);
      if (y % 1100 < 3) Span(row, 200, kWidth - 200);
      for (uint32_t x = 200; x < kWidth - 200; x += 1300) Span(row, x, x + 3);
      // The diagonal moves 7 pixels across for every 10 rows: row 1000 has d = 700, and its mirror
      // image covers pixels 12298 and 12299.
      const uint32_t d = (y * 7 / 10) % kWidth;
      Span(row, d, d + 2);
      Span(row, kWidth - d - 2, kWidth - d);
      for (uint32_t cx = 2000; cx < kWidth; cx += 4000) {
        const int64_t dy = int64_t{y % 3000} - 1500, radius = 1200;
        if (dy * dy > radius * radius) continue;
        // Finds the largest half with half² + dy² within radius². At dy = 0 it is 1200, so the
        // circle at cx = 2000 gets pixels 800 to 802 and 3197 to 3199.
        int64_t half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius) ++half;
        Span(row, static_cast<uint32_t>(cx - half), static_cast<uint32_t>(cx - half + 3));
        Span(row, static_cast<uint32_t>(cx + half - 3), static_cast<uint32_t>(cx + half));
      }
      // Bands of 40 rows in every 540, the first at rows 240 to 279. The test mixes in y, so the
      // marks vary from row to row, unlike the upright lines.
      if ((y / 60) % 9 == 4 && y % 60 < 40)
        for (uint32_t x = 600; x < 6000; x += 36)
          if (((x * 13) ^ (y * 7)) % 11 < 6) Span(row, x, x + 4 + (x ^ y) % 9);
    }
    return Page{kWidth, kHeight, std::move(r)};
  }();
  return page;
}

const Page& HalftonePage() {
  static const Page page = [] {
    Page p{kHalftoneWidth, kHalftoneHeight, Bytes(uint64_t{kHalftoneHeight} * ((kHalftoneWidth + 7) / 8))};
    bench::Halftone halftone(kHalftoneWidth);
    for (uint32_t y = 0; y < p.height; ++y) halftone.Row(y, &p.rows[y * p.LineBytes()]);
    return p;
  }();
  return page;
}

Bytes OurEncode(const Page& page) {
  flt::G4Encoder enc(page.width);
  plat::VectorSink sink;
  sink.bytes.reserve(8 << 20);
  // One encoder takes the rows from the top down, since Group 4 codes each row against the one
  // above it.
  for (uint32_t y = 0; y < page.height; ++y) enc.EncodeRow(&page.rows[y * page.LineBytes()], sink);
  enc.End(sink, false);
  // A member of a local isn't moved on return by itself; without the move the coded bytes would be
  // copied inside the timed call.
  return std::move(sink.bytes);
}

// libtiff reads and writes a TIFF in memory through client procedures.
struct MemTiff {
  Bytes data;
  uint64_t pos = 0;

  static tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemTiff*>(h);
    tmsize_t left = static_cast<tmsize_t>(m->data.size() - m->pos);
    // A read near the end is cut short: at pos 90 of 100 bytes, a request for 20 returns 10.
    if (n > left) n = left;
    std::memcpy(buf, m->data.data() + m->pos, static_cast<size_t>(n));
    m->pos += static_cast<uint64_t>(n);
    return n;
  }
  static tmsize_t Write(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemTiff*>(h);
    // Grows data only when the write runs past its end; after a seek back, bytes are overwritten
    // in place.
    if (m->pos + n > m->data.size()) m->data.resize(m->pos + static_cast<uint64_t>(n));
    std::memcpy(m->data.data() + m->pos, buf, static_cast<size_t>(n));
    m->pos += static_cast<uint64_t>(n);
    return n;
  }
  static toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemTiff*>(h);
    // toff_t is unsigned, so a negative offset arrives wrapped round and the addition wraps it
    // back.
    m->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : m->data.size() + off;
    return m->pos;
  }
  // Leaves data alone, so the finished file outlives TIFFClose.
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return static_cast<MemTiff*>(h)->data.size(); }
  // Returning 0 says that no mapping is available, so libtiff goes through Read.
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  // Rewinds first, so one MemTiff can be opened again for each decode. The TIFF keeps this as its
  // handle, so the object must stay in place until TIFFClose.
  TIFF* Open(const char* mode) {
    pos = 0;
    return TIFFClientOpen("mem", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
  }
};

MemTiff LibtiffEncode(const Page& page) {
  MemTiff mem;
  mem.data.reserve(16 << 20);
  TIFF* tif = mem.Open("w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // The whole page in one strip, so that it is coded as one run like ours and the decode benchmark
  // gets it all from strip 0.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
  for (uint32_t y = 0; y < page.height; ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t*>(&page.rows[y * page.LineBytes()]), y, 0);
  // Closing flushes the strip and writes the directory; data isn't a complete file before this.
  TIFFClose(tif);
  return mem;
}

void BM_G4EncodeOurs(benchmark::State& state, const Page& (*content)()) {
  const Page& page = content();
  size_t bytes = 0;
  for (auto _ : state) bytes = OurEncode(page).size();
  state.counters["coded_bytes"] = static_cast<double>(bytes);
  // Counts the uncoded rows, not the output, so the rates of both codecs and both directions
  // compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.rows.size()));
}

void BM_G4EncodeLibtiff(benchmark::State& state, const Page& (*content)()) {
  const Page& page = content();
  size_t bytes = 0;
  for (auto _ : state) bytes = LibtiffEncode(page).data.size();
  // The size of the whole TIFF, header and directory included, so it isn't quite the same measure
  // as coded_bytes.
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.rows.size()));
}

void BM_G4DecodeOurs(benchmark::State& state, const Page& (*content)()) {
  const Page& page = content();
  const Bytes coded = OurEncode(page);
  Bytes rows(page.rows.size());
  for (auto _ : state) {
    // Source and decoder are made anew each time, as decoding uses up the source.
    plat::MemorySource src(coded.data(), coded.size());
    flt::G4Decoder dec(page.width, &src);
    if (dec.DecodeRows(rows.data(), page.height) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(rows.data());
  }
  // Checked once, outside the timing, on the last decode. The spare bits at the end of each row
  // must match too.
  if (rows != page.rows) state.SkipWithError("rows differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.rows.size()));
}

void BM_G4DecodeLibtiff(benchmark::State& state, const Page& (*content)()) {
  const Page& page = content();
  MemTiff mem = LibtiffEncode(page);
  Bytes rows(page.rows.size());
  for (auto _ : state) {
    TIFF* tif = mem.Open("r");
    if (TIFFReadEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0)
      state.SkipWithError("libtiff decode failed");
    TIFFClose(tif);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.rows.size()));
}

// Each content ours then libtiff's, so that a busy machine slows both alike.
const int kRegistered = [] {
  const std::pair<const char*, const Page& (*)()> contents[] = {{"Drawing", Drawing}, {"Halftone", HalftonePage}};
  for (const auto& [name, content] : contents) {
    const std::string n = name;
    for (auto* b : {benchmark::RegisterBenchmark(("G4Encode/" + n + "/ours").c_str(), BM_G4EncodeOurs, content),
                    benchmark::RegisterBenchmark(("G4Encode/" + n + "/libtiff").c_str(), BM_G4EncodeLibtiff, content),
                    benchmark::RegisterBenchmark(("G4Decode/" + n + "/ours").c_str(), BM_G4DecodeOurs, content),
                    benchmark::RegisterBenchmark(("G4Decode/" + n + "/libtiff").c_str(), BM_G4DecodeLibtiff, content)})
      b->Unit(benchmark::kMillisecond)->MinTime(2.0);
  }
  return 0;
}();

}  // namespace
