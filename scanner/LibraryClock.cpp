#include "scanner/LibraryClock.h"

#include <chrono>
#include <thread>

namespace nk {

void WaitMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace nk
