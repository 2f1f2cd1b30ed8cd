/*
 * Turns a file's page record into an image of the matching class, without reading any pixels, and
 * sizes the blocks its rows are read in.
 */
#include "app/PageImage.h"

#include <algorithm>
#include <array>
#include <new>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"

namespace kelda {

bool IsGreyRamp(const FltFileInfo& info, bool inverted) {
  for (int i = 0; i < 256; ++i) {
    const int v = inverted ? 255 - i : i;
    const FltRgbQuad& q = info.palette[i];
    if (q.red != v || q.green != v || q.blue != v) return false;
  }
  return true;
}

std::unique_ptr<img::CDib> CreatePageImage(const FltFileInfo& info, int reductionMode, int perTileCache, int order) {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  // Create takes int sizes, so a zero or a value above the int range is refused before the casts
  // below.
  if (info.width == 0 || info.height == 0 || info.width > 0x7FFFFFFFu || info.height > 0x7FFFFFFFu)
    throw std::bad_alloc();
  std::array<RGBQUAD, 256> palette{};
  for (int i = 0; i < 256; ++i)
    palette[i] = RGBQUAD{info.palette[i].blue, info.palette[i].green, info.palette[i].red, info.palette[i].reserved};
  std::unique_ptr<img::CDib> dib;
  const RGBQUAD* colours = palette.data();
  if (info.bitCount == 1) {
    dib = std::make_unique<img::CDibMono>();
    colours = kWhiteBlack;
  } else if (info.bitCount == 8) {
    // One entry off the ramp is enough to make the page a palette image.
    if (IsGreyRamp(info, false) || IsGreyRamp(info, true))
      dib = std::make_unique<img::CDib8Bpp>();
    else
      dib = std::make_unique<img::CDib256Color>();
  } else {
    dib = std::make_unique<img::CDib24Bpp>();
  }
  if (!dib->Create(static_cast<int>(info.width), static_cast<int>(info.height), colours, 0, 0, 0, reductionMode,
                   perTileCache, order))
    throw std::bad_alloc();
  return dib;
}

int ReadBlockRows(int64_t rowBytes) {
  // Rows of 2480 bytes give 65536 / 2480 = 26; rows of 100 bytes give 655, cut to 128; rows over
  // 65536 bytes give 0, raised to 1. The inner maximum keeps a row size of 0 from dividing by
  // zero.
  return static_cast<int>(std::clamp<int64_t>(65536 / std::max<int64_t>(rowBytes, 1), 1, 128));
}

}  // namespace kelda
