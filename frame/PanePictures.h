#pragma once
// The pictures of the panes' buttons, drawn here and registered as the program's bitmap
// resources: the four figures of the shape buttons (3700-3711: normal, selected, disabled for
// rectangle, circle, ellipse, polygon) and the check-box and radio-button marks (3712-3723:
// normal, hot, disabled; each unchecked, then checked).

#include <cstdint>

namespace kelda {

enum : uint32_t {
  IDB_SHAPE_FIRST = 3700,
  IDB_CHECK_BOX = 3712,
  IDB_CHECK_BOX_CHECKED = 3715,
  IDB_RADIO = 3718,
  IDB_RADIO_CHECKED = 3721,
  IDB_PANE_LAST = 3723,
};

// Registers them once; later calls do nothing.
void RegisterPanePictures();

}  // namespace kelda
