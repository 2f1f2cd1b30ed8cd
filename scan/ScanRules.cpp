/*
 * Translates scan settings into the values the scanner call takes and checks them against the
 * model's limits. Positions and sizes are in 1/1200 inch. CommitFixedPaperArea writes the scan
 * area into the settings, BuildScanParams copies it into the parameters or takes the print
 * layout's rectangle for a copy, and CheckScanWindow tests the result. The remaining functions are
 * independent helpers that keep no state: resolution and bit depth rules, size estimates, message
 * numbers, file names and pixel order.
 */
#include "scan/ScanRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/Format.h"
#include "scan/ModelCapabilities.h"
#include "scan/ScanSettings.h"

namespace scan {

// Fractions are dropped: 210 mm is 9921.26 units and gives 9921.
int MmToUnits(double mm) { return static_cast<int>(mm * 1200.0 / 25.4); }

int ScanImageType(const CScanSettings& s) {
  switch (s.m_nOutput) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return s.m_bExpress && s.m_bFactoryMode && s.m_bHasGrayExpress ? 7 : 2;
    case 3:
      // With reduction method 0, output 3 stays type 3 and m_bExpress has no say.
      if (s.m_nReductionMethod == 0) return 3;
      return s.m_bExpress ? 5 : 4;
    case 4:
    case 5:
    case 6:
      return s.m_bExpress ? 5 : 4;
    default:
      return 0;
  }
}

// This can be deeper than ImageBits: output 3 with a reduction method, and output 6, have 24 bits
// here but 8 there.
int ScannerBits(const CScanSettings& s) {
  switch (s.m_nOutput) {
    case 0:
    case 1:
      return 1;
    case 2:
      return 8;
    case 3:
      return s.m_nReductionMethod == 0 ? 8 : 24;
    default:
      return 24;
  }
}

int ImageBits(const CScanSettings& s) {
  switch (s.m_nOutput) {
    case 0:
    case 1:
      return 1;
    case 4:
    case 5:
      return 24;
    default:
      return 8;
  }
}

// m_bSaveFullColor overrides everything, even 1-bit output. Without it only output 5 gives 24
// bits; output 4 gives 8 although ImageBits returns 24 for it.
int FileBits(const CScanSettings& s) { return s.m_bSaveFullColor ? 24 : (s.m_nOutput == 5 ? 24 : ImageBits(s) == 1 ? 1 : 8); }

