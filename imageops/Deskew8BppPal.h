#pragma once
// Deskew of 8-bit palette images: shear as the grey engine does (indexes move, none is made up);
// rotation interpolates the palette colours and maps the result back onto the palette.

#include <array>
#include <memory>
#include <vector>

#include "imageops/Deskew8Bpp.h"

namespace imgops {

class CFullColorTo256Color;

class CDeskew8BppPal : public CDeskew8Bpp {
 public:
  CDeskew8BppPal();
  ~CDeskew8BppPal() override;

  int InitRotate(double angleDegrees, DeskewParam* param) override;

 protected:
  void RotateLine(int j, uint8_t* out) override;

 private:
  int SetUpMapping(const DeskewParam& param);

  // The palette as blue, green, red triples.
  std::array<uint8_t, 768> colours_{};
  std::vector<uint8_t> colourLine_;
  std::unique_ptr<CFullColorTo256Color> converter_;
};

}  // namespace imgops
