/*
 * Edits the user tools in m_aToolSettings through a list box and three buttons. A handler changes
 * the array, for add and change by way of the user-tool dialog, and then calls RefreshList, which
 * rebuilds the list box and sets which buttons are enabled. The array is the master copy and
 * changes at once, not when the sheet closes.
 */
#include "frame/ToolOptionPage.h"

#include "frame/NameDialogs.h"

namespace kelda {
namespace {

using ui::ControlKind;

const ui::DialogTemplate& PageTemplate() {
  static const ui::DialogTemplate tpl{
      CToolOptionPage::IDD,
      "ツール",
      250,
      150,
      {
          {CToolOptionPage::IDC_LIST, ControlKind::ListBox, "", {7, 7, 170, 136}},
          {CToolOptionPage::IDC_ADD, ControlKind::Push, "追加(&A)...", {185, 7, 58, 14}},
          {CToolOptionPage::IDC_DELETE, ControlKind::Push, "削除(&D)", {185, 25, 58, 14}},
          {CToolOptionPage::IDC_CHANGE, ControlKind::Push, "変更(&C)...", {185, 43, 58, 14}},
      }};
  return tpl;
}

}  // namespace

CToolOptionPage::CToolOptionPage() : SheetPage(PageTemplate()) {}

const ui::CommandMap& CToolOptionPage::Commands() const {
  using P = CToolOptionPage;
  static const ui::CommandMap map(SheetPage::Commands(),
                                  {
                                      ui::On(IDC_ADD, &P::OnAdd),
                                      ui::On(IDC_DELETE, &P::OnDelete),
                                      ui::On(IDC_CHANGE, &P::OnChange),
                                      ui::OnNotify(IDC_LIST, ui::LBN_DBLCLK, &P::OnChange),
                                  });
  return map;
}

bool CToolOptionPage::OnInitDialog() {
  SheetPage::OnInitDialog();
  RefreshList(0);
  return true;
}

// Passing -1 matches no row and so selects the last entry, which after an add is the new tool:
// with three tools, row 2. An empty list gets no selection, and delete and change are disabled.
void CToolOptionPage::RefreshList(int wanted) {
  ResetItemContent(IDC_LIST);
  const bool any = !m_aToolSettings.empty();
  int selected = -1;
  for (size_t i = 0; i < m_aToolSettings.size(); ++i) {
    const int row = static_cast<int>(i);
    AddItemString(IDC_LIST, m_aToolSettings[i].strAppName);
    // Each row carries its array index, which SelectedTool reads back.
    SetItemData(IDC_LIST, row, row);
    if (row == wanted) selected = row;
  }
  if (any) SetItemSel(IDC_LIST, selected >= 0 ? selected : GetItemCount(IDC_LIST) - 1);
  EnableItem(IDC_DELETE, any);
  EnableItem(IDC_CHANGE, any);
  EnableItem(IDC_ADD, m_aToolSettings.size() < size_t(kMaxUserTools));
}

int CToolOptionPage::SelectedTool() const {
  const int row = GetItemSel(IDC_LIST);
  if (row < 0) return -1;
  const auto index = GetItemData(IDC_LIST, row);
  // The index is checked against the array, so callers need to test only for a negative result.
  return index >= 0 && size_t(index) < m_aToolSettings.size() ? static_cast<int>(index) : -1;
}

void CToolOptionPage::OnAdd() {
  // The button is disabled at the limit; a click that arrives anyway adds nothing.
  if (m_aToolSettings.size() < size_t(kMaxUserTools)) {
    // A new tool: the dialog's own defaults.
    CCommandSettingDialog dialog(this);
    if (dialog.DoModal() == ui::IDOK)
      m_aToolSettings.push_back({dialog.m_strMenuText, dialog.m_strCommand, dialog.m_strParam, dialog.m_strFolder});
  }
  RefreshList(-1);
}

void CToolOptionPage::OnDelete() {
  const int index = SelectedTool();
  if (index < 0) return;
  // Later tools move down one index, so the rows must be rebuilt to carry the right indexes.
  m_aToolSettings.erase(m_aToolSettings.begin() + index);
  RefreshList(-1);
}

void CToolOptionPage::OnChange() {
  const int index = SelectedTool();
  if (index < 0) return;
  // The reference holds only while nothing is added to or erased from the array. The dialog works
  // on copies, so cancelling leaves the tool as it was.
  OptionToolData& tool = m_aToolSettings[size_t(index)];
  CCommandSettingDialog dialog(this);
  dialog.m_strMenuText = tool.strAppName;
  dialog.m_strCommand = tool.strCommand;
  dialog.m_strParam = tool.strParam;
  dialog.m_strFolder = tool.strDir;
  if (dialog.DoModal() != ui::IDOK) return;
  // The values are assigned by position, so their order must match the members of OptionToolData,
  // here and in OnAdd.
  tool = {dialog.m_strMenuText, dialog.m_strCommand, dialog.m_strParam, dialog.m_strFolder};
  RefreshList(index);
}

}  // namespace kelda
