#pragma once
// What start-up needs of the main frame: the frame window with the scanner choice and the
// switches of the command line (FrameScanState), its scan settings, the stored placement, its
// settings and the scan pane. CMainFrame derives from it and adds its windows and commands; tests
// of start-up use it alone.

#include <functional>
#include <optional>
#include <string>

#include "frame/FrameCommandLine.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Placement.h"
#include "scan/ScanSettings.h"

namespace ui {
class Pane;
}

namespace kelda {

class CStartupFrame : public ui::MdiFrame, public FrameScanState {
 public:
  static constexpr uint32_t kScanPaneId = 15200;

  CStartupFrame();
  ~CStartupFrame() override;

  // Makes the window; false when that fails. This frame alone: an empty menu.
  virtual bool CreateMainWindow(const std::string& title);
  virtual BOOL ApplyCommandLine(CScanCommandLineInfo& info);
  // The placement kept in section "Frame"; empty when none is stored.
  virtual std::optional<ui::WindowPlacement> ReadFramePlacement();
  virtual void SaveSettings() {}
  virtual void SetNetworkConnect(BOOL connect);
  ui::Pane* FindPane(uint32_t paneId) const;

  scan::CScanSettings m_scanSettings;
  // The application's help (data, command: 1 a context, 11 the help's contents); set at start-up.
  std::function<void(DWORD data, UINT command)> m_winHelp;
  // The application's control help of the dialogs (the control, its context id); set at start-up.
  std::function<BOOL(ui::Window* control, DWORD contextId)> m_controlHelp;
};

// The dialogs' answer to a help request: the application's control help through the main frame,
// or the help viewer alone before start-up gave it.
BOOL ShowControlHelp(ui::Window* control, DWORD contextId);

}  // namespace kelda
