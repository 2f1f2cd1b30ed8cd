#include "imageops/Mean24Bpp.h"

namespace imgops {

BOOL CMean24Bpp::Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
                      int windowSize) {
  if (!CSmooth::Init(width, height, stride, palette, paletteEntries, windowSize)) return 0;
  return InitPlanes(planeRows_, planeFilters_, [&](CMean8Bpp& filter, int planeSize) {
    return filter.Init(width, height, planeSize, nullptr, 0, windowSize);
  });
}

int CMean24Bpp::ProcessLines(BYTE* rows, int count) {
  if (!planeFilters_[2]) return 0;
  CSmooth* const filters[3] = {planeFilters_[0].get(), planeFilters_[1].get(), planeFilters_[2].get()};
  BYTE* const planes[3] = {planeRows_[0].data(), planeRows_[1].data(), planeRows_[2].data()};
  return ProcessPlanes(rows, count, filters, planes);
}

}  // namespace imgops
