/*
 * Checks the form of the text by hand, then lets std::from_chars convert it. The state becomes
 * kInvalid right after the test for empty text, so each later early return reports a refusal with
 * value 0.
 */
#include "maintenance/NumberField.h"

#include <charconv>
#include <cmath>
#include <string>

namespace maint {
namespace {

constexpr size_t kFieldChars = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the plain decimal number at the start of `s`; 0 when there is none.
size_t DecimalLength(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only with digits: for "1e" the length stays 1, and the leftover "e" then
  // fails the blank check in ReadNumberField.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

}  // namespace

NumberField ReadNumberField(std::string_view text) {
  NumberField out;
  text = text.substr(0, std::min(text.size(), kFieldChars));
  if (text.empty()) return out;
  out.state = NumberFieldState::kInvalid;
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  const std::string_view rest = text.substr(start);
  const size_t length = DecimalLength(rest);
  if (length == 0) return out;
  for (size_t i = length; i < rest.size(); ++i)
    if (!IsBlank(rest[i])) return out;
  std::string_view number = rest.substr(0, length);
  const bool negative = number.front() == '-';
  // std::from_chars accepts no leading plus, so the sign is cut off here and a minus is applied
  // after the conversion.
  if (number.front() == '+' || negative) number.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                         std::chars_format::general);
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return out;
  if (negative) value = -value;
  // `rest` still has its sign, so "+0" is refused as well, while ".5" passes because it is not
  // zero.
  if (value == 0 && rest.front() != '0') return out;
  out.state = NumberFieldState::kNumber;
  out.value = value;
  return out;
}

}  // namespace maint
