#pragma once
// Raised by a whole-image operation that fails for a reason other than memory: a short read, a
// refused write, an engine that cannot run. The operation has freed what it made and ended the
// accesses it opened; the caller reports the failure at the end of the user's command.

#include <stdexcept>

namespace img {

class CNotSupportedException : public std::runtime_error {
 public:
  explicit CNotSupportedException(const char* what) : std::runtime_error(what) {}
};

}  // namespace img
