#include "app/AppMaintenance.h"

#include "download/include/download.h"
#include "frame/FrameServices.h"
#include "maintenance/AdjustView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"

namespace kelda {

void InstallMaintenanceWindow(ui::Application& app) {
  FrameServices& services = TheFrameServices();
  if (!services.maintenanceTemplate) services.maintenanceTemplate = &app.AddDocumentType(maint::MakeAdjustDocumentType());
  if (!services.prepareMaintenance)
    services.prepareMaintenance = [](const MaintenanceRequest& r) {
      if (ui::DocumentType* type = TheFrameServices().maintenanceTemplate)
        maint::OpenAdjustWindow(*type, r.nModel, r.nScsiId, r.pSettings);
    };
  maint::AdjustWindowServices& window = maint::TheAdjustWindowServices();
  if (!window.connectNetworkScanner) window.connectNetworkScanner = services.connectNetworkScanner;
  if (!window.disconnectNetworkScanner) window.disconnectNetworkScanner = services.disconnectNetworkScanner;
  if (!maint::InstalledFirmwareUpdater()) maint::InstalledFirmwareUpdater() = ::UpdateFirmware;
}

}  // namespace kelda
