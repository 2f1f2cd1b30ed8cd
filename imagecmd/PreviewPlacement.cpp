/*
 * Keeps a dialog's window placement in the application profile between uses. Restoring corrects
 * the stored rectangle before applying it to the window. Saving stores the current placement
 * uncorrected.
 */
#include "imagecmd/PreviewPlacement.h"

#include <algorithm>

#include "app/AppProfile.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Window.h"

namespace kelda {

RECT FitStoredPlacement(RECT r, SIZE minClient) {
  const ui::Metrics& m = ui::GetMetrics();
  const int minW = minClient.cx + 2 * m.sizeFrameWidth;
  const int minH = minClient.cy + 2 * m.sizeFrameHeight + m.captionHeight;
  if (r.right - r.left < minW) r.right = r.left + minW;
  if (r.bottom - r.top < minH) r.bottom = r.top + minH;
  // This runs after the growing, which can push the far edge off the screen. The shift is capped
  // at lo so that the near edge stops at 0, and what still sticks out is cut: 100 to 1400 on a
  // 1280 screen moves to 0 to 1300, then ends at 1280.
  auto axis = [](LONG& lo, LONG& hi, int screen) {
    const int size = hi - lo;
    if (lo < 0) lo = 0, hi = size;
    if (hi > screen) {
      const int shift = std::min<int>(hi - screen, lo);
      lo -= shift;
      hi -= shift;
      if (hi > screen) hi = screen;
    }
  };
  axis(r.left, r.right, m.screenWidth);
  axis(r.top, r.bottom, m.screenHeight);
  return r;
}

bool RestoreDialogPlacement(ui::Window& window, const std::string& section, SIZE minClient) {
  std::optional<ui::WindowPlacement> stored = ui::LoadPlacement(AppProfile(), section);
  if (!stored) return false;
  stored->normal = FitStoredPlacement(stored->normal, minClient);
  ui::SetWindowPlacement(window, *stored);
  return true;
}

void SaveDialogPlacement(const ui::Window& window, const std::string& section) {
  if (!window.IsCreated()) return;
  ui::SavePlacement(AppProfile(), section, ui::GetWindowPlacement(window));
}

}  // namespace kelda
