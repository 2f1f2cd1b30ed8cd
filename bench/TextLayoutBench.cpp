// The layout of a text along a line: 256 characters along a polyline of 20 vertices, run and
// justified (one figure a character), with base polygons.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "edit/VEditPolyText.h"
#include "edit/tools/VEditToolLine.h"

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

}  // namespace

