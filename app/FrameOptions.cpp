/*
 * Holds the one settings object, built on the first call and shared by reference.
 */
#include "app/FrameOptions.h"

namespace kelda {

FrameOptions& GetFrameOptions() {
  static FrameOptions options;
  return options;
}

}  // namespace kelda
