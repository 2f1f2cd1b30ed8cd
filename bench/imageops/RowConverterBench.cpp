// Throughput of the row converters on a stream of full-width rows (25,800 pixels), beside memcpy of
// the same source bytes in the same run. Run by hand in Release:
//   build/bin/row_converter_bench --benchmark_counters_tabular=true
// Arguments: depth where it varies, then 0 for hot rows (in cache) or 1 for a cold 64 MB stream.
// Counters: bytes_per_second is source bytes; lines_per_s the rows converted a second on one core;
// rss_growth_kb the peak resident memory gained while streaming `height` rows (flat: converters hold
// one row's state, never the image).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imageops/8BppColor.h"
#include "imageops/ColorAdjust.h"
#include "imageops/ConvertBrightnessContrast.h"
#include "imageops/ConvertColorDepth.h"
#include "imageops/Dither.h"
#include "imageops/ErrorDiffusion.h"
#include "imageops/GrayFilter.h"
#include "imageops/GrayScale.h"
#include "imageops/ManualThreshold.h"

using namespace imgops;

namespace {

constexpr int kWidth = 25800;
constexpr int kPattern = 8;            // distinct rows of the test picture
constexpr int64_t kColdBytes = 64 << 20;  // a stream that no cache holds

int64_t SourceBytes(int bits) { return bits == 1 ? (kWidth + 7) / 8 : int64_t(kWidth) * bits / 8; }

// A ring of photograph-like rows: smooth tones with noise, as a scan gives them. Hot: eight rows that
// stay in cache, as a row just read into a buffer; cold: 64 MB of rows that come from memory.
std::vector<std::vector<BYTE>> Rows(int bits, bool cold = false) {
  std::mt19937 rng(3);
  const int64_t rowBytes = SourceBytes(bits);
  const int64_t count = cold ? std::max<int64_t>(kPattern, kColdBytes / rowBytes) : kPattern;
  std::vector<std::vector<BYTE>> rows(static_cast<size_t>(count), std::vector<BYTE>(static_cast<size_t>(rowBytes)));
  for (int r = 0; r < kPattern; ++r)
    for (size_t i = 0; i < rows[r].size(); ++i) rows[r][i] = BYTE(128 + 100 * std::sin(double(i) / 300 + r) + rng() % 16);
  for (size_t r = kPattern; r < rows.size(); ++r) rows[r] = rows[r % kPattern];
  return rows;
}

std::vector<RGBQUAD> GreyPalette() {
  std::vector<RGBQUAD> p(256);
  for (int i = 0; i < 256; ++i) p[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  return p;
}

ConvertDepthInfo Info(int bits) {
  ConvertDepthInfo info;
  info.width = kWidth;
  info.height = 1 << 20;
  info.bitsPerPixel = bits;
  info.threshold = 128;
  return info;
}

ConvertDepthInfo ScanInfo(bool active) {
  ConvertDepthInfo info = Info(24);
  for (int k = 0; k < 3; ++k) {
    info.brightness[k] = active ? 55 : 50;
    info.contrast[k] = active ? 60 : 50;
  }
  if (active) {
    info.gamma[1] = 120;
    info.whiteThreshold[0] = info.whiteThreshold[1] = info.whiteThreshold[2] = 240;
    info.nearWhiteLevel = 220;
    info.nearWhiteSpread = 8;
  }
  return info;
}

// The last argument of every stream benchmark: 0 hot rows, 1 cold rows.
bool Cold(const benchmark::State& state, int index) { return state.range(index) != 0; }

void Stream(benchmark::State& state, CConvertDepth& conv, int bits, int64_t dstBytes, bool cold) {
  const auto rows = Rows(bits, cold);
  std::vector<BYTE> dst(size_t(dstBytes) + 16);
  size_t r = 0;
  for (auto _ : state) {
    conv.ConvertLine(dst.data(), rows[r].data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    r = (r + 1) % rows.size();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes(bits));
  state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
  const int bits = int(state.range(0));
  const auto rows = Rows(bits, Cold(state, 1));
  std::vector<BYTE> dst(size_t(SourceBytes(bits)));
  size_t r = 0;
  for (auto _ : state) {
    std::memcpy(dst.data(), rows[r].data(), dst.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    r = (r + 1) % rows.size();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes(bits));
}
BENCHMARK(BM_Memcpy)->ArgsProduct({{8, 24}, {0, 1}});

void BM_ColorDepthNeutral(benchmark::State& state) {
  CConvertColorDepth conv;
  const ConvertDepthInfo info = ScanInfo(false);
  conv.Init(&info);
  Stream(state, conv, 24, 3 * kWidth, Cold(state, 0));
}
BENCHMARK(BM_ColorDepthNeutral)->Arg(0)->Arg(1);

void BM_ColorDepthAdjusted(benchmark::State& state) {
  CConvertColorDepth conv;
  const ConvertDepthInfo info = ScanInfo(true);
  conv.Init(&info);
  Stream(state, conv, 24, 3 * kWidth, Cold(state, 0));
}
BENCHMARK(BM_ColorDepthAdjusted)->Arg(0)->Arg(1);

void BM_BrightnessContrast24(benchmark::State& state) {
  CConvertBrightnessContrast conv;
  ConvertDepthInfo info = Info(24);
  info.brightness[0] = info.brightness[1] = info.brightness[2] = 20;
  info.contrast[0] = info.contrast[1] = info.contrast[2] = 30;
  conv.Init(&info);
  Stream(state, conv, 24, 3 * kWidth, Cold(state, 0));
}
BENCHMARK(BM_BrightnessContrast24)->Arg(0)->Arg(1);

void BM_BrightnessContrastGreyPalette(benchmark::State& state) {
  std::vector<RGBQUAD> palette = GreyPalette();
  CConvertBrightnessContrast conv;
  ConvertDepthInfo info = Info(8);
  info.palette = palette.data();
  info.paletteEntries = 256;
  info.paletteMode = 1;
  info.brightness[0] = 20;
  conv.Init(&info);
  Stream(state, conv, 8, kWidth, Cold(state, 0));
}
BENCHMARK(BM_BrightnessContrastGreyPalette)->Arg(0)->Arg(1);

void BM_GrayFilter(benchmark::State& state) {
  std::vector<RGBQUAD> palette = GreyPalette();
  CGrayFilter conv;
  ConvertDepthInfo info = Info(8);
  info.palette = palette.data();
  info.brightness[0] = 55;
  info.contrast[0] = 60;
  conv.Init(&info);
  Stream(state, conv, 8, kWidth, Cold(state, 0));
}
BENCHMARK(BM_GrayFilter)->Arg(0)->Arg(1);

void BM_GrayScale(benchmark::State& state) {
  const int bits = int(state.range(0));
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(i);
  CGrayScale conv;
  ConvertDepthInfo info = Info(bits);
  info.greyTable = table;
  conv.Init(&info);
  Stream(state, conv, bits, kWidth, Cold(state, 1));
}
BENCHMARK(BM_GrayScale)->ArgsProduct({{8, 24}, {0, 1}});

void BM_8BppColor(benchmark::State& state) {
  C8BppColor conv;
  ConvertDepthInfo info = Info(1);
  info.monoPolarity = 1;
  conv.Init(&info);
  Stream(state, conv, 1, kWidth, Cold(state, 0));
}
BENCHMARK(BM_8BppColor)->Arg(0)->Arg(1);

template <class Converter>
void BM_Bilevel(benchmark::State& state) {
  const int bits = int(state.range(0));
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - i);
  Converter conv;
  ConvertDepthInfo info = Info(bits);
  if (bits == 8) {
    info.greyTable = table;
    info.paletteEntries = 256;
  }
  conv.Init(&info);
  Stream(state, conv, bits, (kWidth + 7) / 8, Cold(state, 1));
}
BENCHMARK_TEMPLATE(BM_Bilevel, CManualThreshold)->ArgsProduct({{8, 24}, {0, 1}});
BENCHMARK_TEMPLATE(BM_Bilevel, CDither)->ArgsProduct({{8, 24}, {0, 1}});
BENCHMARK_TEMPLATE(BM_Bilevel, CErrorDiffusion)->ArgsProduct({{8, 24}, {0, 1}});

void BM_SeparateLine(benchmark::State& state) {
  const bool four = state.range(0) == 4;
  CColorAdjust adjust;
  adjust.SetSeparation(four, TRUE);
  const auto rows = Rows(24, Cold(state, 1));
  std::vector<BYTE> planes[4];
  for (auto& p : planes) p.resize(kWidth);
  size_t r = 0;
  for (auto _ : state) {
    ColorPlanes cp;
    for (int k = 0; k < 4; ++k) cp.plane[k] = planes[k].data();
    adjust.SeparateLine(cp, rows[r].data(), kWidth);
    benchmark::ClobberMemory();
    r = (r + 1) % rows.size();
  }
  state.SetBytesProcessed(state.iterations() * SourceBytes(24));
}
BENCHMARK(BM_SeparateLine)->ArgsProduct({{1, 4}, {0, 1}});

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Error diffusion over a whole page of `height` rows: the memory gained stays the same however tall.
void BM_ErrorDiffusionPage(benchmark::State& state) {
  const int height = int(state.range(0));
  const auto rows = Rows(24);
  std::vector<BYTE> dst((kWidth + 7) / 8);
  long growth = 0;
  for (auto _ : state) {
    const long before = PeakRssKb();
    CErrorDiffusion conv;
    ConvertDepthInfo info = Info(24);
    info.height = height;
    conv.Init(&info);
    for (int y = 0; y < height; ++y) conv.ConvertLine(dst.data(), rows[y % rows.size()].data());
    benchmark::ClobberMemory();
    growth = std::max(growth, PeakRssKb() - before);
  }
  state.SetBytesProcessed(state.iterations() * height * SourceBytes(24));
  state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * height, benchmark::Counter::kIsRate);
  state.counters["rss_growth_kb"] = double(growth);
}
BENCHMARK(BM_ErrorDiffusionPage)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
