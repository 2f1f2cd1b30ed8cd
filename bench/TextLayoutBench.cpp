// The layout of a text along a line: 256 characters along a polyline of 20 vertices, run and
// justified (one figure a character), with base polygons; and one redraw of the text-along-a-line
// dialog's preview, at the fixed sample height and with auto-fit (the largest sample height that
// fits a third of the line), in both directions. Goal: under 20 ms each. Run by hand in Release:
//   build/bin/text_layout_bench

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/EditTextDialog.h"
#include "app/KeldaStrings.h"
#include "edit/VEditPolyText.h"
#include "edit/tools/VEditToolLine.h"
#include "platform/ui/test/Harness.h"

namespace {

void BM_LayoutText(benchmark::State& state) {
  kelda::CVEditPolyText edit(nullptr);
  edit.CreateShape(nullptr);
  std::vector<POINT> points;
  for (int i = 0; i < 20; ++i) points.push_back(POINT{i * 300, (i % 2) * 200});
  edit.Polyline()->SetPoints(points);
  std::string text;
  for (int i = 0; i < 256; ++i) text += static_cast<char>('A' + i % 26);
  edit.text = text;
  edit.faceName = "DejaVu Sans";
  edit.cellHeight = 40;
  edit.alignment = static_cast<int>(state.range(0));
  edit.baseFill = 1;
  for (auto _ : state) benchmark::DoNotOptimize(edit.LayoutText());
  state.counters["runs"] = static_cast<double>(edit.Runs().size());
}
BENCHMARK(BM_LayoutText)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Arguments: direction (0 vertical, 1 horizontal), auto-fit.
void BM_DialogPreviewRedraw(benchmark::State& state) {
  static ui::test::Harness* harness = new ui::test::Harness;
  kelda::RegisterKeldaStrings();
  const bool vertical = state.range(0) == 0;
  kelda::CEditTextDialogEx dlg;
  dlg.m_strText = "\xE6\xA4\x9C\xE6\x9F\xBB Test";  // 検査 Test
  dlg.m_strFaceName = vertical ? "@Noto Sans CJK JP" : "Noto Sans CJK JP";
  dlg.m_nDir = vertical ? 0 : 1;
  dlg.m_nPlace = vertical ? 0 : 2;
  dlg.m_nArrange = 2;
  dlg.m_bBaseFill = TRUE;
  dlg.m_bAutoSize = state.range(1) != 0;
  bool drawn = false;
  harness->OnModal(kelda::CEditTextDialogEx::IDD, [&](ui::test::DialogDriver& d) {
    drawn = dlg.PreviewBitmap() != nullptr;
    if (drawn)
      for (auto _ : state) dlg.DrawPreview();
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
  if (!drawn) state.SkipWithError("no preview");
  state.counters["sample_height"] = dlg.SampleHeight();
}
BENCHMARK(BM_DialogPreviewRedraw)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

