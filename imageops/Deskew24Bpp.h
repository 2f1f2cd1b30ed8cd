#pragma once
// Deskew of 24-bit images: the grey engine's shear and rotation on three-byte pixels.

#include "imageops/Deskew8Bpp.h"

namespace imgops {

class CDeskew24Bpp : public CDeskew8Bpp {
 public:
  CDeskew24Bpp() { pixelBits_ = 24; }
};

}  // namespace imgops
