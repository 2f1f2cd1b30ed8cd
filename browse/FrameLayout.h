#pragma once
// Where the browser and search windows keep their place and pane sizes: four values of a frame
// section ("Left", "Top", "Right", "Bottom", -9999 when not stored) and "Width" and "Height" of
// each pane's section, in a profile.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Types.h"
#include "platform/ui/View.h"

namespace plat {
class Profile;
}
namespace ui {
class MdiChild;
class Splitter;
}  // namespace ui

namespace browse {

struct PaneSize {
  int width;
  int height;
};

// The saved rectangle when it is usable inside the client area of that size (null: no main
// window, always usable): not left of or above it, not past its right edge.
std::optional<RECT> ReadFramePosition(const plat::Profile& profile, const char* section, const SIZE* mainClient);
// The child's normal (restored) rectangle in its area.
void WriteFramePosition(plat::Profile& profile, const char* section, const ui::MdiChild& child);
std::optional<PaneSize> ReadPaneSize(const plat::Profile& profile, const char* section);
// The pane's window size; nothing without a pane.
void WritePaneSize(plat::Profile& profile, const char* section, const ui::Window* pane);

// Puts a child at its saved place when it is usable in its frame's area; true when it was.
bool RestoreFramePosition(const plat::Profile& profile, const char* section, ui::MdiChild& child);

// The two windows' client: an outer splitter of one row and two columns whose first column is an
// inner splitter of two rows. The right-hand view is made first and becomes the active one; the
// sizes are the ideal ones, each at least 10 pixels, shared out in proportion when the window is
// too small for them all.
struct ThreePaneSizes {
  PaneSize topLeft, bottomLeft, right;
};
using PaneMaker = std::function<std::unique_ptr<ui::View>(ui::Window* parent, const RECT& rect, uint32_t id)>;
struct ThreePanes {
  ui::Splitter* outer = nullptr;
  std::unique_ptr<ui::Splitter> inner;
  ui::View* topLeft = nullptr;
  ui::View* bottomLeft = nullptr;
  ui::View* right = nullptr;
};
// The maker of a view of class T: made visible, through its Create(parent, rect, id) when it has
// one (the list and tree controls), else the view's Create with WS_VISIBLE.
template <class T>
PaneMaker PaneOf() {
  return [](ui::Window* parent, const RECT& rect, uint32_t id) -> std::unique_ptr<ui::View> {
    auto view = std::make_unique<T>();
    bool made = false;
    if constexpr (requires { view->Create(parent, rect, id); }) made = view->Create(parent, rect, id);
    else made = view->Create(parent, rect, ui::WS_VISIBLE, id);
    if (!made) return nullptr;
    return view;
  };
}
// False, with nothing left made, when a splitter or view cannot be created.
bool CreateThreePanes(ui::MdiChild& child, const ThreePaneSizes& sizes, const PaneMaker& topLeft,
                      const PaneMaker& bottomLeft, const PaneMaker& right, ThreePanes& out);

}  // namespace browse
