/*
 * Keeps one replaceable callback per dialog and forwards each Run call to it with the caller's
 * pointers unchanged.
 */
#include "app/GeometryDialogs.h"

#include <utility>

#include "platform/ui/Prompter.h"

namespace kelda::geometrydialogs {
namespace {

// A function-local static is built on first use, so a hook can be set even while other files'
// statics are being initialised.
Deskew& DeskewHook() {
  static Deskew hook;
  return hook;
}
Despeckle& DespeckleHook() {
  static Despeckle hook;
  return hook;
}

Resize& ResizeHook() {
  static Resize hook;
  return hook;
}

}  // namespace

void SetDeskewDialog(Deskew dialog) { DeskewHook() = std::move(dialog); }
void SetDespeckleDialog(Despeckle dialog) { DespeckleHook() = std::move(dialog); }
void SetResizeDialog(Resize dialog) { ResizeHook() = std::move(dialog); }

int RunDeskew(ui::Window* view, CQUILLARNDoc* doc, int* angle, BOOL canRead) {
  // Calling an empty std::function would throw, so the hook is tested first; without one, angle
  // stays as the caller set it.
  return DeskewHook() ? DeskewHook()(view, doc, angle, canRead) : ui::IDCANCEL;
}

BOOL RunDespeckle(int* size, int* saltNoise) { return DespeckleHook() ? DespeckleHook()(size, saltNoise) : FALSE; }

BOOL RunResize(ResizeRequest* request) { return ResizeHook() ? ResizeHook()(request) : FALSE; }

}  // namespace kelda::geometrydialogs
