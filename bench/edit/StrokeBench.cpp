// Strokes on the main view, headless, in a 1920 x 1080 client at 1:1. Run by hand in Release:
//   build/bin/stroke_bench
// The newest segment of a translucent 5,000-point scribble (the stroke mask of the earlier
// segments is needed only where the newest one lies; goal: under 10 ms) and a 10,000-point
// opaque scribble drawn whole (goal: under 20 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/VEditToolBrush.h"
#include "image/Dib8Bpp.h"
#include "platform/ui/Document.h"
#include "platform/ui/test/Harness.h"

using namespace kelda;

namespace {

// Times the brush's own RenderShape on the window DC of a live view, with no mouse input involved.
// TheScene builds one view over a grey page on first use, and both benchmarks share it. Run gives
// a fresh edit and brush a Scribble of the wanted length, all before the timed loop, so that only
// the drawing calls are measured.
constexpr int kWidth = 1920, kHeight = 1080;

// One object with both bases, so that Scene can hand the same document to the view's two setters.
class ImageDoc : public ui::Document, public CQUILLARNDoc {};

// Carries the colour, fill and transparency settings for the brush. Its overrides do nothing,
// since Run calls the brush directly and sends the edit no input.
class BenchEdit : public CVEdit {
 public:
  using CVEdit::CVEdit;
  CVEdit* CreateNext(CQUILLARNView*) override { return nullptr; }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC, const RECT*, CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }
};

// A page of one light grey: the ramp maps index i to grey i, and each row is filled with index
// 200. Null if the bitmap can't be created or a row can't be written.
std::unique_ptr<img::CDib> GreyPage(int w, int h) {
  auto dib = std::make_unique<img::CDib8Bpp>();
  std::vector<RGBQUAD> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[static_cast<size_t>(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  if (dib->Create(w, h, ramp.data(), 0, 0, 0, 0, 0, 0) != 1) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 200);
  for (int y = 0; y < h; ++y)
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  dib->EndAccess(1);
  return dib;
}

struct Scene {
  ui::test::Harness harness;
  ImageDoc doc;
  CQUILLARNView view;
  // Stays false after any early return below, and Run then skips instead of drawing on a half-made
  // view.
  bool ok = false;
  Scene() {
    auto page = GreyPage(kWidth, kHeight);
    if (!page || !doc.InsertPage(0, std::move(page), 0, 400)) return;
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    if (!view.Create(nullptr, RECT{0, 0, kWidth, kHeight})) return;
    view.ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view.OnInitialUpdate();
    view.SetZoom(nullptr, 1.0);
    view.UpdateWindow();
    ok = true;
  }
};

Scene& TheScene() {
  // Never deleted, so the view and harness aren't torn down during static destruction at exit.
  static Scene* scene = new Scene;
  return *scene;
}

// A scribble over the client that crosses itself again and again.
std::vector<POINT> Scribble(int n) {
  std::vector<POINT> pts;
  for (int i = 0; i < n; ++i) {
    // The sines keep x within 160 to 1760 and y within 90 to 990, inside the client. Point 0 is
    // (960, 672); a larger n carries the same curve further and doesn't make it denser.
    const double t = i * 0.01;
    pts.push_back(POINT{static_cast<LONG>(960 + 800 * std::sin(3 * t) * std::cos(0.7 * t)),
                        static_cast<LONG>(540 + 450 * std::sin(2 * t + 0.3))});
  }
  return pts;
}

void Run(benchmark::State& state, int points, bool translucent) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no view");
    return;
  }
  BenchEdit edit(&s.view);
  edit.foreColor = RGB(0, 0, 0);
  edit.transparent = translucent ? 1 : 0;
  edit.fillMode = 2;
  edit.transparencyValue = 50;
  auto* brush = new CVEditToolBrush(&edit);
  edit.shape = brush;
  brush->SetPenWidth(9);
  brush->SetPoints(Scribble(points));
  brush->SetBoundRect(RECT{0, 0, kWidth, kHeight});
  // The newest segment of 5,000 points joins points 4998 and 4999, so it is named by its first
  // point, 4998; -1 is passed for the whole stroke.
  const int last = translucent ? points - 2 : -1;
  for (auto _ : state) brush->RenderShape(s.view.WindowDC(), nullptr, nullptr, last, TRUE, FALSE);
}

void BM_TranslucentNewestSegment(benchmark::State& state) { Run(state, 5000, true); }
BENCHMARK(BM_TranslucentNewestSegment)->Unit(benchmark::kMillisecond);

void BM_OpaqueWholeStroke(benchmark::State& state) { Run(state, 10000, false); }
BENCHMARK(BM_OpaqueWholeStroke)->Unit(benchmark::kMillisecond);

}  // namespace
