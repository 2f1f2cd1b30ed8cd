/*
 * Passes the wait on to the platform's sleep call unchanged.
 */
#include "scanner/transport/LibraryClock.h"

#include "platform/core/Clock.h"

namespace nk {

void WaitMilliseconds(uint32_t milliseconds) { plat::SleepMs(milliseconds); }

}  // namespace nk
