/*
 * Runs the palette grid as a modal dialog and as an editor for palette files. OnInitDialog sorts
 * the entries, measures the grid and paints it; after that, mouse and command handlers change the
 * CPaletteGrid state, push the two texts and repaint. Cells are addressed by position, and m_order
 * turns a position into a palette index, so m_nCurrent has to be found again after a new sort. New
 * colours go into m_palette in memory; a file is written only by the save commands and by the save
 * form's OK.
 */
#include "imagecmd/SelectColorDialog.h"

#include <algorithm>

#include "app/AppProfile.h"
#include "frame/StartupFrame.h"
#include "image/PaletteFile.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/PaletteSave.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

using namespace selectcolor;
using ui::ControlKind;

namespace {

constexpr uint32_t kOrderNames[3] = {845, 846, 847};
constexpr uint32_t kTitleEdit = 1039, kTitleEditSave = 1040, kTitleShowSave = 1041;
constexpr uint32_t kIdsCannotWrite = 1124, kIdsBadPaletteFile = 1247;
constexpr int kKindPalette = 2;

// One layout serves both forms; only the title and two button captions depend on the id. The RECT
// values are left, top, width and height, not corners: {143, 5, 50, 14} is a control 50 wide and
// 14 high.
ui::DialogTemplate PickerTemplate(uint32_t id) {
  const bool save = id == CSelectColorDialog::kSaveTemplate;
  ui::DialogTemplate t{id, save ? "パレットの編集と保存" : "色の選択", 200, 186, {}};
  t.controls = {
      {kOrderLabel, ControlKind::Static, "表示順(&O):", RECT{7, 7, 40, 8}},
      {kOrderList, ControlKind::Combo, "", RECT{50, 5, 80, 60}, ui::CBS_DROPDOWNLIST},
      {kGrid, ControlKind::Frame, "", RECT{7, 22, 130, 130}},
      {kIndexLabel, ControlKind::Static, "インデックス:", RECT{7, 158, 45, 8}},
      {kIndexText, ControlKind::Static, "", RECT{55, 158, 40, 8}},
      {kColorLabel, ControlKind::Static, "色:", RECT{7, 170, 45, 8}},
      {kColorText, ControlKind::Static, "R:255, G:255, B:255", RECT{55, 170, 100, 8}},
      {ui::IDOK, ControlKind::DefPush, save ? "保存(&S)" : "OK", RECT{143, 5, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{143, 22, 50, 14}},
      {kSetColor, ControlKind::Push, "色の設定(&C)...", RECT{143, 44, 50, 14}},
      {kSavePalette, ControlKind::Push, save ? "別名保存(&A)..." : "パレットの保存(&P)...", RECT{143, 61, 50, 14}},
  };
  return t;
}

}  // namespace

int selectcolor::StoredSortOrder() {
  const int order = AppProfile().GetInt(kSection, kSortOrderEntry, 0);
  return order >= 0 && order <= 2 ? order : 0;
}

void selectcolor::StoreSortOrder(int order) { AppProfile().WriteInt(kSection, kSortOrderEntry, order); }

CSelectColorDialog::CSelectColorDialog(ui::Window* parent, uint32_t templateId)
    : CSelectColorDialog(PickerTemplate(templateId), parent, Ids{kOrderList, kGrid, kIndexText, kColorText}) {}

CSelectColorDialog::CSelectColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent, Ids ids)
    : ui::Dialog(tpl, parent), m_ids(ids) {}

int CSelectColorDialog::DoModal() {
  // When the runner returns false, its answer is ignored and the window runs.
  if (int answer = 0; RunSelectColorRunner(*this, &answer)) return answer;
  return ui::Dialog::DoModal();
}

// The order travels as item data and is read back from the selected row, so an order that matches
// no row, such as 7, selects row 0 and m_nSortOrder becomes 0.
void CSelectColorDialog::FillSortList(int order) {
  ResetItemContent(m_ids.list);
  int selected = 0;
  for (int value = 0; value < 3; ++value) {
    AddItemString(m_ids.list, ImageCmdText(kOrderNames[value]));
    SetItemData(m_ids.list, value, value);
    if (value == order) selected = value;
  }
  SetItemSel(m_ids.list, selected);
  m_nSortOrder = static_cast<int>(GetItemData(m_ids.list, selected));
  ApplySortOrder();
}

