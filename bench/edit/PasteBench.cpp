// Pasting big clips on the main view, headless, in a 1920 x 1080 view. Run by hand in Release:
//   build/bin/paste_bench --benchmark_counters_tabular=true
// (PASTE_BENCH_MOVES sets the number of drag moves, for a profiler to see them above the set-up.)
// One mouse move while dragging a placed 10,000 x 10,000 clip on a 12,000 x 12,000 24-bit page,
// and a clip of the whole 25,800 x 36,000 1-bit page, at fit and 1:1 (goal: under 20 ms each);
// the paste burnt into the page beside a plain copy of the page in the same run (goal: within 2x
// of the copy; the burn-in copies the page first), with the memory the burn-in takes beyond that
// copy (goal: a strip and three rows). Rectangles are opaque, ellipses transparent (their clips
// have a mask). The white 1-bit page is the best case (every tile uniform); the 1-bit drawing,
// most of whose tiles hold lines, shows what a real page costs.

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ResidentMemory.h"
#include "bench/edit/BigPageScene.h"
#include "edit/VEditPaste.h"
#include "image/Dib24Bpp.h"
#include "image/DibMono.h"
#include "tests/edit/PasteSupport.h"

using namespace kelda;
using benchedit::kViewH;
using benchedit::kViewW;

namespace {

constexpr int kColourSide = 12000, kClipSide = 10000;
const int kDragMoves = std::getenv("PASTE_BENCH_MOVES") ? std::atoi(std::getenv("PASTE_BENCH_MOVES")) : 40;

// A 24-bit page of smooth colour with fine detail, so that nothing about it is uniform.
std::unique_ptr<img::CDib> ColourPage() {
  auto dib = std::make_unique<img::CDib24Bpp>();
  if (dib->Create(kColourSide, kColourSide, nullptr, 0, 0, 0, 0, 0, 0) != 1) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()));
  for (int y = 0; y < kColourSide; ++y) {
    for (int x = 0; x < kColourSide; ++x) {
      row[3 * size_t(x)] = BYTE(x / 47 + (x & 3));
      row[3 * size_t(x) + 1] = BYTE(y / 47 + (y & 5));
      row[3 * size_t(x) + 2] = BYTE((x + y) / 94);
    }
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

// The main view over one page, with the clipboard's paste of a rectangle or ellipse copied from it.
struct Scene : benchedit::BigPageScene {
  explicit Scene(std::unique_ptr<img::CDib> page) {
    if (!ok || !page) {
      ok = false;
      return;
    }
    // The white page the shared scene made gives way to this one.
    doc.GetPage(0).m_pDib = std::move(page);
    view.OnInitialUpdate();
    view.UpdateWindow();
  }
  std::unique_ptr<CVEditPaste> Clipboard(int shapeKind, RECT box) { return pastetest::CopiedPaste(view, shapeKind, box); }
  // The clipboard's clone for the view, placed by a click and a release at client point `at`.
  std::unique_ptr<CVEditPaste> Placed(CVEditPaste& clipboard, POINT at) {
    std::unique_ptr<CVEditPaste> paste(clipboard.CloneForView(&view, clipboard.shapeKind == 2));
    if (!paste) return nullptr;
    paste->OnLButtonDown(0, at.x, at.y);
    paste->OnLButtonUp(0, at.x, at.y);
    return paste;
  }
  void Zoom(bool fit) {
    if (fit) view.ZoomToFit();
    else view.SetZoom(nullptr, 1.0);
    view.UpdateWindow();
  }
  std::unique_ptr<CVEditPaste> rectangle, ellipse;
};

Scene& ColourScene() {
  static Scene* scene = [] {
    auto* s = new Scene(ColourPage());
    if (s->ok) {
      s->rectangle = s->Clipboard(0, RECT{1000, 1000, 1000 + kClipSide, 1000 + kClipSide});
      s->ellipse = s->Clipboard(2, RECT{1000, 1000, 1000 + kClipSide, 1000 + kClipSide});
      s->ok = s->rectangle && s->ellipse;
    }
    return s;
  }();
  return *scene;
}

// A 1-bit page with clips of the whole of it.
Scene* WholePageClips(std::unique_ptr<img::CDib> page) {
  auto* s = new Scene(std::move(page));
  if (s->ok) {
    const RECT whole{0, 0, benchedit::kPageW, benchedit::kPageH};
    s->rectangle = s->Clipboard(0, whole);
    s->ellipse = s->Clipboard(2, whole);
    s->ok = s->rectangle && s->ellipse;
  }
  return s;
}

Scene& BilevelScene() {
  static Scene* scene = WholePageClips(benchedit::WhitePage());
  return *scene;
}

// A 1-bit drawing: a grid of 4-pixel lines every 600 pixels, with a hatched block every few
// cells, so that most tiles hold some black and a few are wholly white or black.
std::unique_ptr<img::CDib> DrawingPage() {
  auto dib = std::make_unique<img::CDibMono>();
  std::vector<RGBQUAD> palette{{0, 0, 0, 0}, {255, 255, 255, 0}};
  const int w = benchedit::kPageW, h = benchedit::kPageH;
  if (dib->Create(w, h, palette.data(), 0, 0, 0, 0, 0, 0) != 1) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()));
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), BYTE{0xFF});
    for (int x = 0; x < w; ++x) {
      const bool line = x % 600 < 4 || y % 600 < 4;
      const bool hatch = (x / 600 + y / 600) % 5 == 0 && (x + y) % 16 < 2;
      const bool solid = (x / 600 * 7 + y / 600) % 11 == 0;
      if (line || hatch || solid) row[size_t(x) / 8] &= BYTE(~(0x80 >> (x % 8)));
    }
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

