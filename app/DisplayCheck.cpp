#include "app/DisplayCheck.h"

#include <cstdlib>

namespace kelda {

std::optional<std::string> MissingDisplayMessage(const std::function<const char*(const char*)>& env) {
  const auto get = [&](const char* name) -> const char* { return env ? env(name) : std::getenv(name); };
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = get(name);
    if (value && *value) return std::nullopt;
  }
  return std::string(
      "kelda needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set: "
      "start it under a virtual one with  xvfb-run -a kelda [file]");
}

}  // namespace kelda
