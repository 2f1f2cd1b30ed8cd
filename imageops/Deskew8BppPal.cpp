/*
 * Rotates by blending palette colours instead of indexes: RotateLine looks up the colours of the
 * four neighbours, mixes them into a blue, green, red line and has converter_ turn that line into
 * indexes. SetUpMapping must run after the base InitRotate, whose row sizes it uses.
 */
#include "imageops/Deskew8BppPal.h"

#include <cstring>
#include <new>

#include "imageops/ConvertDepth.h"
#include "imageops/DecPaletteTreePalHue.h"
#include "imageops/FullColorTo256Color.h"

namespace imgops {

CDeskew8BppPal::CDeskew8BppPal() = default;
// Defined here because unique_ptr needs the complete CFullColorTo256Color, which the header only
// declares.
CDeskew8BppPal::~CDeskew8BppPal() = default;

int CDeskew8BppPal::InitRotate(double angleDegrees, DeskewParam* param) {
  converter_.reset();
  colourLine_.clear();
  if (param == nullptr) return kBadCall;
  // The mapping back needs a palette of at least 3 entries; fewer is a bad palette, not a lack
  // of memory.
  if (param->palette == nullptr || param->paletteEntries < 3 || param->paletteEntries > 256) {
    return kBadPalette;
  }
  if (const int r = CDeskew8Bpp::InitRotate(angleDegrees, param); r != kOk) return r;
  if (const int r = SetUpMapping(*param); r != kOk) {
    // The base has already set ready_; FreeWork takes it back, so PutLines cannot reach RotateLine
    // without a converter.
    FreeWork();
    return r;
  }
  return kOk;
}

int CDeskew8BppPal::SetUpMapping(const DeskewParam& param) {
  // Entries beyond the palette stay black, so any index byte in a source row finds a colour.
  colours_.fill(0);
  for (int i = 0; i < param.paletteEntries; ++i) {
    colours_[3 * i] = param.palette[i].rgbBlue;
    colours_[3 * i + 1] = param.palette[i].rgbGreen;
    colours_[3 * i + 2] = param.palette[i].rgbRed;
  }
  try {
    colourLine_.assign(static_cast<size_t>((rowBytes_ * 3 + 3) / 4 * 4), 0);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  converter_ = CreatePaletteMapper(height_, width_, lineBytes_, param.paletteEntries, param.palette);
  if (!converter_) return kNoMemory;
  return kOk;
}

void CDeskew8BppPal::RotateLine(int j, uint8_t* out) {
  uint8_t* line = colourLine_.data();
  // The fill value is a palette index here, not a grey level.
  const uint8_t* fill = &colours_[3 * fill_[0]];
  for (int x = 0; x < width_; ++x) {
    int64_t m, v;
    double wx, wy;
    uint8_t* pixel = line + 3 * static_cast<int64_t>(x);
    if (!Sample(x, j, m, wx, v, wy)) {
      std::memcpy(pixel, fill, 3);
      continue;
    }
    const uint8_t* p = RingRow(static_cast<int>(v)) + m;
    const uint8_t* q = RingRow(static_cast<int>(v + 1)) + m;
    // Averaging indexes 10 and 20 would give 15, which may be an unrelated colour, so the colours
    // are fetched before any mixing.
    const uint8_t* p0 = &colours_[3 * p[0]];
    const uint8_t* p1 = &colours_[3 * p[1]];
    const uint8_t* q0 = &colours_[3 * q[0]];
    const uint8_t* q1 = &colours_[3 * q[1]];
    for (int c = 0; c < 3; ++c) {
      const double value = ((1 - wx) * q1[c] + wx * q0[c]) * (1 - wy) + wy * ((1 - wx) * p1[c] + wx * p0[c]);
      pixel[c] = static_cast<uint8_t>(value);
    }
  }
  converter_->ConvertLine(out, line);
}

}  // namespace imgops
