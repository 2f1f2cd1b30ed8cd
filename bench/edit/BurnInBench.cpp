// Burning one long stroke into big pages, against a plain copy of the page in the same run. Run by
// hand in Release:
//   build/bin/burn_in_bench
// One stroke of 40,000 points at width 32 from corner to corner of a 25,800 x 36,000 1-bit page
// and of a 24-bit page of 14,032-pixel rows (goal: the burn-in within 2x of the copy), and a stroke
// over 1% of the rows (goal: within 1.1x of the copy). The burn-in works in strips of 64 KB.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEditBrush.h"
#include "edit/tools/VEditToolBrush.h"
#include "image/Dib24Bpp.h"
#include "image/DibMono.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

class ImageDoc : public ui::Document, public CQUILLARNDoc {};

std::unique_ptr<img::CDib> Page(int bits, int w, int h) {
  std::unique_ptr<img::CDib> dib;
  std::vector<RGBQUAD> palette{{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (bits == 1) dib = std::make_unique<img::CDibMono>();
  else dib = std::make_unique<img::CDib24Bpp>();
  if (dib->Create(w, h, bits == 1 ? palette.data() : nullptr, 0, 0, 0, 0, 0, 0) != 1) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 0xFF);
  for (int y = 0; y < h; ++y)
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  dib->EndAccess(1);
  return dib;
}

struct Scene {
  ui::test::Harness harness;
  ImageDoc doc;
  CQUILLARNView view;
  int width, height;
  Scene(int bits, int w, int h) : width(w), height(h) {
    doc.InsertPage(0, Page(bits, w, h), 0, 400);
    view.SetImageDocument(&doc);
  }
  // One stroke of `count` points from (0, top) to the far corner of rows top..bottom.
  CVEditBrush* Stroke(int count, int top, int bottom) {
    auto* edit = new CVEditBrush(&view);
    edit->CreateShape(nullptr);
    auto* stroke = static_cast<CVEditToolBrush*>(edit->shape);
    stroke->SetPenWidth(32);
    std::vector<POINT> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      points[static_cast<size_t>(i)] =
          POINT{static_cast<LONG>(int64_t(width - 1) * i / (count - 1)),
                static_cast<LONG>(top + int64_t(bottom - top - 1) * i / (count - 1))};
    stroke->SetPoints(points);
    stroke->SetBoundRect(RECT{-16, top - 16, width + 16, bottom + 16});
    stroke->SetDrawn(TRUE);
    return edit;
  }
};

// A page on screen has its display cache up to date; a page just written or just burnt has not,
// and the copy would draw it first. Both benches start from a page as it is shown.
void ShowPage(Scene& scene) { scene.doc.GetPage(0).m_pDib->GetDisplayBitmap(); }

void Copy(benchmark::State& state, int bits, int w, int h) {
  Scene scene(bits, w, h);
  ShowPage(scene);
  for (auto _ : state) benchmark::DoNotOptimize(scene.doc.GetPage(0).m_pDib->Duplicate(nullptr));
}

void Burn(benchmark::State& state, int bits, int w, int h, double rows) {
  Scene scene(bits, w, h);
  const int span = static_cast<int>(h * rows);
  for (auto _ : state) {
    state.PauseTiming();
    ShowPage(scene);
    scene.doc.AddEdit(scene.Stroke(40000, (h - span) / 2, (h + span) / 2));
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.doc.CommitEdits(0, TRUE));
  }
}

BENCHMARK_CAPTURE(Copy, bilevel, 1, 25800, 36000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Burn, bilevel_corner_to_corner, 1, 25800, 36000, 1.0)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Burn, bilevel_one_percent, 1, 25800, 36000, 0.01)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Copy, colour, 24, 14032, 2000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Burn, colour_corner_to_corner, 24, 14032, 2000, 1.0)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(Burn, colour_one_percent, 24, 14032, 2000, 0.01)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
