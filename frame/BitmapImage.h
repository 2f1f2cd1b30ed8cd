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

}  // namespace kelda
