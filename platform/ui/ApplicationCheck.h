#pragma once
// Whether the process has its Qt application: windows can be made only once it has. A library
// that shows windows on its caller's application (the firmware download library) asks first.

namespace ui {

bool HasQtApplication();

}  // namespace ui
