// Drawing with the brush on the main view through its mouse input, headless, on a 25,800 x 36,000
// 1-bit page at 400 dpi in a 1920 x 1080 view, at fit and at 1:1. Run by hand in Release:
//   build/bin/edit_input_bench
// One mouse move of a stroke under way (its preview drawn), and the press that ends a drawn
// stroke (the stroke committed to the page's list, the next one started, its area repainted).
// Goal: each under 20 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/CommandIds.h"
#include "bench/edit/BigPageScene.h"

using namespace kelda;

namespace {

// The brush chosen at width 3.
struct Scene : benchedit::BigPageScene {
  Scene() {
    if (!ok) return;
    view.SetLineWidth(3);
    view.OnCmdMsg(ID_EDIT_CORRECT, ui::kCommand);
    ok = view.GetCurrentEdit() != nullptr;
  }
  void Mouse(uint32_t message, POINT at, uint32_t flags) { harness.Mouse(view, message, at, flags); }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void Zoom(Scene& s, bool fit) {
  if (fit) s.view.ZoomToFit();
  else s.view.SetZoom(nullptr, 1.0);
  s.view.UpdateWindow();
}

// A point of a zigzag across the middle of the view.
POINT Along(int step) { return POINT{200 + (step * 7) % 1500, 300 + (step % 50) * 9}; }

void StrokeMove(benchmark::State& state, bool fit) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no brush on the page");
  Zoom(s, fit);
  int step = 0;
  s.Mouse(ui::WM_LBUTTONDOWN, Along(step), ui::MK_LBUTTON);
  for (auto _ : state) {
    s.Mouse(ui::WM_MOUSEMOVE, Along(++step), ui::MK_LBUTTON);
    s.view.UpdateWindow();
  }
  s.Mouse(ui::WM_LBUTTONUP, Along(step), 0);
}

void StrokeEnd(benchmark::State& state, bool fit) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no brush on the page");
  Zoom(s, fit);
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A drawn stroke of 40 moves, then the press that ends it and starts the next.
    for (int i = 0; i < 40; ++i) s.Mouse(ui::WM_MOUSEMOVE, Along(++step), ui::MK_LBUTTON);
    s.Mouse(ui::WM_LBUTTONUP, Along(step), 0);
    s.view.UpdateWindow();
    state.ResumeTiming();
    s.Mouse(ui::WM_LBUTTONDOWN, Along(++step), ui::MK_LBUTTON);
    s.view.UpdateWindow();
  }
  s.Mouse(ui::WM_LBUTTONUP, Along(step), 0);
  state.counters["page_operations"] = s.doc.GetPage(0).m_undo.GetCount();
}

BENCHMARK_CAPTURE(StrokeMove, fit, true)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(StrokeMove, one_to_one, false)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(StrokeEnd, fit, true)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(StrokeEnd, one_to_one, false)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
