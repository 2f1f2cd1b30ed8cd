/*
 * Reads environment variables to decide whether windows can be shown and to word the message for
 * start-up when they cannot.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>

namespace kelda {

namespace {

const char* FromEnvironment(const std::function<const char*(const char*)>& env, const char* name) {
  return env ? env(name) : std::getenv(name);
}

}  // namespace

std::optional<std::string> MissingDisplayMessage(const std::function<const char*(const char*)>& env) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = FromEnvironment(env, name);
    // A variable set to an empty string counts as unset, and one usable value among the three is
    // enough.
    if (value && *value) return std::nullopt;
  }
  return std::string(
      "kelda needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set: "
      "start it under a virtual one with  xvfb-run -a kelda [file]");
}

std::string UnreachableDisplayMessage(const std::function<const char*(const char*)>& env) {
  std::string where;
  // The first variable with a value is the one named, so with DISPLAY=:0 the message says "on
  // DISPLAY=:0" whatever WAYLAND_DISPLAY holds.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = FromEnvironment(env, name);
    if (value && *value) {
      where = std::string(name) + "=" + value;
      break;
    }
  }
  if (where.empty()) where = "the display";
  return "kelda cannot open its windows on " + where +
         " (no display server answers there, or it refuses the connection): "
         "start it under a virtual one with  xvfb-run -a kelda [file]";
}

}  // namespace kelda
