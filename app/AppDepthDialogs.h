#pragma once
// Start-up: the colour reduction and depth conversion dialogs behind the Tool menu's hooks.

namespace kelda {

void InstallDepthDialogs();

}  // namespace kelda
