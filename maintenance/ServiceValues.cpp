/*
 * Converts correction values between stored integers and typed text, and decides which entries are
 * refused. Typed text goes through ReadNumberField, then to mm, then to whole hundredths in
 * Hundredths, which ReadLength and CheckTrapezoidWidth share. The checks return a message number,
 * 0 meaning accepted, and store nothing themselves.
 */
#include "maintenance/ServiceValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "maintenance/AdjustDialog.h"
#include "maintenance/NumberField.h"
#include "platform/core/Format.h"

namespace maint {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kWidthMinimum = 10000;    // 100 mm
constexpr int kWidthMaximum = 106680;   // 1066.8 mm

double ToMm(double value, bool inch) { return inch ? value * kMmPerInch : value; }

// (int)(mm x 100 + 0.001), nullopt where the int has no such value.
std::optional<int> Hundredths(double mm) {
  // The 0.001 lifts products that land just under a whole number: 0.29 mm gives 28.999..., which
  // the cast would cut to 28 instead of 29.
  const double scaled = mm * 100 + 0.001;
  // Both comparisons are negated so that NaN, which fails each of them, also ends in nullopt
  // before the cast.
  if (!(scaled > static_cast<double>(INT_MIN) - 1) || !(scaled < static_cast<double>(INT_MAX) + 1)) return std::nullopt;
  return static_cast<int>(scaled);
}

}  // namespace

std::string LengthText(int hundredthsMm, bool inch) {
  if (hundredthsMm == 0) return "0";
  return plat::Format("%.2f", inch ? hundredthsMm / 2540.0 : hundredthsMm / 100.0);
}

std::optional<int> ReadLength(std::string_view text, bool inch) {
  const NumberField field = ReadNumberField(text);
  if (field.state != NumberFieldState::kNumber) return std::nullopt;
  const double mm = ToMm(field.value, inch);
  if (mm < 0) return std::nullopt;
  return Hundredths(mm);
}

uint32_t FeedDistanceRefusal(int document, int scanned) {
  if (document == 0) return scanned == 0 ? 0 : kIdsFeedRange;
  // Widening before the subtraction keeps it from overflowing int. Document 1000 with scanned 1010
  // gives -1.0 and is kept; 1011 gives -1.1 and is refused.
  const double percent = (static_cast<double>(document) - scanned) * 100.0 / document;
  return percent >= -1.0 && percent <= 1.0 ? 0 : kIdsFeedRange;
}

WidthCheck CheckTrapezoidWidth(std::string_view text, bool inch) {
  WidthCheck out;
  const NumberField field = ReadNumberField(text);
  double mm = 0;
  if (field.state == NumberFieldState::kNumber) {
    mm = ToMm(field.value, inch);
  } else {
    // The number the text starts with decides; none is width 0.
    const std::string s(text.substr(0, 31));
    mm = ToMm(std::strtod(s.c_str(), nullptr), inch);
    // Infinity and NaN are replaced so that the sign alone picks the message: -1 leads to 1213,
    // the maximum to 1249.
    if (!std::isfinite(mm)) mm = mm < 0 ? -1 : kWidthMaximum;
    if (mm > 0) {
      out.refusal = kIdsTooSmall;
      return out;
    }
  }
  if (mm < 0) {
    out.refusal = kIdsBadValueText;
    return out;
  }
  // Width 0 is accepted and means unset; TrapezoidRefusal then skips its comparison.
  if (field.state != NumberFieldState::kNumber || mm == 0) return out;
  const std::optional<int> value = Hundredths(mm);
  if (!value || *value > kWidthMaximum) {
    out.refusal = kIdsBadValueText;
    return out;
  }
  if (*value < kWidthMinimum) {
    out.refusal = kIdsTooSmall;
    return out;
  }
  out.value = *value;
  return out;
}

uint32_t TrapezoidRefusal(int width, int left, int right) {
  if (width == 0 || left == 0 || right == 0) return 0;
  const double longer = std::max(left, right), shorter = std::min(left, right);
  // Lengths 1000 and 990 differ by exactly 1 % and pass; 1000 and 989 give 1.1 and are refused.
  return (longer - shorter) / longer * 100.0 > 1.0 ? kIdsTrapezoidRange : 0;
}

JointValues PackJoints(const int joints[4]) {
  // The mask keeps a negative low joint from spilling into the high byte: 1 and -2 pack to 0x01FE.
  // UnpackJoints gets -2 back through int8_t, so only -128..127 survive the round trip.
  auto pair = [](int high, int low) { return ((high & 0xFF) << 8) | (low & 0xFF); };
  return {pair(joints[0], joints[1]), pair(joints[2], joints[3])};
}

void UnpackJoints(const JointValues& values, int joints[4]) {
  joints[0] = static_cast<int8_t>((values.left >> 8) & 0xFF);
  joints[1] = static_cast<int8_t>(values.left & 0xFF);
  joints[2] = static_cast<int8_t>((values.right >> 8) & 0xFF);
  joints[3] = static_cast<int8_t>(values.right & 0xFF);
}

int JointCountOfModel(int model) {
  switch (SensorCountOfModel(model)) {
    case 3: return 2;
    case 5: return 4;
    default: return 0;
  }
}

}  // namespace maint
