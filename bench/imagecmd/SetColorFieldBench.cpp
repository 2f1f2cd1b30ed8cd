// The colour setter's field at its template size (236 x 224 pixels at base units 8 x 16): making
// the tables and the field's pixels, and repainting the expanded window (field, marker, lightness
// bar, the two grids and the six values), each against one 20 ms frame. Nothing here depends on
// the page.

#include <benchmark/benchmark.h>

#include "imagecmd/SetColorCore.h"
#include "imagecmd/SetColorDialog.h"
#include "platform/ui/test/Harness.h"

namespace {

using namespace kelda;

void BM_BuildTablesAndField(benchmark::State& state) {
  imgops::CHLSColorSpace hls;
  for (auto _ : state) {
    setcolor::Tables t;
    if (!t.Build(236, 224)) {
      state.SkipWithError("no tables");
      return;
    }
    std::vector<COLORREF> pixels = setcolor::FieldPixels(t, hls);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_BuildTablesAndField)->Unit(benchmark::kMillisecond);

void BM_RepaintExpandedWindow(benchmark::State& state) {
  ui::test::Harness harness;
  CSetColorDialog dialog;
  dialog.m_crColor = RGB(200, 40, 90);
  if (!dialog.Create()) {
    state.SkipWithError("no window");
    return;
  }
  dialog.m_bExpanded = TRUE;
  int step = 0;
  for (auto _ : state) {
    dialog.SetColor(RGB(step & 255, 40, 90));
    dialog.ApplyState();
    ++step;
  }
  dialog.DestroyWindow();
}
BENCHMARK(BM_RepaintExpandedWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
