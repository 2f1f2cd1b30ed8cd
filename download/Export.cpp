// The library's one export. The library carries its own copy of the window framework: its
// prompter is installed here, on the calling program's Qt application.

#include <cstdio>

#include "download/UpdateFirmware.h"
#include "download/include/download.h"
#include "platform/ui/ApplicationCheck.h"
#include "platform/ui/DesktopPrompter.h"
#include "platform/ui/Prompter.h"

DL_EXPORT void UpdateFirmware(int nModel, int nScsiId) {
  // Without the caller's Qt application no window, not even a message box, can be made.
  if (!ui::HasQtApplication()) {
    std::fputs("download: UpdateFirmware needs the calling program's QApplication\n", stderr);
    return;
  }
  try {
    ui::SetPrompter(&ui::ProgramPrompter());
    dl::RunUpdateFirmware(nModel, nScsiId);
  } catch (...) {
    std::fputs("download: the firmware update stopped on an internal error\n", stderr);
  }
}
