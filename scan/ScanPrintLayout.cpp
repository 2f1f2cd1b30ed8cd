/*
 * Converts the scanned paper from millimetres to pixels, chooses a scale and margins, and cuts the
 * image to what the printable area can show. ReadPrinterMetrics has to fill the settings before
 * CalcPrintLayout or FitScalePercent gives a result. CalcPrintLayout leaves scale, margins and
 * source rectangle in the settings, and these are the values PrintBands turns into matching image
 * and printer rectangles.
 */
#include "scan/ScanPrintLayout.h"

#include <algorithm>
#include <cmath>

#include "scan/ScanPrinter.h"
#include "scan/ScanSettings.h"

namespace scan {
namespace {

struct Extent {
  int x = 0, y = 0;  // scanned pixels across and down the printed page
};

Extent ScannedExtent(const CScanSettings& s, double w, double l) {
  if (s.m_bOverScan) {
    // Over scan widens the paper on both sides but lengthens it once.
    w += 2 * s.m_dOverScanSize;
    l += s.m_dOverScanSize;
  }
  // One missing side replaces both, so a known side is never paired with a default one.
  if (w == 0 || l == 0) {
    w = 210;
    l = 297;
  }
  const int dpi = s.m_nResolution;
  // 210 x 297 mm at 300 dpi gives 2480 x 3507 pixels, with fractions cut off.
  const int wpx = static_cast<int>(std::trunc(w * dpi / 25.4));
  const int lpx = static_cast<int>(std::trunc(l * dpi / 25.4));
  if (s.m_nRotate != 0 && s.m_nRotate != 180) return {lpx, wpx};
  return {wpx, lpx};
}

bool HasMetrics(const CScanSettings& s, const Extent& e) {
  return s.m_nResolution > 0 && s.m_nPrintLogPixels > 0 && s.m_nPrintHorzRes > 0 && s.m_nPrintVertRes > 0 &&
         e.x > 0 && e.y > 0;
}

// The smaller ratio lets both sides fit. It divides by the extent, so HasMetrics must have passed.
double FitFactor(const CScanSettings& s, const Extent& e) {
  return std::min(static_cast<double>(s.m_nPrintHorzRes) / e.x, static_cast<double>(s.m_nPrintVertRes) / e.y);
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

void CalcPrintLayout(CScanSettings& s, double paperWidth, double paperLength) {
  const Extent e = ScannedExtent(s, paperWidth, paperLength);
  const int dpi = s.m_nResolution, lpx = s.m_nPrintLogPixels;
  const int hr = s.m_nPrintHorzRes, vr = s.m_nPrintVertRes;
  double v = 0;
  if (HasMetrics(s, e)) {
    if (s.m_bScaleFit) {
      v = FitFactor(s, e);
      // The pixel scale v relates image pixels to printer pixels, while m_dPrintScale relates real
      // sizes: v = 2 from 300 dpi to 600 dpi is a scale of 1.
      s.m_dPrintScale = dpi * v / lpx;
    } else {
      s.m_dPrintScale = s.m_nScale / 100.0;
      v = s.m_dPrintScale * lpx / dpi;
    }
  }
  // Written as a negation so that a NaN is caught along with missing metrics and a scale of zero
  // or less.
  if (!(v > 0)) {
    s.m_dPrintScale = s.m_dPrintPixelScale = 0;
    s.m_nPrintMarginLeft = s.m_nPrintMarginTop = 0;
    s.m_rcPrintSource = RECT{};
    return;
  }
  s.m_dPrintPixelScale = v;
  RECT r{};
  if (s.m_bOffsetCenter) {
    const int w = Trunc(e.x * v);
    // A page too wide loses the same amount on both sides. With w = 5000, hr = 4800, v = 2 and e.x
    // = 2500, the source runs from 50 to 2450.
    if (w > hr) {
      r.left = Trunc(((w - hr) / 2) / v);
      r.right = Trunc(hr / v) + r.left;
      s.m_nPrintMarginLeft = 0;
    } else {
      r.left = 0;
      r.right = e.x;
      s.m_nPrintMarginLeft = hr / 2 - w / 2;
    }
    const int h = Trunc(e.y * v);
    if (h > vr) {
      r.top = Trunc((h - vr) * 0.5 / v);
      r.bottom = Trunc(vr / v) + r.top;
      s.m_nPrintMarginTop = 0;
    } else {
      r.top = 0;
      r.bottom = e.y;
      s.m_nPrintMarginTop = vr / 2 - h / 2;
    }
  } else {
    s.m_nPrintMarginLeft = Trunc(s.m_dPrintOffsetLeft * lpx / 25.4);
    s.m_nPrintMarginTop = Trunc(s.m_dPrintOffsetTop * lpx / 25.4);
    // A margin beyond the printable area makes the room negative; the source is then empty and
    // PrintBands returns no bands.
    const int roomX = hr - s.m_nPrintMarginLeft, roomY = vr - s.m_nPrintMarginTop;
    r.right = Trunc(e.x * v) > roomX ? Trunc(roomX / v) : e.x;
    r.bottom = Trunc(e.y * v) > roomY ? Trunc(roomY / v) : e.y;
  }
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, e.x);
  r.bottom = std::min<LONG>(r.bottom, e.y);
  s.m_rcPrintSource = r;
}

int FitScalePercent(const CScanSettings& s, double paperWidth, double paperLength) {
  const Extent e = ScannedExtent(s, paperWidth, paperLength);
  if (!HasMetrics(s, e)) return 0;
  return Trunc(FitFactor(s, e) * s.m_nResolution / s.m_nPrintLogPixels * 100);
}

void ReadPrinterMetrics(CScanSettings& s, const CScanPrinterDC& dc, bool withResolution) {
  // Without withResolution the earlier m_nPrintLogPixels stays in force.
  if (withResolution) s.m_nPrintLogPixels = dc.GetDeviceCaps(plat::LOGPIXELSX);
  s.m_nPrintHorzRes = dc.GetDeviceCaps(plat::HORZRES);
  s.m_nPrintVertRes = dc.GetDeviceCaps(plat::VERTRES);
  s.m_nPrintPhysOffsetX = dc.GetDeviceCaps(plat::PHYSICALOFFSETX);
  s.m_nPrintPhysOffsetY = dc.GetDeviceCaps(plat::PHYSICALOFFSETY);
  s.m_nPrintPhysRight = s.m_nPrintPhysOffsetX + s.m_nPrintHorzRes;
  s.m_nPrintPhysBottom = s.m_nPrintPhysOffsetY + s.m_nPrintVertRes;
}

std::vector<PrintBand> PrintBands(const RECT& source, double scale, int dx, int dy) {
  std::vector<PrintBand> bands;
  const int height = source.bottom - source.top;
  if (height <= 0 || source.right <= source.left || !(scale > 0)) return bands;
  const int right = dx + Trunc(scale * (source.right - source.left));
  const int last = Trunc(scale * height) + dy;
  int top = dy;
  for (int i = 0; i * kPrintBandLines < height; ++i) {
    const int first = i * kPrintBandLines;
    const int end = std::min((i + 1) * kPrintBandLines, height);
    // Each edge is computed from dy, so rounding errors do not add up. For 1200 lines at scale 1.5
    // and dy = 100 the bands end at 868, 1636 and 1900.
    const int bottom = end == height ? last : Trunc(dy + kPrintBandLines * scale * (i + 1));
    // The lines from the source's top: a layout that starts lower in the image prints that part.
    bands.push_back({RECT{source.left, source.top + first, source.right, source.top + end},
                     RECT{dx, top, right, bottom}});
    // The next band starts exactly where this one ended, leaving no gap or overlap.
    top = bottom;
  }
  return bands;
}

}  // namespace scan
