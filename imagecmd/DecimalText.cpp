/*
 * Checks the whole text before it converts anything: blanks and sign are skipped, a scan turns
 * away foreign characters and a second point, and only then are the digits read. `value` is
 * written on success alone and may be null.
 */
#include "imagecmd/DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kelda {

int ParseDecimalText(std::string_view text, double* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    if (++i == text.size()) return 0;
  }
  const std::string_view number = text.substr(i);
  int points = 0;
  bool digits = false;
  for (char c : number) {
    if (c == '.') {
      if (++points > 1) return 0;
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else {
      return 0;
    }
  }
  double v = 0.0;
  if (digits) {
    // The digits and the point alone: read without the C library's locale.
    std::string plain(number);
    // The text is padded to a plain form: ".5" becomes "0.5" and "5." becomes "5".
    if (plain.front() == '.') plain.insert(plain.begin(), '0');
    if (plain.back() == '.') plain.pop_back();
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    else if (r.ec != std::errc()) return 0;
  }
  if (value) *value = negative ? -v : v;
  return 1;
}

}  // namespace kelda
