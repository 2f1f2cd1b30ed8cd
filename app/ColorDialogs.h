#pragma once
// The two colour dialogs the main view's colour commands run, as what the caller hands them and
// reads back after OK: the colour setter (template 990) for 24-bit pages and the palette colour
// picker (template 6400) for 1-bit and 8-bit pages. The dialogs answer through the installed
// runner; without one every request ends with Cancel.

#include <array>
#include <string>

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

struct SetColorRequest {
  COLORREF color = 0;
  std::array<COLORREF, 16> customColors{};
  int nextCustomSlot = 0;  // 0 to 16
};

struct SelectColorRequest {
  COLORREF color = 0;
  int entryCount = 0;  // 1 to 256
  std::array<RGBQUAD, 256> palette{};
  int imageKind = 0;  // 0 1-bit, 1 grey, 2 palette colour
  std::array<COLORREF, 16> customColors{};
  BOOL editAllowed = FALSE;
  BOOL multipleSelection = FALSE;
  BOOL saveAllowed = FALSE;
  std::string paletteFile;
  // Read after OK: the palette holds edited entries.
  BOOL paletteChanged = FALSE;
};

class IColorDialogRunner {
 public:
  virtual ~IColorDialogRunner() = default;
  // IDOK or IDCANCEL; after IDOK the request holds the dialog's results.
  virtual int RunSetColor(SetColorRequest& request, ui::Window* owner) = 0;
  virtual int RunSelectColor(SelectColorRequest& request, ui::Window* owner) = 0;
};

IColorDialogRunner* GetColorDialogRunner();
void SetColorDialogRunner(IColorDialogRunner* runner);

}  // namespace kelda
