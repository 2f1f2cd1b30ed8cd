/*
 * Holds the calculations behind the adjustment dialogs, working only on the arguments passed in
 * and keeping no state between calls. Typed text becomes integers, density values are converted to
 * and from the scanner's byte layout, chart positions map to sensor pixels, and image areas are
 * averaged. Most functions report refused input through their return value and leave the output
 * alone, so callers must check that first.
 */
#include "maintenance/AdjustValues.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace maint {

IntegerTextState ReadIntegerText(std::string_view text, int* pValue) {
  std::string buf(text.substr(0, 31));
  size_t i = 0;
  while (i < buf.size() && (buf[i] == ' ' || buf[i] == '\t')) ++i;
  const char* start = buf.c_str() + i;
  if (*start == '\0') return IntegerTextState::kEmpty;
  char* end = nullptr;
  errno = 0;
  // Text without digits gives 0 here, which is why a zero is checked against its first character
  // below: "abc" is kNoDigit and "-" is kMinusZero.
  long long v = std::strtoll(start, &end, 10);
  // The field holds 32-bit numbers: a longer one saturates.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  // Stored before the remaining checks, so "12a" yields 12 together with kTrailing; only empty
  // text leaves the target unchanged.
  if (pValue) *pValue = static_cast<int>(v);
  if (v == 0) {
    if (*start == '-') return IntegerTextState::kMinusZero;
    if (*start != '0') return IntegerTextState::kNoDigit;
  }
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return IntegerTextState::kTrailing;
  return IntegerTextState::kNumber;
}

int DensityWireBytes(int channels) { return channels == 6 ? 180 : 90; }

std::vector<uint8_t> PackDensity(const DensityValues& v, int channels) {
  if (channels != 6) channels = 3;
  std::vector<uint8_t> out(static_cast<size_t>(DensityWireBytes(channels)));
  // Keeps the low 16 bits, high byte first: -5 is written as FF FB.
  auto put = [&](size_t at, int value) {
    out[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value & 0xFF);
  };
  for (int c = 0; c < channels; ++c)
    for (int s = 0; s < kDensitySlots; ++s) {
      // Memory is ordered by slot, the wire by channel: slot 2 of channel 1 is cell 13 in the
      // arrays but starts at byte 30 + 12 = 42.
      const size_t at = static_cast<size_t>(30 * c + 6 * s);
      const int k = DensityValues::Index(s, c);
      put(at, v.level[k]);
      put(at + 2, v.gain[k]);
      put(at + 4, v.brightness[k]);
    }
  return out;
}

bool UnpackDensity(const uint8_t* buf, int bytes, int channels, DensityValues* v) {
  if (channels != 6) channels = 3;
  if (!buf || !v || bytes < DensityWireBytes(channels)) return false;
  auto get = [&](int at) { return (buf[at] << 8) | buf[at + 1]; };
  for (int c = 0; c < channels; ++c)
    for (int s = 0; s < kDensitySlots; ++s) {
      const int at = 30 * c + 6 * s;
      const int k = DensityValues::Index(s, c);
      // The cast restores the sign, so FF FB reads as -5; gain and brightness stay in 0..65535.
      // With three channels, cells of channels 3 to 5 keep their old values.
      v->level[k] = static_cast<int16_t>(get(at));
      v->gain[k] = get(at + 2);
      v->brightness[k] = get(at + 4);
    }
  return true;
}

bool IsThreeSensorModel(int m) { return m == 18 || m == 19 || (m >= 37 && m <= 40) || m == 50; }

bool DensityFormOf(int m, DensityModelForm* f) {
  if (m < 18 || m > 65) return false;
  // Tested before the range up to 58, which also contains these models. The final branch is left
  // with 59 to 62 and 64.
  if (IsThreeSensorModel(m)) {
    *f = {-255, 255, 0, 63, 0, 255, 15456, 708};
  } else if (m <= 58) {
    *f = {-255, 255, 0, 63, 0, 255, 25760, 708};
  } else if (m == 63) {
    *f = {0, 255, 0, 511, 0, 5000, 51040, 1417};
  } else if (m == 65) {
    *f = {-128, 127, 0, 3000, 0, 999, 25535, 708};
  } else {
    *f = {-255, 255, 0, 255, 0, 999, 25535, 708};
  }
  return true;
}

void MaskUnusedDensity(int m, DensityValues* v) {
  if (m < 18 || m > 58) return;
  for (int s = 0; s < kDensitySlots; ++s) {
    v->level[DensityValues::Index(s, 2)] = 0;
    v->gain[DensityValues::Index(s, 2)] = 0;
  }
  if (!IsThreeSensorModel(m)) return;
  for (int s : {0, 4})
    for (int c = 0; c < 3; ++c) {
      const int k = DensityValues::Index(s, c);
      // Channel 2's level and gain were already cleared above; its brightness is cleared only in
      // these two outer slots.
      if (c < 2) {
        v->level[k] = 0;
        v->gain[k] = 0;
      }
      v->brightness[k] = 0;
    }
}

