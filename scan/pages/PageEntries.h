#pragma once
// The readers of the number entries of the condition pages. Read quietly while typing, text that
// may still become a number (empty, a lone "-") is refused without a word; anything else that is
// no number gives 1119 at once. Read strictly, every refusal shows its message (1119, or the
// range message 1118 / 1297), brings the page to the front (tab index not -1) and selects and
// focuses the entry. Minimum and maximum both 0: no range. Lengths are millimetres; with the
// inch unit (1) the entry is in inches and the range message shows inches.

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

namespace scan {

class CScanPage;

BOOL ReadIntegerEntry(CScanPage& page, uint32_t id, int tabIndex, BOOL quiet, int* value, int min, int max);
BOOL ReadLengthEntry(CScanPage& page, uint32_t id, int tabIndex, BOOL quiet, double* value, double min, double max,
                     int paperUnit);

// Millimetres in inches, rounded down to two decimals (the inch display and the inch limits of a
// message).
double InchHundredths(double mm);
// "%.2f" in the C locale.
std::string FixedTwo(double value);

}  // namespace scan
