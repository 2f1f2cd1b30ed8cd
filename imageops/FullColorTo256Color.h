#pragma once
// 24-bit rows to 8-bit palette indexes after the scan-scale colour adjustment: through a palette
// builder's mapper when one is set, else by the 6 x 6 x 6 cube rule for the standard palette, else by
// a nearest-colour search.

#include <array>
#include <memory>

#include "imageops/ConvertColorDepth.h"
#include "imageops/ConvertIndex.h"

namespace imgops {

class CFullColorTo256Color : public CConvertColorDepth {
 public:
  CFullColorTo256Color();
  ~CFullColorTo256Color() override;

  // Takes the mapper over; call before Init.
  void SetConvertIndex(std::unique_ptr<CConvertIndex> mapper);

  // The destination palette is `palette`, `paletteEntries` entries (at most 256).
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

  // The standard palette: the cube (entry i: blue, green, red = L[i / 36], L[(i / 6) mod 6],
  // L[i mod 6], L = 0, 51, ..., 255) and 21 extras.
  static const std::array<RGBQUAD, 237>& StandardPalette();

 protected:
  // The palette index of a colour given in units of 1 (0..255) or 16 (0..4080): the cube rule,
  // refined by the extras, or the nearest entry.
  int FindIndex(int red, int green, int blue, int unit) const;
  const CConvertIndex* Mapper() const { return mapper_.get(); }

  std::array<RGBQUAD, 256> palette_{};
  int paletteCount_ = 256;
  bool cube_ = false;
  bool extras_ = false;

 private:
  int64_t Distance(int entry, int red, int green, int blue, int unit) const;

  std::unique_ptr<CConvertIndex> mapper_;
};

// A converter that maps colours back onto a given palette (the palette analysed by
// CDecPaletteTreePalHue, every adjustment neutral on the scan scale), for engines that interpolate
// palette images in colour: null when memory runs out or the palette cannot be analysed.
std::unique_ptr<CFullColorTo256Color> CreatePaletteMapper(int height, int width, int lineBytes, int entries,
                                                          const RGBQUAD* palette);

}  // namespace imgops
