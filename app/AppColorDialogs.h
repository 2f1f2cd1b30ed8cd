#pragma once
// Start-up: the colour dialogs behind the main view's colour commands, and the palette tool
// windows of the main frame.

#include "frame/MainFrame.h"

namespace kelda {

// Installs the runner of the view's colour dialogs.
void InstallColorDialogs();
// The furniture with the palette tool's makers added.
CMainFrame::Furniture WithPaletteTools(CMainFrame::Furniture furniture);

}  // namespace kelda
