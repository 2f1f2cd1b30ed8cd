// The area figures: gradient previews of a rectangle, an ellipse and a 20-vertex polygon covering
// a full-screen store (goal: under 30 ms a frame), and the spans of a 50-vertex polygon for every
// row of an A0 page at 600 dpi, 25,800 x 36,000 pixels (goal: under 100 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolRect.h"
#include "image/DibMono.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Document.h"

namespace {

// Joins both bases in one object, so that the view can be given it as its CQUILLARNDoc.
class BenchDoc : public ui::Document, public kelda::CQUILLARNDoc {};

// A minimal concrete edit whose event and render overrides do nothing. Only the two queries at the
// end matter to the measurement: they report a gradient and a frame to whatever asks.
class BenchEdit : public kelda::CVEdit {
 public:
  using CVEdit::CVEdit;
  kelda::CVEdit* CreateNext(kelda::CQUILLARNView*) override { return nullptr; }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }
  BOOL IsGradient() const override { return TRUE; }
  BOOL HasFrame() const override { return TRUE; }
};

// A document with one blank 1-bit page of that size and its view.
struct Page {
  Page(int w, int h) {
    auto dib = std::make_unique<img::CDibMono>();
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    dib->Create(w, h, bw, 0, 0, 0, 0, 0, 0);
    dib->EndAccess(1);
    doc.InsertPage(0, std::move(dib), 0, 600);
    view.SetImageDocument(&doc);
    // The three preview shapes share these settings, so differences between their timings come
    // from the shape and not from the fill.
    edit.capabilities = 0x200;
    edit.transparent = 1;
    edit.fillMode = 2;
    edit.transparencyValue = 30;
    edit.gradientWidth = 40;
    edit.gradientFlatWidth = 5;
  }
  // Declaration order matters: edit is built with the address of view, and view holds a pointer to
  // doc that it does not own. Destruction runs in reverse, so neither pointer outlives its target.
  BenchDoc doc;
  kelda::CQUILLARNView view;
  BenchEdit edit{&view};
};

// Builds a closed star outline around (cx, cy): odd vertices sit at 0.6 of the radius, and the
// first point is repeated at the end, so n = 20 yields 21 points. An even n keeps long and short
// radii alternating across the closing edge.
std::vector<POINT> Star(int n, double cx, double cy, double r) {
  std::vector<POINT> pts;
  for (int i = 0; i < n; ++i) {
    const double a = i * 2 * 3.141592653589793 / n;
    const double s = i % 2 ? 0.6 : 1.0;
    pts.push_back(POINT{static_cast<LONG>(cx + r * s * std::cos(a)), static_cast<LONG>(cy + r * s * std::sin(a))});
  }
  pts.push_back(pts.front());
  return pts;
}

// Times RenderShape alone, with kind 0 a rectangle, 1 an ellipse and 2 the star polygon. The page,
// bitmap and shape are built once before the loop, so their cost stays out of the figure.
void Preview(benchmark::State& state, int kind) {
  Page page(1920, 1080);
  plat::UniqueBitmap store(plat::CreateBitmap(1920, 1080, 1, 32, nullptr));
  // Declared after store, so the context is deleted first and the bitmap is no longer selected
  // when its own turn comes.
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), store.get());
  kelda::CVEditTool* shape = nullptr;
  const RECT all{0, 0, 1920, 1080};
  if (kind == 2) {
    auto* p = new kelda::CVEditToolPolygon(&page.edit);
    const std::vector<POINT> pts = Star(20, 960, 540, 700);
    p->SetPoints(pts);
    p->SetBoundRect(all);
    shape = p;
  } else {
    // The cast gives the conditional a common type, as pointers to the two sibling classes do not
    // convert to each other.
    shape = kind == 0 ? static_cast<kelda::CVEditTool*>(new kelda::CVEditToolRect(&page.edit))
                      : new kelda::CVEditToolEllipse(&page.edit);
    // The rectangle starts from its corner (0, 0), the ellipse from the centre (960, 540); both
    // take (1920, 1080) as second point.
    shape->SetPoints(std::vector<POINT>{{kind == 0 ? 0 : 960, kind == 0 ? 0 : 540}, {1920, 1080}});
    shape->SetBoundRect(all);
    shape->SetPrevRect(POINT{0, 0}, POINT{1920, 1080});
  }
  page.edit.shape = shape;
  shape->SetPenWidth(3);
  const double zoom = 1.0;
  for (auto _ : state) shape->RenderShape(dc.get(), &all, &zoom, -1, FALSE, FALSE);
}

void BM_GradientPreviewRectangle(benchmark::State& state) { Preview(state, 0); }
void BM_GradientPreviewEllipse(benchmark::State& state) { Preview(state, 1); }
void BM_GradientPreviewPolygon20(benchmark::State& state) { Preview(state, 2); }
BENCHMARK(BM_GradientPreviewRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientPreviewEllipse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientPreviewPolygon20)->Unit(benchmark::kMillisecond);

void BM_PolygonSpansOfAnA0Page(benchmark::State& state) {
  Page page(25800, 36000);
  auto* p = new kelda::CVEditToolPolygon(&page.edit);
  page.edit.shape = p;
  p->SetPoints(Star(50, 12900, 18000, 12000));
  size_t crossings = 0;
  // One iteration walks all 36,000 rows, so the reported time is for a whole page. The star
  // reaches only from about row 6,023 to row 29,976, so roughly a third of the calls are for rows
  // it does not touch.
  for (auto _ : state)
    for (int y = 0; y < 36000; ++y) {
      auto spans = p->GetRowSpans(y);
      if (spans) crossings += spans->size();
    }
  // Using the sum keeps the optimiser from discarding the span results as unused.
  benchmark::DoNotOptimize(crossings);
}
BENCHMARK(BM_PolygonSpansOfAnA0Page)->Unit(benchmark::kMillisecond);

}  // namespace
