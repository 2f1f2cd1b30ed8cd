#pragma once
// The program's colour choosers, as every dialog that asks for a colour sees them:
//   CSelectColorDialog (6400): one or several entries of a palette (SelectColorDialog.h);
//   CSavePaletteDialog (6500): the same over a palette file, which OK writes back;
//   CSetColorDialog (990): a free 24-bit colour (SetColorDialog.h).
// The caller fills the inputs, runs DoModal and reads the results after IDOK only. A runner
// installed for its kind answers DoModal (tests script one); without one the palette choosers
// show their windows.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "imagecmd/SelectColorDialog.h"
#include "imagecmd/SetColorDialog.h"
#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

// The runners behind DoModal; an empty function restores the Cancel answer.
using SelectColorRunner = std::function<int(CSelectColorDialog&)>;
using SetColorRunner = std::function<int(CSetColorDialog&)>;
void SetSelectColorRunner(SelectColorRunner runner);
void SetSetColorRunner(SetColorRunner runner);
// The installed palette runner's answer for the chooser; false when none is installed.
bool RunSelectColorRunner(CSelectColorDialog& chooser, int* answer);
bool RunSetColorRunner(CSetColorDialog& chooser, int* answer);

}  // namespace kelda
