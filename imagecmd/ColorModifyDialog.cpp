/*
 * Edits a list of colour rules (colour before, colour after, tolerance) and previews their effect
 * on a second pane. The array m_aColorModify is the one store; list rows carry indices into it, so
 * an edit that adds, removes or recolours entries ends in RefillColorLists, which rebuilds rows,
 * selection and tolerance. Entries with equal after colours form a group: the after list has one
 * row per group and the before list shows the members of the selected one, while delete mode lists
 * every entry. m_bFilling mutes control notifications during such updates. Both panes are zoomed
 * together and are detached before the dialog ends.
 */
#include "imagecmd/ColorModifyDialog.h"

#include <QWidget>

#include <algorithm>
#include <set>

#include "app/AppProfile.h"
#include "image/Dib.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/PreviewBand.h"
#include "imagecmd/PreviewPlacement.h"
#include "imageops/image/ColorModifyFile.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

using namespace colormodify;

namespace {

constexpr const char kPlacementSection[] = "ColorOperate\\Frame";
constexpr int COLOR_MENU = 4;

// The faces of the image buttons: our own small pictures, one colour per kind of button.
plat::UniqueBitmap Face(COLORREF fill, COLORREF mark, bool pressed) {
  // The mark is a block of 8 by 6 pixels (x 6 to 13, y 4 to 9) inside a one-pixel frame. The
  // pressed face keeps the mark but darkens the frame and replaces the fill with a fixed grey.
  constexpr int w = 20, h = 14;
  plat::UniqueBitmap b(plat::CreateBitmap(w, h, 1, 32, nullptr));
  if (!b) return b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool inner = x >= 6 && x < 14 && y >= 4 && y < 10;
      COLORREF c = edge ? (pressed ? 0x404040 : 0x808080) : (inner ? mark : fill);
      if (pressed && !edge && !inner) c = 0xC0C0C0;
      b->SetPixel(x, y, c);
    }
  return b;
}

struct ButtonFace {
  uint32_t id;
  COLORREF mark;
};
// The thirteen image buttons in their binding order.
constexpr ButtonFace kFaces[13] = {
    {kPreview, 0x00A000}, {kFit, 0x808000},     {kNormal, 0x800080},    {kZoomIn, 0x0000C0},  {kZoomOut, 0xC00000},
    {kDeleteBefore, 0x000000}, {kDeleteAfter, 0x000000}, {kAddMode, 0x00C0C0}, {kNewMode, 0xC0C000},
    {kAddPalette, 0xC000C0},   {kNewPalette, 0xC000C0},  {kRect, 0x404040},    {kPolygon, 0x206020},
};

COLORREF MenuColor() { return plat::GetSysColor(COLOR_MENU); }

const char* ExtensionOf(uint32_t mode) {
  return mode == kDelete ? imgops::kColorDeleteExtension
                         : mode == kExtract ? imgops::kColorExtractExtension : imgops::kColorChangeExtension;
}
uint32_t FilterOf(uint32_t mode) { return mode == kDelete ? 856 : mode == kExtract ? 855 : 854; }

// The separator stays on the folder: "a/b.ext" gives "a/", and a bare name gives an empty folder.
// Both slash styles count.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CColorModifyDialog::CColorModifyDialog(uint32_t mode, ui::Window* parent)
    : ui::Dialog(colormodify::Template(), parent), m_nMode(mode) {
  m_aColorModify.RemoveAll();
}

// Covers a dialog destroyed without passing through OnOK or OnCancel.
CColorModifyDialog::~CColorModifyDialog() { ReleasePanes(); }

std::unique_ptr<CImagePreView> CColorModifyDialog::MakePane() { return std::make_unique<CImagePreView>(); }

// Translates rows into array indices, in row order. With groups in use the before list gives the
// members of the selected group, not the complete array.
std::vector<int> CColorModifyDialog::RowEntries(uint32_t listId) const {
  std::vector<int> rows;
  for (int i = 0; i < GetItemCount(listId); ++i) rows.push_back(int(GetItemData(listId, i)));
  return rows;
}

// The range check makes UpdateData(true) fail for a tolerance outside 0 to 255; OnTolerance and
// OnOK both stop on that.
void CColorModifyDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kRangeEdit, m_nRange);
  dx.Range(kRangeEdit, m_nRange, 0, 255);
  dx.Check(kRangeAll, m_bColorRangeAll);
  dx.Check(kOtherColor, m_bModifyOtherColor);
  dx.Check(kOutOfArea, m_bModifyOutOfArea);
  dx.Check(kNewWindow, m_bNewWindow);
}

bool CColorModifyDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The panes must exist before InitControls, which attaches them and gives them the source image.
  m_pBeforeView = MakePane();
  m_pAfterView = MakePane();
  InitControls();
  return true;
}

