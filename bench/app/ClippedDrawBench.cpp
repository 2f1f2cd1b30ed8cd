// The main view's clipped figures at zoom 4 in a 1920 x 1080 client, for a figure 20,000 image
// pixels across (80,000 client pixels): a preview must cost only its visible part. Run by hand in
// Release:
//   build/bin/clipped_draw_bench
// Goal: under 1 ms for each of a brush sweep and an XOR ellipse outline.

#include <benchmark/benchmark.h>

#include "app/QUILLARNView.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"

namespace {

constexpr int kClientWidth = 1920, kClientHeight = 1080;
constexpr double kZoom = 4.0;
constexpr int kFigure = 20000;

struct Client {
  Client() : bitmap(plat::CreateBitmap(kClientWidth, kClientHeight, 1, 32, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    plat::SelectObject(dc.get(), pen.get());
    plat::SelectObject(dc.get(), brush.get());
    plat::SetROP2(dc.get(), plat::R2_XORPEN);
  }
  ~Client() {
    plat::SelectObject(dc.get(), plat::GetStockPen(plat::BLACK_PEN));
    plat::SelectObject(dc.get(), plat::GetStockBrush(plat::WHITE_BRUSH));
  }
  plat::UniquePen pen{plat::CreatePen(plat::PS_SOLID, 1, RGB(255, 255, 255))};
  plat::UniqueBrush brush{plat::CreateSolidBrush(RGB(255, 255, 255))};
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
  const RECT clip{0, 0, kClientWidth, kClientHeight};
};

// The figure's image rectangle in client pixels, the client showing a part near its middle.
RECT FigureOnClient(kelda::CQUILLARNView& view, int dx, int dy) {
  const POINT origin{static_cast<LONG>(kFigure / 2 * kZoom), static_cast<LONG>(kFigure / 2 * kZoom)};
  POINT a{dx, dy}, b{kFigure + dx, kFigure + dy};
  const double zoom = kZoom;
  view.ImageToClientRect(&a, &b, &origin, &zoom);
  return RECT{a.x, a.y, b.x, b.y};
}

void BM_BrushSweep(benchmark::State& state) {
  kelda::CQUILLARNView view;
  Client client;
  const RECT from = FigureOnClient(view, 0, 0), to = FigureOnClient(view, 37, 23);
  for (auto _ : state) view.FillBrushSweep(client.dc.get(), from, to, &client.clip);
}
BENCHMARK(BM_BrushSweep)->Unit(benchmark::kMicrosecond);

void BM_XorEllipseOutline(benchmark::State& state) {
  kelda::CQUILLARNView view;
  Client client;
  // The ellipse's edge runs through the client.
  const RECT box = FigureOnClient(view, kFigure / 2 - 100, 0);
  for (auto _ : state) view.DrawEllipseClipped(client.dc.get(), box, &client.clip, FALSE);
}
BENCHMARK(BM_XorEllipseOutline)->Unit(benchmark::kMicrosecond);

}  // namespace
