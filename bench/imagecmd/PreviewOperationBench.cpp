// The preview pane's colour change on a full colour page against the engine run alone over the
// same rows in the same run (the goal: within 10 %). Run by hand in Release:
//   build/bin/preview_operation_bench --benchmark_counters_tabular=true
// The page is 14,032 x 20,000 pixels (A0 at 400 dpi, about 840 MB); KELDA_BENCH_ROWS sets a
// shorter page for a quick look.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/imagecmd/A0Page.h"
#include "imagecmd/ImagePreView.h"
#include "imageops/image/ColorOperate.h"

namespace {

using benchpage::kWidth;

img::CDib& Page() {
  static std::unique_ptr<img::CDib> page = benchpage::MakePage([](int y, BYTE* row) {
    for (int x = 0; x < kWidth; ++x) {
      row[size_t(x) * 3] = BYTE((x / 64 + y / 64) % 2 ? 40 : 220);
      row[size_t(x) * 3 + 1] = BYTE(x / 512 * 16);
      row[size_t(x) * 3 + 2] = BYTE(y / 512 * 16);
    }
  });
  return *page;
}

imgops::CColorModifyDataArray List() {
  imgops::CColorModifyDataArray list;
  list.Add({RGB(0, 0, 40), RGB(255, 0, 0), 30});
  list.Add({RGB(16, 16, 220), RGB(0, 255, 0), 10});
  return list;
}

void PaneChange(benchmark::State& state) {
  img::CDib& page = Page();
  const imgops::CColorModifyDataArray list = List();
  for (auto _ : state) {
    kelda::CImagePreView pane;
    pane.SetImage(&page, TRUE);
    benchmark::DoNotOptimize(pane.ApplyColorChange(list));
  }
  state.counters["rows"] = page.GetHeight();
}

void EngineAlone(benchmark::State& state) {
  img::CDib& page = Page();
  const imgops::CColorModifyDataArray list = List();
  for (auto _ : state) {
    imgops::CColorOperate24BppModify engine;
    engine.Setup(list, &page, 255);
    auto result = page.NewSameKind();
    result->Create(page.GetWidth(), page.GetHeight(), nullptr, 0, 0, 0, page.GetReductionMode(), 0, 0);
    std::vector<BYTE> row(size_t(page.GetLineStride()) + 4);
    page.BeginAccess(0, 0);
    for (int y = 0; y < page.GetHeight(); ++y) {
      page.ReadLines(row.data(), 1);
      engine.ProcessRow(row.data(), 0);
      result->WriteLines(row.data(), 1);
    }
    page.EndAccess(0);
    benchmark::DoNotOptimize(result->EndAccess(1));
  }
}

BENCHMARK(EngineAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PaneChange)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