int CSelectColorDialog::ListedSortOrder() const {
  const int row = GetItemSel(m_ids.list);
  return row < 0 ? -1 : static_cast<int>(GetItemData(m_ids.list, row));
}

void CSelectColorDialog::MeasureGrid() {
  // The client area of the black frame: inside its one-pixel border.
  RECT r = ItemRect(m_ids.grid);
  r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
  SetGridRect(r);
}

bool CSelectColorDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  FillSortList(StoredSortOrder());
  MeasureGrid();
  Reset();
  // Only the picker adapts its title and buttons to the inputs. The save form keeps its
  // template's, and so does the title of a picker with neither flag set. A bilevel or grey page
  // gets neither button, whatever m_bEdit and m_bSave say.
  if (TemplateId() == kTemplate) {
    bool setColor = false, save = false;
    if (m_nImageKind == kKindPalette) {
      setColor = m_bEdit, save = m_bSave;
      if (m_bEdit && m_bSave) SetWindowText(ImageCmdText(kTitleEditSave));
      else if (m_bEdit) SetWindowText(ImageCmdText(kTitleEdit));
      else if (m_bSave) SetWindowText(ImageCmdText(kTitleShowSave));
    }
    ShowItem(kSetColor, setColor);
    EnableItem(kSetColor, setColor);
    ShowItem(kSavePalette, save);
    EnableItem(kSavePalette, save);
  }
  ShowCurrentEntry(m_nCurrent);
  PaintGrid();
  return true;
}

void CSelectColorDialog::PushTexts() {
  SetItemText(m_ids.index, m_strIndex);
  SetItemText(m_ids.color, m_strColor);
}

void CSelectColorDialog::ShowCurrentEntry(int pos) {
  CPaletteGrid::ShowCurrentEntry(pos);
  PushTexts();
}

void CSelectColorDialog::SelectColor(COLORREF color) {
  CPaletteGrid::SelectColor(color);
  PushTexts();
  PaintGrid();
}

void CSelectColorDialog::SelectPaletteIndex(int index) {
  CPaletteGrid::SelectPaletteIndex(index);
  PushTexts();
  PaintGrid();
}

void CSelectColorDialog::PaintGrid() {
  plat::HDC dc = ItemDC(m_ids.grid);
  if (!dc) return;
  // The store is in the frame's own coordinates; the grid rectangle in the dialog's.
  const RECT frame = ItemRect(m_ids.grid);
  // With the frame's left edge at 12, a cell starting at 20 is drawn at 8.
  const auto local = [&](RECT r) {
    return RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top};
  };
  const RECT all{0, 0, frame.right - frame.left, frame.bottom - frame.top};
  // Clearing the whole control first removes selection frames from the last paint, since the loop
  // draws only frames that are set now.
  plat::FillRect(dc, &all, plat::GetSysColor(plat::COLOR_BTNFACE));
  // A negative count paints no cells, and one above kCells stops at the last cell.
  const int shown = std::clamp(m_nColors, 0, kCells);
  for (int pos = 0; pos < shown; ++pos) {
    const RECT cell = local(CellColorRect(pos));
    plat::FillRect(dc, &cell, ColorOf(m_palette[m_order[pos]]));
    if (IsFramed(pos)) plat::FrameRectangle(dc, local(CellFrameRect(pos)), RGB(0, 0, 0), plat::R2_COPYPEN);
  }
}

void CSelectColorDialog::OnLButtonDown(uint32_t flags, POINT pt) {
  const int p = HitTest(pt);
  if (p >= 0) {
    // Shift and Ctrl are handed on for Click to work out the selection; a press outside the cells
    // leaves it as it is.
    Click(p, (flags & ui::MK_SHIFT) != 0, (flags & ui::MK_CONTROL) != 0);
    PushTexts();
    PaintGrid();
  }
  ui::Dialog::OnLButtonDown(flags, pt);
}

// Starts the system dialog at the current entry's colour, then applies the answer to the
// selection, which may cover more than that entry.
BOOL CSelectColorDialog::ChangeEntryColors() {
  ui::ColorRequest request;
  request.color = ColorOf(m_palette[m_order[m_nCurrent]]);
  request.custom = m_crCustomColors;
  request.owner = this;
  const bool chosen = ui::CurrentStandardDialogs().ChooseColor(request);
  // Copied back before the answer is tested, so custom colours defined in a cancelled dialog are
  // kept.
  m_crCustomColors = request.custom;
  if (!chosen) return FALSE;
  // The flag is only ever set here, so a later change that yields an empty result does not clear
  // it.
  if (!SetColorOfSelection(request.color).empty()) m_bPaletteChanged = TRUE;
  return TRUE;
}

