#pragma once
// The paper-size table: 44 rows of name, dimensions and series. Rows 10..14 are the user-defined
// sizes, rows 33..38, 40 and 41 the automatic-size entries (dimensions 0).

#include <string>

namespace scan {

inline constexpr int kPaperCount = 44;
inline constexpr int kUserDefinedPaper = 10;

// Series codes; the automatic entries use 0 (all sizes) .. 7 as their own codes.
enum PaperSeries {
  kSeriesNone = 0,
  kSeriesStandard = 1,
  kSeriesJis = 2,
  kSeriesAnsi = 3,
  kSeriesArch = 4,
  kSeriesDin = 5,
  kSeriesJisA = 6,
  kSeriesJisB = 7
};

struct PaperSizeInfo {
  int nNameId;
  double dWidth;   // mm
  double dLength;  // mm
  int nSeries;
};

// Row 0..43; null for any other index.
const PaperSizeInfo* GetPaperInfo(int row);
inline bool IsUserDefinedPaper(int row) { return row >= 10 && row <= 14; }
// The row's name; empty for an unknown row.
std::string GetPaperRowName(int row);

}  // namespace scan
