#pragma once
// Window placement kept in the profile: "Left", "Top", "Right", "Bottom" and "ShowCmd" of a
// section; -9999 (or a missing value) means none was stored. Whether a stored placement is used
// is the caller's rule.

#include <optional>
#include <string>

#include "platform/core/Types.h"

namespace plat {
class Profile;
}

namespace ui {

class Window;

constexpr int kNoPlacement = -9999;

struct WindowPlacement {
  // Screen coordinates of the restored window: its frame's left and top, its client's size.
  RECT normal{0, 0, 0, 0};
  int showCmd = 1;           // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
};

// Empty when any of the five values is absent or -9999. A show command other than normal,
// minimised or maximised reads as normal: a stored "hide" would leave a program without a window.
std::optional<WindowPlacement> LoadPlacement(const plat::Profile& profile, const std::string& section);
bool SavePlacement(plat::Profile& profile, const std::string& section, const WindowPlacement& placement);

// The part of the primary screen that windows may take (without the desktop's panels); the
// metrics' screen when there is none.
RECT AvailableScreenArea();

WindowPlacement GetWindowPlacement(const Window& window);
void SetWindowPlacement(Window& window, const WindowPlacement& placement);

}  // namespace ui
