#pragma once
// A raster bitmap as a Qt image: what the frame's widgets show of the pictures they draw.

#include <QImage>

#include "platform/raster/Bitmap.h"

namespace kelda {

inline QImage ImageOfBitmap(const plat::CBitmap& b) {
  QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) image.setPixel(x, y, 0xFF000000u | b.GetValue(x, y));
  return image;
}

// The same with the pixels of one value left fully transparent: how the bars and the window
// title show a picture's empty background.
inline QImage ImageOfBitmap(const plat::CBitmap& b, uint32_t transparent) {
  QImage image(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t v = b.GetValue(x, y);
      image.setPixel(x, y, v == transparent ? 0u : 0xFF000000u | v);
    }
  return image;
}

}  // namespace kelda
