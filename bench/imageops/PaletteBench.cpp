// Palette reduction of a 600 dpi A1 colour scan (14,000 x 19,900): the histogram pass, the build of
// the palette with its inverse colour table, and the mapping pass, against Leptonica's median cut on
// the same pixels in the same run. Memory is what each builder holds while it is alive.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "imageops/DecPaletteTree.h"
#include "imageops/DecPaletteTreePalHue.h"
#include "imageops/FullColorTo256Color.h"
#include "tests/imageops/PaletteTestUtil.h"
#include "tests/imageops/RowTestUtil.h"

// Last: its TRUE and FALSE are macros.
#include <leptonica/allheaders.h>

using namespace imgops;

namespace {

constexpr int kWidth = 14000;
constexpr int kHeight = 19900;
constexpr int kBand = 199;  // distinct rows, repeated down the page

// A photograph on the left half of the sheet and a map on the right, as scanned.
const test::BgrImage& Band() {
  static const test::BgrImage band = [] {
    test::BgrImage photo = test::Photo(kWidth / 2, kBand, 11), map = test::Map(kWidth / 2, kBand, 5);
    test::BgrImage b{kWidth, kBand, std::vector<BYTE>(static_cast<size_t>(kWidth) * kBand * 3)};
    for (int y = 0; y < kBand; ++y) {
      std::copy(photo.Row(y), photo.Row(y) + photo.Stride(), b.Row(y));
      std::copy(map.Row(y), map.Row(y) + map.Stride(), b.Row(y) + photo.Stride());
    }
    return b;
  }();
  return band;
}

const BYTE* Row(int y) { return Band().Row(y % kBand); }

int64_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

void Histogram(CDecPaletteTree& builder) {
  builder.Init(kHeight, kWidth, kWidth * 3, 256);
  for (int y = 0; y < kHeight; ++y) builder.AddLines(Row(y), 1);
}

// The mapping pass over the page through the built palette's mapper.
void MapPage(CDecPaletteTree& builder, benchmark::State* state = nullptr) {
  std::vector<RGBQUAD> palette(256);
  builder.GetPalette(palette.data());
  const int64_t before = HeapBytes();
  CFullColorTo256Color conv;
  conv.SetConvertIndex(builder.CreateConvertIndex());
  if (state != nullptr) state->counters["mapper_MB"] = static_cast<double>(HeapBytes() - before) / (1 << 20);
  ConvertDepthInfo info = test::ScanNeutral(kWidth);
  info.height = kHeight;
  info.palette = palette.data();
  info.paletteEntries = 256;
  conv.Init(&info);
  std::vector<BYTE> out(kWidth);
  for (int y = 0; y < kHeight; ++y) conv.ConvertLine(out.data(), Row(y));
  benchmark::DoNotOptimize(out.data());
}

void SetRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
}

void BM_HistogramPass(benchmark::State& state) {
  Band();
  for (auto _ : state) {
    const int64_t before = HeapBytes();
    CDecPaletteTree builder;
    Histogram(builder);
    state.counters["builder_MB"] = static_cast<double>(HeapBytes() - before) / (1 << 20);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void BM_BuildWithInverseTable(benchmark::State& state) {
  Band();
  for (auto _ : state) {
    state.PauseTiming();
    CDecPaletteTree builder;
    Histogram(builder);
    state.ResumeTiming();
    builder.Build(true);
    benchmark::DoNotOptimize(builder.GetPalette(nullptr));
  }
}

void BM_MappingPass(benchmark::State& state) {
  CDecPaletteTree builder;
  Histogram(builder);
  builder.Build(true);
  for (auto _ : state) MapPage(builder, &state);
  SetRate(state);
}

// Our whole reduction, for the comparison with Leptonica's.
void BM_OurMedianCutReduction(benchmark::State& state) {
  Band();
  for (auto _ : state) {
    CDecPaletteTree builder;
    Histogram(builder);
    builder.Build(true);
    MapPage(builder);
  }
  SetRate(state);
}

void BM_LeptonicaMedianCutQuant(benchmark::State& state) {
  // Leptonica needs the whole page in memory: 32-bit RGBA pixels.
  PIX* pix = pixCreate(kWidth, kHeight, 32);
  if (pix == nullptr) {
    state.SkipWithError("no memory for the page");
    return;
  }
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < kHeight; ++y) {
    const BYTE* r = Row(y);
    l_uint32* line = data + static_cast<int64_t>(y) * wpl;
    for (int x = 0; x < kWidth; ++x) composeRGBPixel(r[3 * x + 2], r[3 * x + 1], r[3 * x], line + x);
  }
  for (auto _ : state) {
    PIX* quant = pixMedianCutQuant(pix, 0);
    benchmark::DoNotOptimize(quant);
    pixDestroy(&quant);
  }
  pixDestroy(&pix);
  SetRate(state);
}

void BM_PalHueBuild(benchmark::State& state) {
  // The image's own 256-colour palette: the cube and 40 others, the largest of the structured kinds.
  std::vector<RGBQUAD> palette(CFullColorTo256Color::StandardPalette().begin(), CFullColorTo256Color::StandardPalette().begin() + 216);
  for (int i = 0; i < 40; ++i) palette.push_back(RGBQUAD{BYTE(20 + 5 * i), BYTE(230 - 4 * i), BYTE(9 + 3 * i), 0});
  for (auto _ : state) {
    const int64_t before = HeapBytes();
    int64_t peak = 0;
    {
      CDecPaletteTreePalHue builder;
      builder.BeginWithPalette(kHeight, kWidth, kWidth * 3, 256, palette.data());
      peak = HeapBytes() - before;
      builder.Build(true);
      auto mapper = builder.CreateConvertIndex();
      benchmark::DoNotOptimize(mapper.get());
    }
    state.counters["builder_MB"] = static_cast<double>(peak) / (1 << 20);
  }
}

}  // namespace

BENCHMARK(BM_HistogramPass)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_BuildWithInverseTable)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MappingPass)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OurMedianCutReduction)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_LeptonicaMedianCutQuant)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PalHueBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
