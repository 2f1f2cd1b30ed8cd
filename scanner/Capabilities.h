#pragma once
// What an open model can do: its setting ranges, window and status lengths, page limits, read
// sizes and feature flags. Fixed by the model index, its firmware version and its product text.

#include <cstdint>

#include "platform/Types.h"

namespace nk {

struct SettingRange {
  int32_t minimum = -1;
  int32_t maximum = -1;
  int32_t defaultValue = 0;
  bool Adjustable() const { return minimum >= 0; }
  bool Contains(int32_t value) const { return Adjustable() && value >= minimum && value <= maximum; }
};

struct ScannerCapabilities {
  SettingRange threshold;
  SettingRange brightness;
  SettingRange contrast;
  SettingRange variability;
  int32_t windowBytes = 0;
  int32_t statusBytes = 0;
  uint32_t minimumWidth = 2362;
  uint32_t maximumWidth = 0;
  uint32_t minimumLength = 1416;
  uint32_t maximumLength = 94488189;
  uint32_t readChunkBytes = 0;
  uint32_t transferBytes = 0;
  int32_t maximumOpticalResolution = 600;

  bool allowsPrescan = false;
  bool continuousPrescan = false;
  bool hasGamma = false;
  bool colorMatching2 = false;
  bool hasSensorMode = false;
  bool hasOptionFour = false;
  bool halftoneInLibrary = false;
  bool hasDraftMode = false;
  bool hasQuality = false;
  bool paletteInLibrary = false;
  bool hasLevels = false;
  bool colorMatching3 = false;
  bool parallelRead = false;
  bool sensorControlFlag = false;
  bool hasDocSizeDetect = false;
  bool noReserve = false;
  bool hasSleep = false;
  bool hasDiagnostics = false;
  bool hasUniqueInfo = false;
  bool diagnosticsAlways = false;
  bool hasFirmwareSum = false;
  bool hasChartCheck = false;
  bool hasAdjustmentData = false;
  bool hasExtendedSensors = false;
  bool nativeBilevel = true;
  bool bilevelFromGrey = false;
  bool centredJoints = false;
  bool hasWindowOption = false;
};

// The record of a model index; `firmware` has the major number in its low byte, the minor in its
// high byte. Unknown indexes get an empty record.
ScannerCapabilities CapabilitiesFor(int32_t modelIndex, WORD firmware, const char* product);

// Model groups the scan settings and the scan start test.
bool IsPartnerFamilyIndex(int32_t index);
bool IsCentreReferencedIndex(int32_t index);
bool IsColourModelIndex(int32_t index);

}  // namespace nk
