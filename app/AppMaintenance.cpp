/*
 * Connects the main frame's service command to the maintenance window, its service panel and the
 * firmware update. Each slot is filled only while it is empty, so a function put there earlier is
 * kept and a second call changes nothing already set.
 */
#include "app/AppMaintenance.h"

#include "download/include/download.h"
#include "frame/FrameServices.h"
#include "frame/StartupFrame.h"
#include "maintenance/AdjustServicePanel.h"
#include "maintenance/AdjustView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace kelda {

void InstallMaintenanceWindow(ui::Application& app) {
  FrameServices& services = TheFrameServices();
  // The test also keeps a second call from registering the document type again.
  if (!services.maintenanceTemplate) services.maintenanceTemplate = &app.AddDocumentType(maint::MakeAdjustDocumentType());
  if (!services.prepareMaintenance)
    services.prepareMaintenance = [](const MaintenanceRequest& r) {
      // The template is looked up at each request, so a later replacement is used; with none set
      // the request does nothing.
      if (ui::DocumentType* type = TheFrameServices().maintenanceTemplate)
        maint::OpenAdjustWindow(*type, r.nModel, r.nScsiId, r.pSettings);
    };
  if (!maint::ServicePanelControlHelp())
    maint::ServicePanelControlHelp() = [](ui::Window& window, uint32_t id) { ShowControlHelp(&window, id); };
  // The service panel: the seven values go back to the frame only after its OK.
  if (!services.adjustPanel)
    services.adjustPanel = [](AdjustPanelValues& v) {
      // The panel edits this local copy, so v stays intact until the OK check.
      maint::ServicePanelValues p;
      p.nModelCode = v.nModel;
      p.nScsiId = v.nScsiId;
      p.nInterface = v.nInterface;
      // The field names differ on the two sides: the host comes from strIpAddress and the share
      // name from strInterface2.
      p.strShareHost = v.strIpAddress;
      p.strShareName = v.strInterface2;
      p.nMeasuredDistance = v.nMeasuredDistance;
      p.nExpectedDistance = v.nExpectedDistance;
      p.nLeftSensorJoint = v.nLeftSensorJoint;
      p.nRightSensorJoint = v.nRightSensorJoint;
      p.nTrapezoidWidth = v.nTrapezoidWidth;
      p.nTrapezoidLeftLength = v.nTrapezoidLeftLength;
      p.nTrapezoidRightLength = v.nTrapezoidRightLength;
      p.bImmediateStore = v.bImmediateStore;
      // Derived from the model and the firmware flag, not copied, and not handed back.
      p.bPowerSaving = maint::PowerSavingAvailable(v.nModel, v.bFirmwareFlag);
      p.nChannelCount = v.nChannelCount;
      const int result = maint::RunServicePanel(p, ui::MainFrame());
      if (result != ui::IDOK) return result;
      v.nMeasuredDistance = p.nMeasuredDistance;
      v.nExpectedDistance = p.nExpectedDistance;
      v.nLeftSensorJoint = p.nLeftSensorJoint;
      v.nRightSensorJoint = p.nRightSensorJoint;
      v.nTrapezoidWidth = p.nTrapezoidWidth;
      v.nTrapezoidLeftLength = p.nTrapezoidLeftLength;
      v.nTrapezoidRightLength = p.nTrapezoidRightLength;
      return result;
    };
  maint::AdjustWindowServices& window = maint::TheAdjustWindowServices();
  // Takes the function held at this moment, so the frame's network functions must be set before
  // this call to reach the window.
  if (!window.connectNetworkScanner) window.connectNetworkScanner = services.connectNetworkScanner;
  if (!window.disconnectNetworkScanner) window.disconnectNetworkScanner = services.disconnectNetworkScanner;
  // The accessor returns a reference, so assigning to it installs the updater.
  if (!maint::InstalledFirmwareUpdater()) maint::InstalledFirmwareUpdater() = ::UpdateFirmware;
}

}  // namespace kelda
