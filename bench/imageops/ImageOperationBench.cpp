// Whole-image operations against Leptonica in the same run. Run by hand in Release:
//   build/bin/image_operation_bench --benchmark_counters_tabular=true
// - automatic binarisation of an A0 grey page at 400 dpi (13,244 x 18,724) through CConvAuto
//   against pixOtsuAdaptiveThreshold (tiles of about the same size);
// - four-point correction of an A1 24-bit page at 300 dpi (7,016 x 9,933), streaming, nearest
//   and interpolated, against pixBilinearSampledPta and pixBilinearPta;
// - 8-bit colour operations (a palette rewrite per row) against memcpy of the same rows.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/ColorOperate.h"
#include "imageops/image/ConvAuto.h"
#include "tests/imageops/FilterDriver.h"

// Last: Leptonica defines TRUE and FALSE as macros, which our own headers declare as constants.
#include <leptonica/allheaders.h>

using namespace imgops;
using imgops::test::Plane;
using img::CDib8Bpp;
using img::CDibMono;

namespace {

// The sizes are the sheet in millimetres over 25.4 times the resolution: A0 is 841 x 1189 mm, and
// 841 / 25.4 * 400 gives 13,244. A1 is 594 mm wide, and 594 / 25.4 * 300 gives 7,016.
constexpr int kA0Width = 13244, kA0Height = 18724;
constexpr int kA1Width = 7016, kA1Height = 9933;

// A grey page lit unevenly, with dark strokes.
const Plane& GreyPage() {
  // Built on the first call and kept until exit. The benchmarks fetch the page before their timed
  // loops, so its making is not measured.
  static const Plane page = [] {
    Plane p = imgops::test::MakePlane(kA0Width, kA0Height, kA0Width);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // Paper falls from 235 at the left edge to 136 at the right, and ink is 90 darker, so it
        // runs from 145 to 46. Ink on the left is thus lighter than paper on the right, and no
        // single threshold for the whole page separates the two.
        const int paper = 235 - 100 * x / p.width;
        const bool ink = ((x / 37) % 9 == 0) || ((y / 23) % 13 == 0);
        p.At(x, y) = uint8_t(ink ? paper - 90 : paper);
      }
    return p;
  }();
  return page;
}

const Plane& ColourPage() {
  static const Plane page = [] {
    Plane p = imgops::test::MakePlane(kA1Width, kA1Height, 3 * kA1Width);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // Channel 0 is blue and channel 2 red, the order BM_LeptonicaBilinearA1 relies on when it
        // packs pixels. The cast wraps the sums modulo 256, which gives repeating ramps.
        p.At(x, y, 0, 3) = uint8_t(x * 7 + y);
        p.At(x, y, 1, 3) = uint8_t((x / 16 + y / 16) % 2 ? 40 : 220);
        p.At(x, y, 2, 3) = uint8_t(y * 3);
      }
    return p;
  }();
  return page;
}

std::array<RGBQUAD, 256> GreyRamp() {
  std::array<RGBQUAD, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return p;
}

// One image shared by BM_ConvAutoA0 and BM_ColorOperate8Bpp and handed out by non-const reference,
// so a change one of them made to it would be seen by the other.
CDib8Bpp& GreyImage() {
  static std::unique_ptr<CDib8Bpp> image = [] {
    const Plane& page = GreyPage();
    auto dib = std::make_unique<CDib8Bpp>();
    const auto ramp = GreyRamp();
    dib->Create(page.width, page.height, ramp.data(), 0, 0, 0, 0, 0, 0);
    std::vector<BYTE> line(size_t(page.stride));
    for (int y = 0; y < page.height; ++y) {
      // Each row goes through a scratch buffer, so WriteLines is given a pointer to that and not
      // into the shared page.
      std::memcpy(line.data(), page.Row(y), size_t(page.stride));
      dib->WriteLines(line.data(), 1);
    }
    dib->EndAccess(1);
    return dib;
  }();
  return *image;
}

