// The scanner read path on an emulated scanner: NKGetImage lines per second and CPU per line for a
// full-width 600 dpi scan (1091 mm, 25,772 pixels), colour with colour matching, grey, and halftone
// by error diffusion, each with and without the parallel reader. A scan at 3 inches per second
// needs 1,800 lines a second; the colour path should keep twice ahead of that on one core.
//
// The emulator makes its chart in this process, so the figures include the cost of producing the
// raw lines; "emulator_cpu_per_line" in the chart benchmark gives that share.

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

constexpr const char* kModel = "RKQ867-75";  // third generation: colour matching and the parallel reader
constexpr int32_t kFullWidth = 51540;       // the widest window, 1091 mm in 1/1200 inch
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
    entry_ = std::string("[scanner]\nmodel = ") + kModel + "\nbus = usb\ntarget = 0\nvendor = Veltrane\n";
    std::ofstream(file, std::ios::binary) << entry_;
    backend_ = emu::InstallEmulatorBackend();
    backend_->Reset();
    backend_->ScannerFor(plat::ParseStillImageDeviceFile(entry_)[0]);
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

NKScanParams FullWidthBlock(int16_t imageType, uint16_t scanFlags) {
  // Halftone pattern 4: error diffusion. The length is in 1/1200 inch.
  return nk::test::ScanParams()
      .Resolution(600)
      .Window(kFullWidth, kScanLines * 2)
      .ImageType(imageType)
      .Halftone(4)
      .Flags(scanFlags);
}

// One whole scan per iteration; the start and stop (colour tables, buffers) are left out of the time.
void ScanRead(benchmark::State& state, int16_t imageType, bool parallel) {
  Devices();
  nk::CScanner session(NK_INTERFACE_STI_USB);
  if (session.Open(kModel, 0) != NK_OK) {
    state.SkipWithError("the emulated scanner does not open");
    return;
  }
  const NKScanParams p = FullWidthBlock(imageType, parallel ? 0 : kNoParallelRead);
  std::vector<BYTE> buffer;
  int64_t lines = 0;
  int64_t pixels = 0;
  double callerCpu = 0;
  double processCpu = 0;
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
    int32_t result = NK_OK;
    while (result == NK_OK || result == NK_ERR_NO_DATA_YET) {
      int32_t read = 0;
      int32_t pending = 0;
      result = session.ReadLines(buffer.data(), 255, &read, &pending);
      lines += read;
      benchmark::DoNotOptimize(buffer.data());
      if (read == 0 && result == NK_OK) std::this_thread::yield();
    }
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
  }
}

void BM_ScanColourMatched(benchmark::State& state) { ScanRead(state, 4, state.range(0) != 0); }
void BM_ScanGrey(benchmark::State& state) { ScanRead(state, 2, state.range(0) != 0); }
void BM_ScanErrorDiffusion(benchmark::State& state) { ScanRead(state, 1, state.range(0) != 0); }

// What the emulator spends making one raw colour line of the chart.
void BM_EmulatorChartColour(benchmark::State& state) {
  std::vector<BYTE> line(25772 * 3);
  int64_t y = 0;
  for (auto _ : state) {
    for (int64_t x = 0; x < 25772; ++x) emu::ChartColour(x, y, line.data() + 3 * x);
    benchmark::DoNotOptimize(line.data());
    ++y;
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(y), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ScanColourMatched)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanGrey)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanErrorDiffusion)->ArgName("parallel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmulatorChartColour);
