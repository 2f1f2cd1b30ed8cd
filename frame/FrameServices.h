#pragma once
// The windows and dialogs the main frame's tool and service commands open that other parts of the
// program supply: the scanner model set-up (5000), the device-server connection, the service
// panel (11000), the file browser and search windows and the maintenance window. Each is a
// function the program installs; with none installed the command does what it does without that
// window (a dialog counts as cancelled, a connection as made, a window as not created). Tests
// install doubles.

#include <array>
#include <functional>
#include <string>

#include "platform/core/Types.h"

namespace ui {
class DocumentType;
class MdiChild;
}  // namespace ui

namespace scan {
class CScanSettings;
struct ScanExports;
}

namespace kelda {

// What the model set-up dialog shows and, on OK, gives back.
struct ModelSetupValues {
  int nModel = 0;
  BOOL bAutoDetect = 0;
  int nScsiId = 0;  // -1: automatic SCSI detection
  BOOL bTwainContinueScan = 0;
  int nInterface = 0;
  std::string strIpAddress;
  std::string strScannerName;
  std::string strInterface2;  // input only
  int nCommandLineInterface = -1;  // input only
  BOOL bNetworkConnect = 0;
  int nAddress = 0;
  std::array<BYTE, 6> node{};
  BOOL bFactoryMode = 0;  // input only
};

// What the service panel shows; on OK its seven adjustment values are the edited ones.
struct AdjustPanelValues {
  int nModel = 0;
  int nScsiId = 0;
  int nInterface = 0;
  std::string strIpAddress;
  std::string strInterface2;
  int nMeasuredDistance = 0;
  int nExpectedDistance = 0;
  int nLeftSensorJoint = 0;
  int nRightSensorJoint = 0;
  int nTrapezoidLeftLength = 0;
  int nTrapezoidRightLength = 0;
  int nTrapezoidWidth = 0;
  BOOL bFirmwareFlag = 0;
  BOOL bHasJointAdjust = 0;  // chooses between the panel's two sensitivity pages
  BOOL bFactoryMode = 0;
  // The model's capabilities the panel passes on to its sensitivity dialog.
  BOOL bImmediateStore = 0;
  int nChannelCount = 0;
};

// What the maintenance document receives before its window is made.
struct MaintenanceRequest {
  scan::CScanSettings* pSettings = nullptr;
  int nModel = 0;
  int nScsiId = 0;
};

struct FrameServices {
  // The scanner library's exports (the firmware check opens the scanner); null: no scanner.
  const scan::ScanExports* scanner = nullptr;
  // The model set-up dialog: IDOK (values changed in place) or IDCANCEL.
  std::function<int(ModelSetupValues&)> modelSetup;
  // The device-server scanner (model, factory mode, keep): FALSE after its own message.
  std::function<BOOL(int, BOOL, BOOL)> connectNetworkScanner;
  std::function<void(BOOL forced)> disconnectNetworkScanner;
  // The service panel: IDOK or IDCANCEL.
  std::function<int(AdjustPanelValues&)> adjustPanel;
  // The document templates the frame owns: file browser (102), file search (112), maintenance
  // window (108). Null until their windows exist.
  ui::DocumentType* browseTemplate = nullptr;
  ui::DocumentType* searchTemplate = nullptr;
  ui::DocumentType* maintenanceTemplate = nullptr;
  // The maintenance document receives the request (after the template made it, before its window).
  std::function<void(const MaintenanceRequest&)> prepareMaintenance;
  // A new browser starts at the saved tree path, or else at the saved folder.
  std::function<void(ui::MdiChild& browser, const std::string& treePath, const std::string& folder)> startBrowser;
  // The browser's current folder, and a new search window's folder.
  std::function<std::string(ui::MdiChild& browser)> browserFolder;
  std::function<void(ui::MdiChild& search, const std::string& folder)> setSearchFolder;
};

// The program's services (one set).
FrameServices& TheFrameServices();

// The program that opens a web address (the desktop's URL opener unless set; tests name a
// stand-in) and the two addresses of the build.
std::string& WebOpenerProgram();
const char* HomePageAddress();
const char* SupplyPageAddress();

}  // namespace kelda
