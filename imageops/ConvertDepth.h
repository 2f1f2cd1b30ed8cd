#pragma once
// The row-converter interface: a converter is set up once from a ConvertDepthInfo that describes the
// source rows and the settings, then turns one source row into one destination row per call, so that
// no whole image is ever held twice.
//
// Row formats: 1-bit rows pack eight pixels to a byte, the first pixel in the most significant bit,
// the low bits after the last pixel 0; 8-bit rows hold one index or grey per pixel; 24-bit rows hold
// blue, green, red per pixel.

#include "platform/core/Types.h"

namespace imgops {

// The set-up record. A caller fills what its converter reads; a converter reads nothing else. The
// defaults are the settings that are neutral on both adjustment scales; brightness and contrast are
// left at the dialog scale's neutral 0 (the scan scale's neutral is 50).
struct ConvertDepthInfo {
  int height = 0;
  int width = 0;
  // One grey (or ink) value per palette entry; not owned.
  const BYTE* greyTable = nullptr;
  int bitsPerPixel = 0;
  int paletteEntries = 0;
  int threshold = 0;
  // Per channel: red, green, blue.
  int brightness[3] = {0, 0, 0};
  int contrast[3] = {0, 0, 0};
  int gamma[3] = {100, 100, 100};  // in hundredths
  int whiteLevel = 255;
  int blackLevel = 0;
  // The source palette, paletteEntries entries; a colour-palette brightness/contrast set-up rewrites
  // it in place.
  RGBQUAD* palette = nullptr;
  COLORREF backColor = 0;
  COLORREF foreColor = 0;
  int monoPolarity = 0;  // only the low byte counts
  int whiteThreshold[3] = {255, 255, 255};
  int blackThreshold[3] = {0, 0, 0};
  int nearWhiteLevel = 255;
  int nearWhiteSpread = 0;  // 0 or less: no near-white test
  int paletteMode = 0;      // 1 grey palette, 2 colour palette
};

class CConvertDepth {
 public:
  CConvertDepth() = default;
  virtual ~CConvertDepth() = default;
  CConvertDepth(const CConvertDepth&) = delete;
  CConvertDepth& operator=(const CConvertDepth&) = delete;

  // FALSE when the converter could not be set up (memory, or a precondition of the converter). May be
  // called again: the previous set-up's tables go first.
  virtual BOOL Init(const ConvertDepthInfo* info) = 0;
  // Reads one source row and writes one destination row; never beyond `width` pixels. Returns the
  // bytes written (0 when the converter does not handle the source depth).
  virtual int ConvertLine(BYTE* dst, const BYTE* src) = 0;

 protected:
  // Takes height, width and bitsPerPixel from the record.
  void TakeSize(const ConvertDepthInfo& info) {
    height = info.height;
    width = info.width;
    bitsPerPixel = info.bitsPerPixel;
  }

  int height = 0;
  int width = 0;
  int bitsPerPixel = 1;
};

}  // namespace imgops
