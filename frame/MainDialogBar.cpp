/*
 * Gives the dialog-bar panes their colours, tool tips and status-bar prompts. UpdateColors takes
 * the colours from the visual manager, repaints the face, has the controls ask for their colours
 * again through OnCtlColor, and rebuilds the tool tips from the static table. Each prompt string
 * serves twice: the part before its newline goes to the status bar while a tip shows, the part
 * after it is the tip. Until UpdateColors runs, the pane uses its initial black on white.
 */
#include "frame/MainDialogBar.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>

#include "app/CommandIds.h"
#include "frame/MainToolBars.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Frame.h"

namespace kelda {

namespace {

constexpr PaneToolTip kToolTips[] = {
    {900, 32929}, {900, 32926}, {900, 32927}, {900, 32928}, {900, 32917}, {900, 32918}, {900, 32919},
    {900, 32930}, {900, 32920}, {900, 32921}, {900, 32922}, {900, 32923}, {900, 32924}, {900, 32925},
    {986, 32948}, {986, 32952}, {986, 32953}, {986, 32954}, {986, 35022}, {986, 35025}, {986, 32932},
    {986, 32934}, {986, 32935}, {986, 32933}, {986, 32950}, {986, 32951}, {986, 32956}, {986, 32957},
    {986, 32937}, {986, 32938}, {986, 32959}, {986, 32960}, {986, 32945}, {986, 32939}, {986, 32940},
    {986, 32941}, {986, 32942}, {986, 35024}, {986, 35023}, {986, 35026}, {986, 35027}, {986, 35028},
    {986, 35029}, {986, 32961}, {986, 32962}, {986, 32968}, {986, 32967}, {986, 32966}, {986, 32965},
    {986, 32964}, {986, 32963},
};
static_assert(std::size(kToolTips) == 51);

// A COLORREF holds red in its lowest byte: 0x0000FF becomes pure red, 0xFF0000 pure blue.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Without a main frame, a status bar or a pane in it, the text is dropped.
void SetMessageText(std::string_view text) {
  ui::FrameWindow* frame = ui::MainFrame();
  ui::StatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
  if (!bar || bar->PaneCount() == 0) return;
  bar->SetPaneText(0, text);
  bar->UpdateNow();
}

}  // namespace

std::span<const PaneToolTip> PaneToolTipTable() { return kToolTips; }

std::string ToolTipText(const std::string& prompt) {
  // For example "Scan a page\nScan" has its newline at 11 and gives "Scan".
  const size_t nl = prompt.find('\n');
  if (nl == std::string::npos || nl == 0 || nl + 1 == prompt.size()) return prompt;
  return prompt.substr(nl + 1);
}

CMainDialogBar::CMainDialogBar(const ui::DialogTemplate& tpl, uint32_t paneId, Dock dock) : Pane(tpl, paneId, dock) {}

bool CMainDialogBar::OnInitDialog() {
  Pane::OnInitDialog();
  // The dock keeps the template's size: the pane has no layout to ask.
  if (QWidget* w = Widget()) w->setMinimumSize(w->size());
  FillFace();
  return true;
}

void CMainDialogBar::UpdateColors() {
  // With no manager installed the pane keeps the colours it has.
  if (const CMainVisualManager* manager = CMainVisualManager::GetInstance()) {
    m_clrText = manager->m_clrPaneText;
    m_clrFace = manager->m_clrPaneFace;
  }
  FillFace();
  // Comes after the two colour members are set, because OnCtlColor answers from them.
  ReapplyControlColors();
  SetupToolTips();
}

void CMainDialogBar::FillFace() {
  QWidget* w = Widget();
  if (!w) return;
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(m_clrFace));
  w->setPalette(pal);
  // Qt leaves a child widget's background unpainted by default, so the palette colour alone would
  // not show.
  w->setAutoFillBackground(true);
}

void CMainDialogBar::SetupToolTips() {
  m_bToolTipActive = true;
  // The list is built anew, so a second call does not list a control twice.
  m_toolIds.clear();
  const uint32_t paneId = PaneId();
  for (const PaneToolTip& row : kToolTips) {
    // Rows of other panes, and controls this pane's template lacks, get no tool.
    if (row.paneId != paneId || !HasItem(row.controlId)) continue;
    const std::string prompt(plat::LoadText(row.controlId));
    if (prompt.empty()) continue;
    AddTool(row.controlId, ToolTipText(prompt));
    m_toolIds.push_back(row.controlId);
  }
}

bool CMainDialogBar::PreTranslateMessage(ui::Message& msg) {
  // The window system relays the input to the tool tips itself.
  return Pane::PreTranslateMessage(msg);
}

bool CMainDialogBar::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::TTN_SHOW) {
    const std::string prompt(plat::LoadText(id));
    // With no newline, find gives npos and substr keeps the whole prompt.
    if (!prompt.empty()) SetMessageText(prompt.substr(0, prompt.find('\n')));
    return true;
  }
  if (code == ui::TTN_POP) {
    // When the tip goes away the idle prompt replaces the description.
    SetMessageText(plat::LoadText(IDS_IDLE_PROMPT));
    return true;
  }
  return Pane::OnCommand(id, code);
}

std::optional<std::pair<COLORREF, COLORREF>> CMainDialogBar::OnCtlColor(uint32_t id) {
  const auto& controls = Template().controls;
  const auto it = std::find_if(controls.begin(), controls.end(), [id](const ui::ControlTemplate& c) { return c.id == id; });
  // Only static controls take the pane's colours; other kinds and ids not in the template get the
  // base class's answer.
  if (it == controls.end() || it->kind != ui::ControlKind::Static) return Pane::OnCtlColor(id);
  return std::make_pair(m_clrText, m_clrFace);
}

}  // namespace kelda
