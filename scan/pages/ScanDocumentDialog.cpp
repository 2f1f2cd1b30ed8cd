/*
 * Runs the page that edits paper, size, orientation, resolution, quality, start offsets and output
 * options of one shared settings record. UpdateControls fills the controls from the record, the
 * handlers write choices back to it and, where the scan area is concerned, refresh the preview,
 * and PrepareScanArea reads the entries again with limits before handing over to the engine.
 * updating_ is raised while code writes into the edits, so that their change handlers ignore text
 * the user did not type. Combo rows carry their value as item data, and the handlers read that
 * instead of the row number.
 */
#include "scan/pages/ScanDocumentDialog.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include "app/FrameOptions.h"
#include "platform/ui/ControlItems.h"
#include "scan/OutputPaperTable.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanOptionTabCtrl.h"
#include "scan/pages/PageEntries.h"

namespace scan {
namespace {

using ui::ControlKind;
using D = CScanDocumentDialog;

// Ids in the scan string table. The first one's text is compared with the paper names to find the
// fallback paper, so it has to match the name in the list exactly.
constexpr int kIdsJisA4 = 154;
constexpr int kIdsUnknownThickness = 955;
constexpr int kIdsMillimetre = 291;
constexpr int kIdsInch = 295;

// Some controls overlap on purpose: the orientation combo and the paper-end check share a place,
// and the two resolution combos have the same rectangle. FillOrientationList and
// UpdateResolutionList show one of each pair and hide the other, so a new control here must not
// rely on that space being free.
ui::DialogTemplate DocumentTemplate() {
  return ui::DialogTemplate{
      D::IDD,
      "",
      275,
      249,
      {
          {D::IDC_PAPER_LABEL, ControlKind::Static, "用紙サイズ(&P):", {7, 9, 70, 8}},
          {D::IDC_PAPER, ControlKind::Combo, "", {80, 7, 130, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_ORIENTATION_LABEL, ControlKind::Static, "用紙の向き(&O):", {7, 27, 70, 8}},
          {D::IDC_ORIENTATION, ControlKind::Combo, "", {80, 25, 80, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_SCAN_PAPER_END, ControlKind::Check, "用紙終端までスキャン(&D)", {80, 27, 150, 10}},
          {D::IDC_WIDTH_LABEL, ControlKind::Static, "幅(&W):", {7, 45, 70, 8}},
          {D::IDC_WIDTH, ControlKind::Edit, "", {80, 43, 60, 12}},
          {D::IDC_WIDTH_UNIT, ControlKind::Static, "mm", {144, 45, 30, 8}},
          {D::IDC_LENGTH_LABEL, ControlKind::Static, "長さ(&L):", {7, 61, 70, 8}},
          {D::IDC_LENGTH, ControlKind::Edit, "", {80, 59, 60, 12}},
          {D::IDC_LENGTH_UNIT, ControlKind::Static, "mm", {144, 61, 30, 8}},
          {D::IDC_RESOLUTION_LABEL, ControlKind::Static, "解像度(&R):", {7, 79, 70, 8}},
          {D::IDC_RESOLUTION, ControlKind::Combo, "", {80, 77, 60, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_FREE_RESOLUTION, ControlKind::Combo, "", {80, 77, 60, 14}},
          {D::IDC_DPI_LABEL, ControlKind::Static, "DPI", {144, 79, 20, 8}},
          {D::IDC_RAPID_SCAN, ControlKind::Check, "高速スキャン", {170, 79, 90, 10}},
          {D::IDC_QUALITY_LABEL, ControlKind::Static, "品質(&Q):", {7, 97, 70, 8}},
          {D::IDC_QUALITY, ControlKind::Combo, "", {80, 95, 80, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_OFFSET_GROUP, ControlKind::Group, "", {7, 112, 261, 44}},
          {D::IDC_OFFSET_X, ControlKind::Check, "読み込み開始位置X(&X)", {14, 123, 112, 10}},
          {D::IDC_OFFSET_X_SIZE, ControlKind::Edit, "", {130, 122, 60, 12}},
          {D::IDC_OFFSET_X_UNIT, ControlKind::Static, "mm", {194, 124, 30, 8}},
          {D::IDC_OFFSET_Y, ControlKind::Check, "読み込み開始位置Y(&Y)", {14, 139, 112, 10}},
          {D::IDC_OFFSET_Y_SIZE, ControlKind::Edit, "", {130, 138, 60, 12}},
          {D::IDC_OFFSET_Y_UNIT, ControlKind::Static, "mm", {194, 140, 30, 8}},
          {D::IDC_SCAN_PAPER_LABEL, ControlKind::Static, "スキャン後の用紙サイズ(&Z):", {7, 163, 100, 8}},
          {D::IDC_SCAN_PAPER, ControlKind::Combo, "", {110, 161, 130, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_END_OF_MEDIUM_LABEL, ControlKind::Static, "用紙終端の処理(&E):", {7, 181, 100, 8}},
          {D::IDC_END_OF_MEDIUM, ControlKind::Combo, "", {110, 179, 130, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_ROTATE_LABEL, ControlKind::Static, "回転(&T):", {7, 199, 100, 8}},
          {D::IDC_ROTATE, ControlKind::Combo, "", {110, 197, 60, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_MIRROR, ControlKind::Check, "左右反転(&M)", {7, 217, 100, 10}},
          {D::IDC_INVERT, ControlKind::Check, "ネガティブ(&N)", {120, 217, 100, 10}},
          {D::IDC_THICKNESS_LABEL, ControlKind::Static, "原稿の厚さ:", {7, 235, 60, 8}},
          {D::IDC_THICKNESS, ControlKind::Static, "", {70, 235, 60, 8}},
      }};
}

// One fixed choice of a combo: the string to show and the value kept as the row's item data.
struct ListEntry {
  int stringId;
  int value;
};
constexpr ListEntry kOrientations[] = {{185, 0}, {186, 1}};
constexpr ListEntry kEndsOfMedium[] = {{941, 0}, {942, 1}, {943, 2}};
// The degrees serve both as the text shown and as the value stored.
constexpr int kRotations[] = {0, 90, 180, 270};

std::string Text(int id) { return std::string(ScanStrings().Get(static_cast<uint32_t>(id))); }



}  // namespace

CScanDocumentDialog::CScanDocumentDialog() : CScanPage(DocumentTemplate()) {}

const ui::CommandMap& CScanDocumentDialog::Commands() const {
  // Built at the first call and shared by all instances, with the base page's map as its parent.
  // The free resolution combo needs two entries, since picking a row and typing a number arrive as
  // different notifications.
  static const ui::CommandMap map(CScanPage::Commands(), {
      ui::OnNotify(IDC_PAPER, ui::CBN_SELCHANGE, &D::OnSelChangePaper),
      ui::OnNotify(IDC_ORIENTATION, ui::CBN_SELCHANGE, &D::OnSelChangeOrientation),
      ui::OnNotify(IDC_WIDTH, ui::EN_CHANGE, &D::OnChangeWidth),
      ui::OnNotify(IDC_LENGTH, ui::EN_CHANGE, &D::OnChangeLength),
      ui::OnNotify(IDC_RESOLUTION, ui::CBN_SELCHANGE, &D::OnSelChangeResolution),
      ui::OnNotify(IDC_FREE_RESOLUTION, ui::CBN_SELCHANGE, &D::OnSelChangeFreeResolution),
      ui::OnNotify(IDC_FREE_RESOLUTION, ui::CBN_EDITCHANGE, &D::OnEditChangeResolution),
      ui::OnNotify(IDC_QUALITY, ui::CBN_SELCHANGE, &D::OnSelChangeQuality),
      ui::OnNotify(IDC_RAPID_SCAN, ui::BN_CLICKED, &D::OnRapidScan),
      ui::OnNotify(IDC_OFFSET_X, ui::BN_CLICKED, &D::OnOffsetX),
      ui::OnNotify(IDC_OFFSET_Y, ui::BN_CLICKED, &D::OnOffsetY),
      ui::OnNotify(IDC_OFFSET_X_SIZE, ui::EN_CHANGE, &D::OnChangeOffsetX),
      ui::OnNotify(IDC_OFFSET_Y_SIZE, ui::EN_CHANGE, &D::OnChangeOffsetY),
      ui::OnNotify(IDC_SCAN_PAPER, ui::CBN_SELCHANGE, &D::OnSelChangeScanPaper),
      ui::OnNotify(IDC_END_OF_MEDIUM, ui::CBN_SELCHANGE, &D::OnSelChangeEndOfMedium),
      ui::OnNotify(IDC_ROTATE, ui::CBN_SELCHANGE, &D::OnSelChangeRotate),
      ui::OnNotify(IDC_MIRROR, ui::BN_CLICKED, &D::OnMirror),
      ui::OnNotify(IDC_INVERT, ui::BN_CLICKED, &D::OnInvert),
      ui::OnNotify(IDC_SCAN_PAPER_END, ui::BN_CLICKED, &D::OnScanPaperEnd),
  });
  return map;
}

bool CScanDocumentDialog::OnInitDialog() {
  CScanSettings& s = *m_pSettings;
  if (m_nModel >= 18 && m_nModel <= 65) {
    // The horizontal start may lie on either side of zero. With widths from 200 to 900 the range
    // runs from (200 - 900) / 2 = -350 to 900 / 2 = 450.
    m_dOffsetXMin = (s.m_dWidthMin - s.m_dWidthMax) / 2;
    m_dOffsetXMax = s.m_dWidthMax / 2;
  } else {
    // Equal bounds leave 0 as the one value that OnChangeOffsetX accepts on these models.
    m_dOffsetXMin = m_dOffsetXMax = 0;
  }
  m_dOffsetYMin = 0;
  m_dOffsetYMax = m_nModel == 58 ? 16000 : 999999.99;
  Dialog::OnInitDialog();
  // Model 36 feeds the papers of model 33.
  m_pPaperList = s.GetPaperSizeList(m_nModel == 36 ? 33 : m_nModel, &m_nPaperCount);
  UpdateControls();
  return true;
}

void CScanDocumentDialog::DoDataExchange(ui::DataExchange& dx) {
  CScanSettings& s = *m_pSettings;
  // Width and length pass through page strings because their numbers are parsed apart, with unit
  // and limits. The check boxes exchange directly with the record.
  dx.Text(IDC_WIDTH, m_strWidth);
  dx.MaxChars(IDC_WIDTH, m_strWidth, kLengthChars);
  dx.Text(IDC_LENGTH, m_strLength);
  dx.MaxChars(IDC_LENGTH, m_strLength, kLengthChars);
  dx.Check(IDC_RAPID_SCAN, s.m_bRapidScanMode);
  dx.Check(IDC_INVERT, s.m_bInvert);
  dx.Check(IDC_MIRROR, s.m_bMirror);
  dx.Check(IDC_SCAN_PAPER_END, s.m_bScanPaperEnd);
}

// ---- Showing the settings ----

void CScanDocumentDialog::SyncPaperList() {
  // The engine may have built the record's list again: the page follows the record.
  const CScanSettings& s = *m_pSettings;
  // The pointer is borrowed from the record, which owns the list, and goes stale when the list is
  // rebuilt. A missing list gives a count of 0, so SelectedPaper then returns null.
  m_pPaperList = s.m_pPaperSizes.get();
  m_nPaperCount = m_pPaperList ? s.m_nPaperSizeCount : 0;
}

// Returns null without a list, for the index -1 of an empty list, and for an index past the end of
// a list that has become shorter. Callers must test the result and must not keep it across a
// rebuild of the list.
const PaperSizeData* CScanDocumentDialog::SelectedPaper() const {
  if (!m_pPaperList || m_nPaperIndex < 0 || m_nPaperIndex >= m_nPaperCount) return nullptr;
  return &m_pPaperList[m_nPaperIndex];
}

bool CScanDocumentDialog::AutomaticPaper() const {
  const PaperSizeData* paper = SelectedPaper();
  return paper && paper->bAutomatic;
}

std::string CScanDocumentDialog::FormatLength(double mm) const {
  // Sizes are held in millimetres whatever the display unit; ParseLengthEntry gets the same
  // m_nPaperUnit to read the text back.
  return FixedTwo(m_nPaperUnit == 1 ? InchHundredths(mm) : mm);
}

void CScanDocumentDialog::ShowPaperSize() {
  // Shown, not typed: the edits' change handlers stay out.
  const bool updating = std::exchange(updating_, true);
  m_strWidth = FormatLength(m_dPaperWidth);
  m_strLength = FormatLength(m_dPaperLength);
  SetItemText(IDC_WIDTH, m_strWidth);
  SetItemText(IDC_LENGTH, m_strLength);
  // Restoring the former value instead of false keeps the guard up when the caller, such as
  // UpdateControls, had already raised it.
  updating_ = updating;
}

void CScanDocumentDialog::UpdateControls() {
  // Nothing can be shown before the page has both a record and a window.
  if (!m_pSettings || !IsCreated()) return;
  const bool updating = std::exchange(updating_, true);
  CScanSettings& s = *m_pSettings;
  // The order of the steps below matters. FillPaperList sets m_nPaperIndex, which the orientation,
  // offset and end-of-medium steps read through SelectedPaper, and FillQualityList may correct
  // m_nScanQuality, which UpdateResolutionList needs to choose its combo.
  SyncPaperList();
  // The unit is fetched at each refresh, so a change of the program option reaches the page here
  // and the sizes below are formatted in it.
  m_nPaperUnit = kelda::GetFrameOptions().paperUnit;
  const std::string unit = Text(m_nPaperUnit == 1 ? kIdsInch : kIdsMillimetre);
  for (uint32_t id : {IDC_WIDTH_UNIT, IDC_LENGTH_UNIT, IDC_OFFSET_X_UNIT, IDC_OFFSET_Y_UNIT}) SetItemText(id, unit);
  FillPaperList();
  FillOrientationList();
  UpdateOffsetControls();
  FillQualityList();
  UpdateResolutionList();
  FillScanPaperList();
  FillEndOfMediumList();
  FillRotateList();
  CheckItem(IDC_INVERT, s.m_bInvert ? 1 : 0);
  CheckItem(IDC_MIRROR, s.m_bMirror ? 1 : 0);
  SetPaperTypeText(kIdsUnknownThickness);
  CheckItem(IDC_SCAN_PAPER_END, s.m_bScanPaperEnd ? 1 : 0);
  updating_ = updating;
}

void CScanDocumentDialog::FillPaperList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_PAPER);
  int selected = -1, jisA4 = -1;
  const std::string a4 = Text(kIdsJisA4);
  for (int i = 0; i < m_nPaperCount; ++i) {
    AddItemString(IDC_PAPER, m_pPaperList[i].strName);
    SetItemData(IDC_PAPER, i, i);
    // The first entry with the recorded name wins if a name occurs twice.
    if (selected < 0 && m_pPaperList[i].strName == s.m_strPaperSizeName) selected = i;
    if (jisA4 < 0 && m_pPaperList[i].strName == a4) jisA4 = i;
  }
  // An unknown name falls back to the A4 entry, or to row 0 if the list has none. The record keeps
  // its own name here; OnSelChangePaper or PrepareScanArea replaces it.
  if (selected < 0) selected = jisA4 >= 0 ? jisA4 : 0;
  m_nPaperIndex = m_nPaperCount > 0 ? selected : -1;
  const PaperSizeData* paper = SelectedPaper();
  // With an empty list the index is -1, and the sizes and enabled states stay as they were.
  if (!paper) return;
  SetItemSel(IDC_PAPER, selected);
  m_dPaperWidth = paper->dWidth;
  m_dPaperLength = paper->dLength;
  // The list stores portrait sizes, so orientation 1 swaps them: 210 x 297 is shown as 297 x 210.
  if (s.m_nOrientation == 1) std::swap(m_dPaperWidth, m_dPaperLength);
  ShowPaperSize();
  EnableItem(IDC_WIDTH, paper->bUserDefined != 0);
  EnableItem(IDC_LENGTH, paper->bUserDefined != 0);
  EnableItem(IDC_PAPER, !s.m_bFixedPaper);
  // A fixed paper locks the width even on a user-defined entry, while the length still follows the
  // entry.
  if (s.m_bFixedPaper) EnableItem(IDC_WIDTH, false);
  s.m_bAutoPaperSelected = paper->bAutomatic;
}

void CScanDocumentDialog::FillOrientationList() {
  CScanSettings& s = *m_pSettings;
  const PaperSizeData* paper = SelectedPaper();
  const bool automatic = paper && paper->bAutomatic;
  ResetItemContent(IDC_ORIENTATION);
  // The combo stays empty and disabled here, and m_nOrientation keeps its value for the next paper
  // that has a choice.
  if (automatic || !paper) {
    EnableItem(IDC_ORIENTATION, false);
  } else {
    int forced = -1;
    // Portrait-only wins when an entry has both flags. OnSelChangeOrientation tests them with the
    // same priority, and the two must agree.
    if (paper->bPortraitOnly) forced = 0;
    else if (paper->bTooNarrow) forced = 1;
    if (forced >= 0 && s.m_nOrientation != forced) {
      // What the edits show turns with the paper.
      s.m_nOrientation = forced;
      std::swap(m_dPaperWidth, m_dPaperLength);
      ShowPaperSize();
    }
    int selected = 0;
    for (const ListEntry& e : kOrientations) {
      if (forced >= 0 && e.value != forced) continue;
      // The row is counted, not taken from the table, because a forced orientation skips entries:
      // with forced = 1 the single row 0 holds the value 1.
      const int row = GetItemCount(IDC_ORIENTATION);
      AddItemString(IDC_ORIENTATION, Text(e.stringId));
      SetItemData(IDC_ORIENTATION, row, e.value);
      if (e.value == s.m_nOrientation) selected = row;
    }
    SetItemSel(IDC_ORIENTATION, selected);
    EnableItem(IDC_ORIENTATION, !s.m_bFixedPaper);
  }
  // For an automatic paper on a device with this feature, the paper-end check takes the place of
  // the orientation combo and its label.
  const bool paperEnd = s.m_bHasScanPaperEnd && automatic;
  ShowItem(IDC_ORIENTATION_LABEL, !paperEnd);
  ShowItem(IDC_ORIENTATION, !paperEnd);
  ShowItem(IDC_SCAN_PAPER_END, paperEnd);
  EnableItem(IDC_SCAN_PAPER_END, paperEnd);
}

// Callers must have raised updating_, because the texts set below would otherwise come back
// through OnChangeOffsetX and OnChangeOffsetY as if typed.
void CScanDocumentDialog::UpdateOffsetControls() {
  const CScanSettings& s = *m_pSettings;
  constexpr uint32_t kIds[] = {IDC_OFFSET_X, IDC_OFFSET_X_SIZE, IDC_OFFSET_X_UNIT,
                               IDC_OFFSET_Y, IDC_OFFSET_Y_SIZE, IDC_OFFSET_Y_UNIT};
  for (uint32_t id : kIds) ShowItem(id, s.m_bHasOffset != 0);
  ShowItem(IDC_OFFSET_GROUP, s.m_bHasOffset != 0);
  if (!s.m_bHasOffset) {
    for (uint32_t id : kIds) EnableItem(id, false);
    return;
  }
  CheckItem(IDC_OFFSET_X, s.m_bOffsetLeft ? 1 : 0);
  CheckItem(IDC_OFFSET_Y, s.m_bOffsetTop ? 1 : 0);
  SetItemText(IDC_OFFSET_X_SIZE, FormatLength(s.m_dOffsetLeftSize));
  SetItemText(IDC_OFFSET_Y_SIZE, FormatLength(s.m_dOffsetTopSize));
  const bool automatic = AutomaticPaper();
  // A fixed paper locks only the horizontal offset; an automatic paper locks both.
  const bool xFree = !automatic && !s.m_bFixedPaper;
  EnableItem(IDC_OFFSET_X, xFree);
  EnableItem(IDC_OFFSET_X_SIZE, xFree && s.m_bOffsetLeft);
  EnableItem(IDC_OFFSET_Y, !automatic);
  EnableItem(IDC_OFFSET_Y_SIZE, !automatic && s.m_bOffsetTop);
}

void CScanDocumentDialog::FillQualityList() {
  CScanSettings& s = *m_pSettings;
  const bool has = s.m_bHasQualityResolution != 0;
  ShowItem(IDC_QUALITY, has);
  ShowItem(IDC_QUALITY_LABEL, has);
  EnableItem(IDC_QUALITY, has);
  EnableItem(IDC_QUALITY_LABEL, has);
  if (!has) return;
  m_pQualityList = s.GetScanQualityList(&m_nQualityCount);
  ResetItemContent(IDC_QUALITY);
  int selected = -1;
  for (int i = 0; m_pQualityList && i < m_nQualityCount; ++i) {
    AddItemString(IDC_QUALITY, m_pQualityList[i].strText);
    SetItemData(IDC_QUALITY, i, m_pQualityList[i].nValue);
    if (selected < 0 && m_pQualityList[i].nValue == s.m_nScanQuality) selected = i;
  }
  // A recorded quality that the device does not offer is replaced by the first entry, so that
  // record and combo agree. With an empty list the quality is kept and nothing is selected.
  if (selected < 0 && m_nQualityCount > 0 && m_pQualityList) {
    s.m_nScanQuality = m_pQualityList[0].nValue;
    selected = 0;
  }
  SetItemSel(IDC_QUALITY, selected);
}

// Tells whether the resolution is typed freely or picked from the list. On a device with
// qualities, the list is used for model 45, quality 2 or output 1, and typing otherwise. On other
// devices typing needs the free-resolution feature, and output 1 or rapid scan turns it off.
bool CScanDocumentDialog::FreeResolutionInUse() const {
  const CScanSettings& s = *m_pSettings;
  if (s.m_bHasQualityResolution) return !(m_nModel == 45 || s.m_nScanQuality == 2 || s.m_nOutput == 1);
  return s.m_bHasFreeResolution && s.m_nOutput != 1 && !s.m_bRapidScanMode;
}

void CScanDocumentDialog::UpdateResolutionList() {
  if (!m_pSettings || !IsCreated()) return;
  const bool updating = std::exchange(updating_, true);
  CScanSettings& s = *m_pSettings;
  if (s.m_bHasRapidScan) {
    ShowItem(IDC_RAPID_SCAN, true);
    // Output 1 and colour moire reduction rule out rapid scan. The box is cleared and locked, but
    // the record keeps its flag, so the tick returns once neither applies.
    if (s.m_nOutput == 1 || s.m_bColorMoireReduction) {
      CheckItem(IDC_RAPID_SCAN, 0);
      EnableItem(IDC_RAPID_SCAN, false);
    } else {
      CheckItem(IDC_RAPID_SCAN, s.m_bRapidScanMode ? 1 : 0);
      EnableItem(IDC_RAPID_SCAN, true);
    }
  } else {
    // The flag must be cleared before FreeResolutionInUse reads it below, or a device without
    // rapid scan could lose its typed resolution.
    s.m_bRapidScanMode = 0;
    EnableItem(IDC_RAPID_SCAN, false);
    ShowItem(IDC_RAPID_SCAN, false);
  }

  m_pResolutionList = s.GetResolutionList(&m_nResolutionCount);
  const bool free = FreeResolutionInUse();
  if (free && s.m_bHasQualityResolution) {
    int low = 50, high = 9600;
    // Quality 1 narrows the upper limit according to the optics. With an optical resolution of 600
    // the limit is 800, so a recorded 1000 is out of range and becomes 400; with 1200 it stays.
    if (s.m_nScanQuality == 1) high = s.m_nOpticalResolution >= 1200 ? 1200 : 800;
    if ((s.m_nScanQuality == 0 || s.m_nScanQuality == 1) && (s.m_nResolution < low || s.m_nResolution > high))
      s.m_nResolution = 400;
  }
  // Both lists hold the choices; the one not in use keeps its selection for the commit.
  int matched = -1;
  // Both combos get the same rows in the same order, so the match found in the first pass is a
  // valid row in the second as well.
  for (uint32_t id : {IDC_RESOLUTION, IDC_FREE_RESOLUTION}) {
    ResetItemContent(id);
    for (int i = 0; m_pResolutionList && i < m_nResolutionCount; ++i) {
      AddItemString(id, m_pResolutionList[i].strText);
      SetItemData(id, i, m_pResolutionList[i].nValue);
      if (matched < 0 && m_pResolutionList[i].nValue == s.m_nResolution) matched = i;
    }
  }
  if (free) {
    // A typed value such as 350 may have no row. The hidden fixed list then rests on row 0, while
    // the free combo has no selection.
    SetItemSel(IDC_RESOLUTION, matched >= 0 ? matched : 0);
    SetItemSel(IDC_FREE_RESOLUTION, matched);
    // Set after the selection, because selecting a row changes the text of the edit part.
    SetItemText(IDC_FREE_RESOLUTION, std::to_string(s.m_nResolution));
  } else {
    // Where typing is not possible, a resolution missing from the list is replaced by its first
    // entry.
    if (matched < 0 && m_nResolutionCount > 0 && m_pResolutionList) {
      s.m_nResolution = m_pResolutionList[0].nValue;
      matched = 0;
    }
    SetItemSel(IDC_RESOLUTION, matched);
    SetItemSel(IDC_FREE_RESOLUTION, matched);
  }
  const uint32_t used = free ? IDC_FREE_RESOLUTION : IDC_RESOLUTION;
  const uint32_t other = free ? IDC_RESOLUTION : IDC_FREE_RESOLUTION;
  ShowItem(used, true);
  EnableItem(used, true);
  ShowItem(other, false);
  EnableItem(other, false);
  updating_ = updating;
}

void CScanDocumentDialog::FillScanPaperList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_SCAN_PAPER);
  // Copy mode fixes the output paper to entry 0 and leaves the combo empty.
  if (s.m_bCopyMode) {
    s.m_nScanPaperSize = 0;
    EnableItem(IDC_SCAN_PAPER, false);
    return;
  }
  for (int row = 0; row < kOutputPaperCount; ++row) {
    AddItemString(IDC_SCAN_PAPER, GetOutputPaperName(row));
    SetItemData(IDC_SCAN_PAPER, row, row);
  }
  // A value outside the table is shown as row 0, without changing the record.
  const int value = s.m_nScanPaperSize;
  SetItemSel(IDC_SCAN_PAPER, value >= 0 && value < kOutputPaperCount ? value : 0);
  EnableItem(IDC_SCAN_PAPER, true);
}

void CScanDocumentDialog::FillEndOfMediumList() {
  if (!m_pSettings || !IsCreated()) return;
  CScanSettings& s = *m_pSettings;
  const bool automatic = AutomaticPaper();
  ResetItemContent(IDC_END_OF_MEDIUM);
  // The choice is locked for an automatic paper, and on a device with front edge detection while
  // that detection is off. The recorded value is kept.
  if (automatic || (s.m_bHasFrontEdgeDetect && !s.m_bFrontEdgeDetecting)) {
    EnableItem(IDC_END_OF_MEDIUM, false);
  } else {
    int selected = -1;
    for (const ListEntry& e : kEndsOfMedium) {
      const int row = GetItemCount(IDC_END_OF_MEDIUM);
      AddItemString(IDC_END_OF_MEDIUM, Text(e.stringId));
      SetItemData(IDC_END_OF_MEDIUM, row, e.value);
      if (e.value == s.m_nEndOfMedium) selected = row;
    }
    if (selected < 0) {
      s.m_nEndOfMedium = 0;
      selected = 0;
    }
    SetItemSel(IDC_END_OF_MEDIUM, selected);
    EnableItem(IDC_END_OF_MEDIUM, true);
  }
  // The same condition under which FillOrientationList shows the paper-end check.
  const bool hidden = s.m_bHasScanPaperEnd && automatic;
  ShowItem(IDC_END_OF_MEDIUM, !hidden);
  ShowItem(IDC_END_OF_MEDIUM_LABEL, !hidden);
}

void CScanDocumentDialog::FillRotateList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_ROTATE);
  int selected = -1;
  for (int i = 0; i < 4; ++i) {
    AddItemString(IDC_ROTATE, std::to_string(kRotations[i]));
    SetItemData(IDC_ROTATE, i, kRotations[i]);
    if (kRotations[i] == s.m_nRotate) selected = i;
  }
  // Only quarter turns are offered, so a recorded 45 becomes 0.
  if (selected < 0) {
    s.m_nRotate = 0;
    selected = 0;
  }
  SetItemSel(IDC_ROTATE, selected);
}

void CScanDocumentDialog::SetPaperTypeText(uint32_t stringId) {
  if (!m_pSettings || !IsCreated()) return;
  const bool has = m_pSettings->m_bHasThicknessSense != 0;
  ShowItem(IDC_THICKNESS_LABEL, has);
  ShowItem(IDC_THICKNESS, has);
  if (!has) return;
  SetItemText(IDC_THICKNESS, ScanStrings().Get(stringId));
  // Paints the text at once, without waiting for the message loop to get to it.
  UpdateWindow();
}

// ---- The handlers ----

void CScanDocumentDialog::AreaChanged(uint32_t id) {
  // Without a scan dialog there is no preview to refresh; the handler's change to the record
  // stands all the same.
  if (!m_pScanDialog) return;
  m_pScanDialog->UpdatePreviewArea(TRUE);
  // The focus goes to the dialog and then back to the control the user was in, so that work there
  // can go on after the refresh.
  m_pScanDialog->SetFocus();
  FocusItem(id);
}

void CScanDocumentDialog::OnSelChangePaper() {
  CScanSettings& s = *m_pSettings;
  const int row = GetItemSel(IDC_PAPER);
  if (row < 0) return;
  // The index must be set first, since SelectedPaper and the fill steps below depend on it.
  m_nPaperIndex = static_cast<int>(GetItemData(IDC_PAPER, row));
  const PaperSizeData* paper = SelectedPaper();
  if (!paper) return;
  s.m_strPaperSizeName = paper->strName;
  // This may force a new orientation, and its swap works on the size of the former paper. The new
  // paper's size is therefore taken only afterwards, with the orientation settled.
  FillOrientationList();
  FillEndOfMediumList();
  m_dPaperWidth = paper->dWidth;
  m_dPaperLength = paper->dLength;
  if (s.m_nOrientation == 1) std::swap(m_dPaperWidth, m_dPaperLength);
  ShowPaperSize();
  EnableItem(IDC_WIDTH, paper->bUserDefined && !s.m_bFixedPaper);
  EnableItem(IDC_LENGTH, paper->bUserDefined != 0);
  // An automatic paper has no start offsets, so both are reset before UpdateOffsetControls shows
  // them.
  if (paper->bAutomatic) {
    s.m_bOffsetLeft = s.m_bOffsetTop = 0;
    s.m_dOffsetLeftSize = s.m_dOffsetTopSize = 0;
  }
  s.m_bAutoPaperSelected = paper->bAutomatic;
  {
    // UpdateOffsetControls relies on its caller for the guard.
    const bool updating = std::exchange(updating_, true);
    UpdateOffsetControls();
    updating_ = updating;
  }
  if (m_pFilePage) m_pFilePage->FillFileTypeList();
  AreaChanged(IDC_PAPER);
}

void CScanDocumentDialog::OnSelChangeOrientation() {
  CScanSettings& s = *m_pSettings;
  const int row = GetItemSel(IDC_ORIENTATION);
  if (row < 0) return;
  int orientation = static_cast<int>(GetItemData(IDC_ORIENTATION, row));
  const PaperSizeData* paper = SelectedPaper();
  // A paper too narrow to be fed upright stays at orientation 1 whatever row was picked, unless it
  // is portrait-only.
  if (paper && paper->bTooNarrow && !paper->bPortraitOnly) orientation = 1;
  // The sizes may be swapped only on a real change; picking the current row again would otherwise
  // turn 210 x 297 round while the orientation stayed.
  if (orientation != s.m_nOrientation) {
    s.m_nOrientation = orientation;
    std::swap(m_dPaperWidth, m_dPaperLength);
    ShowPaperSize();
  }
  AreaChanged(IDC_ORIENTATION);
}

void CScanDocumentDialog::OnChangeLengthEntry(uint32_t id, bool width) {
  if (updating_) return;
  double value = 0;
  // A half-typed entry is dropped quietly and the former size stays. Page -1 and limits of 0 are
  // passed here; the real limits are applied in PrepareScanArea.
  if (!ParseLengthEntry(id, -1, TRUE, &value, 0, 0)) return;
  (width ? m_dPaperWidth : m_dPaperLength) = value;
  (width ? m_strWidth : m_strLength) = GetItemText(id);
  // The typed size is written into the record's own paper list. At orientation 1 the edits are
  // swapped against the entry, so a 297 typed as width goes to dLength.
  if (m_pPaperList && m_nPaperIndex >= 0 && m_nPaperIndex < m_nPaperCount) {
    PaperSizeData& paper = m_pPaperList[m_nPaperIndex];
    // The entry keeps the portrait size.
    if (paper.bUserDefined) ((width == (m_pSettings->m_nOrientation != 1)) ? paper.dWidth : paper.dLength) = value;
  }
  AreaChanged(id);
}

void CScanDocumentDialog::OnChangeWidth() { OnChangeLengthEntry(IDC_WIDTH, true); }
void CScanDocumentDialog::OnChangeLength() { OnChangeLengthEntry(IDC_LENGTH, false); }

void CScanDocumentDialog::ResolutionChanged(uint32_t id) {
  CScanSettings& s = *m_pSettings;
  if (s.m_bHasMoireReduction) {
    // Colour moire reduction ends at 600: a change to 600 clears it, while 400 leaves it alone. As
    // it was one of the two things that lock the rapid scan box, the box can be freed unless
    // output 1 still holds it.
    if (s.m_nResolution >= 600) {
      s.m_bColorMoireReduction = 0;
      if (s.m_nOutput != 1 && s.m_bHasRapidScan) EnableItem(IDC_RAPID_SCAN, true);
    }
    // The filter page is refreshed so that it follows the flag changed here.
    if (m_pFilterPage) m_pFilterPage->UpdateControls();
  }
  AreaChanged(id);
}

void CScanDocumentDialog::OnSelChangeResolution() {
  const int row = GetItemSel(IDC_RESOLUTION);
  if (row < 0) return;
  m_pSettings->m_nResolution = static_cast<int>(GetItemData(IDC_RESOLUTION, row));
  ResolutionChanged(IDC_RESOLUTION);
}

void CScanDocumentDialog::OnSelChangeFreeResolution() {
  const int row = GetItemSel(IDC_FREE_RESOLUTION);
  if (row < 0) return;
  m_pSettings->m_nResolution = static_cast<int>(GetItemData(IDC_FREE_RESOLUTION, row));
  ResolutionChanged(IDC_FREE_RESOLUTION);
}

void CScanDocumentDialog::OnEditChangeResolution() {
  if (updating_) return;
  CScanSettings& s = *m_pSettings;
  int value = 0;
  if (!ParseIntegerEntry(IDC_FREE_RESOLUTION, -1, TRUE, &value, 0, 0)) return;
  if (s.m_bHasQualityResolution) {
    const int q = s.m_nScanQuality;
    // A number still being typed can be out of range. It is stored, but the preview and filter
    // page are left alone: with a minimum of 50, a first digit 6 ends here.
    if ((q == 0 && (value < s.m_nResolutionMin || value > s.m_nResolutionMax)) ||
        (q == 1 && (value < s.m_nResolutionMin || value > 800))) {
      s.m_nResolution = value;
      return;
    }
    s.m_nResolution = value;
    ResolutionChanged(IDC_FREE_RESOLUTION);
    SelectItemText(IDC_FREE_RESOLUTION);
    return;
  }
  // Without qualities an out-of-range number is ignored, and the record keeps the last accepted
  // one.
  if (value < s.m_nResolutionMin || value > s.m_nResolutionMax) return;
  s.m_nResolution = value;
  ResolutionChanged(IDC_FREE_RESOLUTION);
}

void CScanDocumentDialog::OnSelChangeQuality() {
  const int row = GetItemSel(IDC_QUALITY);
  if (row < 0) return;
  m_pSettings->m_nScanQuality = static_cast<int>(GetItemData(IDC_QUALITY, row));
  // Runs after the quality is stored, because the quality decides which resolution combo is shown
  // and which range holds.
  UpdateResolutionList();
  AreaChanged(IDC_QUALITY);
}

void CScanDocumentDialog::OnRapidScan() {
  CScanSettings& s = *m_pSettings;
  s.m_bRapidScanMode = !s.m_bRapidScanMode;
  // Rapid scan and colour moire reduction exclude each other. The reduction must be cleared before
  // UpdateResolutionList runs, which would otherwise untick and lock the box just clicked.
  if (s.m_bRapidScanMode) s.m_bColorMoireReduction = 0;
  if (m_pFilterPage) m_pFilterPage->UpdateControls();
  UpdateResolutionList();
}

void CScanDocumentDialog::OnOffsetX() {
  CScanSettings& s = *m_pSettings;
  s.m_bOffsetLeft = !s.m_bOffsetLeft;
  EnableItem(IDC_OFFSET_X_SIZE, s.m_bOffsetLeft != 0);
  if (s.m_bOffsetLeft) return;
  // Switching the offset off also zeroes it, so no old distance remains in the record when the box
  // is ticked again.
  s.m_dOffsetLeftSize = 0;
  const bool updating = std::exchange(updating_, true);
  // Zero reads the same in millimetres and inches, so no conversion is needed.
  SetItemText(IDC_OFFSET_X_SIZE, "0.00");
  updating_ = updating;
}

void CScanDocumentDialog::OnOffsetY() {
  CScanSettings& s = *m_pSettings;
  s.m_bOffsetTop = !s.m_bOffsetTop;
  EnableItem(IDC_OFFSET_Y_SIZE, s.m_bOffsetTop != 0);
  if (s.m_bOffsetTop) return;
  // As for the horizontal offset, the distance is dropped together with the tick.
  s.m_dOffsetTopSize = 0;
  const bool updating = std::exchange(updating_, true);
  SetItemText(IDC_OFFSET_Y_SIZE, "0.00");
  updating_ = updating;
}

void CScanDocumentDialog::OnChangeOffsetX() {
  if (updating_) return;
  double value = 0;
  // A value outside the range is ignored without a message, and the record keeps the last good
  // one. With limits of -350 and 450, typing 500 changes nothing.
  if (ParseLengthEntry(IDC_OFFSET_X_SIZE, -1, TRUE, &value, 0, 0) && value >= m_dOffsetXMin && value <= m_dOffsetXMax)
    m_pSettings->m_dOffsetLeftSize = value;
}

void CScanDocumentDialog::OnChangeOffsetY() {
  if (updating_) return;
  double value = 0;
  if (ParseLengthEntry(IDC_OFFSET_Y_SIZE, -1, TRUE, &value, 0, 0) && value >= m_dOffsetYMin && value <= m_dOffsetYMax)
    m_pSettings->m_dOffsetTopSize = value;
}

void CScanDocumentDialog::OnSelChangeScanPaper() {
  const int row = GetItemSel(IDC_SCAN_PAPER);
  // A negative row means that nothing is selected, and the record is left as it is.
  if (row >= 0) m_pSettings->m_nScanPaperSize = static_cast<int>(GetItemData(IDC_SCAN_PAPER, row));
}

void CScanDocumentDialog::OnSelChangeEndOfMedium() {
  const int row = GetItemSel(IDC_END_OF_MEDIUM);
  if (row >= 0) m_pSettings->m_nEndOfMedium = static_cast<int>(GetItemData(IDC_END_OF_MEDIUM, row));
}

void CScanDocumentDialog::OnSelChangeRotate() {
  const int row = GetItemSel(IDC_ROTATE);
  if (row >= 0) m_pSettings->m_nRotate = static_cast<int>(GetItemData(IDC_ROTATE, row));
}

// These three flip the record and do not read the box, so they depend on UpdateControls having set
// box and record alike.
void CScanDocumentDialog::OnMirror() { m_pSettings->m_bMirror = !m_pSettings->m_bMirror; }
void CScanDocumentDialog::OnInvert() { m_pSettings->m_bInvert = !m_pSettings->m_bInvert; }
void CScanDocumentDialog::OnScanPaperEnd() { m_pSettings->m_bScanPaperEnd = !m_pSettings->m_bScanPaperEnd; }

// ---- The entry readers ----

BOOL CScanDocumentDialog::ParseIntegerEntry(uint32_t id, int page, BOOL quiet, int* value, int min, int max) {
  return ReadIntegerEntry(*this, id, page, quiet, value, min, max);
}

BOOL CScanDocumentDialog::ParseLengthEntry(uint32_t id, int page, BOOL quiet, double* value, double min,
                                           double max) {
  // The page's unit goes along, so a length is read in the same unit in which FormatLength showed
  // it.
  return ReadLengthEntry(*this, id, page, quiet, value, min, max, m_nPaperUnit);
}

// ---- The commit before a scan ----

BOOL CScanDocumentDialog::PrepareScanArea(BOOL scannerOpen, BOOL noDetection) {
  // Commits resolution, paper, orientation and offsets in that order, then calls the engine. The
  // first entry that fails ends it with FALSE, and values committed before that stay in the
  // record.
  CScanSettings& s = *m_pSettings;
  // The page's place among the tabs is passed to the entry readers, now with quiet off, unlike in
  // the change handlers. It is -1 without a tab control.
  const int page = m_pTabCtrl ? m_pTabCtrl->FindPage(this) : -1;
  if (!UpdateData(true)) {
    SelectSelf();
    return FALSE;
  }
  SyncPaperList();

  // The resolution.
  auto fixedChoice = [&](int* dpi) {
    // Reads the fixed list even while it is hidden, which works because UpdateResolutionList fills
    // both combos. With no selection dpi keeps the recorded value, and the choice counts as read.
    const int row = GetItemSel(IDC_RESOLUTION);
    if (row >= 0) *dpi = static_cast<int>(GetItemData(IDC_RESOLUTION, row));
    return TRUE;
  };
  int dpi = s.m_nResolution;
  BOOL read = TRUE;
  if (s.m_bHasFreeResolution && s.m_nOutput != 1 && !s.m_bRapidScanMode) {
    // Model 45 picks from the list although it reports free resolution, in line with
    // FreeResolutionInUse when the device has qualities.
    if (m_nModel == 45) {
      read = fixedChoice(&dpi);
    } else if (s.m_bHasQualityResolution) {
      // Quality 0 uses the device's own range, quality 1 runs from 50 to 800, or to 1200 with
      // optics of at least 1200, and other qualities use the list. At quality 1 an entry of 1000
      // fits with optics of 1200 but not with 600.
      if (s.m_nScanQuality == 0)
        read = ParseIntegerEntry(IDC_FREE_RESOLUTION, page, FALSE, &dpi, s.m_nResolutionMin, s.m_nResolutionMax);
      else if (s.m_nScanQuality == 1)
        read = ParseIntegerEntry(IDC_FREE_RESOLUTION, page, FALSE, &dpi, 50,
                                 s.m_nOpticalResolution >= 1200 ? 1200 : 800);
      else
        read = fixedChoice(&dpi);
    } else {
      read = ParseIntegerEntry(IDC_FREE_RESOLUTION, page, FALSE, &dpi, s.m_nResolutionMin, s.m_nResolutionMax);
    }
  } else {
    read = fixedChoice(&dpi);
  }
  if (!read) return FALSE;
  s.m_nResolution = dpi;

  // The paper, and the size of a user-defined one.
  const int row = GetItemSel(IDC_PAPER);
  if (row >= 0) {
    m_nPaperIndex = static_cast<int>(GetItemData(IDC_PAPER, row));
    s.m_strPaperSizeName = GetItemText(IDC_PAPER);
  }
  const PaperSizeData* paper = SelectedPaper();
  // This only checks the limits: the parsed numbers are dropped, because OnChangeLengthEntry
  // already stored the size while it was typed.
  if (paper && paper->bUserDefined) {
    double width = 0, length = 0;
    if (!ParseLengthEntry(IDC_WIDTH, page, FALSE, &width, s.m_dWidthMin, s.m_dWidthMax)) return FALSE;
    if (!ParseLengthEntry(IDC_LENGTH, page, FALSE, &length, s.m_dLengthMin, s.m_dLengthMax)) return FALSE;
  }
  const bool automatic = paper && paper->bAutomatic;
  // For an automatic paper the orientation combo is empty, so the recorded orientation is kept.
  if (!automatic) {
    const int o = GetItemSel(IDC_ORIENTATION);
    if (o >= 0) s.m_nOrientation = static_cast<int>(GetItemData(IDC_ORIENTATION, o));
  }

  // The start offsets.
  if (s.m_bHasOffset) {
    double offset = 0;
    // Only ticked offsets are read; OnOffsetX and OnOffsetY set the others to 0 when they were
    // switched off.
    if (s.m_bOffsetLeft) {
      if (!ParseLengthEntry(IDC_OFFSET_X_SIZE, page, FALSE, &offset, m_dOffsetXMin, m_dOffsetXMax)) return FALSE;
      s.m_dOffsetLeftSize = offset;
    }
    if (s.m_bOffsetTop) {
      if (!ParseLengthEntry(IDC_OFFSET_Y_SIZE, page, FALSE, &offset, m_dOffsetYMin, m_dOffsetYMax)) return FALSE;
      s.m_dOffsetTopSize = offset;
    }
  }

  // Measuring the sheet, the area and its limits.
  if (!m_pScanDialog) return FALSE;
  CScanEngine& engine = m_pScanDialog->m_engine;
  // The engine may rebuild the paper list, so paper must not be used after this call. The flag
  // automatic is a copy and remains valid.
  const BOOL ok = engine.PrepareScanArea(scannerOpen, noDetection);
  SyncPaperList();
  // The size of an automatic paper comes from the engine, so the edits and the preview are brought
  // up to date with it. Without detection they keep what they show.
  if (ok && automatic && !noDetection) {
    m_dPaperWidth = engine.m_dPaperWidth;
    m_dPaperLength = engine.m_dPaperLength;
    ShowPaperSize();
    m_pScanDialog->UpdatePreviewArea(TRUE);
    m_pScanDialog->SetFocus();
  }
  return ok;
}

}  // namespace scan