NKScanParams BuildScanParams(const CScanSettings& s, int deviceDpi) {
  NKScanParams p;
  // Clearing the whole structure first means that fields skipped by the conditions below go out as
  // 0.
  std::memset(&p, 0, sizeof p);
  const bool current = IsScanModel(s.m_nModel);
  p.size = NK_SCAN_PARAMS_SIZE;
  p.resolution = static_cast<int16_t>(deviceDpi);
  p.dynamicThreshold = s.m_bAdaptiveThreshold ? 1 : 0;
  // For the models IsScanModel accepts, a threshold of 0 is sent as 1; contrast is treated alike.
  p.threshold = static_cast<int16_t>(current && s.m_nThreshold == 0 ? 1 : s.m_nThreshold);
  p.edgeSharpening = static_cast<int16_t>(s.m_bEdgeSharpening);
  p.partnerOption = static_cast<uint32_t>(s.m_bDarkEnhancement);
  p.contrast = static_cast<int16_t>(current && s.m_nContrast == 0 ? 1 : s.m_nContrast);
  p.variability = static_cast<int16_t>(s.m_nVariability);
  p.brightness = static_cast<int16_t>(s.m_nBrightness);
  p.dynamicOption = static_cast<uint32_t>(s.m_bNegativeDocument);
  p.reverseImage = static_cast<uint32_t>(s.m_bReverseDocument);
  p.offsetX = s.m_bOffsetLeft ? MmToUnits(s.m_dOffsetLeftSize) : 0;
  int32_t offsetY = s.m_bOffsetTop ? MmToUnits(s.m_dOffsetTopSize) : 0;
  if (s.m_bRollIn) offsetY += MmToUnits(s.m_dRollInSize);
  // Keeps the two copy-mode divisions below from dividing by zero.
  const int resolution = s.m_nResolution > 0 ? s.m_nResolution : 1;
  // The print source is in image pixels at m_nResolution, not deviceDpi, so the layout must be
  // computed before this. Row 300 at 300 dpi adds 1200 units to the other top offsets. The product
  // is formed in 64 bits so it cannot overflow.
  if (s.m_bCopyMode) offsetY += static_cast<int32_t>(int64_t{s.m_rcPrintSource.top} * 1200 / resolution);
  p.offsetY = static_cast<uint32_t>(offsetY);
  p.width = s.m_nScanWidth;
  // A copy scans only the rows that will be printed: 3000 rows at 300 dpi are 12000 units.
  p.length = s.m_bCopyMode
                 ? static_cast<int32_t>(int64_t{s.m_rcPrintSource.bottom - s.m_rcPrintSource.top} * 1200 / resolution)
                 : s.m_nScanLength;
  uint16_t flags = 0;
  if (s.m_bNoColorAdjust) flags |= 0x0002;
  // Either setting is enough to set this bit.
  if (s.m_bNoGapAdjust || !s.m_bJointAdjust) flags |= 0x0004;
  if (s.m_bNoColorMatching) flags |= 0x0008;
  // Two separate settings share one bit: one counts for outputs 0 and 1, the other for output 2.
  if ((s.m_bGrayBalance && (s.m_nOutput == 0 || s.m_nOutput == 1)) || (s.m_bGrayGrayBalance && s.m_nOutput == 2))
    flags |= 0x0020;
  if (s.m_bNoParallelScan) flags |= 0x0040;
  if (s.m_bNoHardwareStitch) flags |= 0x0080;
  if (s.m_bPerformanceLog) flags |= 0x0100;
  if (s.m_bRkqCompatibleMode) flags |= 0x0200;
  p.scanFlags = flags;
  p.imageType = static_cast<int16_t>(ScanImageType(s));
  p.halftonePattern = static_cast<int16_t>(current ? s.m_nHalftoneType : 0);
  p.draftMode = static_cast<uint32_t>(s.m_bRapidScanMode);
  p.quality = static_cast<int16_t>(s.m_nScanQuality);
  p.gamma = static_cast<int16_t>(s.m_nGammaOverride);
  p.whiteLevel = static_cast<int16_t>(s.m_nWhiteLevel);
  p.blackLevel = static_cast<int16_t>(s.m_nBlackLevel);
  const bool colour = p.imageType == 3 || p.imageType == 4 || p.imageType == 5;
  p.colorMatchingOption = static_cast<int16_t>(colour && s.m_bHasColorSpace && s.m_nColorSpace == 1 ? 1 : 0);
  p.speed = static_cast<int16_t>(current ? s.m_nScanSpeed : 0);
  // During an adjustment scan the distances, and the joint values further down, stay 0, so earlier
  // corrections are not sent along.
  if (current && !s.m_bAdjustScan) {
    p.measuredDistance = s.m_nMeasuredDistance;
    p.expectedDistance = s.m_nExpectedDistance;
  }
  p.rewindFirst = static_cast<int32_t>(s.m_bAutoRewind);
  // Other models number the thickness from one higher, so a setting of 0 is sent as 1.
  p.sensorMode = static_cast<int16_t>(current ? s.m_nPaperThickness : s.m_nPaperThickness + 1);
  p.partnerResolution = static_cast<int16_t>(s.m_nMoveSpeed != 0 ? 400 : 100);
  if (!s.m_bAdjustScan) {
    p.stitchA = static_cast<int16_t>(s.m_nLeftSensorJoint);
    p.stitchB = static_cast<int16_t>(s.m_nRightSensorJoint);
  }
  return p;
}