void CColorModifyDialog::InitControls() {
  // Change mode keeps the title of the template.
  if (m_nMode == kExtract) SetWindowText(ImageCmdText(1009));
  else if (m_nMode == kDelete) SetWindowText(ImageCmdText(1010));
  for (size_t i = 0; i < m_imageButtons.size(); ++i) {
    m_imageButtons[i].SetBitmaps(Face(0xE0E0E0, kFaces[i].mark, false), Face(0xE0E0E0, kFaces[i].mark, true));
    Bind(kFaces[i].id, m_imageButtons[i]);
  }
  Bind(kOtherSwatch, m_btnOtherColor);
  Bind(kCurrentSwatch, m_btnCurrentColor);
  m_listBefore.SetShowBefore(true);
  m_listBefore.SetShowRange(true);
  // Both drawers hold a pointer to this member, so the array may change its contents but must stay
  // the same object; OnLoad therefore assigns into it.
  m_listBefore.SetList(&m_aColorModify);
  m_listAfter.SetList(&m_aColorModify);
  ResetItemContent(kBeforeList);
  ResetItemContent(kAfterList);
  SetItemRange(kRangeSlider, 0, 255);
  RefillColorLists(0);
  if (m_nMode == kDelete) {
    for (uint32_t id : {kAfterListLabel, kAfterList, kDeleteAfter, kNewMode, kNewPalette}) {
      // The after-side controls are disabled as well as hidden. RefillColorLists leaves them
      // disabled in delete mode, since its delete branch enables just the buttons that mode uses.
      ShowItem(id, false);
      EnableItem(id, false);
    }
    ShowItem(kNewLabel, false);
    SetItemText(kBeforeListLabel, ImageCmdText(1011));
  }
  if (m_bHideNewWindow) {
    ShowItem(kNewWindow, false);
    EnableItem(kNewWindow, false);
  }
  // A colour for unlisted pixels is offered in change mode alone. The flag also makes OnLoad
  // ignore the matching settings of a file.
  if (m_nMode != kChange) m_bNoOtherColor = TRUE;
  if (m_bNoOtherColor) {
    for (uint32_t id : {kOtherColor, kOtherSwatch}) {
      ShowItem(id, false);
      EnableItem(id, false);
    }
  } else {
    UpdateOtherColorButton();
  }
  if (!m_bShowOutOfArea) {
    ShowItem(kOutOfArea, false);
    EnableItem(kOutOfArea, false);
  }
  // The palette buttons need an image of kind code 2, the same kind that PreparePaletteChooser
  // passes to the chooser.
  if (!m_pSourceDib || m_pSourceDib->GetKindCode() != 2) {
    EnableItem(kAddPalette, false);
    EnableItem(kNewPalette, false);
  }
  // Recorded before the placement is restored, so that a resize caused by it is measured against
  // the template layout. OnSize ignores calls while the last client size is still zero.
  m_rcInitClient = GetClientRect();
  m_rcLastClient = m_rcInitClient;
  // The layout moves controls by differences from this size, so the window is not allowed below
  // it.
  if (QWidget* w = Widget()) w->setMinimumSize(m_rcInitClient.right, m_rcInitClient.bottom);
  RestorePlacement();
  // Attached after the placement is restored, so the fit uses the final pane size. Both panes
  // start with the unchanged source image.
  if (m_pBeforeView && m_pBeforeView->Attach(*this, kBeforePane)) {
    m_pBeforeView->SetImage(m_pSourceDib, TRUE);
    m_pBeforeView->ZoomToFit();
  }
  if (m_pAfterView && m_pAfterView->Attach(*this, kAfterPane)) {
    m_pAfterView->SetImage(m_pSourceDib, TRUE);
    m_pAfterView->ZoomToFit();
  }
  m_bPicking = m_bPanning = m_bBandInBefore = m_bBandInAfter = FALSE;
  m_bAddMode = m_bNewColorMode = FALSE;
  m_bFitMode = TRUE;
  const std::pair<uint32_t, uint32_t> tools[] = {
      {kPreview, 1015},     {kFit, 1016},         {kNormal, 1017},   {kZoomIn, 1018},      {kZoomOut, 1019},
      {kDeleteBefore, 1020}, {kDeleteAfter, 1020}, {kAddMode, 1021},  {kNewMode, 1022},     {kAddPalette, 1023},
      {kNewPalette, 1023},   {kRect, 1024},        {kPolygon, 1025},  {kCurrentSwatch, 1026},
  };
  for (const auto& [id, text] : tools) AddTool(id, ImageCmdText(text));
  UpdateZoomButtons();
}

// The lists

int CColorModifyDialog::FirstSelectedRow() const {
  // The before list can have several rows selected; the first one supplies the tolerance shown.
  // The result is -1 when nothing is selected.
  const std::vector<int> rows = GetItemSelection(kBeforeList);
  return rows.empty() ? -1 : rows.front();
}

