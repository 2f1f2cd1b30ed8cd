#pragma once
// The reading of a number field of the maintenance dialogs: a decimal number between blanks.

#include <string_view>

namespace maint {

enum class NumberFieldState { kNumber, kEmpty, kInvalid };

struct NumberField {
  NumberFieldState state = NumberFieldState::kEmpty;
  double value = 0;
};

// The text as the field's 32-character buffer holds it (31 characters at most). Leading and
// trailing blanks and tabs are skipped; the rest must be one plain decimal number (sign, digits,
// point, exponent) within the range of a double. A zero is taken only when written from a '0'
// ("0", "0.0"; not "-0" or ".0"). Infinities, NaN and hexadecimal forms are invalid, so that no
// such value reaches the scanner.
NumberField ReadNumberField(std::string_view text);

}  // namespace maint
