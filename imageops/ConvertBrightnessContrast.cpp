/*
 * Init turns the dialog settings into whatever the source format needs, and ConvertLine applies it
 * row by row. For 24-bit rows that is one table per channel, with the clips left to AdjustRow24;
 * for a grey palette it is an index map; a colour palette is itself rewritten, clips included, and
 * its rows are only copied. All three paths compute values through Channel::Adjust, whose result
 * may leave 0..255 and is clamped by the callers.
 */
#include "imageops/ConvertBrightnessContrast.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imageops/ByteMap.h"
#include "imageops/Tone.h"

namespace imgops {

// With neutral gamma, brightness 10 and contrast 50 (factor 2), 140 becomes 150 and then 22 * 2 +
// 128 = 172.
int CConvertBrightnessContrast::Channel::Adjust(int v) const {
  v = ApplyGamma(v, gamma);
  v += brightness;
  if (contrastActive) v = TruncToInt((v - 128) * factor + 128);
  return v;
}

CConvertBrightnessContrast::Channel CConvertBrightnessContrast::ChannelOf(const ConvertDepthInfo& info, int k) {
  Channel ch;
  ch.gamma = info.gamma[k];
  ch.brightness = info.brightness[k];
  const int c = info.contrast[k];
  ch.contrastActive = c != 0;
  // A contrast of -50 gives 0.5, and -100 gives 0, which sends every value to 128. 100 has its own
  // case because the last formula would divide by zero.
  if (c < 0) ch.factor = (c + 100) / 100.0;
  else if (c == 100) ch.factor = 100.0;
  else ch.factor = 100.0 / (100 - c);
  return ch;
}

BOOL CConvertBrightnessContrast::Init(const ConvertDepthInfo* info) {
  indexMap.clear();
  indexMap.shrink_to_fit();
  entryColors.clear();
  entryColors.shrink_to_fit();
  TakeSize(*info);
  paletteEntries = info->paletteEntries;
  paletteMode = info->paletteMode;
  for (int k = 0; k < 3; ++k) {
    whiteThreshold[k] = info->whiteThreshold[k];
    blackThreshold[k] = info->blackThreshold[k];
  }
  nearWhiteLevel = info->nearWhiteLevel;
  nearWhiteSpread = info->nearWhiteSpread;

  if (bitsPerPixel == 24) {
    BuildTables(*info);
    return TRUE;
  }
  if (bitsPerPixel != 8) return FALSE;
  try {
    if (paletteMode == 1) BuildGreyMap(*info);
  } catch (const std::bad_alloc&) {
    // With the map empty, ConvertLine returns 0 for grey-palette rows instead of using a partly
    // built table.
    indexMap.clear();
    entryColors.clear();
    return FALSE;
  }
  if (paletteMode == 2) AdjustPalette(*info);
  return TRUE;
}

void CConvertBrightnessContrast::BuildGreyMap(const ConvertDepthInfo& info) {
  // An 8-bit row holds one byte per pixel, so no more than 256 entries can be reached.
  const int entries = info.palette ? std::clamp(info.paletteEntries, 0, 256) : 0;
  indexMap.resize(256);
  for (int i = 0; i < 256; ++i) indexMap[i] = static_cast<BYTE>(i);
  entryColors.resize(static_cast<size_t>(entries));
  if (entries == 0) return;
  int lightest = 0, darkest = 255;
  for (int i = 0; i < entries; ++i) {
    const RGBQUAD& q = info.palette[i];
    entryColors[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    // The red channel alone stands for an entry's grey, here and in the adjustment below, which
    // likewise uses only the red settings.
    lightest = std::max<int>(lightest, q.rgbRed);
    darkest = std::min<int>(darkest, q.rgbRed);
  }
  const Channel ch = ChannelOf(info, 0);
  for (int i = 0; i < entries; ++i) {
    int v = ch.Adjust(GetRValue(entryColors[i]));
    // Levels are compared with the adjusted value before clamping, and the replacement is a grey
    // the palette has: with whiteLevel 240 and a lightest entry of 230, an adjusted 250 becomes
    // 230.
    if (v >= info.whiteLevel) v = lightest;
    if (v <= info.blackLevel) v = darkest;
    v = Clamp255(v);
    int best = 0, bestDistance = 1 << 30;
    for (int j = 0; j < entries; ++j) {
      const COLORREF c = entryColors[j];
      const int d = std::abs(GetRValue(c) - v) + std::abs(GetGValue(c) - v) + std::abs(GetBValue(c) - v);
      // The strict comparison keeps the lowest index when entries are equally near.
      if (d < bestDistance) best = j, bestDistance = d;
    }
    indexMap[i] = static_cast<BYTE>(best);
  }
}

// Works on the caller's own entries, so a second Init with the same palette adjusts colours that
// are already adjusted.
void CConvertBrightnessContrast::AdjustPalette(const ConvertDepthInfo& info) const {
  if (!info.palette) return;
  const Channel red = ChannelOf(info, 0), green = ChannelOf(info, 1), blue = ChannelOf(info, 2);
  for (int i = 0; i < info.paletteEntries; ++i) {
    RGBQUAD& q = info.palette[i];
    int r = red.Adjust(q.rgbRed), g = green.Adjust(q.rgbGreen), b = blue.Adjust(q.rgbBlue);
    WhiteClip(r, g, b, whiteThreshold);
    BlackClip(r, g, b, blackThreshold);
    q.rgbRed = static_cast<BYTE>(Clamp255(r));
    q.rgbGreen = static_cast<BYTE>(Clamp255(g));
    q.rgbBlue = static_cast<BYTE>(Clamp255(b));
  }
}

void CConvertBrightnessContrast::BuildTables(const ConvertDepthInfo& info) {
  for (int k = 0; k < 3; ++k) {
    const Channel ch = ChannelOf(info, k);
    for (int v = 0; v < 256; ++v) lut[k][v] = Clamp255(ch.Adjust(v));
  }
}

int CConvertBrightnessContrast::ConvertLine(BYTE* dst, const BYTE* src) {
  if (width <= 0) return 0;
  if (bitsPerPixel == 8 && paletteMode == 1 && !indexMap.empty()) {
    MapBytes(dst, src, width, indexMap.data());
    return width;
  }
  if (bitsPerPixel == 8 && paletteMode == 2) {
    if (dst != src) std::memcpy(dst, src, static_cast<size_t>(width));
    return width;
  }
  if (bitsPerPixel != 24) return 0;
  AdjustRow24(dst, src, width,
              {lut, whiteThreshold, blackThreshold, nearWhiteLevel, nearWhiteSpread,
               ClipsActive(whiteThreshold, blackThreshold, nearWhiteLevel, nearWhiteSpread)});
  return 3 * width;
}

}  // namespace imgops