// Rebuilds both lists around entry k, an array index and not a row. With after colours A, B, A, C
// and k = 2, the before list gets entries 0 and 2 with row 1 selected, and the after list gets
// entries 0, 1 and 3 with row 0 selected. An after row thus points at the first entry of its
// group.
void CColorModifyDialog::RefillColorLists(int k) {
  // Filling and selecting can send notifications. OnCommand and OnHScrollItem drop them while this
  // is set, so every return below has to clear it.
  m_bFilling = true;
  const int count = int(m_aColorModify.GetSize());
  ResetItemContent(kBeforeList);
  if (m_nMode != kDelete) ResetItemContent(kAfterList);
  // Shows the tolerance of the first selected row, or keeps the previous value when no row is
  // selected. UpdateData(false) writes the check boxes as well, so their members must be current
  // by now.
  auto loadTolerance = [&] {
    const int row = FirstSelectedRow();
    if (row >= 0) m_nRange = m_aColorModify[GetItemData(kBeforeList, row)].nRange;
    SetItemPos(kRangeSlider, m_nRange);
    UpdateData(false);
  };
  if (count == 0) {
    // No group is selected any more, so the next colour picked starts its own.
    m_nAfterSel = -1;
    for (uint32_t id : {uint32_t(ui::IDOK), kDeleteBefore, kDeleteAfter, kSave}) EnableItem(id, false);
    // The focus goes to Cancel because the buttons just disabled may be holding it.
    FocusItem(ui::IDCANCEL);
    m_bFilling = false;
    return;
  }
  // Delete mode has no groups: row i is entry i. An index out of range selects the last entry
  // here, whereas the grouped branch below falls back to entry 0.
  if (m_nMode == kDelete) {
    for (int i = 0; i < count; ++i) {
      AddItemString(kBeforeList, "");
      SetItemData(kBeforeList, i, i);
    }
    SetItemSel(kBeforeList, (k >= 0 && k < count) ? k : count - 1);
    loadTolerance();
    for (uint32_t id : {uint32_t(ui::IDOK), kDeleteBefore, kSave}) EnableItem(id, true);
    m_bFilling = false;
    return;
  }
  if (k < 0 || k >= count) k = 0;
  const COLORREF d = m_aColorModify[k].crAfter;
  // Marks later entries whose after colour already has a row, so that each group appears once.
  // Entries of the selected group are handled by groupRow instead.
  std::vector<bool> seen(size_t(count), false);
  bool groupRow = false;
  int beforeRow = 0, afterRow = 0;
  for (int i = 0; i < count; ++i) {
    const COLORREF after = m_aColorModify[i].crAfter;
    if (after == d) {
      // Taken before the row is added, so the current count is the index the new row will get.
      if (i == k) beforeRow = GetItemCount(kBeforeList);
      AddItemString(kBeforeList, "");
      SetItemData(kBeforeList, GetItemCount(kBeforeList) - 1, i);
      if (!groupRow) {
        groupRow = true;
        afterRow = GetItemCount(kAfterList);
        AddItemString(kAfterList, "");
        SetItemData(kAfterList, afterRow, i);
      }
    } else if (!seen[size_t(i)]) {
      AddItemString(kAfterList, "");
      SetItemData(kAfterList, GetItemCount(kAfterList) - 1, i);
      for (int j = i + 1; j < count; ++j)
        if (m_aColorModify[j].crAfter == after) seen[size_t(j)] = true;
    }
  }
  SetItemSel(kBeforeList, beforeRow);
  loadTolerance();
  SetItemSel(kAfterList, afterRow);
  // Remembered so that new colours can join this group and a repeated selection of the same row
  // can be ignored.
  m_nAfterSel = afterRow;
  for (uint32_t id : {uint32_t(ui::IDOK), kDeleteBefore, kDeleteAfter, kSave}) EnableItem(id, true);
  m_bFilling = false;
}

// Adds a colour with tolerance 0 and selects it, or returns FALSE when it is already listed as a
// before colour. If the selected group turns into green, a joining red is stored as red to green;
// with a group of its own it is stored as red to red.
BOOL CColorModifyDialog::AddPickedColor(COLORREF color, BOOL join) {
  for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
    if (m_aColorModify[i].crBefore == color) return FALSE;
  COLORREF after = color;
  // Its own group is used in delete mode while adding, outside add mode unless join is set, and
  // whenever no group is selected. That last test also guards the row lookup below.
  const bool own = (m_bAddMode && m_nMode == kDelete) || (!m_bAddMode && !join) || m_nAfterSel < 0;
  if (!own) after = m_aColorModify[GetItemData(kAfterList, m_nAfterSel)].crAfter;
  m_aColorModify.Add(imgops::ColorModifyData{color, after, 0});
  RefillColorLists(int(m_aColorModify.GetSize() - 1));
  return TRUE;
}

void CColorModifyDialog::OnSelChangeBeforeList() {
  const int row = FirstSelectedRow();
  if (row < 0) return;
  m_nRange = m_aColorModify[GetItemData(kBeforeList, row)].nRange;
  // Without the guard, writing the edit field would reach OnTolerance, which would copy this one
  // tolerance to all the other selected rows.
  m_bFilling = true;
  SetItemPos(kRangeSlider, m_nRange);
  SetItemInt(kRangeEdit, m_nRange);
  m_bFilling = false;
}

void CColorModifyDialog::OnSelChangeAfterList() {
  const int row = GetItemSel(kAfterList);
  // Selecting the current group again must not refill, as that would reset the selection in the
  // before list.
  if (row < 0 || row == m_nAfterSel) return;
  RefillColorLists(int(GetItemData(kAfterList, row)));
}

// Takes the tolerance from the control the user moved, stores it in the rows concerned and mirrors
// it in the other control.
void CColorModifyDialog::OnTolerance(bool fromEdit) {
  if (fromEdit) {
    // An entry that does not parse or lies outside the range leaves the stored tolerances as they
    // are.
    if (!UpdateData(true)) return;
  } else {
    m_nRange = GetItemPos(kRangeSlider);
  }
  std::vector<int> rows;
  // "All" means the rows now in the before list: the selected group, or every entry in delete
  // mode.
  if (m_bColorRangeAll) {
    for (int i = 0; i < GetItemCount(kBeforeList); ++i) rows.push_back(i);
  } else {
    rows = GetItemSelection(kBeforeList);
  }
  for (int row : rows) m_aColorModify.ElementAt(GetItemData(kBeforeList, row)).nRange = m_nRange;
  // Only the other control is written, under the guard, so the two do not answer each other in a
  // loop.
  m_bFilling = true;
  if (fromEdit) SetItemPos(kRangeSlider, m_nRange);
  else SetItemInt(kRangeEdit, m_nRange);
  m_bFilling = false;
  // The row strings are empty and the tolerance is painted from the array, so the list has to be
  // told to repaint.
  if (QWidget* w = Item(kBeforeList)) w->update();
}

