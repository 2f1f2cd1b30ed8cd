// Reading Sun raster and PCX files through the dispatcher beside memcpy of the same row bytes: an
// A4 page at 300 dpi (2480 x 3508) of document-like content, read in bands of 64 rows from a file in
// the page cache, open and close included. Each benchmark reports the rows' bytes per second, so the
// rates compare directly.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508, kBand = 64;

uint64_t Packed(int bits) { return (uint64_t{kWidth} * bits + 7) / 8; }

// A light background with dark strokes and lettering-like marks, as a scanned page has.
std::vector<uint8_t> Page(int bits) {
  const uint64_t packed = Packed(bits);
  std::vector<uint8_t> rows(packed * kHeight, bits == 1 ? 0 : 0xF2);
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = &rows[y * packed];
    const bool textLine = (y / 40) % 3 == 1 && y % 40 < 28;
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool mark = (textLine && ((x * 13) ^ (y * 7)) % 11 < 3 && x % 600 < 520) || x % 800 < 3 || y % 900 < 2;
      if (!mark) continue;
      if (bits == 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else if (bits == 8) row[x] = static_cast<uint8_t>(0x20 + (x ^ y) % 16);
      else row[3 * x] = 0x30, row[3 * x + 1] = static_cast<uint8_t>(0x20 + x % 32), row[3 * x + 2] = 0x90;
    }
  }
  return rows;
}

FltFileInfo Record(const std::string& path, int type, int bits, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = static_cast<int16_t>(type);
  info.dpi = 300;
  info.whiteIsZero = 1;
  info.width = kWidth;
  info.height = kHeight;
  info.bitCount = static_cast<uint16_t>(bits);
  info.page = 1;
  for (int i = 0; i < 256; ++i) info.palette[i] = FltRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return info;
}

// The file of a type and depth, written once per run.
const std::string& File(int type, int bits) {
  static std::map<std::pair<int, int>, std::string> files;
  auto& path = files[{type, bits}];
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() /
          ("raster_read_bench_" + std::to_string(type) + "_" + std::to_string(bits) + ".img"))
             .string();
  const std::vector<uint8_t> rows = Page(bits);
  FltFileInfo info = Record(path, type, bits, FLT_WRITE);
  FLTHANDLE h = FltOpenFile(&info);
  unsigned done = 0;
  if (!h || FltWriteFile(h, rows.data(), kHeight, &done) != 0 || FltCloseFile(h, 1) != 0) path.clear();
  return path;
}

void ReadFile(benchmark::State& state, int type, int bits) {
  const std::string& path = File(type, bits);
  if (path.empty()) {
    state.SkipWithError("the file could not be written");
    return;
  }
  std::vector<uint8_t> band(Packed(bits) * kBand);
  // A second reader keeps the plug-in loaded, as in a program that reads file after file: the
  // loop measures the reading, not loading the library.
  FltFileInfo kept = Record(path, type, bits, 0);
  FLTHANDLE keep = FltOpenFile(&kept);
  for (auto _ : state) {
    FltFileInfo info = Record(path, type, bits, 0);
    FLTHANDLE h = FltOpenFile(&info);
    for (uint32_t y = 0; h && y < kHeight; y += kBand) {
      unsigned done = 0;
      FltReadFile(h, band.data(), kBand, &done);
    }
    if (h) FltCloseFile(h, 1);
    benchmark::DoNotOptimize(band.data());
  }
  if (keep) FltCloseFile(keep, 1);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Packed(bits) * kHeight));
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024;
}

// The same bytes copied from a whole page into bands.
void Memcpy(benchmark::State& state, int bits) {
  const std::vector<uint8_t> rows = Page(bits);
  const uint64_t bandBytes = Packed(bits) * kBand;
  std::vector<uint8_t> band(bandBytes);
  for (auto _ : state) {
    for (uint64_t at = 0; at < rows.size(); at += bandBytes)
      std::memcpy(band.data(), rows.data() + at, std::min<uint64_t>(bandBytes, rows.size() - at));
    benchmark::DoNotOptimize(band.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}

BENCHMARK_CAPTURE(Memcpy, bits1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sun_standard_1, FLT_TYPE_SUN, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sun_encoded_1, FLT_TYPE_SUN_RLE, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, pcx_1, FLT_TYPE_PCX, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, bits8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sun_standard_8, FLT_TYPE_SUN, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sun_encoded_8, FLT_TYPE_SUN_RLE, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, pcx_8, FLT_TYPE_PCX, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, bits24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, sun_standard_24, FLT_TYPE_SUN, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, pcx_24, FLT_TYPE_PCX, 24)->Unit(benchmark::kMillisecond);

}  // namespace
