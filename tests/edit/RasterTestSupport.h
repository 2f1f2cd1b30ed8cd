#pragma once
// Small pages for the burn-in tests: a page of a depth filled with one byte, and its bytes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"

namespace rastertest {

// A page of the depth filled with one byte value (1-bit: black and white palette; 8-bit: grey).
inline std::unique_ptr<img::CDib> Page(int bits, BYTE fill, int width, int height) {
  std::unique_ptr<img::CDib> dib;
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  if (bits == 1) {
    palette[1] = RGBQUAD{255, 255, 255, 0};
    dib = std::make_unique<img::CDibMono>();
  } else if (bits == 8) {
    dib = std::make_unique<img::CDib8Bpp>();
  } else {
    dib = std::make_unique<img::CDib24Bpp>();
  }
  EXPECT_EQ(dib->Create(width, height, bits == 24 ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), fill);
  for (int y = 0; y < height; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// Every row of the image, top to bottom.
inline std::vector<BYTE> Bytes(img::CDib& dib) {
  std::vector<BYTE> all(size_t(dib.GetLineStride()) * dib.GetHeight());
  EXPECT_TRUE(dib.GetRect(RECT{0, 0, dib.GetWidth(), dib.GetHeight()}, all.data(), nullptr));
  return all;
}

}  // namespace rastertest