int GetDeviceResolution(const CScanSettings& s) {
  const int r = s.m_nResolution;
  if (s.m_bScanDraft) {
    switch (r) {
      case 1600:
        return 800;
      case 1200:
        return 600;
      case 800:
        return 400;
      case 720:
        return 360;
      case 600:
        return 300;
      case 400:
        return 200;
      case 360:
        return 180;
      default:
        // Resolutions outside the list are capped, not halved: 2400 gives 800, 1000 gives 400 and
        // 200 stays 200.
        return r > 1600 ? 800 : r > 800 ? 400 : r;
    }
  }
  const bool colour24 = s.m_nOutput == 4 || s.m_nOutput == 5 || s.m_nOutput == 6 ||
                        (s.m_nOutput == 3 && s.m_nReductionMethod != 0);
  // Moire reduction fixes colour scans at 600 whatever was asked for, but draft mode has already
  // returned by now.
  if (colour24 && s.m_bColorMoireReduction) return 600;
  if (s.m_bHasFreeResolution) {
    // Values between the steps go up to the next one, so 250 becomes 300. Exactly 100 is kept,
    // while anything lower becomes 200.
    if (r < 100 || (r > 100 && r < 200)) return 200;
    if (r > 200 && r < 300) return 300;
    if (r > 300 && r < 400) return 400;
    if (r > 400 && r < 600) return 600;
    if (r > 600 && r < 800) return 800;
    if (r <= 800) return r;
    return s.m_bHasQualityResolution ? 1200 : 800;
  }
  if (!s.m_bHasQualityResolution && r > 800) return 800;
  switch (r) {
    case 180:
      return 200;
    case 240:
      return 300;
    case 360:
      return 400;
    case 720:
      return 800;
    default:
      return r;
  }
}

int CheckScanWindow(const CScanSettings& s, const NKScanParams& p) {
  if (p.width < s.m_nScanWidthMin || p.length < s.m_nScanLengthMin) return 1164;
  // For these models a shift in either direction counts twice: offset -600 with width 9921 needs
  // 11121 units. For the others the signed offset is simply added to the width.
  const int64_t extent = IsScanModel(s.m_nModel) ? 2 * std::llabs(int64_t{p.offsetX}) + p.width
                                                 : int64_t{p.offsetX} + p.width;
  if (extent > s.m_nScanWidthMax) return 1165;
  return 0;
}

int CommitFixedPaperArea(CScanSettings& s, int paperIndex, int orientation) {
  // An index outside the table leaves the area already in the settings, and orientation 1 still
  // swaps its sides.
  if (paperIndex >= 0 && paperIndex < s.m_nPaperSizeCount && s.m_pPaperSizes) {
    const PaperSizeData& paper = s.m_pPaperSizes[paperIndex];
    s.m_nScanWidth = MmToUnits(paper.dWidth);
    s.m_nScanLength = MmToUnits(paper.dLength);
  }
  s.m_nOrientation = orientation;
  if (s.m_nOrientation == 1) std::swap(s.m_nScanWidth, s.m_nScanLength);
  // No model feeds roll-in or over scan: the area never grows beyond the paper.
  s.m_bRollIn = 0;
  s.m_dRollInSize = 0;
  s.m_bOverScan = 0;
  s.m_dOverScanSize = 0;
  if (!s.m_bHasOffset) {
    s.m_bOffsetLeft = s.m_bOffsetTop = 0;
    s.m_dOffsetLeftSize = s.m_dOffsetTopSize = 0;
  }
  // The settings are already changed when an error is returned. The minimum is tested first, so an
  // area too narrow and too long reports 1164.
  if (s.m_nScanWidth < s.m_nScanWidthMin || s.m_nScanLength < s.m_nScanLengthMin) return 1164;
  if (s.m_nScanWidth > s.m_nScanWidthMax || s.m_nScanLength > s.m_nScanLengthMax) return 1165;
  return 0;
}

// Turns a corner lying half a width across and one and a half widths down by the angle in degrees;
// the margins are how far it moves each way, plus 10 percent. A width of 1000 at 1 degree gives x
// = 28 and y = 9.
DeskewMargins ComputeDeskewMargins(int widthUnits, double angle) {
  constexpr double kPi = 3.14159265358979323846;
  const double w = widthUnits;
  const double a = 0.5 * w;
  const double b = 1.5 * w;
  const double d = std::sqrt(a * a + b * b);
  // A zero width would otherwise divide by zero below.
  if (d == 0) return {};
  const double t = std::acos(a / d) - angle * kPi / 180.0;
  DeskewMargins m;
  m.x = static_cast<int>(std::fabs(a / d - std::cos(t)) * d * 1.1);
  m.y = static_cast<int>(std::fabs(b / d - std::sin(t)) * d * 1.1);
  return m;
}

