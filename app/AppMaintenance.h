#pragma once
// The maintenance window behind the main frame's service command: its document type, the values
// its document receives, the device-server link and the firmware download library's update.

namespace ui {
class Application;
}

namespace kelda {

void InstallMaintenanceWindow(ui::Application& app);

}  // namespace kelda
