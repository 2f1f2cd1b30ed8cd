/*
 * Turns the caller's parameter block into a full set of scan settings for one model index, or
 * refuses it. DeriveScanSettings copies the block, has the window checked and hands the rest to
 * the setter for the oldest, the partner or the own models, which picks resolutions, image class
 * and options. The pixel geometry comes next, since it needs the stored offset and resolutions,
 * and the band last, since it is measured against the lines to read. The helpers fill a local
 * ScanSettings that reaches the caller only when all of them accept, so they may return false
 * half-way through.
 */
#include "scanner/session/ScanSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "scanner/model/ModelTable.h"

namespace nk {
namespace {

// Both ends belong to the range. The 64-bit parameters let signed and unsigned 32-bit fields be
// compared by value, without a negative number turning into a large one.
bool InRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Bit 0 is the lowest: 0x0024 has bits 2 and 5 set.
bool Bit(uint16_t flags, int bit) { return (flags >> bit) & 1; }

// A range that is not adjustable refuses every value, its own default included, so a block fails
// wherever a setter checks such a setting.
bool Within(const SettingRange& range, int32_t value) {
  return range.Adjustable() && value >= range.minimum && value <= range.maximum;
}

bool IsLeftReferencedIndex(int32_t i) { return !TraitsOf(i).CentreReferenced(); }
bool IsOwnFamily(int32_t i) { return TraitsOf(i).Own(); }

// The block as far as the caller gave it: the stitch fields of a short block stay zero.
NKScanParams ReadBlock(const NKScanParams* block) {
  NKScanParams p{};
  // The smaller of the two sizes is copied, so a block larger than this struct cannot overrun p.
  // The caller's size is taken at its word and must not exceed the memory behind the pointer.
  const size_t bytes = std::min<size_t>(block->size, sizeof p);
  std::memcpy(&p, block, bytes);
  return p;
}

// Works in 1/1200 inch. A centre-referenced window of width w at offset o fits when w/2 + |o| is
// at most half the maximum, which is the same as w + 2|o| within the whole maximum. Storing the
// doubled offset therefore lets one width test serve both kinds of model: with a maximum of 10000,
// an offset of -1000 is stored as -2000 and leaves room for a width of 8000.
bool CheckWindow(const NKScanParams& p, int32_t index, const ScannerCapability& caps, ScanSettings* s) {
  const int64_t maxWidth = caps.maximumWidth;
  if (IsLeftReferencedIndex(index)) {
    if (p.offsetX > maxWidth) return false;
    s->storedOffsetX = p.offsetX;
  } else {
    // Tested before the doubling, which then stays within the maximum width on either side.
    if (!InRange(p.offsetX, -(maxWidth / 2), maxWidth / 2)) return false;
    s->storedOffsetX = 2 * p.offsetX;
  }
  if (p.offsetY > caps.maximumLength) return false;
  if (!InRange(p.width, caps.minimumWidth, maxWidth)) return false;
  if (std::llabs(s->storedOffsetX) + static_cast<int64_t>(p.width) > maxWidth) return false;
  if (!InRange(p.length, caps.minimumLength, caps.maximumLength)) return false;
  // Widened before the addition, so a large offset plus the length cannot wrap round in 32 bits
  // and pass.
  if (static_cast<int64_t>(p.offsetY) + p.length > caps.maximumLength) return false;
  s->offsetY = p.offsetY;
  s->width = p.width;
  s->length = p.length;
  return true;
}

// The starting point of the partner and own setters; they then change the scan resolutions where
// the optics run at another one than the output.
void SetAllResolutions(ScanSettings* s, int32_t resolution) {
  s->outputResolution = s->scanResolutionX = s->scanResolutionY = resolution;
}

// The scan always runs at 400 and the library reduces it: an output of 100 makes
// SizeLinesAndBuffers read in blocks of 4 lines, 200 in blocks of 2. The image type of the block
// is not looked at, the result is bilevel.
bool SetOldestModels(const NKScanParams& p, int32_t mode, const ScannerCapability& caps, ScanSettings* s) {
  if (mode > 1) return false;
  if (!OneOf(p.resolution, {100, 200, 400})) return false;
  s->outputResolution = p.resolution;
  s->scanResolutionX = s->scanResolutionY = 400;
  if (!Within(caps.threshold, p.threshold)) return false;
  s->threshold = p.threshold;
  s->reverseImage = p.reverseImage != 0;
  s->imageClass = kClassBilevel;
  s->bitsPerSample = 1;
  return true;
}

// Begins with the list for all partner models and takes values away by index. Indices 6 and 8 are
// left with 100, 200, 300, 400, 600 and 800; index 12 has 1200 and 1600 as well.
bool PartnerResolutionAllowed(int32_t index, int32_t resolution) {
  if (!OneOf(resolution, {75, 100, 150, 200, 300, 400, 600, 800, 1200, 1600})) return false;
  if (index == 4 && resolution > 600) return false;
  if (index == 5 && resolution > 800) return false;
  if ((index == 6 || index == 8) && OneOf(resolution, {75, 150, 1200, 1600})) return false;
  if (index == 12 && OneOf(resolution, {75, 150})) return false;
  return true;
}

bool SetPartnerModels(const NKScanParams& p, int32_t mode, int32_t index, const ScannerCapability& caps,
                      ScanSettings* s) {
  const bool gen2 = index == 6 || index == 8 || index == 12;
  if (mode > (gen2 ? 2 : 1)) return false;
  if (!PartnerResolutionAllowed(index, p.resolution)) return false;
  SetAllResolutions(s, p.resolution);
  // Only the sensor direction is halved: 600 is scanned at 300 by 600. DeriveGeometry recognises
  // the half X and rounds the scan width up for it.
  if (index == 6 || index == 8) {
    if (p.resolution == 800) s->scanResolutionX = 400;
    if (p.resolution == 600) s->scanResolutionX = 300;
  }
  s->dynamicThreshold = p.dynamicThreshold != 0;
  // Just the settings of the chosen threshold method are checked. Those of the other method are
  // ignored, even when out of range, and keep the model's defaults.
  if (s->dynamicThreshold) {
    if (!Within(caps.variability, p.variability) || !Within(caps.brightness, p.brightness)) return false;
    s->variability = p.variability;
    s->brightness = p.brightness;
    s->dynamicOption = p.dynamicOption != 0;
  } else {
    if (!Within(caps.threshold, p.threshold)) return false;
    s->threshold = p.threshold;
  }
  s->edgeSharpening = p.edgeSharpening != 0;
  s->partnerOption = p.partnerOption != 0;
  s->reverseImage = p.reverseImage != 0;
  if (index == 4 || index == 5 || index == 12) {
    if (!Within(caps.contrast, p.contrast)) return false;
    s->contrast = p.contrast;
  }
  if (p.imageType == 0) {
    s->imageClass = kClassBilevel;
    s->bitsPerSample = 1;
  } else if (p.imageType == 2) {
    s->imageClass = kClassGrey;
    s->bitsPerSample = 8;
  } else {
    return false;
  }
  // Mode 2 is left to grey images; the mode test at the top has already kept it to the gen2
  // indices.
  if (mode == 2 && p.imageType != 2) return false;
  if (gen2) {
    if (!InRange(p.speed, 1, 8)) return false;
    s->speed = p.speed;
  }
  // A zero in either distance means no correction, and both stay zero; SetUpDistance tests for the
  // same zeros.
  if (p.measuredDistance != 0 && p.expectedDistance != 0) {
    if (!InRange(p.measuredDistance, 980, 1020) || !InRange(p.expectedDistance, 980, 1020)) return false;
    s->measuredDistance = p.measuredDistance;
    s->expectedDistance = p.expectedDistance;
  }
  // The tilt values count only as a pair, and StartScan builds the corrector for full scans alone.
  if (p.tiltWidth != 0 && p.tiltLines != 0) {
    s->tiltWidth = p.tiltWidth;
    s->tiltLines = p.tiltLines;
  }
  s->rewindFirst = p.rewindFirst != 0;
  if (gen2) {
    if (!OneOf(p.partnerResolution, {100, 150, 200, 300, 400})) return false;
    s->partnerResolution = p.partnerResolution;
  }
  return true;
}

struct ScanPair {
  int32_t x = 0;
  int32_t y = 0;
};

// Scan X / Y of the quality settings; {0, 0} when the combination is refused.
ScanPair QualityResolutions(int32_t quality, bool bilevelRow, int32_t resolution, int32_t maximumOptical) {
  // The optical limit decides how 800 and 1200 are reached: a sensor below 1200 stays at 600
  // across and makes up the rest in the line direction.
  const bool fine = maximumOptical >= 1200;
  // The direct rows. An output of 100 is scanned at 200 by 200, and 1200 on a sensor below 1200 at
  // 600 by 1200, which quality 1 refuses.
  if (quality == 0 || (quality == 1 && bilevelRow)) {
    switch (resolution) {
      case 100:
      case 200: return {200, 200};
      case 800: return fine ? ScanPair{800, 800} : ScanPair{600, 800};
      case 1200:
        if (quality == 1 && !fine) return {};
        return fine ? ScanPair{1200, 1200} : ScanPair{600, 1200};
      default: return {resolution, resolution};
    }
  }
  if (resolution == 1200 && !fine) return {};
  // Half the pixels across but every line: 400 becomes 200 by 400. Output 100 stays at 100 across
  // and reads 200 lines per inch.
  if (quality == 1) {
    if (resolution == 100) return {100, 200};
    return {resolution / 2, resolution};
  }
  // Quality 2 halves both directions, so 600 becomes 300 by 300. Output 300 takes 200 in the line
  // direction instead of 150, and outputs of 100 and 200 are refused.
  switch (resolution) {
    case 100:
    case 200: return {};
    case 300: return {150, 200};
    case 400: return {200, 200};
    default: return {resolution / 2, resolution / 2};
  }
}

// Expects all three resolutions to be equal on entry, and the quality and draft mode to be set.
// Each group of models returns from its own branch, so the draft step is reached only by models
// without quality settings other than indices 3 and 10.
bool SetOwnScanResolutions(const NKScanParams& p, int32_t index, const ScannerCapability& caps, ScanSettings* s) {
  const int32_t resolution = p.resolution;
  if (index == 3) {
    if (resolution == 800) s->scanResolutionX = 400;
    if (resolution == 600) s->scanResolutionX = 300;
    return true;
  }
  if (index == 10) {
    if (resolution == 800) s->scanResolutionX = 400;
    return true;
  }
  if (caps.flags.hasQuality) {
    // Bilevel made from grey reads the grey rows of quality 1.
    const bool bilevelRow = p.imageType == 0 && !caps.flags.bilevelFromGrey;
    const ScanPair pair = QualityResolutions(s->quality, bilevelRow, resolution, caps.maximumOpticalResolution);
    if (pair.x == 0) return false;
    s->scanResolutionX = pair.x;
    s->scanResolutionY = pair.y;
    return true;
  }
  if (resolution == 100) s->scanResolutionX = s->scanResolutionY = 200;
  if (resolution == 800) {
    s->scanResolutionX = 600;
    s->scanResolutionY = 800;
  }
  // Draft halves the lines and leaves X alone. It looks at Y after the changes above, so only
  // outputs of 400 and 600 pass: 100 has become 200 by now, and 800 keeps its 800 lines.
  if (s->draftMode) {
    if (s->scanResolutionY == 400) {
      s->scanResolutionY = 200;
    } else if (s->scanResolutionY == 600) {
      s->scanResolutionY = 300;
    } else {
      return false;
    }
  }
  return true;
}

// Indices for which the colour types 3 to 5 are refused. Index 3 also refuses types 2 and 7, which
// leaves it types 0 and 1.
bool IsGreyOnlyIndex(int32_t i) { return OneOf(i, {3, 10, 32, 33, 34, 36, 39, 41, 43, 51, 53}); }

// Sets what the scanner delivers, which can differ from what the caller receives; the fromGrey and
// paletteFrom24 flags mark the conversions left to the library. The quality must be stored before
// this runs, because bilevel at quality 0 is scanned as grey.
bool SetOwnImageType(const NKScanParams& p, int32_t index, const ScannerCapability& caps, ScanSettings* s) {
  const uint16_t flags = p.scanFlags;
  switch (p.imageType) {
    case 0:
      if (!caps.flags.nativeBilevel && !caps.flags.bilevelFromGrey) return false;
      s->imageClass = kClassBilevel;
      s->bitsPerSample = 1;
      if ((caps.flags.hasQuality && s->quality == 0) || caps.flags.bilevelFromGrey) {
        s->imageClass = kClassGrey;
        s->bitsPerSample = 8;
        s->bilevelFromGrey = true;
        s->cutJoints = caps.flags.bilevelFromGrey || Bit(flags, 2);
      }
      break;
    case 1:
      if (!InRange(p.halftonePattern, 4, 7)) return false;
      s->imageClass = kClassHalftone;
      s->bitsPerSample = 1;
      s->halftoneKind = p.halftonePattern == 4 ? kHalftoneErrorDiffusion : kHalftoneDither;
      // Pattern 4 is error diffusion and has no matrix; patterns 5, 6 and 7 become dither indices
      // 0, 1 and 2.
      s->ditherIndex = p.halftonePattern == 4 ? 0 : p.halftonePattern - 5;
      if (caps.flags.halftoneInLibrary) {
        s->imageClass = kClassGrey;
        s->bitsPerSample = 8;
        s->halftoneFromGrey = true;
        s->cutJoints = caps.flags.bilevelFromGrey || Bit(flags, 2);
      }
      break;
    case 2:
      if (index == 3) return false;
      s->imageClass = kClassGrey;
      s->bitsPerSample = 8;
      s->sendAfterDistance = Bit(flags, 0);
      s->cutJoints = Bit(flags, 2);
      break;
    case 3:
    case 4:
    case 5:
      if (IsGreyOnlyIndex(index)) return false;
      s->imageClass = kClassColour;
      s->bitsPerSample = p.imageType == 3 ? 8 : p.imageType == 4 ? 24 : 12;
      // The scanner is asked for full 24-bit colour, and SizeLinesAndBuffers sets the colour
      // matching to 8 output bits.
      if (p.imageType == 3 && caps.flags.paletteInLibrary) {
        s->bitsPerSample = 24;
        s->paletteFrom24 = true;
      }
      s->useColorMatching3 = caps.flags.colorMatching3;
      // The third kind wins when a model has both flags, so at most one of the two is set.
      s->useColorMatching2 = caps.flags.colorMatching2 && !caps.flags.colorMatching3;
      s->sendAfterDistance = Bit(flags, 0);
      s->rawColour = Bit(flags, 1);
      s->cutJoints = Bit(flags, 2);
      s->noColourSpace = Bit(flags, 3);
      s->colourMatchingFlag = Bit(flags, 4);
      s->thirdGenerationOption = caps.flags.colorMatching3 && p.colorMatchingOption == 1;
      // Colour leaves here, so flag bit 5 below applies to the other image types only.
      return true;
    case 7:
      if (index == 3 || index == 10) return false;
      s->imageClass = kClassGrey;
      s->bitsPerSample = 4;
      break;
    default:
      return false;
  }
  s->greyPreWindow = Bit(flags, 5);
  return true;
}

// Raw colour comes first and overrides the choice by model. The colour option matters for index 45
// alone, where 1 gives 234 and anything else 220; the window option for indices 64 and 65.
int32_t ColourDefaultGamma(int32_t index, const ScanSettings& s) {
  if (s.rawColour) return 100;
  if (index == 45) return s.colorOption == 1 ? 234 : 220;
  if (OneOf(index, {46, 47, 58})) return 220;
  if (index == 57) return 230;
  if (index == 59 || index == 60) return 243;
  if (InRange(index, 61, 63)) return 0;
  if (index == 64 || index == 65) return s.windowOption ? 0 : 180;
  return 100;
}

// Goes by the class the scanner delivers, so bilevel made from grey takes the grey value: on index
// 59 it gets 243, true bilevel 220.
int32_t DefaultGamma(int32_t index, const ScanSettings& s) {
  if (index == 16) return 220;
  if (s.imageClass == kClassColour) return ColourDefaultGamma(index, s);
  if (InRange(index, 18, 58)) return 220;
  if (index == 59 || index == 60) return s.imageClass == kClassGrey ? 243 : 220;
  if (InRange(index, 61, 63)) return 255;
  return s.windowOption ? 255 : 230;
}

bool InStitchRange(int32_t value) { return InRange(value, -64, 64); }

// The two 16-bit fields hold either two whole values or four signed bytes, depending on the index.
// An index in neither group ignores them and keeps four zeros, as does a block too short to carry
// them.
bool SetStitch(const NKScanParams& p, int32_t index, ScanSettings* s) {
  if (p.size < NK_SCAN_PARAMS_SIZE) return true;
  if (OneOf(index, {10, 14, 18, 19, 37, 38, 39, 40, 50})) {
    if (!InStitchRange(p.stitchA) || !InStitchRange(p.stitchB)) return false;
    s->stitch[0] = p.stitchA;
    s->stitch[1] = p.stitchB;
    return true;
  }
  const bool split = index == 13 || index == 16 || InRange(index, 20, 27) || InRange(index, 30, 36) ||
                     InRange(index, 41, 49) || InRange(index, 51, 65);
  if (!split) return true;
  // The unsigned cast keeps the shift from dragging the sign along, and int8_t then restores the
  // sign of each byte. A stitchA of 0x05FB gives 5 and -5.
  const int32_t values[4] = {static_cast<int8_t>(static_cast<uint16_t>(p.stitchA) >> 8), static_cast<int8_t>(p.stitchA & 0xFF),
                             static_cast<int8_t>(static_cast<uint16_t>(p.stitchB) >> 8), static_cast<int8_t>(p.stitchB & 0xFF)};
  for (int k = 0; k < 4; ++k) {
    if (!InStitchRange(values[k])) return false;
    s->stitch[k] = values[k];
  }
  return true;
}

// Compares whole numbers instead of dividing, so nothing is lost to rounding. The limit is one
// percent of the measured value: 1000 against 990 passes with 1000 <= 1000, while 990 against 1000
// fails with 1000 > 990.
bool DistanceWithinOnePercent(int32_t measured, int32_t expected) {
  const int64_t difference = (static_cast<int64_t>(measured) - expected) * 100;
  return std::llabs(difference) <= std::llabs(static_cast<int64_t>(measured));
}

bool SetOwnModels(const NKScanParams& p, int32_t mode, int32_t index, const ScannerCapability& caps,
                  int32_t processors, ScanSettings* s) {
  if (mode > (index == 10 ? 2 : 1)) return false;
  const bool fine = InRange(index, 24, 65);
  if (!OneOf(p.resolution, {100, 200, 300, 400, 600, 800}) && !(fine && p.resolution == 1200)) return false;
  if ((index == 3 || index == 10) && p.resolution == 100) return false;
  SetAllResolutions(s, p.resolution);
  // Draft mode and quality have to be stored before SetOwnScanResolutions, which chooses the scan
  // resolutions by them.
  if (caps.flags.hasDraftMode) s->draftMode = p.draftMode != 0;
  if (caps.flags.hasQuality) {
    if (!InRange(p.quality, 0, 2)) return false;
    s->quality = p.quality;
  }
  if (!SetOwnScanResolutions(p, index, caps, s)) return false;

  if (!Within(caps.threshold, p.threshold)) return false;
  s->threshold = p.threshold;
  if (index == 3) {
    s->edgeSharpening = p.edgeSharpening != 0;
    s->reverseImage = p.reverseImage != 0;
  }
  if (index == 10 || TraitsOf(index).CentreReferenced()) {
    if (!Within(caps.contrast, p.contrast)) return false;
    s->contrast = p.contrast;
  } else {
    s->contrast = 0;
  }
  if (!Within(caps.brightness, p.brightness)) return false;
  s->brightness = p.brightness;
  s->variability = 0;

  const uint16_t flags = p.scanFlags;
  s->scanFlags = flags;
  // Bits 6 and 7 switch a feature off, so a block with zero flags gets whatever the model offers.
  // Both features are kept for full scans, and the parallel reader needs a second processor as
  // well.
  s->parallelRead = !Bit(flags, 6) && caps.flags.parallelRead && mode == 0 && processors > 1;
  s->sensorControlFlag = !Bit(flags, 7) && caps.flags.sensorControlFlag && mode == 0;
  s->windowOption = Bit(flags, 9);

  if (!SetOwnImageType(p, index, caps, s)) return false;
  // The delivered class is tested, so other image types that are scanned as grey pass too.
  if (mode == 2 && s->imageClass != kClassGrey) return false;

  if (caps.flags.hasOptionFour) s->optionFour = static_cast<BYTE>(p.optionFour & 0xFF);
  if (caps.flags.hasLevels) {
    // White must lie strictly above black: 1 and 0 are accepted, equal levels are not.
    if (!InRange(p.whiteLevel, 1, 255) || !InRange(p.blackLevel, 0, 254) || p.blackLevel >= p.whiteLevel) return false;
    s->whiteLevel = p.whiteLevel;
    s->blackLevel = p.blackLevel;
  }
  s->colorOption = p.colorOption;
  // Any gamma below 1 asks for the default. DefaultGamma reads the image class, raw colour, window
  // option and colour option, so this must stay behind the lines that set them.
  if (caps.flags.hasGamma) s->gamma = p.gamma >= 1 ? p.gamma : DefaultGamma(index, *s);

  if (!InRange(p.speed, 1, TraitsOf(index).Current() ? 8 : 2)) return false;
  s->speed = p.speed;

  if (TraitsOf(index).CentreReferenced() && p.measuredDistance != 0 && p.expectedDistance != 0) {
    if (!DistanceWithinOnePercent(p.measuredDistance, p.expectedDistance)) return false;
    s->measuredDistance = p.measuredDistance;
    s->expectedDistance = p.expectedDistance;
  }
  if (caps.flags.hasSensorMode) {
    if (!InRange(p.sensorMode, index == 16 ? 0 : 1, index == 16 ? 1 : 2)) return false;
    s->sensorMode = p.sensorMode;
    // The speed of the block is still range-checked above, but index 3 always runs at 1.
    if (index == 3) s->speed = 1;
  }
  return SetStitch(p, index, s);
}

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// Converts 1/1200 inch to pixels and lines. Dividing by 9600 and multiplying by 8 rounds a width
// down to whole bytes of 1-bit pixels: 9920 at 400 gives 413 * 8 = 3304.
void DeriveGeometry(int32_t index, ScanSettings* s) {
  const int64_t out = s->outputResolution;
  const int64_t x = s->scanResolutionX;
  const int64_t y = s->scanResolutionY;
  const int64_t stored = s->storedOffsetX;
  s->firstLine = y * s->offsetY / 1200;
  s->linesToRead = y * s->length / 1200;
  s->outputWidth = s->width * out / 9600 * 8;
  s->outputLines = out * s->length / 1200;
  // Rounding down can leave the scan one line short after scaling. A length of 1202 at output 600
  // and Y 300 gives 300 lines, enough for 600 of the 601 output lines, so 301 are read.
  if (y != out && out * s->linesToRead / y < s->outputLines) ++s->linesToRead;
  // The own family scans from the edge and drops the unwanted left part later, so the offset is
  // added to the width. With stored 1200, width 4800 and X 400 the scan is 2000 pixels wide, of
  // which 400 are skipped and 1600 remain.
  if (IsOwnFamily(index)) {
    s->scanPixelOffset = 0;
    s->scanPixelWidth = (Abs(stored) + s->width) * x / 9600 * 8;
    if (x * 2 == out) s->scanPixelWidth = (s->outputWidth / 2 + x * Abs(stored) / 9600 * 8 + 7) / 8 * 8;
  } else {
    s->scanPixelOffset = stored * x / 9600 * 8;
    s->scanPixelWidth = s->width * x / 9600 * 8;
    // Rounded up so that doubling covers the output. For 3304 output pixels the width is 1656,
    // which doubles to 3312; rounding down from the inches would give 1648 and only 3296.
    if (x * 2 == out) s->scanPixelWidth = (s->outputWidth / 2 + 7) / 8 * 8;
  }
  s->windowFirstLine = s->firstLine;
  s->windowLineCount = s->linesToRead;
}

// A prescan that is not continuous gets a window just as high as the band, while a continuous one
// keeps the full window. linesToRead holds the whole length in both cases.
bool SetBand(int32_t mode, int32_t bandLines, int32_t index, ScanSettings* s) {
  s->mode = mode;
  if (mode == 0) return true;
  if (bandLines > s->linesToRead) return false;
  s->bandHeight = bandLines;
  // Mode 2 overrides the model's own continuousPrescan setting, in either direction.
  if (mode == 2) s->continuousPrescan = index != 10;
  if (!s->continuousPrescan) s->windowLineCount = s->bandHeight;
  return true;
}

}  // namespace

ScanSettings DefaultScanSettings(const ScannerCapability& caps) {
  ScanSettings s;
  s.threshold = caps.threshold.defaultValue;
  s.contrast = caps.contrast.defaultValue;
  s.variability = caps.variability.defaultValue;
  s.brightness = caps.brightness.defaultValue;
  s.continuousPrescan = caps.flags.continuousPrescan != 0;
  return s;
}

bool DeriveScanSettings(const NKScanParams* block, int32_t mode, int32_t bandLines, int32_t index,
                        const ScannerCapability& caps, int32_t processors, ScanSettings* settings) {
  *settings = DefaultScanSettings(caps);
  if (!block || block->size < NK_SCAN_PARAMS_MIN_SIZE) return false;
  if (mode != 0 && !caps.flags.allowsPrescan) return false;
  const NKScanParams p = ReadBlock(block);
  // A second set of defaults to work on; the caller's copy stays untouched until the end.
  ScanSettings s = DefaultScanSettings(caps);
  if (!CheckWindow(p, index, caps, &s)) return false;
  bool accepted = false;
  if (index == 0 || index == 1) {
    accepted = SetOldestModels(p, mode, caps, &s);
  } else if (TraitsOf(index).Partner()) {
    accepted = SetPartnerModels(p, mode, index, caps, &s);
  } else {
    accepted = SetOwnModels(p, mode, index, caps, processors, &s);
  }
  if (!accepted) return false;
  DeriveGeometry(index, &s);
  if (!SetBand(mode, bandLines, index, &s)) return false;
  *settings = s;
  return true;
}

}  // namespace nk
