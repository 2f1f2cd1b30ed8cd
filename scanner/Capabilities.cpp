/*
 * Translates a model index, with firmware and product name where they matter, into the set of
 * features and limits of that scanner. CapabilitiesFor first rejects unknown indexes, then copies
 * the numeric limits from RangesFor and sets the feature flags by index. The small predicates hold
 * index lists, some of which other code can query directly. Nothing is stored, so equal arguments
 * give equal results.
 */
#include "scanner/Capabilities.h"

#include <cstring>

namespace nk {
namespace {

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

bool FirmwareAtLeast(WORD firmware, int major, int minor) {
  const int haveMajor = firmware & 0xFF;
  const int haveMinor = firmware >> 8;
  return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

// Marks a setting without a range of its own; it takes the defaults of SettingRange.
constexpr SettingRange kFixed{};

struct RangeRow {
  SettingRange threshold, brightness, contrast, variability;
  int32_t windowBytes, statusBytes;
  uint32_t maximumWidth, readChunkBytes;
};

// The own family from index 10 on shares one set of ranges.
constexpr SettingRange kOwnThreshold{1, 255, 1};
constexpr SettingRange kOwnBrightness{1, 255, 128};
constexpr SettingRange kOwnContrast{1, 255, 1};

// The switch covers the indexes up to 16 and the tests after it the later groups. The last return
// serves 24 to 36, 41 to 49 and 51 to 65, so a new index lands there unless it gets a row.
RangeRow RangesFor(int32_t index) {
  switch (index) {
    case 0: return {{1, 255, 128}, kFixed, kFixed, kFixed, 48, 12, 41574, 32768};
    case 1: return {{1, 255, 128}, kFixed, kFixed, kFixed, 48, 12, 28062, 32768};
    case 3: return {{1, 255, 128}, {1, 255, 128}, kFixed, kFixed, 55, 12, 29763, 32768};
    case 4:
    case 5: return {{0, 255, 128}, {0, 100, 80}, {0, 100, 40}, {0, 100, 50}, 56, 16, 43181, 32768};
    case 6:
    case 8: return {{0, 255, 128}, {0, 100, 45}, kFixed, {0, 100, 45}, 56, 16, 45590, 32768};
    case 10: return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 29763, 32768};
    case 12: return {{0, 255, 128}, {0, 100, 70}, {0, 100, 45}, {0, 100, 60}, 56, 16, 45590, 65536};
    case 13:
    case 16: return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 47360, 65536};
    case 14: return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 29952, 65536};
    default: break;
  }
  if (index == 18 || index == 19) return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 30924, 131072};
  if (InRange(index, 20, 23)) return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 51540, 131072};
  if (InRange(index, 37, 40) || index == 50)
    return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 30924, 1048576};
  return {kOwnThreshold, kOwnBrightness, kOwnContrast, kFixed, 55, 12, 51540, 1048576};
}

// Between 18 and 65 the indexes 32, 33, 34, 36, 39, 41, 43, 51 and 53 are left out.
bool IsPaletteInLibraryIndex(int32_t i) {
  return InRange(i, 18, 31) || i == 35 || i == 37 || i == 38 || i == 40 || i == 42 || InRange(i, 44, 50) ||
         i == 52 || InRange(i, 54, 65);
}

// The gaps have no row in RangesFor and would get its last one, so CapabilitiesFor asks here
// first.
bool IsKnownIndex(int32_t i) {
  return InRange(i, 0, 65) && i != 2 && i != 7 && i != 9 && i != 11 && i != 15 && i != 17;
}

}  // namespace

bool IsPartnerFamilyIndex(int32_t i) { return i == 4 || i == 5 || i == 6 || i == 8 || i == 12; }

bool IsCentreReferencedIndex(int32_t i) { return i == 13 || i == 14 || i == 16 || InRange(i, 18, 65); }

bool IsColourModelIndex(int32_t i) { return i == 13 || i == 14 || i == 16 || IsPaletteInLibraryIndex(i); }

ScannerCapabilities CapabilitiesFor(int32_t i, WORD firmware, const char* product) {
  ScannerCapabilities caps;
  // An unknown index gets the untouched defaults of ScannerCapabilities.
  if (!IsKnownIndex(i)) return caps;
  const RangeRow row = RangesFor(i);
  caps.threshold = row.threshold;
  caps.brightness = row.brightness;
  caps.contrast = row.contrast;
  caps.variability = row.variability;
  caps.windowBytes = row.windowBytes;
  caps.statusBytes = row.statusBytes;
  caps.maximumWidth = row.maximumWidth;
  caps.readChunkBytes = row.readChunkBytes;
  caps.transferBytes = row.readChunkBytes;
  caps.maximumOpticalResolution = i == 63 ? 1200 : 600;

  const bool current = InRange(i, 18, 65);
  // Index 16 gains gamma, sensor mode and option four from firmware 2.0 on; 1.99 does not count.
  const bool index16Gen2 = i == 16 && FirmwareAtLeast(firmware, 2, 0);
  // strcmp must not get a null pointer, so a missing product name is compared as an empty text.
  const char* text = product ? product : "";
  caps.allowsPrescan = true;
  caps.continuousPrescan = i != 0 && i != 1;
  caps.hasGamma = current || index16Gen2;
  caps.colorMatching2 = caps.hasGamma;
  // Indexes 3 and 10 need an exact match of the product name, so trailing blanks would turn the
  // flag off.
  caps.hasSensorMode =
      index16Gen2 || (i == 3 && std::strcmp(text, "NK9477DBH") == 0) || (i == 10 && std::strcmp(text, "NK6477DBH") == 0);
  caps.hasOptionFour = index16Gen2;
  caps.halftoneInLibrary = current;
  caps.hasDraftMode = InRange(i, 18, 23);
  caps.hasQuality = InRange(i, 24, 65);
  caps.paletteInLibrary = IsPaletteInLibraryIndex(i);
  caps.hasLevels = current;
  // The next two flags copy this one, so changing its range changes all three.
  caps.colorMatching3 = InRange(i, 61, 65);
  caps.parallelRead = caps.colorMatching3;
  caps.sensorControlFlag = caps.colorMatching3;
  caps.hasDocSizeDetect = i == 41 || i == 42 || i == 46 || i == 47 || i == 59 || i == 60 || i == 62 || i == 63;
  caps.noReserve = i == 57 || i == 64 || i == 65;
  // Index 57 has it with any firmware, 61 to 63 only from 1.50 on.
  caps.hasSleep = i == 57 || (InRange(i, 61, 63) && FirmwareAtLeast(firmware, 1, 50));
  caps.hasDiagnostics = i == 57 || InRange(i, 59, 65);
  caps.hasUniqueInfo = i == 47 || InRange(i, 59, 65);
  caps.diagnosticsAlways = InRange(i, 59, 65);
  caps.hasFirmwareSum = InRange(i, 59, 65);
  caps.hasChartCheck = i == 41 || i == 42 || i == 47 || InRange(i, 59, 65);
  caps.hasAdjustmentData = InRange(i, 61, 65);
  caps.hasExtendedSensors = InRange(i, 59, 65);
  caps.nativeBilevel = !InRange(i, 59, 65);
  caps.bilevelFromGrey = InRange(i, 61, 65);
  caps.centredJoints = InRange(i, 59, 65);
  // Index 64 needs firmware 1.1 or later, while 65 has the option regardless.
  caps.hasWindowOption = (i == 64 && FirmwareAtLeast(firmware, 1, 1)) || i == 65;
  return caps;
}

}  // namespace nk
