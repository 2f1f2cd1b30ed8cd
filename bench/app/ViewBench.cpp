// The main image view on a large page, headless. Run by hand in Release:
//   build/bin/view_bench --benchmark_counters_tabular=true
// A 25,800 x 36,000 1-bit page (an A0 roll at 600 dpi) in a 1920 x 1080 view: the first screen at
// fit (the page taken again, fitted and painted) and at 1:1, and one scroll step by line and by
// page at 1:1 and at 1/4 (the store shifted, the uncovered strip repainted); one redraw of a
// 300 x 300 magnifier after a mouse move at 1/16, 1:1 and 8 (goal: under 5 ms on one core); the
// loupe moved at magnification 8.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/DetailView.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "bench/ResidentMemory.h"
#include "bench/app/DrawingPage.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

class ImageDoc : public ui::Document, public CQUILLARNDoc {};

struct Scene {
  ui::test::Harness harness;
  ImageDoc doc;
  CQUILLARNView view;
  bool ok = false;
  Scene() {
    auto page = benchpage::MakeDrawingPage();
    if (!page || !doc.InsertPage(0, std::move(page), 0, 600)) return;
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    if (!view.Create(nullptr, RECT{0, 0, kScreenWidth, kScreenHeight})) return;
    view.ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view.OnInitialUpdate();
    view.UpdateWindow();
    ok = true;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void Counters(benchmark::State& state) {
  state.counters["resident_MB"] = double(ResidentBytes()) / (1 << 20);
}

// zoom 0: fit (the page taken again by hint 33000 and painted whole); 1: 1:1 (the zoom command,
// then the whole window painted).
void BM_FirstScreen(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the page cannot be made");
  for (auto _ : state) {
    if (state.range(0) == 0) {
      s.view.OnUpdate(nullptr, kHintPageChanged, nullptr);
      s.view.UpdateWindow();
    } else {
      state.PauseTiming();
      s.view.SetZoom(nullptr, 0.5);
      state.ResumeTiming();
      // The command paints the window itself.
      s.view.OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
    }
  }
  Counters(state);
}

// One scroll step (down, then back up on the next iteration) by line or by page at a zoom in
// 1/100: the store shifted and the uncovered part repainted.
void BM_ScrollStep(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the page cannot be made");
  const double zoom = double(state.range(0)) / 100;
  const bool page = state.range(1) != 0;
  s.view.SetZoom(nullptr, zoom);
  s.view.UpdateWindow();
  bool down = true;
  for (auto _ : state) {
    const uint32_t code = page ? (down ? ui::SB_PAGEDOWN : ui::SB_PAGEUP) : (down ? ui::SB_LINEDOWN : ui::SB_LINEUP);
    s.view.OnVScroll(code, 0);
    down = !down;
  }
  state.counters["step_px"] = double(page ? s.view.GetScaledPageStep().cy : s.view.GetScaledLineStep().cy) *
                              s.view.GetScrollUnit().cy;
  Counters(state);
}

// One magnifier redraw after a mouse move (the point moves by a few pixels each time) at a zoom
// given in 1/16.
void BM_DetailRedraw(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the page cannot be made");
  static ui::FrameWindow* owner = [] {
    auto* w = new ui::FrameWindow;
    w->CreateFrame("bench");
    return w;
  }();
  static CDetailFrame* frame = [] {
    auto* f = new CDetailFrame;
    f->Create("detail", *owner, RECT{0, 0, 300, 300});
    f->ShowWindow(ui::SW_SHOW);
    return f;
  }();
  CDetailView* detail = frame->GetDetailView();
  if (!detail) return state.SkipWithError("the magnifier cannot be made");
  s.harness.Pump();
  detail->AttachView(&s.view);
  detail->SetDetailZoom(double(state.range(0)) / 16);
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ % 8) * 3;
    detail->SetMagnifyPoint(benchpage::kDrawingWidth / 2 + d, benchpage::kDrawingHeight / 2 + d);
  }
  Counters(state);
}

// The loupe (magnification 8, 500 x 500) moved over the page at fit: the old lens's strips put
// back, the screen under the new one saved, the magnified source drawn. Goal: under 16 ms a move.
void BM_LoupeMove(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the page cannot be made");
  FrameOptions& o = GetFrameOptions();
  o.magnifyGlassScale = 8;
  o.magnifyGlassSizeX = o.magnifyGlassSizeY = 500;
  s.view.OnViewZoomFit();
  s.view.UpdateWindow();
  POINT at{kScreenWidth / 2, kScreenHeight / 2};
  if (!s.view.ShowLoupe(s.view.ClientToImage(at.x, at.y))) return state.SkipWithError("no loupe");
  int step = 0;
  for (auto _ : state) {
    // Across the page and back, 7 pixels a move.
    at.x = kScreenWidth / 2 + ((step / 60) % 2 ? 1 : -1) * (step % 60) * 7;
    ++step;
    s.view.MoveLoupe(s.view.ClientToImage(at.x, at.y));
  }
  s.view.EndLoupe();
  Counters(state);
}

}  // namespace

BENCHMARK(BM_DetailRedraw)
    ->ArgNames({"zoom_16ths"})
    ->Arg(1)
    ->Arg(16)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LoupeMove)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FirstScreen)->ArgNames({"one_to_one"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ScrollStep)
    ->ArgNames({"zoom_pct", "page"})
    ->ArgsProduct({{100, 25}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
