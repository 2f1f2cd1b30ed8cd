// Leader lines on a 25,800 x 36,000 1-bit page at 400 dpi, headless. Run by hand in Release:
//   build/bin/leader_bench
// One mouse move while dragging a complete leader's knee in a 1920 x 1080 view, through the
// view's mouse input with the repaint it asks for, at fit and at 1:1 (goal: under 20 ms each), and 1,000 committed leaders burnt into the page beside a plain
// copy of the page in the same run (goal: within 3x of the copy).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/FrameOptions.h"
#include "bench/edit/BigPageScene.h"
#include "edit/VEditLeader.h"

using namespace kelda;
using benchedit::kViewH;
using benchedit::kViewW;

namespace {

struct Scene : benchedit::BigPageScene {
  // A complete leader of the type with its tip at (x, y).
  CVEdit* Leader(int type, int x, int y) {
    view.SetLineWidth(5);
    CVEdit* e = NewLeaderOfType(type, &view);
    e->CreateShape(nullptr);
    const POINT pts[3] = {{x, y}, {x + 300, y + 200}, {x + 600, y + 200}};
    e->SetLeaderPoints(pts, 3);
    return e;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

// The leader tool armed, a filled arrow at pen 5 placed by three clicks through the view, its knee
// grabbed; each move drags it through the view's mouse input and repaints what it invalidated.
void DragKnee(benchmark::State& state, bool fit) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  if (fit) s.view.ZoomToFit();
  else s.view.SetZoom(nullptr, 1.0);
  s.view.UpdateWindow();
  GetFrameOptions().leaderType = 0;
  s.view.SetLineWidth(5);
  s.view.SwitchEditTool(12);  // idle before: this arms the tool
  auto mouse = [&](uint32_t message, POINT at, uint32_t flags) {
    s.harness.Mouse(s.view, message, at, flags);
    s.view.UpdateWindow();
  };
  const POINT clicks[3] = {{kViewW / 4, kViewH / 4}, {kViewW / 4 + 300, kViewH / 4 + 200},
                           {kViewW / 4 + 600, kViewH / 4 + 200}};
  for (const POINT& c : clicks) {
    mouse(ui::WM_MOUSEMOVE, c, 0);
    mouse(ui::WM_LBUTTONDOWN, c, ui::MK_LBUTTON);
    mouse(ui::WM_LBUTTONUP, c, 0);
  }
  CVEdit* e = s.view.GetCurrentEdit();
  if (!e || !e->HasShape()) return state.SkipWithError("the leader was not placed");
  const POINT knee = clicks[1];
  mouse(ui::WM_MOUSEMOVE, knee, 0);
  mouse(ui::WM_LBUTTONDOWN, knee, ui::MK_LBUTTON);
  if (!e->IsMoving()) return state.SkipWithError("the knee was not grabbed");
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ % 40) - 20;
    mouse(ui::WM_MOUSEMOVE, POINT{knee.x + d, knee.y + d / 2}, ui::MK_LBUTTON);
  }
  mouse(ui::WM_LBUTTONUP, knee, 0);
  s.view.DeleteCurrentEdit();
}

void Copy(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  s.ShowPage();
  for (auto _ : state) benchmark::DoNotOptimize(s.doc.GetPage(0).m_pDib->Duplicate(nullptr));
}

void BurnThousand(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  for (auto _ : state) {
    state.PauseTiming();
    s.ShowPage();
    for (int i = 0; i < 1000; ++i) {
      CVEdit* e = s.Leader(i % 9, 100 + (i % 30) * 800, 100 + (i / 30) * 1000);
      e->Finish();
      s.doc.AddEdit(e);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.doc.CommitEdits(0, TRUE));
  }
}

BENCHMARK_CAPTURE(DragKnee, fit, true)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_CAPTURE(DragKnee, one_to_one, false)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(Copy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BurnThousand)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
