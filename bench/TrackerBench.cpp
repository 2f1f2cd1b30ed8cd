// Tracker frames: a page-sized figure's frame drawn and erased on a full-screen store at fit, and
// the body and nearest-segment tests of a long polyline's frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/tools/DrawFrame.h"
#include "platform/raster/Gdi.h"

namespace {

// Times frame drawing and hit tests against off-screen data, with the setup kept outside the
// loops. The page frame is drawn twice per iteration with the same arguments, so the figure covers
// the pair. The two line tests each build the same 10,000-point wave and query one fixed point.
void BM_PageFrameDrawAndErase(benchmark::State& state) {
  kelda::CQUILLARNView view;
  plat::UniqueBitmap store(plat::CreateBitmap(1920, 1080, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), store.get());
  const RECT page{0, 0, 25800, 36000};
  // The height decides the scale: 0.03 makes the page 774 x 1080 pixels, inside the store.
  const double fit = 1080.0 / 36000;
  kelda::CDrawFrame frame(&view);
  frame.SetRect(0, 0, 25800, 36000);
  for (auto _ : state) {
    frame.Draw(dc.get(), &page, &fit, 0, FALSE);
    frame.Draw(dc.get(), &page, &fit, 0, FALSE);
  }
}
BENCHMARK(BM_PageFrameDrawAndErase)->Unit(benchmark::kMicrosecond);

// The caller owns the frame. Points run from x 0 to 29,997 and y stays within 100 to 900, inside
// the body rectangle.
kelda::CDrawLineFrame* LongLine(kelda::CQUILLARNView& view) {
  auto* frame = new kelda::CDrawLineFrame(&view);
  for (int i = 0; i < 10000; ++i)
    frame->clientPoints.push_back(POINT{i * 3, 500 + static_cast<int>(400 * std::sin(i * 0.01))});
  frame->body = RECT{0, 0, 30000, 1000};
  frame->options = 1;
  frame->BuildSegmentTables(40);
  return frame;
}

void BM_LongLineHitBody(benchmark::State& state) {
  kelda::CQUILLARNView view;
  // Declared after the view it points to, so it is destroyed first.
  std::unique_ptr<kelda::CDrawLineFrame> frame(LongLine(view));
  for (auto _ : state) benchmark::DoNotOptimize(frame->HitBody(29990, 10));
}
BENCHMARK(BM_LongLineHitBody)->Unit(benchmark::kMicrosecond);

void BM_LongLineNearestSegment(benchmark::State& state) {
  kelda::CQUILLARNView view;
  std::unique_ptr<kelda::CDrawLineFrame> frame(LongLine(view));
  // At x 15,000 the wave is at y 396, so the point lies 304 below it.
  for (auto _ : state) benchmark::DoNotOptimize(frame->FindNearestSegment(15000, 700));
}
BENCHMARK(BM_LongLineNearestSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
