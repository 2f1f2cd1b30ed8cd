#pragma once
// Every wait of the library goes through here, so that tests can replace the clock.

#include <cstdint>

namespace nk {

void WaitMilliseconds(uint32_t milliseconds);

}  // namespace nk
