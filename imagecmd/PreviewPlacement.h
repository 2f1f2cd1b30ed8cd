#pragma once
// The stored window placement of the resizable image-command dialogs: restored never smaller than
// the dialog opened and moved back onto the screen, saved on closing.

#include <string>

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

// A stored window rectangle made at least as large as the client size `minClient` with the frame
// and caption of the metrics, then moved back onto the metrics' screen and limited to it.
RECT FitStoredPlacement(RECT stored, SIZE minClient);
// Applies the placement of `section` of the application profile, corrected; false when none is
// stored.
bool RestoreDialogPlacement(ui::Window& window, const std::string& section, SIZE minClient);
void SaveDialogPlacement(const ui::Window& window, const std::string& section);

}  // namespace kelda
