#pragma once
// The main frame's model command runs the model set-up dialog through this: the frame's values
// go in, and on OK the dialog's come back.

#include "frame/FrameServices.h"

namespace scan {

struct ScanExports;
class CTwainControl;

// IDOK (values replaced) or IDCANCEL.
int RunModelSetup(kelda::ModelSetupValues& values, const ScanExports* exports, CTwainControl* twain);

}  // namespace scan
