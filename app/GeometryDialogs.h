#pragma once
// The dialogs of the view's deskew, despeckle and resize commands, as hooks that start-up fills from the
// dialog library above the views. Without a hook (tests of the views alone) each answers Cancel.

#include <functional>

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

class CQUILLARNDoc;

namespace geometrydialogs {

// Result 7101 of the deskew dialog: the user wants to draw a reference line.
inline constexpr int kSetAngle = 7101;

// The angle in thousandths of a degree in and out, whether the page can be read (1 bit); the
// dialog's result (IDOK, IDCANCEL or kSetAngle).
using Deskew = std::function<int(ui::Window* view, CQUILLARNDoc* doc, int* angle, BOOL canRead)>;
// The speck size and the salt-noise switch in and out; TRUE on OK.
using Despeckle = std::function<BOOL(int* size, int* saltNoise)>;

// What the resize dialog starts from and gives back: the page's size and resolution, the six
// resize settings in and out, the new size in pixels and (for the resolution way) the new
// resolution.
struct ResizeRequest {
  int width = 0, height = 0, resolution = 0;
  int way = 0, paper = 0, userWidth = 0, userHeight = 0, preserveAspect = 1, method = 0;
  int newWidth = 0, newHeight = 0, newResolution = 0;
};
// TRUE on OK.
using Resize = std::function<BOOL(ResizeRequest* request)>;

void SetDeskewDialog(Deskew dialog);
void SetDespeckleDialog(Despeckle dialog);
void SetResizeDialog(Resize dialog);

int RunDeskew(ui::Window* view, CQUILLARNDoc* doc, int* angle, BOOL canRead);
BOOL RunDespeckle(int* size, int* saltNoise);
BOOL RunResize(ResizeRequest* request);

}  // namespace geometrydialogs

}  // namespace kelda
