// JPEG encode and decode of a 600 dpi colour A1 page (14,000 x 19,900) with our codec and with the
// peer library, on the same rows in the same run. The peer decodes with box upsampling and the
// integer DCT, which is what ours does. Both encoders write to a sink that only counts, and the two
// sides alternate (ours, peer, ours, peer, ...) so that a busy machine slows both alike:
//   build/bin/jpeg_codec_bench --benchmark_counters_tabular=true
// With one round (JPEG_BENCH_ROUNDS=1) and a short page, callgrind gives each side's instruction count
// (the page and the input file are made outside the four Run* functions, which the counts follow):
//   JPEG_BENCH_ROUNDS=1 JPEG_BENCH_ROWS=1024 valgrind --tool=callgrind --toggle-collect='*Run*' ...
// KELDA_JPEG_VECTORS=sse2 caps the peer at SSE2 too (its own switch), as a processor without AVX2
// would; KELDA_JPEG_VECTORS=avx2 leaves it at AVX2, the widest it has.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "filters/jpegcodec/JpegDecoder.h"
#include "filters/jpegcodec/JpegEncoder.h"

namespace {

constexpr uint32_t kWidth = 14000;
// JPEG_BENCH_ROWS shortens the page (for counting instructions under a simulator).
const uint32_t kHeight = [] {
  const char* rows = std::getenv("JPEG_BENCH_ROWS");
  long n = rows != nullptr ? std::strtol(rows, nullptr, 10) : 0;
  return n > 0 && n <= 19900 ? static_cast<uint32_t>(n) : 19900u;
}();
constexpr uint32_t kBandRows = 256;

// A band of page-like rows (blue, green, red): paper, ruled lines, text-like strokes and a photo
// region; row y of the page is band row y mod kBandRows.
const std::vector<uint8_t>& Band() {
  static const std::vector<uint8_t> band = [] {
    std::vector<uint8_t> b(size_t{kWidth} * 3 * kBandRows);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kBandRows; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        int noise = static_cast<int>((seed >> 16) & 7) - 4;
        int r = 245, g = 243, bl = 238;
        if (x > 9000) {
          r = static_cast<int>((x * 7 + y * 3) % 256);
          g = static_cast<int>((x / 3 + y * 5) % 256);
          bl = static_cast<int>((x + y) / 4 % 256);
        } else if (y % 64 < 2 || (x % 97 < 3 && y % 64 < 40) || ((x / 5 + y / 3) % 41 == 0)) {
          r = g = bl = 30;
        }
        uint8_t* p = &b[(size_t{y} * kWidth + x) * 3];
        p[0] = static_cast<uint8_t>(std::clamp(bl + noise, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
      }
    }
    return b;
  }();
  return band;
}

const uint8_t* Row(uint32_t y) { return Band().data() + size_t{y % kBandRows} * kWidth * 3; }

class CountingSink final : public plat::ByteSink {
 public:
  bool Write(const uint8_t*, size_t n) override {
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};

// The peer's destination manager over a buffer that is handed back whole each time: it only counts.
struct CountingDestination {
  jpeg_destination_mgr mgr{};
  std::vector<JOCTET> buffer = std::vector<JOCTET>(65536);
  uint64_t bytes = 0;

