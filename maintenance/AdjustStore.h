#pragma once
// The storing of adjustment values: the caution window and the wait cursor while the scanner
// writes them, and, unless the dialog stores at once, the scanner's settle time after the write.

#include <cstdint>
#include <functional>

#include "maintenance/AdjustDialog.h"

namespace maint {

// The scanner writes its values to permanent memory this long after a set command.
constexpr uint64_t kAdjustSettleMs = 7000;

// Runs `write` (the scanner open) under the caution window; its result. `after`, when given,
// gets the result after the settle time, still under the caution window.
int32_t StoreUnderCaution(CAdjustDialog& dlg, const std::function<int32_t()>& write,
                          const std::function<void(int32_t)>& after = {});

}  // namespace maint