void CColorModifyDialog::OnHScrollItem(uint32_t id, uint32_t code, int) {
  // The end-of-scroll code brings no new position, and moves made by the program come while
  // m_bFilling is set.
  if (id == kRangeSlider && code != ui::SB_ENDSCROLL && !m_bFilling) OnTolerance(false);
}

void CColorModifyDialog::OnDeleteBefore() {
  std::vector<int> rows = GetItemSelection(kBeforeList);
  if (rows.empty()) return;
  std::vector<int> entries;
  // Indices are collected first because each removal shifts the entries behind it.
  for (int row : rows) entries.push_back(int(GetItemData(kBeforeList, row)));
  const int m = *std::min_element(entries.begin(), entries.end());
  COLORREF last = 0;
  for (size_t i = entries.size(); i-- > 0;) {
    const int e = entries[i];
    last = m_aColorModify[e].crAfter;
    m_aColorModify.RemoveAt(e);
    // Keeps the remaining indices valid in any order. For entries 4 and 1, removing 1 turns the 4
    // into 3, which is where that entry now stands.
    for (int& other : entries)
      if (other > e) --other;
  }
  const int size = int(m_aColorModify.GetSize());
  // Position m now holds the entry that followed the first removed one. It is selected if its
  // after colour equals that of the last removal; otherwise the entry before it is. An emptied
  // list gives 0, which RefillColorLists handles.
  int next;
  if (m == 0) next = 0;
  else if (m >= size) next = size - 1;
  else if (m_aColorModify[m].crAfter == last) next = m;
  else next = m - 1;
  RefillColorLists(next);
}

// Removes every entry of the selected group, then selects the group that stood one row higher.
void CColorModifyDialog::OnDeleteAfter() {
  const int row = GetItemSel(kAfterList);
  if (row < 0) return;
  const COLORREF group = m_aColorModify[GetItemData(kAfterList, row)].crAfter;
  const bool first = row == 0;
  // Kept as a colour and not as an index, since the removals below move the entries.
  const COLORREF above = first ? 0 : m_aColorModify[GetItemData(kAfterList, row - 1)].crAfter;
  // Runs backwards so that a removal does not make the loop skip the next entry.
  for (int64_t i = m_aColorModify.GetSize(); i-- > 0;)
    if (m_aColorModify[i].crAfter == group) m_aColorModify.RemoveAt(i);
  int next = 0;
  if (!first)
    for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
      if (m_aColorModify[i].crAfter == above) {
        next = int(i);
        break;
      }
  RefillColorLists(next);
}

// The colour is both the starting value and the result. On Cancel neither it nor the custom
// colours change.
bool CColorModifyDialog::ChooseFreeColor(COLORREF& color) {
  ui::ColorRequest request;
  request.color = color;
  request.custom = m_crCustomColors;
  request.fullOpen = true;
  request.owner = this;
  if (!ui::CurrentStandardDialogs().ChooseColor(request)) return false;
  m_crCustomColors = request.custom;
  color = request.color;
  return true;
}

void CColorModifyDialog::OnDblClkBeforeList() {
  const int row = FirstSelectedRow();
  if (row < 0) return;
  const int entry = int(GetItemData(kBeforeList, row));
  COLORREF color = m_aColorModify[entry].crBefore;
  if (!ChooseFreeColor(color)) return;
  // The new colour may equal another entry's before colour; OnOK refuses such a list.
  m_aColorModify.ElementAt(entry).crBefore = color;
  RefillColorLists(entry);
}

void CColorModifyDialog::OnDblClkAfterList() {
  const int row = GetItemSel(kAfterList);
  if (row < 0) return;
  const int entry = int(GetItemData(kAfterList, row));
  // Copied before the loop, because the loop overwrites the after colour of this very entry.
  // Choosing the colour of another group merges the two, as a group is nothing more than equal
  // after colours.
  const COLORREF group = m_aColorModify[entry].crAfter;
  COLORREF color = group;
  if (!ChooseFreeColor(color)) return;
  for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
    if (m_aColorModify[i].crAfter == group) m_aColorModify.ElementAt(i).crAfter = color;
  RefillColorLists(entry);
}

void CColorModifyDialog::OnOtherColor() {
  COLORREF color = m_crOtherColor;
  if (!ChooseFreeColor(color)) return;
  m_crOtherColor = color;
  m_btnOtherColor.SetColor(color);
}

// While the option is off the swatch takes the menu colour and looks empty. m_crOtherColor is
// kept, so turning the option on again brings the colour back.
void CColorModifyDialog::UpdateOtherColorButton() {
  EnableItem(kOtherSwatch, m_bModifyOtherColor);
  m_btnOtherColor.SetColor(m_bModifyOtherColor ? m_crOtherColor : MenuColor());
}