void CSelectColorDialog::OnLButtonDblClk(uint32_t flags, POINT pt) {
  if (m_nImageKind != kKindPalette || !m_bEdit || m_nSelected < 1) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  const int p = HitTest(pt);
  if (p < 0) return;
  // The current position moves to the clicked cell only after OK; a cancelled colour dialog leaves
  // it alone.
  if (ChangeEntryColors()) m_nCurrent = p;
  ShowCurrentEntry(m_nCurrent);
  PaintGrid();
  (void)flags;
}

// Makes no check of kind or edit flag itself: in the picker, OnInitDialog hides and disables the
// button when editing is not allowed.
void CSelectColorDialog::OnSetColor() {
  ChangeEntryColors();
  ShowCurrentEntry(m_nCurrent);
  PaintGrid();
}

BOOL CSelectColorDialog::SavePaletteAs(std::string& path) { return kelda::SavePaletteAs(this, path, m_palette.data()); }

void CSelectColorDialog::OnSavePalette() { SavePaletteAs(m_strPath); }

void CSelectColorDialog::OnSelChangeSortOrder() {
  const int order = ListedSortOrder();
  // Choosing the listed order again would only repeat the sort, so it stops here, as it does with
  // no row selected.
  if (order < 0 || order == m_nSortOrder) return;
  m_nSortOrder = order;
  ApplySortOrder();
  // Sorting moves colours to other positions, so the current position is looked up again from the
  // chosen colour.
  m_nCurrent = FindColor(m_crColor);
  PaintGrid();
}

void CSelectColorDialog::OnOK() {
  // The order is stored on OK alone; cancelling forgets a new choice.
  StoreSortOrder(m_nSortOrder);
  EndDialog(ui::IDOK);
}

bool CSelectColorDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id == m_ids.list && code == ui::CBN_SELCHANGE) {
    OnSelChangeSortOrder();
    return true;
  }
  // The HasItem tests let a dialog built on another template without these buttons pass the
  // command on to the base class.
  if (code == ui::BN_CLICKED && id == kSetColor && HasItem(kSetColor)) {
    OnSetColor();
    return true;
  }
  if (code == ui::BN_CLICKED && id == kSavePalette && HasItem(kSavePalette)) {
    OnSavePalette();
    return true;
  }
  return ui::Dialog::OnCommand(id, code);
}

bool CSelectColorDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId);
  return true;
}

// ---- the palette file form ----

bool CSavePaletteDialog::OnInitDialog() {
  if (!m_strPath.empty()) {
    img::CPaletteFile file;
    std::array<RGBQUAD, kCells> read{};
    if (!file.Read(m_strPath, read.data())) {
      ui::MessageBox(ImageCmdText(kIdsBadPaletteFile), ui::MB_ICONEXCLAMATION);
      EndDialog(ui::IDCANCEL);
      return false;
    }
    // The file is read into a local array first, so a failed read leaves m_palette untouched. The
    // copy must come before the base OnInitDialog, which sorts and paints these entries.
    m_palette = read;
  }
  m_nImageKind = kKindPalette;
  m_bEdit = TRUE;
  return CSelectColorDialog::OnInitDialog();
}

void CSavePaletteDialog::OnSavePalette() {
  // Unlike the picker, this form closes with OK after a successful save under a new name.
  if (SavePaletteAs(m_strPath)) CSelectColorDialog::OnOK();
}

void CSavePaletteDialog::OnOK() {
  if (m_strPath.empty()) {
    // Ends with OK also when the name was not given: the callers read the path.
    OnSavePalette();
    // After a successful save the dialog has already ended with a result, and the test keeps it
    // from being ended twice.
    if (IsModal() && !Result()) CSelectColorDialog::OnOK();
    return;
  }
  img::CPaletteFile file;
  // Writes kEntries entries whatever m_nColors is. A failed write leaves the dialog open with the
  // edits intact.
  if (!file.Write(m_strPath, m_palette.data(), img::CPaletteFile::kEntries)) {
    ui::MessageBox(ImageCmdText(kIdsCannotWrite), ui::MB_ICONEXCLAMATION);
    return;
  }
  CSelectColorDialog::OnOK();
}

}  // namespace kelda
