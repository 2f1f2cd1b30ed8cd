// PNG work-file tiles of a 24-bit scan: zlib levels and strategies with each row filter, on line art,
// a grey-looking colour scan and photo-like content, 512 x 512 tiles cut from a full-width page.
// Run by hand:
//   build/bin/png_tile_bench --benchmark_counters_tabular=true
// Counters: packed size per raw size; full-width (25,800-pixel) lines a second coded and decoded,
// from the time per tile (a line of 512-pixel tiles is 50.4 tiles); and microseconds per full-width
// line for both together, the cost of a scan that is written once and read back once.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "bench/PageContent.h"
#include "image/PngComp.h"

using namespace img;
using namespace benchpage;

namespace {

// Measures how small and how fast a 24-bit tile packs under each zlib level, strategy and PNG row
// filter. For one content and one row of the settings table, four tiles are cut from a generated
// page band before timing starts. One codec then packs and unpacks each tile in turn, sharing two
// buffers made once, and a tile must come back byte for byte. The summed times and sizes are
// turned into figures per full-width line at the end.
constexpr int kTile = 512;
constexpr int kTileBytes = kTile * 3;

struct Setting {
  const char* name;
  CPngComp::Tuning tuning;
};

// With every filter allowed, libpng picks one for each row itself, which costs time in coding.
constexpr int kAll = PNG_ALL_FILTERS;
// The position in this table is the benchmark's second argument, so a row put in the middle shifts
// the numbers of those after it. The label shows the name whatever the position.
const Setting kSettings[] = {
    {"level 1, up", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 1, none", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},
    {"level 1, sub", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB}},
    {"level 1, avg", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_AVG}},
    {"level 1, paeth", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_PAETH}},
    {"level 1, adaptive", {1, Z_DEFAULT_STRATEGY, kAll}},
    {"level 2, up", {2, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 3, up", {3, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 4, up", {4, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 5, up", {5, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 6, up", {6, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 6, adaptive", {6, Z_DEFAULT_STRATEGY, kAll}},
    {"level 7, up", {7, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 8, up", {8, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level 9, up", {9, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"filtered 1, up", {1, Z_FILTERED, PNG_FILTER_UP}},
    {"filtered 1, sub", {1, Z_FILTERED, PNG_FILTER_SUB}},
    {"rle, none (work files)", CPngComp::kWorkFileTuning},
    {"rle, sub", {1, Z_RLE, PNG_FILTER_SUB}},
    {"rle, up", {1, Z_RLE, PNG_FILTER_UP}},
    {"rle, avg", {1, Z_RLE, PNG_FILTER_AVG}},
    {"rle, paeth", {1, Z_RLE, PNG_FILTER_PAETH}},
    {"rle, adaptive", {1, Z_RLE, kAll}},
    {"huffman only, up", {1, Z_HUFFMAN_ONLY, PNG_FILTER_UP}},
    {"huffman only, sub", {1, Z_HUFFMAN_ONLY, PNG_FILTER_SUB}},
};
const char* const kContentNames[] = {"line art", "grey scan", "photo"};

// Tiles from across a 512-row band of the page.
std::vector<std::vector<BYTE>> MakeTiles(Content content) {
  // Rows are padded to four bytes: 25,800 pixels of 24 bits give 77,400 bytes, already a multiple
  // of four.
  const int64_t stride = (int64_t{kWidth} * 24 + 31) / 32 * 4;
  std::vector<BYTE> band(static_cast<size_t>(stride * kTile));
  std::vector<BYTE> chunk(static_cast<size_t>(stride * kChunk));
  for (int y = 0; y < kTile; y += kChunk) {
    // Eight chunks of 64 rows fill the band. The noise is seeded from the first row, so each run
    // packs the same pixels.
    FillChunk(chunk, stride, 24, y, content);
    std::copy(chunk.begin(), chunk.end(), band.begin() + y * stride);
  }
  std::vector<std::vector<BYTE>> tiles;
  // Columns count whole tiles. Only 50 fit in 25,800 pixels, so a column must stay below 50;
  // column 40 covers pixels 20,480 to 20,991.
  for (int column : {0, 12, 25, 40}) {
    std::vector<BYTE> tile(static_cast<size_t>(kTileBytes) * kTile);
    for (int y = 0; y < kTile; ++y)
      std::copy_n(band.begin() + y * stride + column * kTileBytes, kTileBytes, tile.begin() + y * kTileBytes);
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

void BM_PngTile(benchmark::State& state) {
  const auto content = static_cast<Content>(state.range(0));
  const Setting& setting = kSettings[state.range(1)];
  const auto tiles = MakeTiles(content);
  CPngComp codec(CPngComp::kColourRgb, setting.tuning);
  // Sized by the codec's own upper bound, so that no allocation falls inside the timed part.
  std::vector<BYTE> packed(static_cast<size_t>(codec.GetMaxSize(kTile, kTileBytes)));
  std::vector<BYTE> back(static_cast<size_t>(kTileBytes) * kTile);
  double encode = 0, decode = 0, packedBytes = 0;
  int64_t coded = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    for (const auto& tile : tiles) {
      const auto t0 = Clock::now();
      const int64_t n = codec.Compress(packed.data(), tile.data(), kTile, kTile, kTileBytes);
      const auto t1 = Clock::now();
      // The size is tested first, so a failed packing is never handed to the decoder. Leaving at
      // once also skips the counters, which divide by the number of tiles coded.
      if (n <= 0 || codec.Decompress(back.data(), packed.data(), kTile, kTile, kTileBytes, n) <= 0 || back != tile) {
        state.SkipWithError("the tile does not come back");
        return;
      }
      // Taken after the comparison, so the decode time includes checking the tile against its
      // source.
      const auto t2 = Clock::now();
      encode += std::chrono::duration<double>(t1 - t0).count();
      decode += std::chrono::duration<double>(t2 - t1).count();
      packedBytes += static_cast<double>(n);
      ++coded;
    }
  }
  // Kept as a fraction, 50.39, so the part tile at the right edge counts only for its share.
  const double tilesPerLine = double{kWidth} / kTile;
  // A row of tiles holds 512 lines. At 1 ms a tile, 50.39 ms over 512 lines is about 98
  // microseconds a line, or some 10,160 lines a second.
  const double encodeLine = encode / static_cast<double>(coded) * tilesPerLine / kTile;
  const double decodeLine = decode / static_cast<double>(coded) * tilesPerLine / kTile;
  state.counters["packed_per_raw"] = packedBytes / (static_cast<double>(coded) * kTileBytes * kTile);
  state.counters["write_lines_per_s"] = 1 / encodeLine;
  state.counters["read_lines_per_s"] = 1 / decodeLine;
  state.counters["us_per_line_both"] = (encodeLine + decodeLine) * 1e6;
  state.SetLabel(std::string(kContentNames[content]) + ": " + setting.name);
}

// Pairs each content with each setting; the table's size sets the bound, so new rows are picked up
// without a change here.
void Args(benchmark::internal::Benchmark* b) {
  for (int content : {kLineArt, kGreyScan, kPhoto})
    for (int s = 0; s < static_cast<int>(std::size(kSettings)); ++s) b->Args({content, s});
}

}  // namespace

BENCHMARK(BM_PngTile)->Apply(Args)->ArgNames({"content", "setting"})->Unit(benchmark::kMillisecond)->MinTime(0.3);
