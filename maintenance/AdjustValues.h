#pragma once
// The windowless arithmetic of the adjustment dialogs: the integer field reader, the density
// values of the sensors with their wire layout and ranges, the position lookup across the chart,
// the area means of a scanned chart and the feed correction formula.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace maint {

// ---- Integer fields ----

enum class IntegerTextState {
  kNumber,     // accepted
  kEmpty,      // nothing typed
  kMinusZero,  // a lone minus sign or a minus zero
  kNoDigit,    // a zero read from a text not starting with the digit 0
  kTrailing,   // something other than blanks after the number
};

// Reads a field's text as its 32-character buffer holds it (31 characters at most): blanks and
// tabs skipped, then a decimal integer. Values beyond 32 bits saturate at INT32_MIN / INT32_MAX.
IntegerTextState ReadIntegerText(std::string_view text, int* pValue);

// ---- Density values ----

constexpr int kDensitySlots = 5;
constexpr int kDensityChannels = 6;
constexpr int kDensityCells = kDensitySlots * kDensityChannels;

struct DensityValues {
  std::array<int, kDensityCells> level{};
  std::array<int, kDensityCells> gain{};
  std::array<int, kDensityCells> brightness{};
  static int Index(int slot, int channel) { return slot * kDensityChannels + channel; }
};

// The wire layout: channel-major, five slots of three big-endian 16-bit values each (level,
// gain, brightness); 90 bytes for three channels, 180 for six.
int DensityWireBytes(int channels);
std::vector<uint8_t> PackDensity(const DensityValues& v, int channels);
// False when the buffer is shorter than the layout. Levels are sign-extended.
bool UnpackDensity(const uint8_t* buf, int bytes, int channels, DensityValues* v);

struct DensityModelForm {
  int levelMin, levelMax;
  int gainMin, gainMax;
  int brightnessMin, brightnessMax;
  int chartWidth, chartLength;
};
// The ranges and chart of a model; false for a model without density values.
bool DensityFormOf(int model, DensityModelForm* form);
// True for the models whose chart is read by three sensors (slots 0 and 4 unused).
bool IsThreeSensorModel(int model);
// Clears what the model has no use for: channel 2's level and gain for 18..58, and for the
// three-sensor models slots 0 and 4.
void MaskUnusedDensity(int model, DensityValues* v);

// The sensor offsets in the sensor-control record: big-endian 16-bit values at bytes 0, 6, ... 24.
constexpr int kSensorControlBytes = 30;
std::array<int, kDensitySlots> SensorOffsets(const uint8_t* record);

// A position across the chart (pixels from 0) as a sensor and a pixel of it, both from 1;
// sensor 0 and pixel 0 past the last sensor or before the chart.
struct SensorPixel {
  int sensor = 0;
  int pixel = 0;
};
SensorPixel LookupSensorPixel(int position, const std::array<int, kDensitySlots>& offsets);

// ---- Area means ----

// What the means read of an image: its size, depth (8 or 24) and rows from the top (BGR for 24
// bits); the palette (B, G, R, reserved per entry, 256 entries) for 8 bits.
struct ChartImage {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  std::function<const uint8_t*(int y)> row;
  const uint8_t* palette = nullptr;
};
struct ColourMean {
  int r = 0, g = 0, b = 0;
};
// The 64 x 64 block around a point (top-left (x - 32, y - 32)); false when the point is closer
// than 32 pixels to an edge or the image is neither 8- nor 24-bit.
bool BlockMean(const ChartImage& img, int x, int y, ColourMean* out);
// The mean over a rectangle (corners in any order, right and bottom exclusive), clipped to the
// image; false when nothing of it remains or the depth is not 8 or 24 bits. 8-bit images give G
// only, from the palette's green (the block mean takes the red, as the scanner's grey palette
// has them equal).
bool RectMean(const ChartImage& img, int x1, int y1, int x2, int y2, ColourMean* out);

// ---- Feed correction ----

enum class FeedResult { kOk, kZeroLength, kOutOfRange };
// 10000 x (A - B / (1 + d / 10000)) / A, truncated toward zero; A = 0 and a result that is not a
// finite 32-bit number are refused.
FeedResult FeedCorrection(double trueLength, double measured, int current, int* pValue);
// The distance of two picked points in millimetres at a resolution.
double PointDistanceMm(int x1, int y1, int x2, int y2, int resolution);

}  // namespace maint