// Adds the colours marked in the palette chooser. Without newGroup they join the selected group;
// with it the first one added starts a group and the rest follow, so red and blue become red to
// red and blue to red.
void CColorModifyDialog::OnPalette(bool newGroup) {
  if (!m_pSourceDib) return;
  CSelectColorDialog chooser(this, CSelectColorDialog::kTemplate);
  PreparePaletteChooser(chooser);
  if (chooser.DoModal() != ui::IDOK) return;
  if (chooser.m_nColors <= 0) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  bool taken = false;
  for (int i = 0; i < std::min(chooser.m_nColors, 256); ++i) {
    const RGBQUAD& q = chooser.m_palette[size_t(i)];
    // A non-zero reserved byte marks an entry as chosen; PreparePaletteChooser clears these bytes
    // beforehand.
    if (!q.rgbReserved) continue;
    const COLORREF c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    bool listed = false;
    for (int64_t j = 0; j < m_aColorModify.GetSize() && !listed; ++j) listed = m_aColorModify[j].crBefore == c;
    if (listed) continue;
    COLORREF after = c;
    if (newGroup) {
      if (taken && m_nAfterSel >= 0) after = m_aColorModify[GetItemData(kAfterList, m_nAfterSel)].crAfter;
    } else if (m_nMode != kDelete && m_nAfterSel >= 0) {
      after = m_aColorModify[GetItemData(kAfterList, m_nAfterSel)].crAfter;
    }
    m_aColorModify.Add(imgops::ColorModifyData{c, after, 0});
    // Needed inside the loop: it selects the group of the entry just added, and m_nAfterSel then
    // tells the next colour which group to join.
    RefillColorLists(int(m_aColorModify.GetSize() - 1));
    taken = true;
  }
  // Also reached when every chosen colour was listed already.
  if (!taken) ui::Beep(ui::MB_ICONEXCLAMATION);
}

void CColorModifyDialog::PreparePaletteChooser(CSelectColorDialog& chooser) const {
  // Stays 0 without an image or a palette, which OnPalette answers with a beep.
  chooser.m_nColors = 0;
  if (m_pSourceDib && m_pSourceDib->GetPalette(chooser.m_palette.data()))
    chooser.m_nColors = m_pSourceDib->GetHeader()->GetColorCount();
  // The reserved byte serves as the selection mark, so leftovers from the image palette would
  // count as chosen colours.
  for (RGBQUAD& q : chooser.m_palette) q.rgbReserved = 0;
  chooser.m_nDisplayMode = 2;
  chooser.m_nImageKind = 2;
  chooser.m_bMultiSelect = TRUE;
  chooser.m_bEdit = FALSE;
  chooser.m_crCustomColors = m_crCustomColors;
}

