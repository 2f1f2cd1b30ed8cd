#pragma once
// The faces of kelda's commands and windows, drawn here as pixel art: the 16 x 15 command
// pictures the tool bars and menus show, and the program's icon.

#include <cstdint>

#include "platform/raster/Gdi.h"

namespace kelda {

// The value of the pixels a picture leaves empty: the tool bar's button face (light grey), which
// the bars show through as transparent.
constexpr uint32_t kPictureTransparent = 0xC0C0C0u;

// Draws the picture of a command into a 32-bit bitmap of at least 16 x 15 pixels; false when the
// command has none. Command 0 stands for the spare picture that no command row uses.
bool DrawCommandPicture(uint32_t command, plat::CBitmap& target);

// The pick button's face (a dropper) over the whole bitmap: 0 up, 1 down, 2 disabled.
void DrawPickButtonFace(plat::CBitmap& target, int state);
// The search result list's mode buttons likewise: mode 0 list, 1 thumbnails, 2 details.
void DrawListModeButtonFace(plat::CBitmap& target, int mode, int state);

// The program's icon: a scanner feeding a drawing, 32 x 32, empty pixels kPictureTransparent.
plat::UniqueBitmap MakeProgramIcon();

}  // namespace kelda