// The library divides a kIsRate counter by the elapsed time of the whole run, so rows must be the
// total over all iterations: two passes over A0 give 37,448.
void Rows(benchmark::State& state, int64_t rows) {
  state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void BM_ConvAutoA0(benchmark::State& state) {
  CDib8Bpp& source = GreyImage();
  int64_t rows = 0;
  for (auto _ : state) {
    // The output is created and closed inside the loop, so its cost is part of the time, just as
    // Leptonica allocates its result within its own call.
    CDibMono out;
    const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    out.Create(source.GetWidth(), source.GetHeight(), wb, 0, 0, 0, 2, 0, 0);
    CConvAuto conv;
    benchmark::DoNotOptimize(conv.Convert(&source, &out, nullptr));
    out.EndAccess(1);
    rows += source.GetHeight();
  }
  Rows(state, rows);
}

PIX* GreyPix() {
  const Plane& page = GreyPage();
  PIX* pix = pixCreate(page.width, page.height, 8);
  for (int y = 0; y < page.height; ++y) {
    // pixGetWpl counts 32-bit words, which matches the l_uint32 pointer. SET_DATA_BYTE places each
    // pixel by its position in the word; a plain memcpy would swap pixels on a little-endian
    // machine.
    l_uint32* line = pixGetData(pix) + int64_t(y) * pixGetWpl(pix);
    for (int x = 0; x < page.width; ++x) SET_DATA_BYTE(line, x, page.At(x, y));
  }
  return pix;
}

void BM_LeptonicaOtsuA0(benchmark::State& state) {
  PIX* pix = GreyPix();
  int64_t rows = 0;
  for (auto _ : state) {
    PIX* out = nullptr;
    pixOtsuAdaptiveThreshold(pix, 56, 56, 5, 5, 0.1f, nullptr, &out);
    benchmark::DoNotOptimize(out);
    // Each pass allocates a new 1-bit page of about 31 MB, which would pile up without this.
    pixDestroy(&out);
    rows += kA0Height;
  }
  pixDestroy(&pix);
  Rows(state, rows);
}

// A keystone: the top edge 3 % narrower than the bottom.
const POINT kKeystone[4] = {{105, 60}, {0, kA1Height}, {kA1Width, kA1Height}, {kA1Width - 105, 60}};

void BM_FourPointA1(benchmark::State& state) {
  const Plane& page = ColourPage();
  const int interpolate = int(state.range(0));
  std::vector<BYTE> out(size_t(page.stride));
  int64_t rows = 0;
  for (auto _ : state) {
    C4PCorrect24Bpp engine;
    for (int i = 0; i < 4; ++i) engine.corners[i] = kKeystone[i];
    engine.targetRect = RECT{0, 0, kA1Width, kA1Height};
    engine.interpolate = interpolate;
    engine.srcRowBytes = page.stride;
    engine.destStride = page.stride;
    engine.maxRowsPerCall = 1;
    engine.SetUp(kA1Height, kA1Width);
    int offered = 0, written = 0;
    // Rows are offered in bands of 64, the last one 13 rows high (9,933 = 155 * 64 + 13). The
    // inner loop calls again until ProcessLines clears full, moving on by the rows consumed each
    // time. As maxRowsPerCall is 1, the one-row buffer out is enough, and each call may overwrite
    // the row before.
    while (written < kA1Height) {
      const int n = std::min(64, kA1Height - offered);
      const BYTE* from = page.Row(0) + int64_t(offered) * page.stride;
      int pending = n, full = 1;
      while (full) {
        written += engine.ProcessLines(from, out.data(), pending, &full, offered + n >= kA1Height);
        from += int64_t(engine.RowsConsumed()) * page.stride;
        pending -= engine.RowsConsumed();
      }
      offered += n;
    }
    rows += kA1Height;
  }
  Rows(state, rows);
}

void BM_LeptonicaBilinearA1(benchmark::State& state) {
  const Plane& page = ColourPage();
  PIX* pix = pixCreate(page.width, page.height, 32);
  for (int y = 0; y < page.height; ++y) {
    l_uint32* line = pixGetData(pix) + int64_t(y) * pixGetWpl(pix);
    for (int x = 0; x < page.width; ++x)
      composeRGBPixel(page.At(x, y, 2, 3), page.At(x, y, 1, 3), page.At(x, y, 0, 3), line + x);
  }
  PTA* ptad = ptaCreate(4);
  PTA* ptas = ptaCreate(4);
  const POINT* k = kKeystone;
  // Each destination corner must sit at the same index as its source corner. kKeystone runs top
  // left, bottom left, bottom right, top right, so the top right destination pairs with k[3] and
  // the bottom left with k[1].
  ptaAddPt(ptad, 0, 0), ptaAddPt(ptas, float(k[0].x), float(k[0].y));
  ptaAddPt(ptad, kA1Width, 0), ptaAddPt(ptas, float(k[3].x), float(k[3].y));
  ptaAddPt(ptad, 0, kA1Height), ptaAddPt(ptas, float(k[1].x), float(k[1].y));
  ptaAddPt(ptad, kA1Width, kA1Height), ptaAddPt(ptas, float(k[2].x), float(k[2].y));
  int64_t rows = 0;
  for (auto _ : state) {
    PIX* out = state.range(0) ? pixBilinearPta(pix, ptad, ptas, L_BRING_IN_WHITE)
                              : pixBilinearSampledPta(pix, ptad, ptas, L_BRING_IN_WHITE);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
    rows += kA1Height;
  }
  ptaDestroy(&ptad);
  ptaDestroy(&ptas);
  pixDestroy(&pix);
  Rows(state, rows);
}

void BM_ColorOperate8Bpp(benchmark::State& state) {
  const Plane& page = GreyPage();
  CDib8Bpp& image = GreyImage();
  CColorModifyDataArray list;
  list.Add(ColorModifyData{RGB(200, 200, 200), RGB(0, 0, 255), 20});
  CColorOperate8BppModify op;
  op.Setup(list, &image, 0);
  std::vector<BYTE> row(size_t(page.stride));
  int64_t rows = 0;
  for (auto _ : state) {
    for (int y = 0; y < page.height; ++y) {
      // Every row starts from a fresh copy, so ProcessRow never works on its own earlier result
      // and the shared page stays as it was. BM_MemcpyRows times this same copy, so the difference
      // between the two is the cost of the operation.
      std::memcpy(row.data(), page.Row(y), size_t(page.stride));
      op.ProcessRow(row.data(), 1);
    }
    benchmark::DoNotOptimize(row.data());
    rows += page.height;
  }
  Rows(state, rows);
}

void BM_MemcpyRows(benchmark::State& state) {
  const Plane& page = GreyPage();
  std::vector<BYTE> row(size_t(page.stride));
  int64_t rows = 0;
  for (auto _ : state) {
    for (int y = 0; y < page.height; ++y) std::memcpy(row.data(), page.Row(y), size_t(page.stride));
    benchmark::DoNotOptimize(row.data());
    rows += page.height;
  }
  Rows(state, rows);
}

}  // namespace

// The whole-page conversions are held to two passes each; the two row benchmarks at the end leave
// the count to the library.
BENCHMARK(BM_ConvAutoA0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LeptonicaOtsuA0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FourPointA1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LeptonicaBilinearA1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ColorOperate8Bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