void CColorModifyDialog::OnPreview() {
  if (!m_pAfterView) return;
  BOOL ok = TRUE;
  uint32_t failure = 1259;
  // Change mode with a colour for the others uses the same call as extract, with m_crOtherColor in
  // place of the background colour. The failure text follows the call made and not the mode.
  if (m_nMode == kChange && !m_bModifyOtherColor) {
    ok = m_pAfterView->ApplyColorChange(m_aColorModify);
  } else if (m_nMode == kChange) {
    ok = m_pAfterView->ApplyColorExtract(m_aColorModify, m_crOtherColor);
    failure = 1258;
  } else if (m_nMode == kDelete) {
    ok = m_pAfterView->ApplyColorDelete(m_aColorModify, m_crBackColor);
    failure = 1257;
  } else {
    ok = m_pAfterView->ApplyColorExtract(m_aColorModify, m_crBackColor);
    failure = 1258;
  }
  // The repainted pane no longer shows the cross-hair.
  m_ptCrossHair = POINT{-1, -1};
  if (!ok) ui::MessageBox(ImageCmdText(failure), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

// Applies each step to both panes so that they keep showing the same part at the same scale.
// m_bFitMode records whether OnSize should fit the image again or keep the zoom.
void CColorModifyDialog::OnZoom(uint32_t id) {
  if (!m_pBeforeView || !m_pAfterView) return;
  if (id == kFit) {
    m_bFitMode = TRUE;
    m_pBeforeView->ZoomToFit();
    m_pAfterView->ZoomToFit();
  } else if (id == kNormal) {
    m_bFitMode = FALSE;
    m_pBeforeView->SetZoom(nullptr, CImagePreView::kUnitZoom);
    m_pAfterView->SetZoom(nullptr, CImagePreView::kUnitZoom);
  } else {
    m_bFitMode = FALSE;
    if (id == kZoomIn) {
      m_pBeforeView->ZoomIn(nullptr, 2);
      m_pAfterView->ZoomIn(nullptr, 2);
    } else {
      m_pBeforeView->ZoomOut(nullptr, 2);
      m_pAfterView->ZoomOut(nullptr, 2);
    }
  }
  m_ptCrossHair = POINT{-1, -1};
  UpdateZoomButtons();
}

void CColorModifyDialog::UpdateZoomButtons() {
  if (!m_pBeforeView) return;
  // The before pane speaks for both, since their zoom is changed together.
  const int z = m_pBeforeView->m_nZoom;
  EnableItem(kNormal, z != CImagePreView::kUnitZoom);
  EnableItem(kZoomIn, z < CImagePreView::kMaxZoom);
  EnableItem(kZoomOut, z > CImagePreView::kMinZoom);
}

// Files

void CColorModifyDialog::OnLoad() {
  ui::FileRequest request;
  request.title = ImageCmdText(1012);
  request.filters = ui::ParseFileFilters(ImageCmdText(FilterOf(m_nMode)));
  // The first character of the extension is skipped here, while the file pattern below uses the
  // extension complete.
  request.defaultExtension = ExtensionOf(m_nMode) + 1;
  request.folder = imgops::GetColorModifyFolder();
  request.fileName = std::string("*") + ExtensionOf(m_nMode);
  request.owner = this;
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return;
  // Loaded into a separate array first, so a file that fails leaves the current list alone.
  imgops::CColorModifyDataArray loaded;
  if (loaded.LoadFile(request.paths.front()) < 1) {
    ui::MessageBox(ImageCmdText(1127), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  m_strLastFile = request.paths.front();
  m_aColorModify = loaded;
  if (!m_bNoOtherColor) {
    m_bModifyOtherColor = loaded.m_bModifyOtherColor;
    m_crOtherColor = loaded.m_crOtherColor;
    m_bModifyOutOfArea = loaded.m_bModifyOutOfArea;
    m_aColorModify.m_bModifyOutOfArea = m_bModifyOutOfArea;
  }
  m_bColorRangeAll = loaded.m_bColorRangeAll;
  // Must follow the assignments above: its UpdateData(false) is what carries the loaded options
  // into the check boxes.
  RefillColorLists(0);
  UpdateOtherColorButton();
}

void CColorModifyDialog::OnSave() {
  ui::FileRequest request;
  request.save = true;
  request.title = ImageCmdText(1013);
  request.filters = ui::ParseFileFilters(ImageCmdText(FilterOf(m_nMode)));
  request.defaultExtension = ExtensionOf(m_nMode) + 1;
  request.overwritePrompt = true;
  request.fileMustExist = false;
  request.owner = this;
  // Saving starts at the file last loaded or saved, and at the general folder if there was none.
  if (!m_strLastFile.empty()) {
    request.folder = FolderOf(m_strLastFile);
    request.fileName = NameOf(m_strLastFile);
  } else {
    request.folder = imgops::GetColorModifyFolder();
  }
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return;
  // The options live in the dialog while it is open, so they are copied into the array that
  // SaveFile writes.
  m_aColorModify.m_bModifyOtherColor = m_bModifyOtherColor;
  m_aColorModify.m_crOtherColor = m_crOtherColor;
  m_aColorModify.m_bModifyOutOfArea = m_bModifyOutOfArea;
  m_aColorModify.m_bColorRangeAll = m_bColorRangeAll;
  // A failed save does not change the remembered file.
  if (m_aColorModify.SaveFile(request.paths.front()) > 0) m_strLastFile = request.paths.front();
  else ui::MessageBox(ImageCmdText(1124), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

// Commands

bool CColorModifyDialog::OnCommand(uint32_t id, uint32_t code) {
  // Handled before the filling test, so OK and Cancel are passed on even during a refill.
  if (id == ui::IDOK || id == ui::IDCANCEL) return ui::Dialog::OnCommand(id, code);
  if (m_bFilling) return true;
  switch (id) {
    case kBeforeList:
      if (code == ui::LBN_SELCHANGE) OnSelChangeBeforeList();
      else if (code == ui::LBN_DBLCLK) OnDblClkBeforeList();
      return true;
    case kAfterList:
      if (code == ui::LBN_SELCHANGE) OnSelChangeAfterList();
      else if (code == ui::LBN_DBLCLK) OnDblClkAfterList();
      return true;
    case kRangeEdit:
      if (code == ui::EN_CHANGE) OnTolerance(true);
      return true;
    default: break;
  }
  // The lists and the edit field have their own codes and were dealt with above; from here on only
  // clicks count.
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code);
  switch (id) {
    case kDeleteBefore: OnDeleteBefore(); break;
    case kDeleteAfter: OnDeleteAfter(); break;
    case kAddPalette: OnPalette(false); break;
    case kNewPalette: OnPalette(true); break;
    case kPreview: OnPreview(); break;
    case kFit:
    case kNormal:
    case kZoomIn:
    case kZoomOut: OnZoom(id); break;
    case kLoad: OnLoad(); break;
    case kSave: OnSave(); break;
    case kOtherSwatch: OnOtherColor(); break;
    case kOtherColor:
      // The options are read at the click. Otherwise the next refill would write the old member
      // value back and undo the user's tick.
      m_bModifyOtherColor = IsItemChecked(kOtherColor);
      UpdateOtherColorButton();
      break;
    case kRangeAll: m_bColorRangeAll = IsItemChecked(kRangeAll); break;
    case kNewWindow: m_bNewWindow = IsItemChecked(kNewWindow); break;
    case kOutOfArea: m_bModifyOutOfArea = IsItemChecked(kOutOfArea); break;
    default: return ui::Dialog::OnCommand(id, code);
  }
  return true;
}

void CColorModifyDialog::OnDrawItem(uint32_t id, int index, plat::HDC dc, const RECT& rect, bool selected) {
  const CListBoxColorModify& list = id == kBeforeList ? m_listBefore : m_listAfter;
  // The row's item data is the array index, which is all the drawer needs to find the colours.
  list.DrawItem(dc, rect, GetItemData(id, index), selected);
}

int CColorModifyDialog::OnMeasureItem(uint32_t) { return 16; }

bool CColorModifyDialog::OnHelpInfo(uint32_t controlId) {
  uint32_t context = controlId;
  const uint32_t okIds[] = {99556, 99555, 99557};
  // Picks the help context in the order change, delete, extract; Cancel uses the same number plus
  // 100, so delete mode gives 99555 for OK and 99655 for Cancel. Other controls use their own id,
  // except those that delete mode maps below.
  const int m = m_nMode == kChange ? 0 : m_nMode == kDelete ? 1 : 2;
  if (controlId == ui::IDOK) context = okIds[m];
  else if (controlId == ui::IDCANCEL) context = okIds[m] + 100;
  else if (m_nMode == kDelete) {
    // These range tests rely on the numeric order of the control ids in the template.
    if (controlId >= kAddLabel && controlId <= kAddPalette) context = 20115;
    else if (controlId == kDeleteBefore) context = 20116;
    else if (controlId == kBeforeListLabel || controlId == kBeforeList) context = 20118;
    else if (controlId >= kRangeLabel && controlId <= kRangeSlider) context = 20117;
    else if (controlId == kRangeAll) context = 20119;
  }
  ui::CurrentHelpViewer().ShowControlHelp(*this, context);
  return true;
}

// OK, Cancel and the window

void CColorModifyDialog::OnOK() {
  // Two rules for one before colour would contradict each other. A failed insert reveals the
  // second one, and the dialog stays open.
  std::set<COLORREF> seen;
  for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
    if (!seen.insert(m_aColorModify[i].crBefore).second) {
      ui::MessageBox(ImageCmdText(1243), ui::MB_OK | ui::MB_ICONEXCLAMATION);
      return;
    }
  // A refused entry keeps the dialog open with its panes.
  if (!UpdateData(true)) return;
  // The panes are detached and the placement saved while the window still exists, hence before
  // EndDialog.
  ReleasePanes();
  SavePlacement();
  EndDialog(ui::IDOK);
}

void CColorModifyDialog::OnCancel() {
  ReleasePanes();
  SavePlacement();
  ui::Dialog::OnCancel();
}

// The pane objects remain and are just detached, which is why the mouse and size handlers ask
// IsAttached.
void CColorModifyDialog::ReleasePanes() {
  if (m_pBeforeView) m_pBeforeView->Detach();
  if (m_pAfterView) m_pAfterView->Detach();
}

void CColorModifyDialog::SavePlacement() { SaveDialogPlacement(*this, kPlacementSection); }

void CColorModifyDialog::RestorePlacement() {
  RestoreDialogPlacement(*this, kPlacementSection,
                         SIZE{m_rcInitClient.right - m_rcInitClient.left, m_rcInitClient.bottom - m_rcInitClient.top});
}

void CColorModifyDialog::OnWindowPosChanging(ui::WindowPos& pos) { ui::Dialog::OnWindowPosChanging(pos); }

// Shares out the change since the last size, not the total growth. For dx = 40 the before pane
// grows by 20, and the after pane moves by 20 and grows by 20, so its right edge follows the
// window by 40. The new-colour buttons move by a quarter, here 10.
void CColorModifyDialog::LayoutControls(int dx, int dy) {
  const int h = dx / 2, q = dx / 4;
  auto move = [&](uint32_t id, int ox, int oy, int growRight, int growBottom) {
    if (!HasItem(id)) return;
    RECT r = ItemRect(id);
    r.right += growRight;
    r.bottom += growBottom;
    r = RECT{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
    MoveItem(id, r);
  };
  for (uint32_t id : ItemIds()) {
    switch (id) {
      case kBeforeLabel: break;
      case kBeforePane: move(id, 0, 0, h, dy); break;
      case kAfterPane: move(id, h, 0, h, dy); break;
      case kAfterLabel: case kFit: case kNormal: case kZoomIn: case kZoomOut: case kRect: case kPolygon:
        move(id, h, 0, 0, 0);
        break;
      case kPreviewLabel: case kPreview: case kDeleteBefore: case kAfterListLabel: case kOtherColor:
      case kOtherSwatch: case kOutOfArea: case kNewWindow:
        move(id, h, dy, 0, 0);
        break;
      case kAddLabel: case kAddMode: case kAddPalette: case kBeforeListLabel: case kRangeLabel:
      case kRangeEdit: case kRangeAll:
        move(id, 0, dy, 0, 0);
        break;
      case kBeforeList: case kRangeSlider: move(id, 0, dy, h, 0); break;
      case kNewLabel: case kNewMode: case kNewPalette: move(id, q, dy, 0, 0); break;
      case kAfterList: move(id, h, dy, h, 0); break;
      // Controls not named above keep their distance to the bottom right corner.
      default: move(id, dx, dy, 0, 0); break;
    }
  }
}

void CColorModifyDialog::OnSize(uint32_t, int cx, int cy) {
  // No client size has been recorded yet, so there is nothing to measure a difference against.
  if (m_rcLastClient.right == 0 && m_rcLastClient.bottom == 0) return;
  const int dx = cx - m_rcLastClient.right, dy = cy - m_rcLastClient.bottom;
  if (dx == 0 && dy == 0) return;
  LayoutControls(dx, dy);
  if (m_pBeforeView && m_pAfterView && m_pBeforeView->IsAttached()) {
    if (m_bFitMode) {
      m_pBeforeView->ZoomToFit();
      m_pAfterView->ZoomToFit();
    } else {
      SIZE zero{0, 0};
      m_pBeforeView->ScrollBy(zero);
      // Set to zero again so that the second pane does not inherit an amount altered by the first
      // call.
      zero = SIZE{0, 0};
      m_pAfterView->ScrollBy(zero);
      m_pBeforeView->Invalidate();
      m_pAfterView->Invalidate();
    }
  }
  m_rcLastClient.right = cx;
  m_rcLastClient.bottom = cy;
  m_ptCrossHair = POINT{-1, -1};
}

// The mouse of the base: zoom bands with the right button, and the cursor.

bool CColorModifyDialog::OverBefore(POINT client) const {
  // The pane tests screen coordinates, so the dialog's client point is converted first. A missing
  // or detached pane counts as not hit.
  return m_pBeforeView && m_pBeforeView->IsAttached() && m_pBeforeView->ContainsScreenPoint(ScreenPoint(client));
}
bool CColorModifyDialog::OverAfter(POINT client) const {
  return m_pAfterView && m_pAfterView->IsAttached() && m_pAfterView->ContainsScreenPoint(ScreenPoint(client));
}

void CColorModifyDialog::DrawDialogLine(POINT a, POINT b) {
  // The band lies on the pane it was started on: drawn on that pane's surface.
  CImagePreView* pane = (m_bBandInAfter ? m_pAfterView : m_pBeforeView).get();
  if (!pane || !pane->IsAttached()) return;
  plat::HDC dc = pane->SurfaceDC();
  const POINT pa = pane->ScreenToClient(ScreenPoint(a)), pb = pane->ScreenToClient(ScreenPoint(b));
  // This pen mode inverts, so drawing the same line a second time restores the pixels. Each line
  // has to be erased with the same end points it was drawn with.
  plat::DrawDottedLine(dc, pa.x, pa.y, pb.x, pb.y, m_penDot.color, plat::R2_NOTXORPEN);
}

void CColorModifyDialog::DrawRubberBand() {
  DrawBandOnPane((m_bBandInAfter ? m_pAfterView : m_pBeforeView).get(), *this, m_rcBand, m_penDot.color);
}

// Mirrors a position over the before pane as two lines on the after pane. The local coordinates
// carry over because both panes are zoomed together; a negative x means no cross-hair is shown.
void CColorModifyDialog::DrawCrossHair() {
  if (m_ptCrossHair.x < 0 || !OverBefore(m_ptCrossHair) || !m_pAfterView->IsAttached()) return;
  const POINT inBefore = m_pBeforeView->ScreenToClient(ScreenPoint(m_ptCrossHair));
  const RECT c = m_pAfterView->GetClientRect();
  plat::HDC dc = m_pAfterView->SurfaceDC();
  plat::DrawDottedLine(dc, inBefore.x, 0, inBefore.x, c.bottom, m_penDot.color, plat::R2_NOTXORPEN);
  plat::DrawDottedLine(dc, 0, inBefore.y, c.right, inBefore.y, m_penDot.color, plat::R2_NOTXORPEN);
}

// Starts a zoom band on the pane under the pointer, unless a pick or a band on that pane is under
// way.
void CColorModifyDialog::OnRButtonDown(uint32_t, POINT pt) {
  const bool before = OverBefore(pt) && !m_bPicking && !m_bBandInBefore;
  const bool after = !before && OverAfter(pt) && !m_bPicking && !m_bBandInAfter;
  if (!before && !after) return;
  if (m_bAddMode || m_bNewColorMode) {
    // Drawing it once more erases the cross-hair; the position is then forgotten so that it is not
    // inverted again.
    DrawCrossHair();
    m_ptCrossHair = POINT{-1, -1};
  }
  // Set before the first draw, because DrawRubberBand chooses its pane by these flags.
  m_bBandInBefore = before;
  m_bBandInAfter = after;
  m_rcBand = RECT{pt.x, pt.y, pt.x, pt.y};
  DrawRubberBand();
  // Capture lets the button release arrive even if the pointer has left the window.
  SetCapture();
  ui::SetCursor(*this, ui::IDC_CROSS);
}

void CColorModifyDialog::OnRButtonUp(uint32_t, POINT) {
  if (!m_bBandInBefore && !m_bBandInAfter) return;
  // Erases the band. This must come before the zoom repaints the pane and before the flags that
  // select the pane are cleared.
  DrawRubberBand();
  const RECT r = BandInPane(*(m_bBandInAfter ? m_pAfterView : m_pBeforeView), *this, m_rcBand);
  // A click without a drag gives an empty rectangle and leaves the zoom alone.
  if (r.right > r.left && r.bottom > r.top) {
    m_bFitMode = FALSE;
    // Both panes get the same rectangle, whichever of them the band was drawn on.
    m_pBeforeView->ZoomToRect(r);
    m_pAfterView->ZoomToRect(r);
    m_ptCrossHair = POINT{-1, -1};
  }
  UpdateZoomButtons();
  m_bBandInBefore = m_bBandInAfter = FALSE;
  ReleaseCapture();
}

// The first state that applies wins: panning, then a zoom band, then colour picking over the
// before pane, and otherwise the arrow.
bool CColorModifyDialog::OnSetCursor(uint32_t, uint32_t) {
  if (m_bPanning) {
    ui::SetCursor(*this, kPanCursor);
    return true;
  }
  if (m_bBandInBefore || m_bBandInAfter) {
    ui::SetCursor(*this, ui::IDC_CROSS);
    return true;
  }
  if ((m_bAddMode || m_bNewColorMode) && OverBefore(ScreenToClient(ui::CursorPos()))) {
    ui::SetCursor(*this, kPickCursor);
    return true;
  }
  ui::SetCursor(*this, ui::IDC_ARROW);
  return true;
}

void CColorModifyDialog::SetPickButtons() {
  // Positions 7 and 8 are kAddMode and kNewMode in kFaces, so reordering that table means changing
  // these numbers too.
  m_imageButtons[7].SetPressed(m_bAddMode);
  m_imageButtons[8].SetPressed(m_bNewColorMode);
}

}  // namespace kelda
