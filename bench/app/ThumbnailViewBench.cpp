// The page thumbnail view over twenty large pages, headless. Run by hand in Release:
//   build/bin/thumbnail_view_bench --benchmark_counters_tabular=true
// Twenty 25,800 x 36,000 1-bit pages in a view three cells wide and five high. Once every
// thumbnail exists, one scroll step of a row (down, then back up): the store shifted and the view
// repainted over the rows in view. The goal is a frame under 16 ms on one core; the counters give
// the memory the thumbnails take beyond the pages.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNPreView.h"
#include "bench/ResidentMemory.h"
#include "bench/app/DrawingPage.h"
#include "image/Dib.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

constexpr int kPages = 20;

class ImageDoc : public ui::Document, public CQUILLARNDoc {};

struct Scene {
  ui::test::Harness harness;
  ImageDoc doc;
  CQUILLARNPreView view;
  int64_t pagesResident = 0;
  int64_t thumbnailsResident = 0;
  bool ok = false;
  Scene() {
    auto first = benchpage::MakeDrawingPage();
    if (!first) return;
    for (int i = 1; i < kPages; ++i) {
      auto copy = first->Duplicate(nullptr);
      if (!copy || !doc.InsertPage(doc.GetPageCount(), std::move(copy), 0, 600)) return;
    }
    if (!doc.InsertPage(doc.GetPageCount(), std::move(first), 0, 600)) return;
    pagesResident = ResidentBytes();
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    // Three columns, seven rows of cells in a view five rows high: it scrolls.
    if (!view.Create(nullptr, RECT{0, 0, 3 * 120 + 17, 600})) return;
    view.ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view.OnInitialUpdate();
    if (!view.IsScrollBarShown(ui::SB_VERT)) return;
    // Every thumbnail made once, row by row.
    for (int y = 0; y < 7 * 120; y += 120) {
      view.ScrollToPosition(POINT{0, y});
      view.UpdateWindow();
    }
    view.ScrollToPosition(POINT{0, 0});
    view.UpdateWindow();
    thumbnailsResident = ResidentBytes();
    ok = true;
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_ScrollOneRow(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("the pages cannot be made");
  bool down = true;
  for (auto _ : state) {
    s.view.ScrollToPosition(POINT{0, down ? 120 : 0});
    s.view.UpdateWindow();
    down = !down;
  }

  state.counters["pages_MB"] = double(s.pagesResident) / (1 << 20);
  state.counters["thumbnails_MB"] = double(s.thumbnailsResident - s.pagesResident) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
