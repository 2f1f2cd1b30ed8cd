// The 8-bit reduction of a full colour page through the dialog's result hook against the palette
// builder and the row converter run alone over the same rows in the same run (the goal: within
// 10 %). Run by hand in Release:
//   build/bin/decrease_dialog_bench --benchmark_counters_tabular=true
// The page is 14,032 x 20,000 pixels (A0 at 400 dpi, about 840 MB); KELDA_BENCH_ROWS sets a
// shorter page for a quick look.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/imagecmd/A0Page.h"
#include "image/Dib256Color.h"
#include "imagecmd/Decrease256ColorDialog.h"
#include "imageops/DecPaletteTree.h"
#include "imageops/FullColorTo256Color.h"

namespace {

using benchpage::kWidth;

img::CDib& Page() {
  static std::unique_ptr<img::CDib> page = benchpage::MakePage([](int y, BYTE* row) {
    for (int x = 0; x < kWidth; ++x) {
      row[size_t(x) * 3] = BYTE((x / 64 + y / 64) % 2 ? 40 : 220);
      row[size_t(x) * 3 + 1] = BYTE(x / 256 * 4);
      row[size_t(x) * 3 + 2] = BYTE(y / 256 * 4 + x % 7);
    }
  });
  return *page;
}

// The dialog's hook, reached without a window.
class Reduction : public kelda::CDecrease256ColorDialog {
 public:
  using kelda::CDecrease256ColorDialog::CreateResultImage;
};

void DialogReduction(benchmark::State& state) {
  img::CDib& page = Page();
  for (auto _ : state) {
    Reduction dlg;
    dlg.m_pSourceDib = &page;
    benchmark::DoNotOptimize(dlg.CreateResultImage());
  }
  state.counters["rows"] = page.GetHeight();
}

void EnginesAlone(benchmark::State& state) {
  img::CDib& page = Page();
  for (auto _ : state) {
    std::vector<BYTE> row(size_t(page.GetLineStride()) + 4), out(size_t(kWidth) + 4);
    imgops::CDecPaletteTree builder;
    builder.Init(page.GetHeight(), kWidth, page.GetLineStride(), 256);
    page.BeginAccess(0, 0);
    for (int y = 0; y < page.GetHeight(); ++y) {
      page.ReadLines(row.data(), 1);
      builder.AddLines(row.data(), 1);
    }
    page.EndAccess(0);
    builder.Build(true);
    std::array<RGBQUAD, 256> palette;
    palette.fill(RGBQUAD{255, 255, 255, 0});
    const int colours = builder.GetPalette(palette.data());
    imgops::CFullColorTo256Color converter;
    converter.SetConvertIndex(builder.CreateConvertIndex());
    imgops::ConvertDepthInfo info;
    info.height = page.GetHeight();
    info.width = kWidth;
    info.bitsPerPixel = 24;
    info.paletteEntries = colours;
    info.palette = palette.data();
    for (int c = 0; c < 3; ++c) info.brightness[c] = info.contrast[c] = 50;
    converter.Init(&info);
    img::CDib256Color result;
    result.Create(kWidth, page.GetHeight(), palette.data(), 0, 0, 0, 0, 0, 0);
    page.BeginAccess(0, 0);
    for (int y = 0; y < page.GetHeight(); ++y) {
      page.ReadLines(row.data(), 1);
      converter.ConvertLine(out.data(), row.data());
      result.WriteLines(out.data(), 1);
    }
    page.EndAccess(0);
    benchmark::DoNotOptimize(result.EndAccess(1));
  }
}

BENCHMARK(EnginesAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DialogReduction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
