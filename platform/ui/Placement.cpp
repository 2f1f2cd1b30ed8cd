/*
 * Moves a window's restored rectangle and show state between a live widget and five integers of a
 * profile section. A placement read from a window can be given back to it as it is, since both
 * directions use the same frame and size convention. A window without a widget reads as the
 * default placement and ignores being placed.
 */
#include "platform/ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/core/Profile.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPosGuard.h"

namespace ui {
namespace {
// The order matches the value arrays of LoadPlacement and SavePlacement, which pair names and
// values by index.
const char* const kNames[] = {"Left", "Top", "Right", "Bottom", "ShowCmd"};
}

std::optional<WindowPlacement> LoadPlacement(const plat::Profile& profile, const std::string& section) {
  int v[5];
  for (int i = 0; i < 5; ++i) {
    v[i] = profile.GetInt(section, kNames[i], kNoPlacement);
    // One missing value discards all five, so a partly stored section gives no mixed rectangle.
    if (v[i] == kNoPlacement) return std::nullopt;
  }
  const bool known = v[4] == SW_SHOWNORMAL || v[4] == SW_SHOWMINIMIZED || v[4] == SW_SHOWMAXIMIZED;
  return WindowPlacement{RECT{v[0], v[1], v[2], v[3]}, known ? v[4] : SW_SHOWNORMAL};
}

bool SavePlacement(plat::Profile& profile, const std::string& section, const WindowPlacement& p) {
  plat::Profile::Batch batch(profile);
  const int v[5] = {p.normal.left, p.normal.top, p.normal.right, p.normal.bottom, p.showCmd};
  bool ok = true;
  // The write stands before the &&, so a failed key does not stop the later ones from being
  // written.
  for (int i = 0; i < 5; ++i) ok = profile.WriteInt(section, kNames[i], v[i]) && ok;
  return ok;
}

RECT AvailableScreenArea() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    // QRect::right() is left + width - 1, while a RECT's right edge is exclusive: left 0 and width
    // 1920 give 1920 here.
    if (r.width() > 0 && r.height() > 0) return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  const Metrics& m = GetMetrics();
  return RECT{0, 0, m.screenWidth, m.screenHeight};
}

WindowPlacement GetWindowPlacement(const Window& window) {
  WindowPlacement p;
  const QWidget* w = window.Widget();
  if (!w) return p;
  // normalGeometry() keeps the restored size of a maximised top-level window; child widgets have
  // just their geometry.
  const QRect g = w->isWindow() ? w->normalGeometry() : w->geometry();
  QRect r = g.isValid() ? g : w->geometry();
  // A top-level window's place is its frame's, as MoveWindow takes it.
  if (w->isWindow()) r.translate(w->pos() - w->geometry().topLeft());
  p.normal = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  p.showCmd = w->isMaximized() ? SW_SHOWMAXIMIZED : w->isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  return p;
}

void SetWindowPlacement(Window& window, const WindowPlacement& p) {
  QWidget* w = window.Widget();
  if (!w) return;
  const int width = p.normal.right - p.normal.left, height = p.normal.bottom - p.normal.top;
  if (w->isWindow()) {
    detail::PlaceTopLevel(*w, p.normal.left, p.normal.top, width, height);
  } else {
    w->setGeometry(p.normal.left, p.normal.top, width, height);
  }
  // A hidden window with the normal state is only placed, not shown; the other two states show it.
  if (p.showCmd == SW_SHOWMAXIMIZED) w->showMaximized();
  else if (p.showCmd == SW_SHOWMINIMIZED) w->showMinimized();
  else if (w->isVisible()) w->showNormal();
}

}  // namespace ui
