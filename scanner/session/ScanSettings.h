#pragma once
// The session's scan settings: what a scan parameter block asks of the open model, checked against
// its capabilities and turned into optical resolutions, the image the scanner delivers, the
// conversions the library applies and the window in scanner pixels.

#include <cstdint>

#include "platform/core/Types.h"
#include "scanner/model/ModelCapability.h"
#include "scanner/include/norvik32.h"

namespace nk {

// Image class the scanner delivers (window byte 33).
enum ImageClass : int32_t { kClassBilevel = 0, kClassHalftone = 1, kClassGrey = 2, kClassColour = 5 };
enum HalftoneKind : int32_t { kHalftoneNone = 0, kHalftoneDither = 1, kHalftoneErrorDiffusion = 2 };

struct ScanSettings {
  int32_t mode = 0;
  int32_t bandHeight = 0;
  bool continuousPrescan = false;

  int32_t outputResolution = 400;
  int32_t scanResolutionX = 400;
  int32_t scanResolutionY = 400;
  int32_t imageType = 0;
  int32_t imageClass = kClassBilevel;
  int32_t bitsPerSample = 1;
  int32_t halftoneKind = kHalftoneNone;
  int32_t ditherIndex = 0;

  int32_t threshold = 0;
  int32_t contrast = 0;
  int32_t variability = 0;
  int32_t brightness = 0;
  bool dynamicThreshold = false;
  bool dynamicOption = false;
  bool edgeSharpening = false;
  bool partnerOption = false;
  bool reverseImage = false;
  int32_t whiteLevel = 255;
  int32_t blackLevel = 0;
  int32_t gamma = 100;
  int32_t speed = 1;
  int32_t sensorMode = 1;
  int32_t partnerResolution = 100;
  bool draftMode = false;
  int32_t quality = 0;
  BYTE optionFour = 0;
  int32_t colorOption = 0;
  uint16_t scanFlags = 0;

  int32_t measuredDistance = 0;
  int32_t expectedDistance = 0;
  int32_t tiltWidth = 0;
  int32_t tiltLines = 0;
  bool rewindFirst = false;
  int32_t stitch[4] = {};

  // The window as the block gives it (1/1200 inch); the offset is doubled on centre-referenced models.
  int32_t storedOffsetX = 0;
  uint32_t offsetY = 0;
  int32_t width = 9920;
  int32_t length = 14031;

  // Conversions and options.
  bool bilevelFromGrey = false;
  bool halftoneFromGrey = false;
  bool paletteFrom24 = false;
  bool rawColour = false;
  bool noColourSpace = false;
  bool cutJoints = false;
  bool parallelRead = false;
  bool sensorControlFlag = false;
  bool windowOption = false;
  bool greyPreWindow = false;      // SEND 18 before the window
  bool sendAfterDistance = false;  // SEND 30 after the distance set-up
  bool colourMatchingFlag = false; // handed to the colour-matching object
  bool useColorMatching2 = false;
  bool useColorMatching3 = false;
  bool thirdGenerationOption = false;

  // Geometry.
  int64_t firstLine = 0;
  int64_t linesToRead = 0;
  int64_t outputWidth = 0;
  int64_t outputLines = 0;
  int64_t scanPixelOffset = 0;
  int64_t scanPixelWidth = 0;
  int64_t windowFirstLine = 0;
  int64_t windowLineCount = 0;
};

// The defaults every scan start begins from.
ScanSettings DefaultScanSettings(const ScannerCapability& caps);

// Checks a block against the model and derives the settings; false refuses the block (the
// settings are then the defaults). `processors` is the number of processors of the computer.
bool DeriveScanSettings(const NKScanParams* block, int32_t mode, int32_t bandLines, int32_t modelIndex,
                        const ScannerCapability& caps, int32_t processors, ScanSettings* settings);

}  // namespace nk
