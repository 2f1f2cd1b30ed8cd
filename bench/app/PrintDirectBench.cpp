// Raw plotter output of language 0 (PCL raster with PackBits rows) over a 25,800 x 100,000 1-bit
// drawing and 14,032-pixel 24-bit rows (four error-diffused planes), into a print system that
// only counts the bytes: rows a second, and the resident memory the job adds (flat: a few rows
// of buffers whatever the height).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PrintDib.h"
#include "app/PrintOptions.h"
#include "bench/ResidentMemory.h"
#include "image/Dib24Bpp.h"
#include "image/DibMono.h"
#include "platform/print/PrintSystem.h"
#include "platform/ui/test/Harness.h"

namespace {

class CountingJob : public plat::RawPrintJob {
 public:
  explicit CountingJob(int64_t& bytes) : bytes_(bytes) {}
  size_t Write(const void*, size_t size) override {
    bytes_ += int64_t(size);
    // Returning the full size tells the sender that the whole block was taken, so it sees no short
    // write.
    return size;
  }
  bool Finish() override { return true; }
  void Cancel() override {}

 private:
  int64_t& bytes_;
};

class CountingSystem : public plat::PrintSystem {
 public:
  CountingSystem() {
    plat::PrintDestination d;
    d.names = {"Counter", "plotter", "null:", true};
    destinations_.push_back(d);
    plat::SetPrintSystem(this);
  }
  ~CountingSystem() override { plat::SetPrintSystem(nullptr); }
  std::vector<plat::PrintDestination> Destinations() override { return destinations_; }
  // Whatever name is asked for, the answer is the one destination that the constructor added.
  std::optional<plat::PrintDestination> Find(std::string_view) override { return destinations_[0]; }
  std::unique_ptr<plat::RawPrintJob> StartJob(std::string_view, std::string_view, std::string_view,
                                              std::string*) override {
    return std::make_unique<CountingJob>(bytes);
  }
  // Runs on from job to job; RunJob divides it by the iterations to get the output of one.
  int64_t bytes = 0;

 private:
  std::vector<plat::PrintDestination> destinations_;
};

std::unique_ptr<img::CDib> Drawing(int width, int height) {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<img::CDibMono>();
  dib->Create(width, height, kWhiteBlack, 0, 0, 0, 2, 0, 0);
  std::vector<BYTE> row(size_t(dib->GetLineStride()));
  for (int y = 0; y < height; ++y) {
    // Index 0 of the palette is white, so a zeroed row is blank and set bits are black.
    std::memset(row.data(), 0, row.size());
    if (y % 1500 < 3) std::memset(row.data() + 40, 0xFF, row.size() - 80);
    // The vertical lines start on byte boundaries: x = 300 marks pixels 296 to 298, and x = 1800
    // marks 1,800 to 1,802.
    for (int x = 300; x < width - 300; x += 1500) row[size_t(x / 8)] |= 0xE0;
    // At width 25,800 the diagonal is back at the left edge on row 36,858, where y * 7 / 10
    // reaches 25,800. Without the modulo it would run past the row buffer.
    const int d = (y * 7 / 10) % width;
    row[size_t(d / 8)] |= BYTE(0xC0 >> (d % 8));
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

std::unique_ptr<img::CDib> Colour(int width, int height) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  dib->Create(width, height, nullptr, 0, 0, 0, 0, 0, 0);
  std::vector<BYTE> row(size_t(dib->GetLineStride()));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The three channels change at different rates, every 64 pixels across, every row, and every
      // 32 steps of x + y; the casts wrap values above 255.
      row[size_t(3 * x)] = BYTE(x >> 6);
      row[size_t(3 * x + 1)] = BYTE(y);
      row[size_t(3 * x + 2)] = BYTE((x + y) >> 5);
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

void RunJob(benchmark::State& state, img::CDib& image) {
  ui::test::Harness h;
  kelda::RegisterKeldaStrings();
  CountingSystem system;
  kelda::PrintOptions& o = kelda::ThePrintOptions();
  // These two settings go into the shared options before the job is made, and select raw output in
  // language 0.
  o.m_bPrintDirect = TRUE;
  o.m_nPrintCommand = 0;
  // The image already exists at this point, so its memory is not counted as added.
  const int64_t before = ResidentBytes();
  int64_t peak = 0;
  for (auto _ : state) {
    ui::PrintInfo info;
    kelda::CPrintDib job(&info, 1);
    if (job.DoPrintDialog("/tmp/bench.tif", "bench", FALSE) != 1) state.SkipWithError("no printer");
    if (!job.StartPrinting(nullptr)) state.SkipWithError("not started");
    const BOOL ok = job.PrintDib(&image, 400, 1);
    job.EndPrinting(ok);
    peak = std::max(peak, ResidentBytes() - before);
  }
  // The library multiplies the height by the iterations and divides by the time, so 100,000 rows
  // in 2 s show as 50,000.
  state.counters["rows/s"] = benchmark::Counter(double(image.GetHeight()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["added MB"] = double(peak) / 1e6;
  state.counters["output MB"] = double(system.bytes) / 1e6 / double(state.iterations());
}

void BM_Language0Bilevel(benchmark::State& state) {
  // Being static, the drawing is made once and outside the timed loop, even if the library calls
  // this function again.
  static auto image = Drawing(25800, 100000);
  RunJob(state, *image);
}
BENCHMARK(BM_Language0Bilevel)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Language0Colour(benchmark::State& state) {
  static auto image = Colour(14032, 2000);
  RunJob(state, *image);
}
BENCHMARK(BM_Language0Colour)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
