/*
 * Derives what a scanner can do from its model index, its firmware version and, for a few
 * features, its product text. CapabilityOfModel takes sizes and setting ranges from DefaultsOf,
 * adds the limits shared by all models and lets FlagsOf work out the features. An index without a
 * case of its own is not refused but gets the general values. Nothing is stored between calls.
 */
#include "scanner/model/ModelCapability.h"

#include <cstring>
#include <initializer_list>

namespace nk {
namespace {

// The lengths are in 1/1200 inch: 50 / 25.4 * 1200 = 2362.
constexpr uint32_t kMinimumWidth = 2362;       // 50.0 mm
constexpr uint32_t kMinimumLength = 1416;      // 29.97 mm
constexpr uint32_t kMaximumLength = 94488189;  // 2000 m

// Stands for a setting that a model has no range for, such as the contrast of model 0.
constexpr SettingRange kNone{-1, -1, 0};

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
  for (int32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

// The whole text has to match, trailing blanks included; a null text matches nothing.
bool ProductIs(const char* productText, const char* text) {
  return productText && std::strcmp(productText, text) == 0;
}

struct Defaults {
  SettingRange threshold, brightness, contrast, variability;
  uint32_t windowBytes, statusBytes, maximumWidth, readChunk;
};

// The ranges of the current generation and of most older own models.
constexpr SettingRange kOwnThreshold{1, 255, 1};
constexpr SettingRange kOwnBrightness{1, 255, 128};
constexpr SettingRange kOwnContrast{1, 255, 1};

Defaults Own(uint32_t maximumWidth, uint32_t readChunk) {
  return {kOwnThreshold, kOwnBrightness, kOwnContrast, kNone, 55, 12, maximumWidth, readChunk};
}

// Models that share a case share every value. Those not listed here are sorted out after the
// switch, where only the maximum width differs.
Defaults DefaultsOf(int32_t i) {
  switch (i) {
    case 0:
      return {{1, 255, 128}, kNone, kNone, kNone, 48, 12, 41574, 32768};
    case 1:
      return {{1, 255, 128}, kNone, kNone, kNone, 48, 12, 28062, 32768};
    case 3:
      return {{1, 255, 128}, {1, 255, 128}, kNone, kNone, 55, 12, 29763, 32768};
    case 4:
    case 5:
      return {{0, 255, 128}, {0, 100, 80}, {0, 100, 40}, {0, 100, 50}, 56, 16, 43181, 32768};
    case 6:
    case 8:
      return {{0, 255, 128}, {0, 100, 45}, kNone, {0, 100, 45}, 56, 16, 45590, 32768};
    case 10:
      return Own(29763, 32768);
    case 12:
      return {{0, 255, 128}, {0, 100, 70}, {0, 100, 45}, {0, 100, 60}, 56, 16, 45590, 65536};
    case 13:
    case 16:
      return Own(47360, 65536);
    case 14:
      return Own(29952, 65536);
    case 18:
    case 19:
      return Own(30924, 131072);
    case 20:
    case 21:
    case 22:
    case 23:
      return Own(51540, 131072);
    default:
      break;
  }
  if (OneOf(i, {37, 38, 39, 40, 50})) return Own(30924, 1048576);
  return Own(51540, 1048576);
}

FeatureFlags FlagsOf(int32_t i, WORD firmware, const char* productText) {
  // The groups nest: 18 to 65 contains the service group, 59 to 65, which contains the newest, 61
  // to 65.
  const bool current = InRange(i, 18, 65);
  const bool index16Gen2 = i == 16 && FirmwareAtLeast(firmware, 2, 0);
  const bool newest = InRange(i, 61, 65);
  const bool service = InRange(i, 59, 65);
  FeatureFlags f;
  f.allowsPrescan = 1;
  f.continuousPrescan = i != 0 && i != 1;
  f.hasGamma = current || index16Gen2;
  f.colorMatching2 = f.hasGamma;
  f.hasSensorMode = index16Gen2 || (i == 3 && ProductIs(productText, "NK9477DBH")) ||
                    (i == 10 && ProductIs(productText, "NK6477DBH"));
  f.hasOptionFour = index16Gen2;
  f.halftoneInLibrary = current;
  // Draft mode and quality divide the current models: 18 to 23 have the first, 24 to 65 the
  // second, none has both.
  f.hasDraftMode = InRange(i, 18, 23);
  f.hasQuality = InRange(i, 24, 65);
  // Of 18 to 65 this leaves out 32, 33, 34, 36, 39, 41, 43, 51 and 53.
  f.paletteInLibrary = InRange(i, 18, 31) || OneOf(i, {35, 37, 38, 40, 42, 52}) || InRange(i, 44, 50) ||
                       InRange(i, 54, 65);
  f.hasLevels = current;
  f.colorMatching3 = newest;
  f.parallelRead = newest;
  f.sensorControlFlag = newest;
  f.hasDocSizeDetect = OneOf(i, {41, 42, 46, 47, 59, 60, 62, 63});
  f.noReserve = OneOf(i, {57, 64, 65});
  // Model 57 has it with any firmware, 61 to 63 only from 1.50, so 1.49 (0x3101) gives false.
  f.hasSleep = i == 57 || (InRange(i, 61, 63) && FirmwareAtLeast(firmware, 1, 50));
  f.hasDiagnostics = i == 57 || service;
  f.hasUniqueInfo = i == 47 || service;
  f.diagnosticsAlways = service;
  f.hasFirmwareSum = service;
  f.hasChartCheck = OneOf(i, {41, 42, 47}) || service;
  f.hasAdjustmentData = newest;
  f.hasExtendedSensors = service;
  // Models 59 and 60 get neither this flag nor bilevelFromGrey, which starts at 61.
  f.nativeBilevel = !service;
  f.bilevelFromGrey = newest;
  f.centredJoints = service;
  f.hasWindowOption = (i == 64 && FirmwareAtLeast(firmware, 1, 1)) || i == 65;
  return f;
}

}  // namespace

// Compares the major number first because the minor one sits in the high byte: 2.0 (0x0002) is
// newer than 1.50 (0x3201), although its word is smaller.
bool FirmwareAtLeast(WORD firmwareVersion, int major, int minor) {
  const int haveMajor = firmwareVersion & 0xFF;
  const int haveMinor = firmwareVersion >> 8;
  return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

ScannerCapability CapabilityOfModel(int32_t modelIndex, WORD firmwareVersion, const char* productText) {
  const Defaults d = DefaultsOf(modelIndex);
  ScannerCapability c;
  c.windowBytes = d.windowBytes;
  c.bufferStatusBytes = d.statusBytes;
  c.threshold = d.threshold;
  c.brightness = d.brightness;
  c.contrast = d.contrast;
  c.variability = d.variability;
  c.minimumWidth = kMinimumWidth;
  c.maximumWidth = d.maximumWidth;
  c.minimumLength = kMinimumLength;
  c.maximumLength = kMaximumLength;
  c.readChunkBytes = d.readChunk;
  c.transferBytes = d.readChunk;
  c.maximumOpticalResolution = modelIndex == 63 ? 1200 : 600;
  c.flags = FlagsOf(modelIndex, firmwareVersion, productText);
  return c;
}

}  // namespace nk
