#pragma once
// Grey images for the tests: the two grey ramps, a grey image streamed from a raster, a photograph.

#include <array>
#include <memory>

#include "image/Dib8Bpp.h"
#include "tests/image/Raster.h"
#include "tests/image/TestImages.h"

namespace {

inline std::array<RGBQUAD, 256> Ramp(bool inverse = false) {
  std::array<RGBQUAD, 256> p{};
  for (int i = 0; i < 256; ++i) {
    const BYTE v = BYTE(inverse ? 255 - i : i);
    p[i] = RGBQUAD{v, v, v, 0};
  }
  return p;
}

inline std::unique_ptr<CDib8Bpp> Grey(const Raster& r, int negative = 0, const RGBQUAD* palette = nullptr) {
  auto dib = std::make_unique<CDib8Bpp>();
  const auto ramp = Ramp();
  EXPECT_EQ(dib->Create(r.w, r.h, palette ? palette : ramp.data(), 0, negative, 0, 0, 0, 0), 1);
  WriteRaster(*dib, r, 0, 64, r.h);
  dib->EndAccess(1);
  return dib;
}

inline Raster Photo(int w, int h) {
  const auto bytes = testimg::Make(testimg::Kind::kPhoto, 8, w, h, w);
  Raster r(w, h, 8);
  for (size_t i = 0; i < r.px.size(); ++i) r.px[i] = bytes[i];
  return r;
}

}  // namespace
