#pragma once
// Every wait of the library goes through here, so that tests can replace the clock.

#include <cstdint>

namespace nk {

void WaitMilliseconds(uint32_t milliseconds);

// Tests count the waits instead of sitting them out; null restores the real clock.
using WaitFunction = void (*)(uint32_t milliseconds);
void SetWaitFunctionForTests(WaitFunction wait);

}  // namespace nk
