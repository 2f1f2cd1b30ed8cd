// The maintenance dialogs' chart scan of the widest colour chart (the RKQ887-75's 51,040 x 1,417
// pixels at 1200 dpi) on an emulated scanner, beside a bare NKGetImage loop over the same window:
// the chart scan should keep at least 0.9 of the bare loop's lines per second, and its memory
// beyond the page's tiles should stay that of a few lines. The page's own cost is measured alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "bench/EmulatedBenchDevices.h"
#include "bench/ResidentMemory.h"
#include "emulator/EmulatorBackend.h"
#include "image/Dib24Bpp.h"
#include "maintenance/AdjustDialog.h"
#include "platform/devices/StillImage.h"
#include "scanner/include/norvik32.h"

namespace {

constexpr int kModel = 63;
constexpr int kResolution = 1200;
constexpr int kWidth = 51040;
constexpr int kLength = 1417;
constexpr UINT kFlags = 0x1 | 0x40;  // calibrated, read in the caller's thread

EmulatedBenchDevices& Devices() {
  static EmulatedBenchDevices devices("[scanner]\nmodel = RKQ887-75\nbus = usb\ntarget = 0\nvendor = Veltrane\n",
                                      "chartbench");
  return devices;
}

const ui::DialogTemplate& BenchTemplate() {
  static const ui::DialogTemplate tpl{9001, "", 100, 40, {}};
  return tpl;
}

class BenchPort : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT p) const override { return p; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int, int) override {}
  void SendViewCommand(uint32_t) override {}
  void CloseAdjustDialog() override {}
  kelda::CQUILLARNDoc doc;
};

void Prepare(maint::CAdjustDialog& dlg, BenchPort& port) {
  dlg.m_nModelCode = kModel;
  dlg.m_nInterface = NK_INTERFACE_STI_USB;
  dlg.m_pView = &port;
  dlg.m_nChartResolution = kResolution;
  dlg.m_nChartWidth = kWidth;
  dlg.m_nChartLength = kLength;
}

void BM_BareGetImage(benchmark::State& state) {
  Devices();
  BenchPort port;
  maint::CAdjustDialog dlg(BenchTemplate());
  Prepare(dlg, port);
  const NKScanParams p = maint::ChartScanParams({kResolution, 0, kWidth, kLength}, maint::kImageColour, kFlags, 0);
  const maint::ChartGeometry g = maint::ChartGeometryOf(p, maint::kImageColour);
  std::vector<BYTE> block(static_cast<size_t>(g.bytesPerLine) * 16);
  int64_t lines = 0;
  for (auto _ : state) {
    maint::ScannerScope scope(dlg);
    if (!scope.IsOpen() || NKScanStart(&p, 0, 0) != NK_OK) {
      state.SkipWithError("the scan did not start");
      return;
    }
    int done = 0;
    while (done < g.lines) {
      int32_t got = 0, pending = 0;
      if (NKGetImage(block.data(), 16, &got, &pending) != NK_OK) break;
      done += got;
    }
    NKScanStop();
    lines += done;
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_ScanChart(benchmark::State& state) {
  Devices();
  int64_t lines = 0;
  int64_t peakAbovePage = 0;
  for (auto _ : state) {
    BenchPort port;
    maint::CAdjustDialog dlg(BenchTemplate());
    Prepare(dlg, port);
    const int64_t before = ResidentBytes();
    maint::ScannerScope scope(dlg);
    if (!scope.IsOpen() || !dlg.ScanChart(maint::kImageColour, kFlags, 0)) {
      state.SkipWithError("the chart scan failed");
      return;
    }
    lines += kLength;
    const int64_t page = static_cast<int64_t>(kWidth / 8 * 8) * 3 * kLength;
    peakAbovePage = std::max<int64_t>(peakAbovePage, ResidentBytes() - before - page);
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["resident_mb_beyond_page"] = static_cast<double>(peakAbovePage) / (1 << 20);
}

// The page alone: the chart's lines written into a 24-bit image in blocks of 16, as the chart scan
// writes them, without a scanner.
void BM_PageWriteAlone(benchmark::State& state) {
  const int pixels = kWidth / 8 * 8;
  const size_t bytes = static_cast<size_t>(pixels) * 3;
  std::vector<BYTE> block(bytes * 16, 0x5A);
  int64_t lines = 0;
  for (auto _ : state) {
    img::CDib24Bpp page;
    if (!page.Create(pixels, kLength, nullptr, 0, 0, 0, 0, 0, 0)) {
      state.SkipWithError("no page");
      return;
    }
    for (int done = 0; done < kLength;) {
      const int n = std::min(16, kLength - done);
      if (page.WriteLines(block.data(), n) != n) break;
      done += n;
    }
    page.EndAccess(1);
    lines += kLength;
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PageWriteAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareGetImage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanChart)->Unit(benchmark::kMillisecond)->Iterations(1);
