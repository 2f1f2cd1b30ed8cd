#pragma once
// Start-up: the edge enhance, colour adjust and colour-change dialogs behind the Tool menu's hooks.

namespace kelda {

void InstallAreaDialogs();

}  // namespace kelda
