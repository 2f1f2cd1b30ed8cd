/*
 * Scales a position to a whole percentage, cutting fractions off: 2 of 3 gives 66%.
 */
#include "maintenance/ProgressPercent.h"

#include "platform/core/Format.h"

namespace maint {

std::string PercentText(int64_t pos, int64_t lower, int64_t upper) {
  const int64_t span = upper - lower;
  const int64_t percent = span == 0 ? 0 : (pos - lower) * 100 / span;
  // 150 becomes 50, 200 becomes 0.
  const int64_t shown = percent == 100 ? 100 : percent % 100;
  return plat::Format("%d%c", shown, '%');
}

}  // namespace maint
