// Undo and redo through the main view's commands with 1,000 operations on a 25,800 x 36,000 1-bit
// page, headless, in a 1920 x 1080 view at fit and at 1:1. Run by hand in Release:
//   build/bin/undo_bench --benchmark_counters_tabular=true
// Each press of undo or redo with the repaint it asks for (goal: under 20 ms); the operations are
// of six kinds drawn with the mouse (strokes, lines, fills, figures), so that undo re-opens some and
// only moves the list position for others. Counters: the resident size's growth over the presses
// (goal: flat), and the growth of the bytes the program holds allocated, which tells memory kept
// from the allocator's free lists apart from memory still in use.

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/ResidentMemory.h"
#include "bench/edit/BigPageScene.h"
#include "edit/VEdit.h"

using namespace kelda;

namespace {

constexpr int kOperations = 1000;
// The kinds the view draws with two points: strokes (6, 5) are confirmed as they stand, the
// figures are completed by a second click first.
constexpr int kKinds[] = {6, 5, 7, 13, 9, 1};

struct Scene : benchedit::BigPageScene {
  Scene() {
    if (!ok) return;
    view.ZoomToFit();
    view.SetLineWidth(5);
    for (int i = 0; i < kOperations && ok; ++i) {
      const int kind = kKinds[i % 6];
      const POINT a{200 + (i % 40) * 630, 200 + (i / 40) * 1400};
      ok = Draw(kind, a, POINT{a.x + 400, a.y + 600});
    }
    ok = ok && doc.GetPage(0).m_undo.GetCount() == kOperations;
    view.UpdateWindow();
  }
  bool Draw(int kind, POINT a, POINT b) {
    view.SwitchEditTool(kind);
    CVEdit* edit = view.GetCurrentEdit();
    if (!edit) return false;
    const POINT ca = view.ImageToClient(a), cb = view.ImageToClient(b);
    edit->OnLButtonDown(0, ca.x, ca.y);
    edit->OnMouseMove(1, cb.x, cb.y);
    if (kind != 5 && kind != 6) {
      edit->OnLButtonDown(0, cb.x, cb.y);
      edit->OnLButtonUp(0, cb.x, cb.y);
    }
    if (!edit->IsStarted()) return false;
    view.OnEditConfirm();
    return true;
  }
  int Position() const { return const_cast<Scene*>(this)->doc.GetPage(0).m_undo.m_nPos; }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

// Presses of undo (or redo) with their repaints, as many as the iterations, from where the last
// run left the list; the list is walked back and forth between its ends.
void Press(benchmark::State& state, bool fit, bool undo) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the operations were not drawn");
  if (fit) s.view.ZoomToFit();
  else s.view.SetZoom(nullptr, 1.0);
  s.view.UpdateWindow();
  const int64_t before = ResidentBytes();
  const int64_t heapBefore = int64_t(mallinfo2().uordblks);
  const int start = s.Position();
  for (auto _ : state) {
    if (undo) s.view.OnEditUndo();
    else s.view.OnEditRedo();
    s.view.UpdateWindow();
  }
  state.counters["positions_moved"] = undo ? start - s.Position() : s.Position() - start;
  state.counters["resident_growth_MB"] = double(ResidentBytes() - before) / (1 << 20);
  state.counters["allocated_growth_MB"] = double(int64_t(mallinfo2().uordblks) - heapBefore) / (1 << 20);
}

BENCHMARK_CAPTURE(Press, undo_fit, true, true)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK_CAPTURE(Press, redo_fit, true, false)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK_CAPTURE(Press, undo_one_to_one, false, true)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK_CAPTURE(Press, redo_one_to_one, false, false)->Unit(benchmark::kMillisecond)->Iterations(1000);
// A second pass at fit: what the first one grew by and this one does not is kept, not lost. The
// first pass grows by the view's paint bitmap (one of its backing store's size, 1920 x 1080 at
// 32 bits, 8 MB), made by the first repaint with an operation under way and kept for the next.
BENCHMARK_CAPTURE(Press, undo_fit_again, true, true)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK_CAPTURE(Press, redo_fit_again, true, false)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
