#pragma once
// Gamma, brightness, contrast and the white/black clips of the brightness/contrast dialog (brightness
// -255..255, contrast -100..100, gamma in hundredths 50..500) for 8-bit palette rows and 24-bit rows.
// A grey palette (mode 1) is served by remapping indices to the nearest palette grey; a colour
// palette (mode 2) by adjusting the caller's palette in place, the rows passing unchanged.

#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops {

class CConvertBrightnessContrast : public CConvertDepth {
 public:
  CConvertBrightnessContrast() = default;
  ~CConvertBrightnessContrast() override = default;

  // FALSE for a depth other than 8 or 24, or when memory runs out (the object stays usable).
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  int paletteMode = 0;
  // Indexed by pixel value, so 256 entries whatever the palette's size; values past the palette keep
  // their own index.
  std::vector<BYTE> indexMap;
  int paletteEntries = 0;
  int whiteThreshold[3] = {0, 0, 0};
  int blackThreshold[3] = {0, 0, 0};
  int nearWhiteLevel = 0;
  int nearWhiteSpread = 0;
  std::vector<COLORREF> entryColors;
  int lut[3][256] = {};  // red, green, blue

 private:
  // The adjustment of one channel, in the order gamma, brightness, contrast.
  struct Channel {
    int gamma = 100;
    int brightness = 0;
    bool contrastActive = false;
    double factor = 1.0;
    int Adjust(int v) const;
  };
  static Channel ChannelOf(const ConvertDepthInfo& info, int k);
  void BuildGreyMap(const ConvertDepthInfo& info);
  void AdjustPalette(const ConvertDepthInfo& info) const;
  void BuildTables(const ConvertDepthInfo& info);
};

}  // namespace imgops