Scene& DrawingScene() {
  static Scene* scene = WholePageClips(DrawingPage());
  return *scene;
}

// 0 stands for the 1-bit drawing.
Scene& SceneOf(int bits) { return bits == 24 ? ColourScene() : bits == 1 ? BilevelScene() : DrawingScene(); }

void DragMove(benchmark::State& state, int bits, bool ellipse, bool fit) {
  Scene& s = SceneOf(bits);
  if (!s.ok) return state.SkipWithError("no page or clip");
  s.Zoom(fit);
  std::unique_ptr<CVEditPaste> paste = s.Placed(ellipse ? *s.ellipse : *s.rectangle, POINT{kViewW / 8, kViewH / 8});
  if (!paste || !paste->HasShape()) return state.SkipWithError("the clip was not placed");
  s.view.UpdateWindow();
  // Grabbed inside the clip and the shape, near the view's middle.
  const POINT grab{kViewW / 8 + 300, kViewH / 8 + 300};
  paste->OnMouseMove(0, grab.x, grab.y);
  paste->OnLButtonDown(ui::MK_LBUTTON, grab.x, grab.y);
  if (!paste->IsMoving()) return state.SkipWithError("the clip was not grabbed");
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ % 40) - 20;
    paste->OnMouseMove(ui::MK_LBUTTON, grab.x + d, grab.y + d / 2);
  }
  paste->OnLButtonUp(0, grab.x, grab.y);
}

void Copy(benchmark::State& state, int bits) {
  Scene& s = SceneOf(bits);
  if (!s.ok) return state.SkipWithError("no page");
  for (auto _ : state) benchmark::DoNotOptimize(s.doc.GetPage(0).m_pDib->Duplicate(nullptr));
}

// The highest resident size seen while `work` runs, over the size before it.
template <class Work>
int64_t ExtraResident(Work work) {
  malloc_trim(0);
  const int64_t before = ResidentBytes();
  std::atomic<bool> done{false};
  std::atomic<int64_t> peak{before};
  std::thread watch([&] {
    while (!done) {
      peak = std::max<int64_t>(peak, ResidentBytes());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  work();
  done = true;
  watch.join();
  return peak - before;
}

void Burn(benchmark::State& state, int bits, bool ellipse) {
  Scene& s = SceneOf(bits);
  if (!s.ok) return state.SkipWithError("no page or clip");
  s.Zoom(true);
  // What a plain copy of the page takes at its height, for the burn-in's copy to be left out.
  const int64_t copyBytes = ExtraResident([&] { benchmark::DoNotOptimize(s.doc.GetPage(0).m_pDib->Duplicate(nullptr)); });
  int64_t extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CVEditPaste* paste = s.Placed(ellipse ? *s.ellipse : *s.rectangle, POINT{40, 40}).release();
    const POINT out{kViewW - 2, kViewH - 2};
    if (!paste || !paste->OnLButtonDown(0, out.x, out.y) || !paste->IsDrawn()) {
      delete paste;
      state.SkipWithError("the paste was not finished");
      break;
    }
    s.doc.AddEdit(paste);
    state.ResumeTiming();
    // The page's copy is part of the burn-in; what is left over it is the burn-in's own.
    extra = std::max(extra, ExtraResident([&] { benchmark::DoNotOptimize(s.doc.CommitEdits(0, TRUE)); }) - copyBytes);
  }
  const int64_t row = s.doc.GetPage(0).m_pDib->GetLineStride();
  state.counters["copy_KB"] = double(copyBytes) / 1024;
  state.counters["extra_KB"] = double(extra) / 1024;
  state.counters["strip_3rows_KB"] = double(std::max<int64_t>(65535, row) + 3 * row) / 1024;
}

BENCHMARK_CAPTURE(DragMove, colour_rectangle_fit, 24, false, true)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, colour_rectangle_one_to_one, 24, false, false)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, colour_ellipse_fit, 24, true, true)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, colour_ellipse_one_to_one, 24, true, false)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(Copy, colour, 24)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, colour_rectangle, 24, false)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, colour_ellipse, 24, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(DragMove, bilevel_rectangle_fit, 1, false, true)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, bilevel_rectangle_one_to_one, 1, false, false)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, bilevel_ellipse_fit, 1, true, true)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(DragMove, bilevel_ellipse_one_to_one, 1, true, false)->Unit(benchmark::kMillisecond)->Iterations(kDragMoves);
BENCHMARK_CAPTURE(Copy, bilevel, 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, bilevel_rectangle, 1, false)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, bilevel_ellipse, 1, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Copy, drawing, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, drawing_rectangle, 0, false)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Burn, drawing_ellipse, 0, true)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
