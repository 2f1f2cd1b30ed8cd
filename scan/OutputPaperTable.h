#pragma once
// The paper sizes a scanned page can be brought to after the scan: row 0 keeps the scanned size,
// rows 1..4 are the carrier sheets, then every standard size once portrait and once landscape.
// The row index is the settings' m_nScanPaperSize.

#include <string>

namespace scan {

inline constexpr int kOutputPaperCount = 57;

struct OutputPaperInfo {
  int nNameId;
  double dWidth;   // mm; 0 for the scanned size
  double dLength;  // mm
};

// Row 0..56; null for any other index.
const OutputPaperInfo* GetOutputPaperInfo(int row);
// The row's name; empty for an unknown row.
std::string GetOutputPaperName(int row);

}  // namespace scan
