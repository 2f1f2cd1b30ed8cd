#pragma once
// Saving a palette under a name the operator gives: the picker's "save palette" and "save as".

#include <string>

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

// Offers the file name of `path` (the default palette file when empty) in the name dialog, makes
// the folder when it is missing and writes the 256 entries to the new name with the old
// extension. TRUE when written: `path` is then that file; otherwise `path` stays as it was and a
// failure has been shown.
BOOL SavePaletteAs(ui::Window* owner, std::string& path, const RGBQUAD* palette);

}  // namespace kelda
