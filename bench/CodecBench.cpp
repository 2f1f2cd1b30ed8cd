// Encode and decode speed of the tile codecs on 512 x 512 tiles, in raw megabytes per second, with
// memcpy of the same bytes as the ceiling: once from one tile that stays in the cache, and once
// through 256 MB of tiles, more than any last-level cache holds, as the tiles of a page are.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/DataComp.h"
#include "tests/image/TestImages.h"

using namespace img;

namespace {

using testimg::Kind;

struct Tile {
  int bits, width = 512, lines = 512, lineBytes;
  std::vector<uint8_t> pixels;
};

const Tile& GetTile(int which) {
  static const Tile tiles[] = {
      {1, 512, 512, 64, testimg::Make(Kind::kLineArt, 1, 512, 512, 64)},
      {8, 512, 512, 512, testimg::Make(Kind::kPhoto, 8, 512, 512, 512)},
      {24, 512, 512, 1536, testimg::Make(Kind::kColour, 24, 512, 512, 1536)},
  };
  return tiles[which];
}

const char* const kTileNames[] = {"lineart1", "grey8", "colour24"};

void Encode(benchmark::State& state) {
  const Tile& t = GetTile(static_cast<int>(state.range(0)));
  auto codec = NewCodec(static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(codec->GetMaxSize(t.lines, t.lineBytes));
  int64_t packed = 0;
  for (auto _ : state) {
    packed = codec->Compress(out.data(), t.pixels.data(), t.lines, t.width, t.lineBytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.pixels.size()));
  state.counters["ratio"] = static_cast<double>(packed) / t.pixels.size();
  state.SetLabel(kTileNames[state.range(0)]);
}

void Decode(benchmark::State& state) {
  const Tile& t = GetTile(static_cast<int>(state.range(0)));
  auto codec = NewCodec(static_cast<int>(state.range(1)));
  std::vector<uint8_t> packed(codec->GetMaxSize(t.lines, t.lineBytes));
  packed.resize(codec->Compress(packed.data(), t.pixels.data(), t.lines, t.width, t.lineBytes));
  std::vector<uint8_t> out(t.pixels.size());
  for (auto _ : state) {
    if (!codec->Decompress(out.data(), packed.data(), t.lines, t.width, t.lineBytes, packed.size()))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.pixels.size()));
  state.SetLabel(kTileNames[state.range(0)]);
}

void Memcpy(benchmark::State& state) {
  const Tile& t = GetTile(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(t.pixels.size());
  for (auto _ : state) {
    std::memcpy(out.data(), t.pixels.data(), t.pixels.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.pixels.size()));
  state.SetLabel(kTileNames[state.range(0)]);
}

// Each copy from the next tile of a 256 MB ring into the next of a second one.
void MemcpyUncached(benchmark::State& state) {
  const Tile& t = GetTile(static_cast<int>(state.range(0)));
  const size_t tiles = (size_t{256} << 20) / t.pixels.size();
  std::vector<uint8_t> from(tiles * t.pixels.size(), 0x5A), to(tiles * t.pixels.size(), 0);
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(to.data() + i * t.pixels.size(), from.data() + i * t.pixels.size(), t.pixels.size());
    benchmark::DoNotOptimize(to.data());
    i = (i + 1) % tiles;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.pixels.size()));
  state.SetLabel(kTileNames[state.range(0)]);
}

// {tile, codec}: each tile with the codecs its depth uses, plus PackBits and the plain copy.
void Pairs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tile", "codec"});
  for (int codec : {kCodecCopy, kCodecRunLength, kCodecPackBits}) b->Args({0, codec});
  for (int codec : {kCodecCopy, kCodecRle8, kCodecPackBits}) b->Args({1, codec});
  for (int codec : {kCodecCopy, kCodecPackBits, kCodecPng}) b->Args({2, codec});
}

}  // namespace

BENCHMARK(Memcpy)->ArgName("tile")->DenseRange(0, 2);
BENCHMARK(MemcpyUncached)->ArgName("tile")->DenseRange(0, 2);
BENCHMARK(Encode)->Apply(Pairs);
BENCHMARK(Decode)->Apply(Pairs);
