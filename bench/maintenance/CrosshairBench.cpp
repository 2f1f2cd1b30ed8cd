// The maintenance window's crosshair: one move (the old cross erased, the new one drawn, the
// caption rebuilt with the pixel read) on the widest grey calibration chart, 25,536 x 708, in a
// 1920 x 1080 view at 1:1 and at fit, headless. Goal: under 2 ms a move. Run by hand in Release:
//   build/bin/crosshair_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "image/Dib8Bpp.h"
#include "maintenance/AdjustDoc.h"
#include "maintenance/AdjustView.h"
#include "platform/ui/test/Harness.h"

namespace {

constexpr int kChartWidth = 25536, kChartLength = 708;

std::unique_ptr<img::CDib> Chart() {
  auto dib = std::make_unique<img::CDib8Bpp>();
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  if (!dib->Create(kChartWidth, kChartLength, ramp, 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()));
  for (int y = 0; y < kChartLength; ++y) {
    for (int x = 0; x < kChartWidth; ++x) row[static_cast<size_t>(x)] = BYTE((x / 64 + y / 32) * 37);
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

struct Scene {
  ui::test::Harness harness;
  maint::CAdjustDoc doc;
  std::unique_ptr<maint::CAdjustView> view;
  bool ok = false;
  Scene() {
    auto chart = Chart();
    if (!chart || !doc.InsertPage(0, std::move(chart), 0, 600)) return;
    view = std::make_unique<maint::CAdjustView>(doc);
    view->SetDocument(&doc);
    if (!view->Create(nullptr, RECT{0, 0, 1920, 1080}, 0, 0)) return;
    view->ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view->ShowChart();
    ok = true;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

// zoom 0: fit; 1: 1:1.
void BM_CrosshairMove(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no view");
    return;
  }
  if (state.range(0) == 0) s.view->ZoomToFit();
  else s.view->SetZoom(nullptr, 1.0);
  s.view->UpdateWindow();
  int i = 0;
  for (auto _ : state) {
    s.view->TrackImagePoint(100 + (i % 512), 300 + (i % 64));
    ++i;
  }
  s.view->TrackImagePoint(-1, -1);
}
BENCHMARK(BM_CrosshairMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
