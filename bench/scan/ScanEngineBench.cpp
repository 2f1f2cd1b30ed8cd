// The scan engine on an emulated RKQ847-75: a 400 dpi bilevel page at the full width (14,680
// pixels) straight into a Group 4 TIFF file, its lines per second beside the raw NKGetImage rate
// of the same window in the same run (goal: half or more), and the peak memory of a 10 m page
// (157,480 lines) against a 1 m page (goal: within 16 MB of each other).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/EmulatedBenchDevices.h"
#include "bench/ResidentMemory.h"
#include "emulator/EmulatorBackend.h"
#include "platform/devices/StillImage.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanEngine.h"
#include "scan/ScanRules.h"
#include "scanner/include/norvik32.h"

namespace {

constexpr int kModel = 61;
constexpr int kFullWidth = 44040;  // 1/1200 inch
constexpr int kDpi = 400;

EmulatedBenchDevices& Devices() {
  static EmulatedBenchDevices devices("[scanner]\nmodel = RKQ847-75\nbus = usb\ntarget = 0\nvendor = Veltrane\n",
                                      "scanbench");
  return devices;
}

// Answers every question with Yes and keeps the largest resident size seen while lines arrive.
class BenchHost : public scan::IScanHost {
 public:
  int Prompt(int, const std::string&, unsigned style) override {
    return (style & 0xF) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
  }
  void DrawLines(const unsigned char*, int, int, int) override { peak = std::max(peak, ResidentBytes()); }
  int64_t peak = 0;
};

int LengthUnits(double metres) { return static_cast<int>(metres * 1000 * 1200 / 25.4); }

std::unique_ptr<scan::CScanEngine> Engine(BenchHost& host, double metres) {
  auto engine = std::make_unique<scan::CScanEngine>(kModel, host);
  scan::CScanSettings& s = engine->m_settings;
  s.m_nInterface = NK_INTERFACE_STI_USB;
  s.m_bAutoScsiDetect = 1;
  s.m_nOutput = 0;
  s.m_nResolution = kDpi;
  s.m_strPaperSizeName = "";  // the window below
  s.m_nScanWidth = kFullWidth;
  s.m_nScanLength = LengthUnits(metres);
  s.m_bDirectFileSave = 1;
  s.m_bAutoFileName = 0;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  s.m_strDirectoryName = Devices().Dir().string();
  s.m_strFileName = "BENCH.TIF";
  engine->m_bNoOverwritePrompt = 1;
  engine->OpenForDialog();
  return engine;
}

// The same window through NKGetImage alone; lines per second.
double RawRate(const NKScanParams& params, int lines) {
  NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0);
  if (NKOpen("RKQ847-75", -1, nullptr) != NK_OK) return 0;
  const int lineBytes = (params.width * kDpi / 1200 / 8 * 8 + 7) / 8;
  std::vector<uint8_t> block(static_cast<size_t>(lineBytes) * 255);
  const auto start = std::chrono::steady_clock::now();
  int got = 0;
  if (NKScanStart(&params, 0, 0) == NK_OK) {
    while (got < lines) {
      int32_t read = 0, pending = 0;
      const int32_t r = NKGetImage(block.data(), 255, &read, &pending);
      got += read;
      if (r != NK_OK) break;
    }
    NKScanStop();
  }
  NKClose();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds > 0 ? got / seconds : 0;
}

void BM_EngineG4AgainstRaw(benchmark::State& state) {
  const double metres = 1.0;
  BenchHost host;
  double engineRate = 0, rawRate = 0;
  for (auto _ : state) {
    auto engine = Engine(host, metres);
    const auto start = std::chrono::steady_clock::now();
    const BOOL ok = engine->Scan();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("scan failed");
      return;
    }
    engineRate = engine->m_nLines / seconds;
    rawRate = RawRate(engine->m_params, engine->m_nLines);
  }
  state.counters["engine_lines_per_s"] = engineRate;
  state.counters["raw_lines_per_s"] = rawRate;
  state.counters["ratio"] = rawRate > 0 ? engineRate / rawRate : 0;
}
BENCHMARK(BM_EngineG4AgainstRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemory(benchmark::State& state) {
  const double metres = static_cast<double>(state.range(0));
  BenchHost host;
  int64_t growth = 0;
  for (auto _ : state) {
    auto engine = Engine(host, metres);
    const int64_t before = ResidentBytes();
    host.peak = before;
    if (!engine->Scan()) {
      state.SkipWithError("scan failed");
      return;
    }
    growth = host.peak - before;
    state.counters["lines"] = engine->m_nLines;
  }
  // The growth depends on what earlier runs left allocated; the peak itself compares the lengths.
  state.counters["peak_growth_MB"] = static_cast<double>(growth) / (1 << 20);
  state.counters["peak_MB"] = static_cast<double>(host.peak) / (1 << 20);
}
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
