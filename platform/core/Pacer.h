#pragma once
// The pace of a long operation's window work (pumping the message queue, moving its progress
// bar): by time, not by block. A block of a wide colour page is one row, and repainting per row
// costs more than reading it.

#include <cstdint>

#include "platform/core/Clock.h"

namespace plat {

class Pacer {
 public:
  // At most one window update every 50 ms keeps a window responsive and costs nothing measurable.
  static constexpr uint64_t kDefaultIntervalMs = 50;

  explicit Pacer(uint64_t intervalMs = kDefaultIntervalMs) : interval_(intervalMs) {}

  // True the first time, then once at least the interval has passed on the current clock since
  // the last true.
  bool Due() {
    const uint64_t now = TickMs();
    if (started_ && now - last_ < interval_) return false;
    started_ = true;
    last_ = now;
    return true;
  }
  // The next Due is true again.
  void Restart() { started_ = false; }

 private:
  uint64_t interval_;
  uint64_t last_ = 0;
  bool started_ = false;
};

}  // namespace plat