// The record must hold at least 26 readable bytes, since the last offset is at bytes 24 and 25;
// offsets are read as unsigned.
std::array<int, kDensitySlots> SensorOffsets(const uint8_t* r) {
  std::array<int, kDensitySlots> o{};
  for (int s = 0; s < kDensitySlots; ++s) o[s] = (r[6 * s] << 8) | r[6 * s + 1];
  return o;
}

SensorPixel LookupSensorPixel(int p, const std::array<int, kDensitySlots>& off) {
  if (p < 0 || p >= 23616) return {};
  // The first sensor begins 32 pixels in, so position 0 with offset 0 is pixel 33.
  if (p < 4704) return {1, off[0] + p + 33};
  // Each entry ends one sensor's span and starts the next. Position 5000 with offset 10 falls in
  // sensor 2 at pixel 10 + 296 + 1 = 307.
  static constexpr int kStarts[] = {4704, 9440, 14176, 18912, 23616};
  for (int s = 1; s < kDensitySlots; ++s)
    if (p < kStarts[s]) return {s + 1, off[s] + (p - kStarts[s - 1]) + 1};
  return {};
}

namespace {

// Sums over [x1, x2) x [y1, y2), which lie inside the image; 64-bit sums, as a 1200-dpi chart
// overflows 32 bits.
ColourMean SumMean(const ChartImage& img, int x1, int y1, int x2, int y2, bool greyFromRed) {
  int64_t r = 0, g = 0, b = 0;
  for (int y = y1; y < y2; ++y) {
    const uint8_t* row = img.row(y);
    if (!row) continue;
    if (img.bitCount == 24) {
      for (int x = x1; x < x2; ++x) {
        b += row[3 * x];
        g += row[3 * x + 1];
        r += row[3 * x + 2];
      }
    } else {
      for (int x = x1; x < x2; ++x) {
        // Without a palette the byte itself is the grey value. An 8-bit result goes into g alone,
        // leaving r and b at 0.
        const uint8_t* e = img.palette ? img.palette + 4 * row[x] : nullptr;
        g += e ? (greyFromRed ? e[2] : e[1]) : row[x];
      }
    }
  }
  // Callers must pass a non-empty area, or this divisor would be zero.
  const int64_t n = static_cast<int64_t>(x2 - x1) * (y2 - y1);
  ColourMean m;
  m.g = static_cast<int>(g / n);
  if (img.bitCount == 24) {
    m.r = static_cast<int>(r / n);
    m.b = static_cast<int>(b / n);
  }
  return m;
}

bool MeasurableDepth(const ChartImage& img) { return (img.bitCount == 8 || img.bitCount == 24) && img.row; }

}  // namespace

bool BlockMean(const ChartImage& img, int x, int y, ColourMean* out) {
  if (!MeasurableDepth(img)) return false;
  // The far edges are exclusive, so x + 32 may equal the width: an image 64 pixels wide accepts
  // only x = 32.
  if (x - 32 < 0 || x + 32 > img.width || y - 32 < 0 || y + 32 > img.height) return false;
  *out = SumMean(img, x - 32, y - 32, x + 32, y + 32, true);
  return true;
}

bool RectMean(const ChartImage& img, int x1, int y1, int x2, int y2, ColourMean* out) {
  if (!MeasurableDepth(img)) return false;
  // Corners are ordered before clipping: 10 and -5 become -5..10, then 0..10.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, img.width);
  y2 = std::min(y2, img.height);
  if (x1 >= x2 || y1 >= y2) return false;
  *out = SumMean(img, x1, y1, x2, y2, false);
  return true;
}

FeedResult FeedCorrection(double a, double b, int d, int* pValue) {
  if (a == 0) return FeedResult::kZeroLength;
  // Dividing by this removes the current correction from the measured length. With d = 0, a = 200
  // and b = 198 the result is 10000 * 2 / 200 = 100.
  const double scale = 1.0 + d / 10000.0;
  const double v = 10000.0 * (a - b / scale) / a;
  // Checked before the cast, because converting a double outside int's range is undefined. A d of
  // -10000 makes the scale zero and ends here.
  if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return FeedResult::kOutOfRange;
  *pValue = static_cast<int>(v);
  return FeedResult::kOk;
}

double PointDistanceMm(int x1, int y1, int x2, int y2, int resolution) {
  const double dx = x2 - x1, dy = y2 - y1;
  // Offsets of 3 and 4 pixels at 254 dpi give 5 * 25.4 / 254 = 0.5 mm; a resolution of zero or
  // less gives 0.
  return resolution > 0 ? std::sqrt(dx * dx + dy * dy) * 25.4 / resolution : 0.0;
}

}  // namespace maint
