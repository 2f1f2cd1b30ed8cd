// The text shape's renderers: the full-size mask of a 20-character, 40 mm text at 400 dpi, and the
// reversible preview redrawn as a drag step redraws it (its small font made again) on a
// full-screen store, whole and cut by the store's edges.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/VEditToolText.h"
#include "image/DibMono.h"
#include "platform/raster/Gdi.h"

namespace {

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
};

// 日本語の文字を二十字並べた一行です。
std::string TwentyCharacters() {
  std::string s;
  const char* pieces[] = {"\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E", "\xE3\x81\xAE", "\xE6\x96\x87"};
  for (int i = 0; i < 20; ++i) s += pieces[i % 5];
  return s;
}

kelda::CVEditToolText* Frame(BenchEdit& edit, int height, POINT p1, POINT p2) {
  auto* text = new kelda::CVEditToolText(&edit);
  edit.shape = text;
  edit.foreColor = RGB(0, 0, 0);
  text->SetText(TwentyCharacters());
  text->SetFaceName("\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D");
  text->SetFontSize(height, 0);
  text->SetPoints({p1, p2});
  text->SetDirection(p1, p2);
  SIZE size{};
  text->MeasureText(nullptr, p1.x, p1.y, p2.x, p2.y, &size);
  const RECT r = text->CalcTextFrame(p1, p2, p1, size.cx, size.cy, TRUE, FALSE, TRUE, TRUE, 0);
  text->SetBoundRect(r);
  text->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  return text;
}

void BM_TextMask(benchmark::State& state) {
  BenchEdit edit;
  const int height = kelda::CVEditTool::MmToPixels(40, 400);
  kelda::CVEditToolText* text = Frame(edit, height, POINT{0, 0}, POINT{1000, -300});
  for (auto _ : state) {
    auto mask = text->RenderTextMask(nullptr);
    benchmark::DoNotOptimize(mask.get());
  }
}
BENCHMARK(BM_TextMask)->Unit(benchmark::kMillisecond);

void BM_PreviewDragStep(benchmark::State& state) {
  kelda::CQUILLARNView view;
  BenchEdit edit(&view);
  // Argument 1: a 40 mm text at 400 dpi whose box runs past the store's top and right edges, so
  // that the part seen is cut out of the whole stretch.
  kelda::CVEditToolText* text =
      state.range(0) ? Frame(edit, kelda::CVEditTool::MmToPixels(40, 400), POINT{100, 500}, POINT{2600, -200})
                     : Frame(edit, 80, POINT{100, 700}, POINT{1800, 300});
  text->SetDrawing(TRUE);
  plat::UniqueBitmap store(plat::CreateBitmap(1920, 1080, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), store.get());
  const RECT area{0, 0, 1920, 1080};
  const double zoom = 1.0;
  text->RenderShape(dc.get(), &area, &zoom, -1, FALSE, TRUE);
  for (auto _ : state) {
    // One redraw of a drag step (erasing the last one or drawing the next), its font made again.
    text->DropPreviewFont();
    text->RenderShape(dc.get(), &area, &zoom, -1, FALSE, TRUE);
  }
}
BENCHMARK(BM_PreviewDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
