/*
 * Serves document type presets and the names of output types and scan qualities from constant
 * tables. The row functions check the index and return a pointer into a table, or null outside it.
 * The text functions build on them: they take the row's string id, fetch its text from
 * ScanStrings, and turn a null row into an empty string.
 */
#include "scan/Presets.h"

#include "scan/ScanStrings.h"

namespace scan {
namespace {

// name, output, adaptive threshold, dark enhancement, edge sharpening, threshold, contrast,
// variability, brightness, reduction method, colour number, express
constexpr DocumentTypePreset kPresets[kPresetCount] = {
    {240, 0, 0, 0, 0, 128, 0, 0, 0, 0, 256, 0},  // 0
    {240, 0, 0, 0, 0, 4, 0, 0, 25, 0, 256, 0},  // 1
    {246, 0, 0, 0, 1, 2, 0, 0, 33, 0, 256, 0},  // 2
    {245, 0, 0, 0, 0, 3, 0, 0, 28, 0, 256, 0},  // 3
    {244, 0, 0, 0, 0, 4, 0, 0, 25, 0, 256, 0},  // 4
    {240, 0, 1, 0, 1, 128, 40, 50, 80, 0, 256, 0},  // 5
    {241, 0, 1, 0, 1, 128, 40, 50, 70, 0, 256, 0},  // 6
    {242, 0, 1, 0, 1, 128, 40, 50, 70, 0, 256, 0},  // 7
    {243, 0, 1, 0, 1, 128, 40, 50, 60, 0, 256, 0},  // 8
    {244, 0, 1, 0, 1, 128, 40, 50, 80, 0, 256, 0},  // 9
    {240, 0, 1, 1, 0, 128, 0, 45, 45, 0, 256, 0},  // 10
    {241, 0, 1, 1, 0, 128, 0, 70, 70, 0, 256, 0},  // 11
    {242, 0, 1, 1, 0, 128, 0, 55, 70, 0, 256, 0},  // 12
    {243, 0, 1, 1, 0, 128, 0, 75, 80, 0, 256, 0},  // 13
    {244, 0, 1, 1, 0, 128, 0, 45, 45, 0, 256, 0},  // 14
    {240, 0, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 15
    {246, 0, 0, 0, 0, 75, 45, 0, 230, 0, 256, 0},  // 16
    {245, 0, 0, 0, 0, 30, 50, 0, 220, 0, 256, 0},  // 17
    {244, 0, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0},  // 18
    {240, 0, 1, 1, 0, 128, 45, 60, 70, 0, 256, 0},  // 19
    {241, 0, 1, 1, 0, 128, 50, 80, 70, 0, 256, 0},  // 20
    {242, 0, 1, 1, 0, 128, 40, 60, 50, 0, 256, 0},  // 21
    {243, 0, 1, 1, 0, 128, 50, 80, 60, 0, 256, 0},  // 22
    {244, 0, 1, 1, 0, 128, 45, 60, 70, 0, 256, 0},  // 23
    {240, 0, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 24
    {246, 0, 0, 0, 0, 37, 11, 0, 219, 0, 256, 0},  // 25
    {245, 0, 0, 0, 0, 16, 6, 0, 157, 0, 256, 0},  // 26
    {244, 0, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0},  // 27
    {247, 3, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0},  // 28
    {240, 0, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 29
    {246, 0, 0, 0, 0, 37, 11, 0, 219, 0, 256, 0},  // 30
    {245, 0, 0, 0, 0, 16, 6, 0, 157, 0, 256, 0},  // 31
    {244, 0, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0},  // 32
    {251, 5, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 33
    {252, 5, 0, 0, 0, 0, 0, 0, 115, 0, 256, 1},  // 34
    {253, 3, 0, 0, 0, 0, 0, 0, 115, 1, 256, 0},  // 35
    {248, 4, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 36
    {249, 4, 0, 0, 0, 0, 0, 0, 115, 2, 256, 0},  // 37
    {250, 3, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 38
    {240, 0, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 39
    {246, 0, 0, 0, 0, 0, 13, 0, 115, 0, 256, 0},  // 40
    {245, 0, 0, 0, 0, 0, 9, 0, 115, 0, 256, 0},  // 41
    {244, 0, 0, 0, 0, 0, 0, 0, 125, 0, 256, 0},  // 42
    {251, 5, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 43
    {252, 5, 0, 0, 0, 0, 0, 0, 115, 0, 256, 1},  // 44
    {253, 3, 0, 0, 0, 0, 0, 0, 115, 1, 256, 0},  // 45
    {248, 4, 0, 0, 0, 0, 0, 0, 115, 0, 256, 0},  // 46
    {249, 4, 0, 0, 0, 0, 0, 0, 115, 2, 256, 0},  // 47
    {254, 5, 0, 0, 0, 0, 0, 0, 115, 2, 256, 0},  // 48
    {255, 5, 0, 0, 0, 0, 0, 0, 115, 2, 256, 1},  // 49
};

// Lookups go by position and never read the second number, so each row must stand at its code,
// with the qualities directly after the output types. kQualityNameRow has to equal the index of
// the first quality row, 7 here. The string ids do not follow the codes (code 1 has 262, code 2
// has 261), so they cannot be calculated.
constexpr OutputTypeName kOutputTypeNames[kOutputTypeNameCount] = {
    {260, 0}, {262, 1}, {261, 2}, {263, 3}, {264, 4}, {265, 5}, {266, 6},  // output types
    {954, 0}, {953, 1}, {952, 2},                                          // scan qualities
};

std::string NameOfRow(int row) {
  const OutputTypeName* name = GetOutputTypeName(row);
  return name ? std::string(ScanStrings().Get(uint32_t(name->nNameId))) : std::string();
}

}  // namespace

// The pointer refers to constant static data: it stays valid for the whole run and must not be
// freed.
const DocumentTypePreset* GetPresetInfo(int row) { return row >= 0 && row < kPresetCount ? &kPresets[row] : nullptr; }

const OutputTypeName* GetOutputTypeName(int row) {
  return row >= 0 && row < kOutputTypeNameCount ? &kOutputTypeNames[row] : nullptr;
}

// Names do not identify a preset: rows 0, 1, 5 and 10 all use string 240, so callers must keep the
// row number.
std::string GetPresetRowName(int row) {
  const DocumentTypePreset* preset = GetPresetInfo(row);
  return preset ? std::string(ScanStrings().Get(uint32_t(preset->nNameId))) : std::string();
}

// The upper bound keeps output type codes out of the quality rows; without it, code 7 would return
// the name of the first scan quality.
std::string GetOutputTypeText(int code) { return code >= 0 && code < kQualityNameRow ? NameOfRow(code) : std::string(); }

// The code is checked before the offset is added, because -1 would otherwise land on row 6, an
// output type. Code 2 reads row 9, string 952.
std::string GetScanQualityText(int code) { return code >= 0 && code < 3 ? NameOfRow(kQualityNameRow + code) : std::string(); }

}  // namespace scan
