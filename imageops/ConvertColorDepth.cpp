/*
 * Init folds each channel's gamma, brightness and contrast into a 256-entry table and records in
 * changed whether any setting departs from neutral. ConvertLine copies rows while changed is FALSE
 * and otherwise passes them with the tables to AdjustRow24; AdjustPixel does the lookup and clips
 * for a single colour.
 */
#include "imageops/ConvertColorDepth.h"

#include <cstring>

#include "imageops/Tone.h"

namespace imgops {

BOOL CConvertColorDepth::Init(const ConvertDepthInfo* info) {
  height = info->height;
  width = info->width;
  changed = FALSE;
  for (int k = 0; k < 3; ++k) {
    whiteThreshold[k] = info->whiteThreshold[k];
    blackThreshold[k] = info->blackThreshold[k];
    if (whiteThreshold[k] != 255 || blackThreshold[k] != 0) changed = TRUE;
  }
  nearWhiteLevel = info->nearWhiteLevel;
  nearWhiteSpread = info->nearWhiteSpread;
  if (nearWhiteSpread != 0) changed = TRUE;
  // Kept apart from changed, since a row may need the tables but no clips.
  clips_ = ClipsActive(whiteThreshold, blackThreshold, nearWhiteLevel, nearWhiteSpread);

  for (int k = 0; k < 3; ++k) {
    const int gamma = info->gamma[k];
    const bool brightnessActive = info->brightness[k] != 50;
    const bool contrastActive = info->contrast[k] != 50;
    const int offset = ScanBrightnessOffset(info->brightness[k]);
    const double factor = ScanContrastFactor(info->contrast[k]);
    if (GammaActive(gamma) || brightnessActive || contrastActive) changed = TRUE;
    for (int v = 0; v < 256; ++v) {
      int x = ApplyGamma(v, gamma);
      if (brightnessActive) x += offset;
      // Contrast pivots on 127, and the 0.5 rounds: with a factor of 1.5, 138 becomes 16.5 + 0.5 +
      // 127 = 144.
      if (contrastActive) x = TruncToInt((x - 127) * factor + 0.5 + 127);
      lut[k][v] = Clamp255(x);
    }
  }
  return TRUE;
}

// The arguments index the tables directly, so each must be within 0..255.
void CConvertColorDepth::AdjustPixel(int& red, int& green, int& blue) const {
  red = lut[0][red];
  green = lut[1][green];
  blue = lut[2][blue];
  ClipColor(red, green, blue, whiteThreshold, blackThreshold, nearWhiteLevel, nearWhiteSpread);
}

int CConvertColorDepth::ConvertLine(BYTE* dst, const BYTE* src) {
  const int64_t bytes = 3 * static_cast<int64_t>(width);
  if (bytes <= 0) return 0;
  if (!changed) {
    if (dst != src) std::memcpy(dst, src, static_cast<size_t>(bytes));
    return static_cast<int>(bytes);
  }
  AdjustRow24(dst, src, width, {lut, whiteThreshold, blackThreshold, nearWhiteLevel, nearWhiteSpread, clips_});
  return static_cast<int>(bytes);
}

}  // namespace imgops
