#pragma once
// Small pages for the burn-in tests: a page of a depth filled with one byte, and its bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "edit/VEdit.h"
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

// Fills the image with a byte pattern (no byte 250 or over), so that a row turned or moved shows.
inline void FillPattern(img::CDib& dib) {
  std::vector<BYTE> pattern(size_t(dib.GetLineStride()) * dib.GetHeight());
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = BYTE((i * 7 + i / 13) % 250);
  EXPECT_TRUE(dib.PutRect(RECT{0, 0, dib.GetWidth(), dib.GetHeight()}, pattern.data(), nullptr, 0));
}

// Every row of the image, top to bottom.
inline std::vector<BYTE> Bytes(img::CDib& dib) {
  std::vector<BYTE> all(size_t(dib.GetLineStride()) * dib.GetHeight());
  EXPECT_TRUE(dib.GetRect(RECT{0, 0, dib.GetWidth(), dib.GetHeight()}, all.data(), nullptr));
  return all;
}

// A copy of `page` burnt in by `edit` strip by strip, `rows` rows at a time, each strip read out
// and put back through the image's rectangle access as the document's burn-in does.
inline std::unique_ptr<img::CDib> InStrips(kelda::CVEdit& edit, img::CDib& page, int rows) {
  auto copy = page.Duplicate(nullptr);
  const int w = copy->GetWidth(), h = copy->GetHeight();
  std::vector<BYTE> buffer(size_t(copy->GetLineStride()) * rows);
  for (int top = 0; top < h; top += rows) {
    const RECT local{0, top, w, std::min(top + rows, h)};
    EXPECT_TRUE(copy->GetRect(local, buffer.data(), nullptr));
    EXPECT_TRUE(edit.RenderStrip(buffer.data(), copy.get(), local));
    EXPECT_TRUE(copy->PutRect(local, buffer.data(), nullptr, 0));
  }
  return copy;
}

}  // namespace rastertest
