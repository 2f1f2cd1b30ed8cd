/*
 * Waits through the installed test function or, when none is set, by putting the calling thread to
 * sleep.
 */
#include "scanner/LibraryClock.h"

#include <chrono>
#include <thread>

namespace nk {
namespace {
WaitFunction gWait = nullptr;
}

void WaitMilliseconds(uint32_t milliseconds) {
  if (gWait) {
    gWait(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetWaitFunctionForTests(WaitFunction wait) { gWait = wait; }

}  // namespace nk
