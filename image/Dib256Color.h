#pragma once
// The 8-bit image whose palette holds any colours: made by colour reduction, by opening 8-bit
// colour files or by palette editing. Values are found by the nearest palette entry, the palette
// may be replaced while the indices stay, and what cannot work on indices (speck removal, the
// interpolating resizes) runs on a 24-bit copy whose result is reduced back to a palette.

#include <memory>

#include "image/Dib8Bpp.h"

namespace img {

class CDib256Color : public CDib8Bpp {
 public:
  CDib256Color();
  ~CDib256Color() override;

  int ColorToValue(COLORREF color) override;
  std::unique_ptr<CDib> NewSameKind() override;
  int CanSetPalette(const RGBQUAD* palette) override;

  std::unique_ptr<CDib> Despeckle(int size, plat::CProgressBar* progress, int option) override;
  std::unique_ptr<CDib> ResizeBicubic(SIZE size, int background, int centre, plat::CProgressBar* progress) override;
  std::unique_ptr<CDib> ResizeBilinear(SIZE size, int background, int centre, plat::CProgressBar* progress) override;
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override;

  // Kernels on the palette colours: each channel interpolated, the nearest entry kept.
  void ResampleLineBilinear(BYTE* dst, int newWidth, const BYTE* row0, const BYTE* row1, int oldWidth, int weight1,
                            int weight0) override;
  void ResampleLineBicubic(BYTE* dst, int newWidth, const BYTE* const rows[4], int oldWidth, const int distances[4],
                           int last) override;

 private:
  // The palette as red, green, blue per value, values past the palette white.
  void ChannelTable(BYTE (&table)[256][3]);
  // A resize through a 24-bit copy, the margin in the colour of the background index.
  std::unique_ptr<CDib> ResizeThroughTrueColor(SIZE size, int background, int centre, plat::CProgressBar* progress,
                                               bool bicubic);
};

}  // namespace img
