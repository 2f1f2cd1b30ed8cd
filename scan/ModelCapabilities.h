#pragma once
// The model capability table: one row per scanner model index 0..65 with the papers, resolutions,
// document-type presets, output types and scan qualities it offers, and for the models the scan
// engine runs (18..65) their limits and capability letters.

#include <string>

namespace scan {

inline constexpr int kModelCount = 66;
inline constexpr int kFirstScanModel = 18;
inline constexpr int kLastScanModel = 65;
inline constexpr int kTwainModel = 900;
// The row that stands for a TWAIN source wherever a row is needed.
inline constexpr int kTwainModelRow = 10;

struct ScannerModelInfo {
  int nNameId;
  int nPaperCount;
  int anPapers[44];
  int nResolutionCount;
  int anResolutions[13];
  int nPresetCount;
  int anPresets[50];
  int nOutputCount;
  int anOutputs[7];
  int nQualityCount;
  int anQualities[3];
};

// The model-dependent part of a supported model's capabilities.
struct ModelLimits {
  double dWidthMax;    // mm
  int nScanWidthMax;   // 1/1200 inch
  int nResolutionMax;  // dpi
  int nDefaultPaper;   // paper-size table row
  // One letter per capability the model has (see SetModel).
  const char* pszCapabilities;
};

inline bool IsScanModel(int model) { return model >= kFirstScanModel && model <= kLastScanModel; }

// Row 0..65; null for any other index.
const ScannerModelInfo* GetModelInfo(int row);
// The row a model's lists come from: the model's own, row 10 for a TWAIN source; null otherwise.
const ScannerModelInfo* GetModelRow(int model);
// Models 18..65; null for any other.
const ModelLimits* GetModelLimits(int model);
// The name of the model's row (row 10 for a TWAIN source); empty for an unknown model.
std::string GetModelName(int model);

}  // namespace scan
