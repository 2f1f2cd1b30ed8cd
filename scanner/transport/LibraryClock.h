#pragma once
// Every wait of the library goes through the platform's current clock, which tests replace.

#include <cstdint>

namespace nk {

void WaitMilliseconds(uint32_t milliseconds);

}  // namespace nk
