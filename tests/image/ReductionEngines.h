#pragma once
// The reduction to 256 colours done by the two engines straight over rows, with no image around
// them: what an image's own reduction must give, and what its cost is measured against.

#include <array>
#include <cstdint>

#include "imageops/DecPaletteTree.h"
#include "imageops/FullColorTo256Color.h"
#include "platform/core/Types.h"

namespace testimg {

// Builds the palette from `height` rows of 24-bit pixels `stride` apart, a row at a time, then maps
// each row to its indices and hands them on as `emit(y, indices)`. The palette's entries, or 0 when
// an engine cannot be set up.
template <class Emit>
int ReduceRowsWithEngines(const BYTE* rows, int width, int height, int64_t stride,
                          std::array<RGBQUAD, 256>& palette, BYTE* line, Emit emit) {
  imgops::CDecPaletteTree builder;
  if (!builder.Init(height, width, static_cast<int>(stride), 256)) return 0;
  for (int y = 0; y < height; ++y)
    if (!builder.AddLines(rows + y * stride, 1)) return 0;
  if (!builder.Build(true)) return 0;
  palette.fill(RGBQUAD{255, 255, 255, 0});
  imgops::ConvertDepthInfo info;
  info.height = height;
  info.width = width;
  info.bitsPerPixel = 24;
  for (int k = 0; k < 3; ++k) info.brightness[k] = info.contrast[k] = 50;
  info.palette = palette.data();
  info.paletteEntries = builder.GetPalette(palette.data());
  imgops::CFullColorTo256Color converter;
  converter.SetConvertIndex(builder.CreateConvertIndex());
  if (!converter.Init(&info)) return 0;
  for (int y = 0; y < height; ++y) {
    converter.ConvertLine(line, rows + y * stride);
    emit(y, line);
  }
  return info.paletteEntries;
}

}  // namespace testimg