int64_t EstimateScanBytes(int64_t widthUnits, int64_t lengthUnits, int resolution, int imageBits) {
  // Pixels are cut to a whole number, then the line is rounded up to full bytes. 9921 units at 300
  // dpi are 2480 pixels, or 310 bytes at 1 bit. No further line padding is counted.
  const int64_t bytesPerLine = (widthUnits * resolution / 1200 * imageBits + 7) / 8;
  return bytesPerLine * (lengthUnits * resolution / 1200);
}

int64_t KeystoneShortSideLines(int64_t lines, int64_t widthPixels, int64_t longSide, int64_t shortSide,
                               int64_t trapezoidWidth) {
  // Equal sides give back the line count unchanged. For 1000 lines, width 2000, sides 110 and 100
  // and trapezoid width 1000, the denominator is 120000 and the result 833. The -1 marks a zero
  // denominator.
  const int64_t denominator = (longSide - shortSide) * widthPixels + trapezoidWidth * shortSide;
  if (denominator == 0) return -1;
  return lines * trapezoidWidth * shortSide / denominator;
}

// Several codes can share one message, and any code not listed falls back to 1120.
int ScanErrorStringId(int code) {
  switch (code) {
    case 1:
    case 130:
      return 1102;
    case 3:
      return 1103;
    case 4:
      return 1107;
    case 5:
    case 131:
      return 1108;
    case 6:
      return 1101;
    case 7:
      return 1104;
    case 8:
      return 1105;
    case 10:
    case 104:
      return 1106;
    case 13:
    case 25:
      return 1112;
    case 14:
      return 1113;
    case 15:
      return 1111;
    case 16:
      return 1271;
    case 21:
      return 1171;
    case 22:
      return 1115;
    case 23:
      return 1116;
    case 26:
      return 1282;
    case 27:
    case 28:
      return 1286;
    case 29:
      return 1312;
    case 100:
      return 1129;
    case 102:
      return 1124;
    case 107:
      return 1131;
    case 129:
      return 1130;
    case 135:
      return 1173;
    case 901:
      return 1247;
    case 902:
      return 1266;
    default:
      return 1120;
  }
}

std::string IncrementFileNumber(const std::string& name) {
  // The folder is dropped and not put back, so the caller gets a bare file name.
  const size_t slash = name.find_last_of("/\\");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
  if (stem.empty()) {
    stem = "SCAN0001";
  } else {
    // Counts up from the last character and carries over nines: SCAN0009 becomes SCAN0010. The
    // carry ends at the first non-digit, so SCAN9999 wraps to SCAN0000, and a stem without a final
    // digit is unchanged.
    for (size_t i = stem.size(); i-- > 0;) {
      char& c = stem[i];
      if (c >= '0' && c <= '8') {
        ++c;
        break;
      }
      if (c != '9') break;
      c = '0';
    }
  }
  // 259 counted as the double-byte code page counts, never through a character.
  return plat::Format("%.259s", stem + extension);
}

bool IsMultiPageFileType(int type) {
  switch (type) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 20:
    case 21:
    case 24:
    case 25:
    case 37:
    case 38:
      return true;
    default:
      return false;
  }
}

bool HasSizeLimit16(int type, int output) {
  switch (type) {
    case 1:
    case 9:
    case 33:
    case 35:
    case 36:
    case 37:
    case 38:
      return true;
    // Type 39 is the only one where the output decides.
    case 39:
      return output == 2 || output == 5;
    default:
      return false;
  }
}

// Works in place on three bytes per pixel, so the line must hold 3 * width bytes. A second call
// restores the order.
void SwapRedBlue(unsigned char* line, int width) {
  for (int x = 0; x < width; ++x, line += 3) std::swap(line[0], line[2]);
}

}  // namespace scan
