// Loading a 512 x 512 tile for reading, plain and turned, per depth (raw megabytes per second).

#include <benchmark/benchmark.h>

#include <memory>

#include "image/Tile24Bpp.h"
#include "image/Tile8Bpp.h"
#include "image/TileMono.h"
#include "tests/image/TestImages.h"

using namespace img;

namespace {

// Times opening a stored tile for reading at a given turn. The tile is filled and closed once,
// before the loop, and each pass then opens it, takes its buffer and ends the access. The depth
// must be 1, 8 or 24, since no other value creates a tile.
std::unique_ptr<CTile> MakeTile(int bits) {
  std::unique_ptr<CTile> tile;
  if (bits == 1) tile = std::make_unique<CTileMono>();
  if (bits == 8) tile = std::make_unique<CTile8Bpp>();
  if (bits == 24) tile = std::make_unique<CTile24Bpp>();
  const int stride = tile->GetLineStride(512);
  const auto kind = bits == 1 ? testimg::Kind::kLineArt : testimg::Kind::kPhoto;
  const auto pixels = testimg::Make(kind, bits, 512, 512, stride);
  tile->BeginWrite(RECT{0, 0, 512, 512}, 0, CTile::kForward);
  tile->WriteLines(pixels.data(), 512);
  tile->EndAccess(1);
  return tile;
}

void TurnedRead(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const auto rotation = static_cast<unsigned>(state.range(1));
  auto tile = MakeTile(bits);
  for (auto _ : state) {
    tile->BeginRead(rotation, CTile::kBackward);
    benchmark::DoNotOptimize(tile->GetBuffer());
    tile->EndAccess(1);
  }
  // Counts the unturned tile's bytes, 512 lines of its stride, at each rotation, so the rates of
  // one depth compare directly.
  state.SetBytesProcessed(state.iterations() * 512LL * tile->GetLineStride(512));
}

}  // namespace

BENCHMARK(TurnedRead)->ArgNames({"bits", "rotation"})->ArgsProduct({{1, 8, 24}, {0, 90, 180, 270}});
