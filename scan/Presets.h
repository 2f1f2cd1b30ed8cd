#pragma once
// The document-type presets (default image adjustments for kinds of documents) and the names of
// the output types and scan qualities.

#include <string>

namespace scan {

inline constexpr int kPresetCount = 50;
inline constexpr int kOutputTypeNameCount = 10;
// Rows of the name table: output types by code, then scan qualities at this row plus their code.
inline constexpr int kQualityNameRow = 7;

struct DocumentTypePreset {
  int nNameId;
  int nOutput;
  int bAdaptiveThreshold;
  int bDarkEnhancement;
  int bEdgeSharpening;
  int nThreshold;
  int nContrast;
  int nVariability;
  int nBrightness;
  int nReductionMethod;
  int nColorNumber;
  int bExpress;
};

struct OutputTypeName {
  int nNameId;
  int nCode;
};

// Row 0..49; null for any other index.
const DocumentTypePreset* GetPresetInfo(int row);
// Row 0..9; null for any other index.
const OutputTypeName* GetOutputTypeName(int row);
// The row's name; empty for an unknown row.
std::string GetPresetRowName(int row);
std::string GetOutputTypeText(int code);
std::string GetScanQualityText(int code);

}  // namespace scan
