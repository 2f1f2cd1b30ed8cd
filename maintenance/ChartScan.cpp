/*
 * Carries a chart scan from the requested area to image-ready lines. The area in pixels is turned
 * into a parameter block in 1/1200 inch, the line geometry is worked out back from that block, and
 * each delivered line is then corrected in place. The same image type and scan flags must be used
 * throughout, because they decide the bytes per pixel and whether edge pixels are repaired.
 */
#include "maintenance/ChartScan.h"

#include <cstring>
#include <utility>

namespace maint {

NKScanParams ChartScanParams(const ChartArea& area, int imageType, UINT scanFlags, int sensorMode) {
  NKScanParams p;
  std::memset(&p, 0, sizeof p);
  p.size = NK_SCAN_PARAMS_SIZE;
  p.resolution = static_cast<int16_t>(area.resolution);
  // Without a positive resolution the area stays zero, which also avoids dividing by 0. The
  // products are formed in 64 bits: 11811 pixels at 300 dpi become 11811 * 1200 / 300 = 47244
  // units.
  if (area.resolution > 0) {
    p.offsetY = static_cast<uint32_t>(static_cast<int64_t>(area.top) * 1200 / area.resolution);
    p.width = static_cast<int32_t>(static_cast<int64_t>(area.width) * 1200 / area.resolution);
    p.length = static_cast<int32_t>(static_cast<int64_t>(area.length) * 1200 / area.resolution);
  }
  p.offsetX = 0;
  p.imageType = static_cast<int16_t>(imageType);
  p.scanFlags = static_cast<uint16_t>(scanFlags);
  p.sensorMode = static_cast<int16_t>(sensorMode);
  p.threshold = 1;
  p.contrast = 1;
  p.brightness = 1;
  p.speed = 1;
  p.whiteLevel = 255;
  p.blackLevel = 0;
  if (scanFlags & kChartRepairFlag) p.gamma = 100;
  return p;
}

ChartGeometry ChartGeometryOf(const NKScanParams& params, int imageType) {
  ChartGeometry g;
  const int64_t resolution = params.resolution;
  if (resolution <= 0) return g;
  // Rounds down to a multiple of 8, so a line can be up to 7 pixels narrower than the area. A
  // width of 47244 at 300 dpi is 11811 pixels and gives 11808, or 35424 bytes in colour.
  g.pixels = static_cast<int>((resolution * params.width / 1200) / 8 * 8);
  g.lines = static_cast<int>(resolution * params.length / 1200);
  g.bytesPerLine = SingleByteImage(imageType) ? g.pixels : 3 * g.pixels;
  return g;
}

// Call this once per colour line, as a second call would swap red and blue back. With the default
// set, models 18..58 have only the first pixel repaired and 59..65 both ends. The default skip
// range 0..-1 is empty and exempts no model.
void PrepareChartLine(BYTE* line, int pixels, int imageType, UINT scanFlags, int model, const RepairSet& repair) {
  if (pixels <= 0) return;
  const bool repaired = (scanFlags & kChartRepairFlag) != 0;
  const bool skipped = model >= repair.firstSkipFrom && model <= repair.firstSkipTo;
  // A repair copies the neighbouring pixel, so it needs at least two pixels in the line.
  const bool first = repaired && model >= repair.firstFrom && model <= repair.firstTo && !skipped && pixels >= 2;
  const bool last = repaired && model >= repair.lastFrom && model <= repair.lastTo && pixels >= 2;
  if (SingleByteImage(imageType)) {
    if (first) line[0] = line[1];
    if (last) line[pixels - 1] = line[pixels - 2];
    return;
  }
  for (int x = 0; x < pixels; ++x) std::swap(line[3 * x], line[3 * x + 2]);
  if (first) std::memcpy(line, line + 3, 3);
  if (last) std::memcpy(line + 3 * (pixels - 1), line + 3 * (pixels - 2), 3);
}

}  // namespace maint