  static CountingDestination* From(j_compress_ptr c) { return reinterpret_cast<CountingDestination*>(c->dest); }
  static void Init(j_compress_ptr c) {
    CountingDestination* d = From(c);
    d->mgr.next_output_byte = d->buffer.data();
    d->mgr.free_in_buffer = d->buffer.size();
  }
  static boolean Empty(j_compress_ptr c) {
    CountingDestination* d = From(c);
    d->bytes += d->buffer.size();
    Init(c);
    return TRUE;
  }
  static void Term(j_compress_ptr c) {
    CountingDestination* d = From(c);
    d->bytes += d->buffer.size() - d->mgr.free_in_buffer;
  }
  void Attach(j_compress_ptr c) {
    static_assert(offsetof(CountingDestination, mgr) == 0);
    mgr.init_destination = Init;
    mgr.empty_output_buffer = Empty;
    mgr.term_destination = Term;
    c->dest = &mgr;
  }
};

FltFileInfo PageInfo() {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.width = kWidth;
  info.height = kHeight;
  info.bitCount = 24;
  info.dpi = 600;
  return info;
}

// Our encoding of the page, kept for the decode benchmarks.
const std::vector<uint8_t>& OurPage() {
  static const std::vector<uint8_t> page = [] {
    jpeg::JpegEncoder enc;
    plat::VectorSink data, header;
    jpeg::JpegSetupEncoder(enc, PageInfo(), data, 75);
    unsigned done;
    for (uint32_t y = 0; y < kHeight; y += kBandRows)
      jpeg::JpegEncodeRows(enc, Row(y), std::min(kBandRows, kHeight - y), &done);
    jpeg::JpegEncodeRows(enc, nullptr, 0, &done);
    enc.sink = &header;
    jpeg::WriteJpegHeader(enc);
    std::vector<uint8_t> file = header.bytes;
    file.insert(file.end(), data.bytes.begin(), data.bytes.end());
    return file;
  }();
  return page;
}

__attribute__((noinline)) uint64_t RunEncodeOurs() {
  jpeg::JpegEncoder enc;
  CountingSink sink;
  jpeg::JpegSetupEncoder(enc, PageInfo(), sink, 75);
  unsigned done;
  for (uint32_t y = 0; y < kHeight; y += kBandRows)
    jpeg::JpegEncodeRows(enc, Row(y), std::min(kBandRows, kHeight - y), &done);
  jpeg::JpegEncodeRows(enc, nullptr, 0, &done);
  return sink.bytes;
}

void BM_EncodeOurs(benchmark::State& state) {
  Band();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(RunEncodeOurs());
  state.SetItemsProcessed(state.iterations() * uint64_t{kWidth} * kHeight);
}

__attribute__((noinline)) uint64_t RunEncodePeer() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  CountingDestination dest;
  dest.Attach(&c);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  c.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(Row(c.next_scanline));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return dest.bytes;
}

void BM_EncodePeer(benchmark::State& state) {
  Band();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(RunEncodePeer());
  state.SetItemsProcessed(state.iterations() * uint64_t{kWidth} * kHeight);
}

// False when the file does not decode.
__attribute__((noinline)) bool RunDecodeOurs(const std::vector<uint8_t>& file, uint8_t* row) {
  jpeg::JpegDecoder dec;
  plat::MemorySource source(file.data(), file.size());
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  if (!jpeg::JpegReadHeader(&info, dec, source) || jpeg::JpegSetupDecoder(dec) != 0) return false;
  for (uint32_t y = 0; y < info.height; ++y)
    if (jpeg::JpegDecodeRow(dec, row) != 0) return false;
  return true;
}

__attribute__((noinline)) void RunDecodePeer(const std::vector<uint8_t>& file, uint8_t* row) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  JSAMPROW out = row;
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, &out, 1);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void BM_DecodeOurs(benchmark::State& state) {
  const std::vector<uint8_t>& file = OurPage();
  std::vector<uint8_t> row(size_t{kWidth} * 3);
  for (auto _ : state) {
    if (!RunDecodeOurs(file, row.data())) return state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(row.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
  state.SetItemsProcessed(state.iterations() * uint64_t{kWidth} * kHeight);
}

void BM_DecodePeer(benchmark::State& state) {
  const std::vector<uint8_t>& file = OurPage();
  std::vector<uint8_t> row(size_t{kWidth} * 3);
  for (auto _ : state) {
    RunDecodePeer(file, row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
  state.SetItemsProcessed(state.iterations() * uint64_t{kWidth} * kHeight);
}

// Three rounds of the four (or JPEG_BENCH_ROUNDS), each round ours then the peer's.
const int kRegistered = [] {
  const char* cap = std::getenv("KELDA_JPEG_VECTORS");
  if (cap != nullptr && std::strcmp(cap, "sse2") == 0) setenv("JSIMD_FORCESSE2", "1", 1);
  const char* rounds = std::getenv("JPEG_BENCH_ROUNDS");
  const int count = rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 3;
  for (int round = 0; round < count; ++round) {
    benchmark::RegisterBenchmark("Encode/ours", BM_EncodeOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Encode/peer", BM_EncodePeer)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Decode/ours", BM_DecodeOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Decode/peer", BM_DecodePeer)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  return 0;
}();

}  // namespace
