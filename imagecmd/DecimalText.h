#pragma once
// The check of a decimal entry that the length dialogs share: blanks and tabs in front, one sign,
// then only digits and at most one point. No exponent, no trailing blank, no locale.

#include <string_view>

namespace kelda {

// 1 when the text is a valid decimal number (its value in `value`), 0 otherwise (`value` kept).
// A lone point, and a sign followed by a lone point, are valid and give 0.
int ParseDecimalText(std::string_view text, double* value);

}  // namespace kelda
