#pragma once
// The percentage text of the progress windows (the maintenance progress dialog and the firmware
// download's): "42%", with 100 kept and larger values wrapped.

#include <cstdint>
#include <string>

namespace maint {

// The text of `pos` on a bar from `lower` to `upper`. An empty range counts as 0%.
std::string PercentText(int64_t pos, int64_t lower, int64_t upper);

}  // namespace maint
