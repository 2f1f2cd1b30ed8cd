#pragma once
// The capability record of a scanner model: the ranges and defaults of its settings, the lengths of
// its window and status replies, its page limits and read sizes, and the features it has.

#include <cstdint>

#include "platform/core/Types.h"

namespace nk {

struct SettingRange {
  int32_t minimum = -1;
  int32_t maximum = -1;
  int32_t defaultValue = 0;
  bool Adjustable() const { return !(minimum == -1 && maximum == -1); }
  bool operator==(const SettingRange&) const = default;
};

// Each flag is 1 when the open model has the feature.
struct FeatureFlags {
  uint32_t allowsPrescan = 0;
  uint32_t continuousPrescan = 0;
  uint32_t hasGamma = 0;
  uint32_t colorMatching2 = 0;
  uint32_t hasSensorMode = 0;
  uint32_t hasOptionFour = 0;
  uint32_t halftoneInLibrary = 0;
  uint32_t hasDraftMode = 0;
  uint32_t hasQuality = 0;
  uint32_t paletteInLibrary = 0;
  uint32_t hasLevels = 0;
  uint32_t colorMatching3 = 0;
  uint32_t parallelRead = 0;
  uint32_t sensorControlFlag = 0;
  uint32_t hasDocSizeDetect = 0;
  uint32_t noReserve = 0;
  uint32_t hasSleep = 0;
  uint32_t hasDiagnostics = 0;
  uint32_t hasUniqueInfo = 0;
  uint32_t diagnosticsAlways = 0;
  uint32_t hasFirmwareSum = 0;
  uint32_t hasChartCheck = 0;
  uint32_t hasAdjustmentData = 0;
  uint32_t hasExtendedSensors = 0;
  uint32_t nativeBilevel = 1;  // the only flag set before a model is known
  uint32_t bilevelFromGrey = 0;
  uint32_t centredJoints = 0;
  uint32_t hasWindowOption = 0;
  bool operator==(const FeatureFlags&) const = default;
};
static_assert(sizeof(FeatureFlags) == 28 * sizeof(uint32_t));

struct ScannerCapability {
  uint32_t windowBytes = 0;
  uint32_t bufferStatusBytes = 0;
  SettingRange threshold;
  SettingRange brightness;
  SettingRange contrast;
  SettingRange variability;
  uint32_t minimumWidth = 0;   // 1/1200 inch
  uint32_t maximumWidth = 0;
  uint32_t minimumLength = 0;
  uint32_t maximumLength = 0;
  uint32_t readChunkBytes = 0;
  uint32_t transferBytes = 0;
  int32_t maximumOpticalResolution = 600;
  FeatureFlags flags;
};

// The record of a model index, with the conditions on the firmware version (low byte major, high
// byte minor) and on the product text of the identity.
ScannerCapability CapabilityOfModel(int32_t modelIndex, WORD firmwareVersion, const char* productText);

// Firmware comparison: the version is at least major.minor.
bool FirmwareAtLeast(WORD firmwareVersion, int major, int minor);

}  // namespace nk
