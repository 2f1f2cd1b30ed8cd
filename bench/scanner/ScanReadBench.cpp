// The scanner read path on an emulated scanner: NKGetImage lines per second and CPU per line for a
// full-width 600 dpi scan, colour with each generation of colour matching (first: RK9777 with its
// first firmware, 1 metre; second: H492KR; third: RKQ867-75, 1091 mm), grey, halftone by error
// diffusion and plain bilevel, each with and without the parallel reader where the model has one.
// A scan at 3 inches per second needs 1,800 lines a second; the colour path should keep twice
// ahead of that on one core. A grey prescan with the rocker band should keep 0.9 of the plain
// prescan's rate.
//
// The emulator makes its chart in this process, so the plain figures include the cost of producing
// the raw lines. Each colour case measures that cost alone for its own line width
// ("emulator_us_per_line") and reports the rate with it taken out beside the plain one
// ("lines_per_s_without_emulator").

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "emulator/EmulatorBackend.h"
#include "emulator/ScanCommands.h"
#include "platform/devices/StillImage.h"
#include "scanner/session/ScanRun.h"
#include "scanner/session/Scanner.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/ScanParams.h"

namespace {

struct Model {
  const char* name;
  int32_t fullWidth;  // the widest window in 1/1200 inch
};
constexpr Model kFirst = {"RK9777", 47360}, kSecond = {"H492KR", 51540};
// Third generation: colour matching and the parallel reader.
constexpr Model kThird = {"RKQ867-75", 51540};
// The partner's second generation: grey prescans with the rocker band.
constexpr Model kPartner = {"WK1777", 45590};
constexpr int32_t kScanLines = 1200;        // two inches at 600 dpi per iteration
constexpr uint16_t kNoParallelRead = 0x40;

// The device file and the library's folders in a private folder for the whole run.
class BenchDevices {
 public:
  BenchDevices() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nkbenchXXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    const std::filesystem::path file = dir_ / "devices.conf";
    setenv("KELDA_STILL_IMAGE_DEVICES", file.c_str(), 1);
    int target = 0;
    for (const Model& m : {kThird, kSecond, kFirst, kPartner}) {
      const std::string t = std::to_string(target++);
      entry_ += std::string("[scanner]\nmodel = ") + m.name + "\nbus = usb\ntarget = " + t + "\nvendor = Veltrane\n";
    }
    std::ofstream(file, std::ios::binary) << entry_;
    backend_ = emu::InstallEmulatorBackend();
    backend_->Reset();
    for (const auto& device : plat::ParseStillImageDeviceFile(entry_)) scanners_.push_back(backend_->ScannerFor(device));
  }
  std::shared_ptr<emu::CEmulatedScanner> ScannerOf(const Model& model) const {
    for (const auto& s : scanners_)
      if (s && std::string(s->Identity().model) == model.name) return s;
    return nullptr;
  }
  ~BenchDevices() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchDevices(const BenchDevices&) = delete;
  BenchDevices& operator=(const BenchDevices&) = delete;

 private:
  std::filesystem::path dir_;
  std::string entry_;
  std::shared_ptr<emu::CEmulatorBackend> backend_;
  std::vector<std::shared_ptr<emu::CEmulatedScanner>> scanners_;
};

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

BenchDevices& Devices() {
  static BenchDevices devices;
  return devices;
}

NKScanParams FullWidthBlock(const Model& model, int16_t imageType, uint16_t scanFlags) {
  // Halftone pattern 4: error diffusion. The length is in 1/1200 inch.
  return nk::test::ScanParams()
      .Resolution(600)
      .Window(model.fullWidth, kScanLines * 2)
      .ImageType(imageType)
      .Halftone(4)
      .Flags(scanFlags);
}

// One whole scan per iteration; the start and stop (colour tables, buffers) are left out of the time.
// What the emulator spends making one raw colour line of `pixels` chart pixels, in seconds.
double EmulatorSecondsPerLine(int64_t pixels) {
  std::vector<BYTE> line(static_cast<size_t>(pixels) * 3);
  constexpr int kLines = 200;
  const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int64_t y = 0; y < kLines; ++y) {
    for (int64_t x = 0; x < pixels; ++x) emu::ChartColour(x, y, line.data() + 3 * x);
    benchmark::DoNotOptimize(line.data());
  }
  return (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) / kLines;
}

