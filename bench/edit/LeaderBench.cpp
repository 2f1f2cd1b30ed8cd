// Leader lines on a 25,800 x 36,000 1-bit page at 400 dpi, headless. Run by hand in Release:
//   build/bin/leader_bench
// One mouse move while dragging a complete leader's knee in a 1920 x 1080 view, at fit and at
// 1:1 (goal: under 20 ms each), and 1,000 committed leaders burnt into the page beside a plain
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

void DragKnee(benchmark::State& state, bool fit) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no page");
  if (fit) s.view.ZoomToFit();
  else s.view.SetZoom(nullptr, 1.0);
  s.view.UpdateWindow();
  const POINT o = s.view.ClientToImage(kViewW / 4, kViewH / 4);
  std::unique_ptr<CVEdit> e(s.Leader(0, o.x, o.y));
  // Drawn once with its tracker, so that the tracker has its handles.
  e->Draw(s.view.WindowDC(), nullptr, &s.view, FALSE);
  e->shape->DrawTracker(s.view.WindowDC());
  const POINT knee = s.view.ImageToClient(POINT{o.x + 300, o.y + 200});
  e->OnMouseMove(0, knee.x, knee.y);
  e->OnLButtonDown(ui::MK_LBUTTON, knee.x, knee.y);
  if (!e->IsMoving()) return state.SkipWithError("the knee was not grabbed");
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ % 40) - 20;
    e->OnMouseMove(ui::MK_LBUTTON, knee.x + d, knee.y + d / 2);
  }
  e->OnLButtonUp(0, knee.x, knee.y);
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
