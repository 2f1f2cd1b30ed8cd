#pragma once
// kelda opens windows: without a display to show them on, start-up says so in one line and ends,
// before the window system's own plug-in loader fails with a message of its own.

#include <functional>
#include <optional>
#include <string>

namespace kelda {

// The exit code of a start without a display.
inline constexpr int kNoDisplayExitCode = 69;

// Empty when windows can be shown: a window-system plug-in is chosen (QT_QPA_PLATFORM) or a
// display is named (DISPLAY, WAYLAND_DISPLAY). Otherwise the line to print. `env` reads the
// environment (null for a missing value); the process environment unless given.
std::optional<std::string> MissingDisplayMessage(const std::function<const char*(const char*)>& env = {});

// The line for a display that is named but cannot be opened (no server answers there, or it
// refuses us): the window system's plug-in gave up. `env` as above.
std::string UnreachableDisplayMessage(const std::function<const char*(const char*)>& env = {});

}  // namespace kelda
