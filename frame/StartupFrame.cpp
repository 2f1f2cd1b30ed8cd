/*
 * Gives start-up a frame that creates its window, takes command-line values into its scan
 * settings, reads its stored placement and finds panes by id. Control help goes to the frame's own
 * hook when one is set, otherwise to the help viewer.
 */
#include "frame/StartupFrame.h"

#include "app/AppProfile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StandardDialogs.h"
#include "scan/NetworkTarget.h"

namespace kelda {

CStartupFrame::CStartupFrame() = default;
CStartupFrame::~CStartupFrame() = default;

bool CStartupFrame::CreateMainWindow(const std::string& title) { return CreateFrame(title); }

BOOL CStartupFrame::ApplyCommandLine(CScanCommandLineInfo& info) {
  // The namespace must be written out: the member of the same name would hide the free function.
  return kelda::ApplyCommandLine(info, *this, m_scanSettings);
}

std::optional<ui::WindowPlacement> CStartupFrame::ReadFramePlacement() { return ui::LoadPlacement(AppProfile(), "Frame"); }

void CStartupFrame::SetNetworkConnect(BOOL connect) {
  m_scanSettings.m_bNetworkConnect = connect;
  scan::SetNetworkTarget(connect, uint32_t(m_scanSettings.m_nAddress), m_scanSettings.m_abNodeAddress);
}

BOOL ShowControlHelp(ui::Window* control, DWORD contextId) {
  // The cast gives null when there is no main frame or it is of another type.
  if (auto* frame = dynamic_cast<CStartupFrame*>(ui::MainFrame()); frame && frame->m_controlHelp)
    return frame->m_controlHelp(control, contextId);
  if (control) ui::CurrentHelpViewer().ShowControlHelp(*control, contextId);
  return TRUE;
}

ui::Pane* CStartupFrame::FindPane(uint32_t paneId) const {
  for (const auto& pane : Panes()) {
    if (pane->PaneId() == paneId) return pane.get();
  }
  return nullptr;
}

}  // namespace kelda
