#pragma once
// CMainDialogBar: the base of the main frame's four dialog-bar panes (colour 900, edit tool 986,
// scan 15200, copy 32680). It gives them the visual manager's flat pane look (static text in the
// pane's text colour on its face colour, the face filled behind everything), tool tips for the
// controls its table names, and, while a tool tip shows, the control's description in the
// status bar's message pane.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

// A row of the panes' tool-tip table.
struct PaneToolTip {
  uint32_t paneId;
  uint32_t controlId;
};

// The 51 rows, in order: pane 900 then pane 986; the scan and copy panes have none.
std::span<const PaneToolTip> PaneToolTipTable();

// The tool text of a prompt string: what follows its first newline; the whole string when it
// has none, starts with one or has nothing after it.
std::string ToolTipText(const std::string& prompt);

class CMainDialogBar : public ui::Pane {
 public:
  CMainDialogBar(const ui::DialogTemplate& tpl, uint32_t paneId, Dock dock = Dock::Top);

  // The pane colours of the current visual manager, then the tool tips.
  void UpdateColors();
  void SetupToolTips();

  bool OnInitDialog() override;
  bool PreTranslateMessage(ui::Message& msg) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  std::optional<std::pair<COLORREF, COLORREF>> OnCtlColor(uint32_t id) override;

  COLORREF GetTextColor() const { return m_clrText; }
  COLORREF GetFaceColor() const { return m_clrFace; }
  bool IsToolTipActive() const { return m_bToolTipActive; }
  // The controls that got a tool, in table order.
  const std::vector<uint32_t>& ToolIds() const { return m_toolIds; }

 protected:
  // The face behind the controls (the erase of the pane).
  void FillFace();

  bool m_bToolTipActive = false;
  std::vector<uint32_t> m_toolIds;
  COLORREF m_clrText = 0;
  COLORREF m_clrFace = 0xFFFFFF;
};

}  // namespace kelda
