#pragma once
// Where a scanned page goes on the printer's page: the scale, the margins in printer pixels and
// the part of the scanned image that fits, from the print settings, the printer's metrics and the
// paper being scanned; and the bands of 512 image lines a copy is drawn in.

#include <vector>

#include "platform/core/Types.h"

namespace scan {

class CScanSettings;
class CScanPrinterDC;

// Fills the layout's working values of `s` from the scanned paper (mm; 0 stands for 210 x 297).
// Without the printer's metrics (no context, or a 0 among them) the layout is empty.
void CalcPrintLayout(CScanSettings& s, double paperWidth, double paperLength);
// The scale shown while fitting to the paper, in percent (0 without a layout).
int FitScalePercent(const CScanSettings& s, double paperWidth, double paperLength);
// The printer's metrics from its context (all 0 when it is not valid).
void ReadPrinterMetrics(CScanSettings& s, const CScanPrinterDC& dc, bool withResolution = true);

struct PrintBand {
  RECT source;  // image pixels
  RECT target;  // printer pixels of the printable area
};
inline constexpr int kPrintBandLines = 512;
// The bands of `source` drawn at `scale` printer pixels per image pixel from (dx, dy).
std::vector<PrintBand> PrintBands(const RECT& source, double scale, int dx, int dy);

}  // namespace scan
