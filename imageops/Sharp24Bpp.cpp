/*
 * Sharpens 24-bit rows as three separate byte planes. InitSharpen gives each plane an 8-bit
 * sharpening filter with the same settings, and ProcessLines passes the filters and plane buffers
 * to ProcessPlanes, which splits and merges the rows.
 */
#include "imageops/Sharp24Bpp.h"

namespace imgops {

BOOL CSharp24Bpp::Init(int width, int height, int stride, const RGBQUAD* palette,
                       int paletteEntries, int windowSize) {
  return InitSharpen(width, height, stride, palette, paletteEntries, windowSize, 5, 0);
}

BOOL CSharp24Bpp::InitSharpen(int width, int height, int stride, const RGBQUAD* palette,
                              int paletteEntries, int windowSize, int strength, int threshold) {
  if (!CSmooth::Init(width, height, stride, palette, paletteEntries, windowSize)) return 0;
  return InitPlanes(planeRows_, planeFilters_, [&](CSharp8Bpp& filter, int planeSize) {
    // The planes come without a palette, which InitGreyWindow accepts only when the filter treats
    // bytes as grey levels.
    return filter.InitSharpen(width, height, planeSize, nullptr, 0, windowSize, strength, threshold);
  });
}

int CSharp24Bpp::ProcessLines(BYTE* rows, int count) {
  if (!planeFilters_[2]) return 0;
  CSmooth* const filters[3] = {planeFilters_[0].get(), planeFilters_[1].get(), planeFilters_[2].get()};
  BYTE* const planes[3] = {planeRows_[0].data(), planeRows_[1].data(), planeRows_[2].data()};
  return ProcessPlanes(rows, count, filters, planes);
}

}  // namespace imgops