void ScanRead(benchmark::State& state, const Model& model, int16_t imageType, bool parallel) {
  Devices();
  nk::CScanner session(NK_INTERFACE_STI_USB);
  if (session.Open(model.name, -1) != NK_OK) {
    state.SkipWithError("the emulated scanner does not open");
    return;
  }
  const NKScanParams p = FullWidthBlock(model, imageType, parallel ? 0 : kNoParallelRead);
  std::vector<BYTE> buffer;
  int64_t lines = 0;
  int64_t pixels = 0;
  double callerCpu = 0;
  double processCpu = 0;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int32_t started = session.SetScanParameters(&p, 0, 0) == 1 ? session.StartScan() : -1;
    if (started != NK_OK) {
      state.ResumeTiming();
      state.SkipWithError(("the scan does not start: " + std::to_string(started)).c_str());
      break;
    }
    const int64_t bytes = session.Run()->pipeline->OutputBytes();
    pixels = imageType == 4 ? bytes / 3 : imageType <= 1 ? bytes * 8 : bytes;
    buffer.resize(static_cast<size_t>(bytes * 255));
    state.ResumeTiming();
    const double caller0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall0 = CpuSeconds(CLOCK_MONOTONIC);
    int32_t result = NK_OK;
    while (result == NK_OK || result == NK_ERR_NO_DATA_YET) {
      int32_t read = 0;
      int32_t pending = 0;
      result = session.ReadLines(buffer.data(), 255, &read, &pending);
      lines += read;
      benchmark::DoNotOptimize(buffer.data());
      if (read == 0 && result == NK_OK) std::this_thread::yield();
    }
    wall += CpuSeconds(CLOCK_MONOTONIC) - wall0;
    callerCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - caller0;
    processCpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    state.PauseTiming();
    session.StopScan();
    if (result != NK_ERR_END_OF_IMAGE) {
      state.ResumeTiming();
      state.SkipWithError("the scan did not end with the end of the image");
      break;
    }
    state.ResumeTiming();
  }
  session.Close();
  state.counters["px_per_line"] = static_cast<double>(pixels);
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  // CPU per line of the calling thread, and of the whole process (the reader thread and the
  // emulator's chart included).
  if (lines > 0) {
    state.counters["caller_cpu_us_per_line"] = callerCpu * 1e6 / static_cast<double>(lines);
    state.counters["process_cpu_us_per_line"] = processCpu * 1e6 / static_cast<double>(lines);
    // A colour scan's raw lines are the colour chart at the window's width.
    if (imageType == 4) {
      const double emulator = EmulatorSecondsPerLine(p.width / 2);
      state.counters["emulator_us_per_line"] = emulator * 1e6;
      const double without = wall - emulator * static_cast<double>(lines);
      if (without > 0) state.counters["lines_per_s_without_emulator"] = static_cast<double>(lines) / without;
    }
  }
}

void BM_ScanColourMatched1(benchmark::State& state) { ScanRead(state, kFirst, 4, false); }
void BM_ScanColourMatched2(benchmark::State& state) { ScanRead(state, kSecond, 4, false); }
void BM_ScanColourMatched3(benchmark::State& state) { ScanRead(state, kThird, 4, state.range(0) != 0); }
void BM_ScanGrey(benchmark::State& state) { ScanRead(state, kThird, 2, state.range(0) != 0); }
void BM_ScanErrorDiffusion(benchmark::State& state) { ScanRead(state, kThird, 1, state.range(0) != 0); }
void BM_ScanBilevel(benchmark::State& state) { ScanRead(state, kThird, 0, state.range(0) != 0); }

// A grey prescan (mode 2) at 600 dpi and full width, plain or with the rocker band of 240 lines
// that is rescanned forwards and backwards: the band restarts (stop, window, speed, reverse, SCAN)
// should cost little beside the lines themselves. Each iteration reads 2400 lines.
void PrescanRead(benchmark::State& state, bool rocker) {
  Devices();
  nk::CScanner session(NK_INTERFACE_STI_USB);
  if (session.Open(kPartner.name, -1) != NK_OK) {
    state.SkipWithError("the emulated scanner does not open");
    return;
  }
  NKScanParams p = nk::test::ScanParams().Resolution(600).Window(kPartner.fullWidth, 24000).ImageType(2);
  p.brightness = 50;
  p.contrast = 40;
  constexpr int64_t kLinesPerIteration = 2400;
  std::vector<BYTE> buffer;
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int32_t started = session.SetScanParameters(&p, 2, 64) == 1 ? session.StartScan() : -1;
    if (started == NK_OK && rocker) started = session.SetRockerMode(1, 1200, 240);
    if (started != NK_OK) {
      state.ResumeTiming();
      state.SkipWithError(("the prescan does not start: " + std::to_string(started)).c_str());
      break;
    }
    buffer.resize(static_cast<size_t>(session.Run()->pipeline->OutputBytes() * 255));
    state.ResumeTiming();
    int64_t done = 0;
    int32_t result = NK_OK;
    while (done < kLinesPerIteration && (result == NK_OK || result == NK_ERR_NO_DATA_YET)) {
      int32_t read = 0;
      int32_t pending = 0;
      result = session.ReadLines(buffer.data(), 255, &read, &pending);
      done += read;
      benchmark::DoNotOptimize(buffer.data());
    }
    lines += done;
    state.PauseTiming();
    session.StopScan();
    if (done < kLinesPerIteration) {
      state.ResumeTiming();
      state.SkipWithError(("the prescan ended early: " + std::to_string(result)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  session.Close();
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  if (const auto scanner = Devices().ScannerOf(kPartner))
    state.counters["reverse_passes"] = scanner->ScanCommands().ReverseScans();
}

void BM_PrescanGrey(benchmark::State& state) { PrescanRead(state, false); }
void BM_PrescanGreyRocker(benchmark::State& state) { PrescanRead(state, true); }

// What the emulator spends making one raw colour line of the chart.
void BM_EmulatorChartColour(benchmark::State& state) {
  std::vector<BYTE> line(25770 * 3);
  int64_t y = 0;
  for (auto _ : state) {
    for (int64_t x = 0; x < 25770; ++x) emu::ChartColour(x, y, line.data() + 3 * x);
    benchmark::DoNotOptimize(line.data());
    ++y;
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(y), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ScanColourMatched1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanColourMatched2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanColourMatched3)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanGrey)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanErrorDiffusion)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanBilevel)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrescanGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrescanGreyRocker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmulatorChartColour);
