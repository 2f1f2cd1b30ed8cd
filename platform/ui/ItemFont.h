#pragma once
// Fonts of single controls.

#include <cstdint>

namespace ui {

class Dialog;

// The control's text in the desktop's fixed-pitch font.
void SetItemFixedFont(Dialog& dialog, uint32_t id);

}  // namespace ui
