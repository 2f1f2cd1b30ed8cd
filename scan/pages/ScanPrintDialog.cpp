/*
 * Runs the print page of the scan dialog: it fills the printer, paper, scale and margin controls
 * from the shared settings and writes the user's choices back into them. A choice flows down from
 * printer to paper, printer metrics and scale, so a handler refills what depends on its change and
 * then ends in LayoutChanged, which refreshes the preview and recomputes the layout. While code
 * fills the controls, updating_ is set so that the scale and margin handlers don't take those
 * texts for user input. ValidateSettings makes the last check of the entries and can refuse them.
 */
#include "scan/pages/ScanPrintDialog.h"

#include <algorithm>
#include <utility>

#include "app/FrameOptions.h"
#include "platform/print/PrintSystem.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/PrintDialog.h"
#include "scan/ScanPrintLayout.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/PageEntries.h"
#include "scan/pages/ScanDocumentDialog.h"
#include "scan/pages/ScanImageDialog.h"
#include "scan/pages/ScanOptionTabCtrl.h"

namespace scan {
namespace {

using ui::ControlKind;
using D = CScanPrintDialog;

constexpr int kIdsMillimetre = 291;
constexpr int kIdsInch = 295;
// Percentages offered in the list. The combo is editable, so any other value from kMinScale to
// kMaxScale can be typed.
constexpr int kScalePresets[] = {25, 50, 100, 200, 400};
constexpr size_t kPaperNameChars = 64;

// The spin carries UDS_AUTOBUDDY, which pairs it with the control listed just before it, so it
// must stay directly after the copies edit. The "mm" texts are placeholders until OnInitDialog
// sets the unit.
ui::DialogTemplate PrintTemplate() {
  return ui::DialogTemplate{
      D::IDD,
      "",
      275,
      249,
      {
          {D::IDC_PRINTER_LABEL, ControlKind::Static, "プリンタ(&N):", {7, 9, 60, 8}},
          {D::IDC_PRINTER, ControlKind::Combo, "", {70, 7, 140, 100}, ui::CBS_DROPDOWNLIST},
          {D::IDC_PROPERTIES, ControlKind::Push, "プロパティ(&P)", {214, 6, 54, 14}},
          {D::IDC_PAPER_LABEL, ControlKind::Static, "用紙サイズ(&Z):", {7, 29, 60, 8}},
          {D::IDC_PAPER, ControlKind::Combo, "", {70, 27, 140, 100}, ui::CBS_DROPDOWNLIST},
          {D::IDC_SCALE_LABEL, ControlKind::Static, "拡大/縮小率(&S):", {7, 49, 60, 8}},
          {D::IDC_SCALE, ControlKind::Combo, "", {70, 47, 50, 100}},
          {D::IDC_PERCENT, ControlKind::Static, "%", {124, 49, 10, 8}},
          {D::IDC_SCALE_FIT, ControlKind::Check, "用紙に合わせる(&A)", {140, 48, 110, 10}},
          {D::IDC_COPIES_LABEL, ControlKind::Static, "コピー枚数(&C):", {7, 69, 60, 8}},
          {D::IDC_COPIES, ControlKind::Edit, "", {70, 67, 40, 12}},
          {D::IDC_COPIES_SPIN, ControlKind::Spin, "", {110, 67, 10, 12}, ui::UDS_SETBUDDYINT | ui::UDS_AUTOBUDDY},
          {D::IDC_POSITION_GROUP, ControlKind::Group, "位置:", {7, 88, 261, 64}},
          {D::IDC_CENTER, ControlKind::Check, "用紙の中央(&E)", {14, 101, 120, 10}},
          {D::IDC_LEFT_LABEL, ControlKind::Static, "左余白(&L):", {14, 118, 50, 8}},
          {D::IDC_LEFT, ControlKind::Edit, "", {70, 116, 50, 12}},
          {D::IDC_LEFT_UNIT, ControlKind::Static, "mm", {124, 118, 24, 8}},
          {D::IDC_TOP_LABEL, ControlKind::Static, "上余白(&T):", {14, 135, 50, 8}},
          {D::IDC_TOP, ControlKind::Edit, "", {70, 133, 50, 12}},
          {D::IDC_TOP_UNIT, ControlKind::Static, "mm", {124, 135, 24, 8}},
      }};
}

}  // namespace

CScanPrintDialog::CScanPrintDialog() : CScanPage(PrintTemplate()) {}

// The copies edit has no handler here: its number reaches the settings through DoDataExchange when
// ValidateSettings runs.
const ui::CommandMap& CScanPrintDialog::Commands() const {
  static const ui::CommandMap map(CScanPage::Commands(), {
      ui::OnNotify(IDC_PRINTER, ui::CBN_SELCHANGE, &CScanPrintDialog::OnSelChangePrinter),
      ui::OnNotify(IDC_PROPERTIES, ui::BN_CLICKED, &CScanPrintDialog::OnProperties),
      ui::OnNotify(IDC_PAPER, ui::CBN_SELCHANGE, &CScanPrintDialog::OnSelChangePaper),
      ui::OnNotify(IDC_SCALE, ui::CBN_SELCHANGE, &CScanPrintDialog::OnSelChangeScale),
      ui::OnNotify(IDC_SCALE, ui::CBN_EDITCHANGE, &CScanPrintDialog::OnEditScale),
      ui::OnNotify(IDC_SCALE_FIT, ui::BN_CLICKED, &CScanPrintDialog::OnScaleFit),
      ui::OnNotify(IDC_CENTER, ui::BN_CLICKED, &CScanPrintDialog::OnCenter),
      ui::OnNotify(IDC_LEFT, ui::EN_CHANGE, &CScanPrintDialog::OnChangeLeft),
      ui::OnNotify(IDC_TOP, ui::EN_CHANGE, &CScanPrintDialog::OnChangeTop),
  });
  return map;
}

bool CScanPrintDialog::OnInitDialog() {
  // The old value is kept and put back, not simply cleared, so guarded methods can call each
  // other: an inner one doesn't lift the guard of its caller.
  const bool updating = std::exchange(updating_, true);
  Dialog::OnInitDialog();
  // The unit affects only how margins are shown and read; the settings keep them in millimetres.
  m_nPaperUnit = kelda::GetFrameOptions().paperUnit;
  const std::string_view unit = ScanStrings().Get(m_nPaperUnit == 1 ? kIdsInch : kIdsMillimetre);
  SetItemText(IDC_LEFT_UNIT, unit);
  SetItemText(IDC_TOP_UNIT, unit);
  SetItemRange(IDC_COPIES_SPIN, kMinCopies, kMaxCopies);
  updating_ = updating;
  UpdateControls();
  return true;
}

// Text stores the number before Range tests it, so a refused count is already in the settings.
// ValidateSettings relies on this to see that the copies field is at fault.
void CScanPrintDialog::DoDataExchange(ui::DataExchange& dx) {
  CScanSettings& s = *m_pSettings;
  dx.Check(IDC_SCALE_FIT, s.m_bScaleFit);
  dx.Check(IDC_CENTER, s.m_bOffsetCenter);
  dx.Text(IDC_COPIES, s.m_nCopies);
  dx.Range(IDC_COPIES, s.m_nCopies, kMinCopies, kMaxCopies);
}

// Rebuilds the page from the settings. The printer list comes first because it may replace a
// stored printer that is gone, and FillPaperArray looks papers up by that name. The paper list
// precedes the scale list because it sets the paper size in the settings that FitScalePercent is
// given.
void CScanPrintDialog::UpdateControls() {
  if (!m_pSettings) return;
  const bool updating = std::exchange(updating_, true);
  if (m_ppPrinterInfo.empty()) FillPrinterList();
  if (!papersBuilt_) FillPaperArray();
  FillPaperList();
  FillScaleList();
  ShowMargins();
  CheckItem(IDC_SCALE_FIT, m_pSettings->m_bScaleFit ? 1 : 0);
  CheckItem(IDC_CENTER, m_pSettings->m_bOffsetCenter ? 1 : 0);
  SetItemText(IDC_COPIES, std::to_string(m_pSettings->m_nCopies));
  updating_ = updating;
  CalcPrintLayout();
}

void CScanPrintDialog::CalcPrintLayout() {
  if (!m_pSettings) return;
  const double w = m_pDocumentPage ? m_pDocumentPage->m_dPaperWidth : 0;
  const double l = m_pDocumentPage ? m_pDocumentPage->m_dPaperLength : 0;
  // The scan:: prefix is needed: the member of the same name hides the free function. Without a
  // document page the paper size is passed as 0 x 0.
  scan::CalcPrintLayout(*m_pSettings, w, l);
}

// m_ppPrinterInfo runs parallel to the system's destinations and holds null where no info was
// available, while the combo has no row for those. The item data links the two: with three
// printers and no info for the second, rows 0 and 1 carry 0 and 2.
void CScanPrintDialog::FillPrinterList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_PRINTER);
  m_nPrinterCount = 0;
  m_nCurPrinter = -1;
  m_ppPrinterInfo.clear();
  const std::vector<plat::PrintDestination> printers = plat::ThePrintSystem().Destinations();
  if (printers.empty()) return;
  m_nPrinterCount = static_cast<int>(printers.size());
  int selected = -1;
  for (size_t i = 0; i < printers.size(); ++i) {
    std::unique_ptr<PrinterInfo> info = CScanSettings::GetPrinterInfo(printers[i].Name().c_str());
    if (info) {
      const int row = GetItemCount(IDC_PRINTER);
      AddItemString(IDC_PRINTER, info->printerName);
      ui::SetItemData(*this, IDC_PRINTER, row, static_cast<intptr_t>(i));
      if (info->printerName == s.m_strPrinter) {
        m_nCurPrinter = static_cast<int>(i);
        selected = row;
        m_strPort = info->portName;
        m_strDriver = info->driverName;
      }
    }
    m_ppPrinterInfo.push_back(std::move(info));
  }
  if (m_nCurPrinter < 0) {
    // The stored printer is gone: the first one with its defaults.
    for (size_t i = 0; i < m_ppPrinterInfo.size(); ++i) {
      if (!m_ppPrinterInfo[i]) continue;
      m_nCurPrinter = static_cast<int>(i);
      // Row 0 is right even if i is not 0, since printers without info got no row.
      selected = 0;
      break;
    }
    if (m_nCurPrinter < 0) {
      m_nPrinterCount = 0;
      return;
    }
    const PrinterInfo& info = *m_ppPrinterInfo[static_cast<size_t>(m_nCurPrinter)];
    s.m_strPrinter = info.printerName;
    m_strPort = info.portName;
    m_strDriver = info.driverName;
    s.SetDevNames(m_strDriver.c_str(), s.m_strPrinter.c_str(), m_strPort.c_str());
    s.CreateDevMode(s.m_strPrinter.c_str(), nullptr);
  } else if (!s.LockDevNames()) {
    // The stored printer exists but its device names don't: they are rebuilt, and a mode is
    // created only if there is none, so one already held keeps its choices.
    s.SetDevNames(m_strDriver.c_str(), s.m_strPrinter.c_str(), m_strPort.c_str());
    if (!s.LockDevMode()) s.CreateDevMode(s.m_strPrinter.c_str(), nullptr);
  }
  SetItemSel(IDC_PRINTER, selected);
}

// papersBuilt_ becomes true only when papers were found, so UpdateControls tries again after a
// failed lookup. Sizes arrive in tenths of a millimetre: 2100 becomes 210.0.
void CScanPrintDialog::FillPaperArray() {
  m_pPapers.clear();
  papersBuilt_ = false;
  const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(m_pSettings->m_strPrinter);
  if (!d || d->papers.empty()) return;
  for (const plat::PrintPaper& p : d->papers) {
    PrintPaperEntry e;
    e.m_strName = p.name.substr(0, kPaperNameChars);
    e.m_nPaperId = p.code;
    e.m_dWidth = p.width / 10.0;
    e.m_dLength = p.length / 10.0;
    m_pPapers.push_back(std::move(e));
  }
  papersBuilt_ = true;
}

// The device context is made from the settings as they stand, so callers store the new printer,
// paper or mode first. It lives only for this call.
void CScanPrintDialog::ReadMetrics(bool keepResolution) {
  CScanPrinterDC dc;
  m_pSettings->CreatePrinterDC(dc);
  ReadPrinterMetrics(*m_pSettings, dc, !keepResolution);
}

// Works from the selected row and m_nOrientation, so both must be set before the call. Rows match
// m_pPapers one to one. A 210 x 297 paper in landscape gives width 297 and length 210; with no row
// selected both become 0.
void CScanPrintDialog::SetPaperSizes() {
  CScanSettings& s = *m_pSettings;
  const int row = GetItemSel(IDC_PAPER);
  if (row < 0 || static_cast<size_t>(row) >= m_pPapers.size()) {
    s.m_dPrintPaperWidth = s.m_dPrintPaperLength = 0;
    return;
  }
  const PrintPaperEntry& e = m_pPapers[static_cast<size_t>(row)];
  const bool portrait = m_nOrientation == plat::DMORIENT_PORTRAIT;
  s.m_dPrintPaperWidth = portrait ? e.m_dWidth : e.m_dLength;
  s.m_dPrintPaperLength = portrait ? e.m_dLength : e.m_dWidth;
}

// Picks the row by the stored paper code, then by the code in the printer mode, then takes the
// first paper and stores its code. If two papers share a code, the first one wins.
void CScanPrintDialog::FillPaperList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_PAPER);
  int selected = -1;
  for (size_t i = 0; i < m_pPapers.size(); ++i) {
    AddItemString(IDC_PAPER, m_pPapers[i].m_strName);
    ui::SetItemData(*this, IDC_PAPER, static_cast<int>(i), m_pPapers[i].m_nPaperId);
    if (selected < 0 && m_pPapers[i].m_nPaperId == s.m_nPrintPaperSize) selected = static_cast<int>(i);
  }
  const plat::PrintMode* mode = s.LockDevMode();
  if (selected < 0 && mode) {
    for (size_t i = 0; i < m_pPapers.size(); ++i)
      if (m_pPapers[i].m_nPaperId == mode->paperSize) {
        selected = static_cast<int>(i);
        break;
      }
  }
  if (selected < 0 && !m_pPapers.empty()) {
    selected = 0;
    s.m_nPrintPaperSize = m_pPapers[0].m_nPaperId;
  }
  // No papers at all: nothing is selected and the stored code stays.
  if (selected >= 0) SetItemSel(IDC_PAPER, selected);
  // The orientation must be known before SetPaperSizes, which swaps width and length by it.
  m_nOrientation = mode && mode->Landscape() ? plat::DMORIENT_LANDSCAPE : plat::DMORIENT_PORTRAIT;
  ReadMetrics(false);
  SetPaperSizes();
}

// With fit on, the box shows the computed percentage and is disabled; m_nScale is not written
// here, so the user's own scale can return when fit is switched off.
void CScanPrintDialog::FillScaleList() {
  CScanSettings& s = *m_pSettings;
  const bool updating = std::exchange(updating_, true);
  ResetItemContent(IDC_SCALE);
  if (s.m_bScaleFit) {
    const double w = m_pDocumentPage ? m_pDocumentPage->m_dPaperWidth : 0;
    const double l = m_pDocumentPage ? m_pDocumentPage->m_dPaperLength : 0;
    SetItemText(IDC_SCALE, std::to_string(FitScalePercent(s, w, l)));
    EnableItem(IDC_SCALE, false);
  } else {
    int selected = 0;
    for (size_t i = 0; i < std::size(kScalePresets); ++i) {
      AddItemString(IDC_SCALE, std::to_string(kScalePresets[i]));
      ui::SetItemData(*this, IDC_SCALE, static_cast<int>(i), kScalePresets[i]);
      if (kScalePresets[i] == s.m_nScale) selected = static_cast<int>(i);
    }
    SetItemSel(IDC_SCALE, selected);
    // The text is set after the selection because selecting a row puts its preset in the box. A
    // scale of 75 matches no preset, so row 0 is selected and its 25 is then replaced by 75.
    SetItemText(IDC_SCALE, std::to_string(s.m_nScale));
    EnableItem(IDC_SCALE, true);
  }
  updating_ = updating;
}

// Centred output blanks and disables both fields but leaves the stored offsets alone, so they
// reappear when centring is switched off.
void CScanPrintDialog::ShowMargins() {
  const CScanSettings& s = *m_pSettings;
  const bool updating = std::exchange(updating_, true);
  const bool free = !s.m_bOffsetCenter;
  auto shown = [&](double mm) { return FixedTwo(m_nPaperUnit == 1 ? InchHundredths(mm) : mm); };
  SetItemText(IDC_LEFT, free ? shown(s.m_dPrintOffsetLeft) : "");
  SetItemText(IDC_TOP, free ? shown(s.m_dPrintOffsetTop) : "");
  EnableItem(IDC_LEFT, free);
  EnableItem(IDC_TOP, free);
  updating_ = updating;
}

// Typing handlers pass page -1, quiet TRUE and zero limits, then test the range themselves;
// ValidateSettings passes the real page, FALSE and the real limits.
BOOL CScanPrintDialog::ParseIntegerEntry(uint32_t id, int page, BOOL quiet, int* value, int min, int max) {
  return ReadIntegerEntry(*this, id, page, quiet, value, min, max);
}

BOOL CScanPrintDialog::ParseLengthEntry(uint32_t id, int page, BOOL quiet, double* value, double min, double max) {
  return ReadLengthEntry(*this, id, page, quiet, value, min, max, m_nPaperUnit);
}

// The common end of the change handlers. The focus goes to the dialog and must be handed back to
// control `id`, or typing in a field would break off after each character.
void CScanPrintDialog::LayoutChanged(uint32_t id) {
  if (m_pScanDialog) {
    m_pScanDialog->UpdatePreviewArea(TRUE);
    m_pScanDialog->SetFocus();
  }
  CalcPrintLayout();
  FocusItem(id);
}

void CScanPrintDialog::OnSelChangePrinter() {
  CScanSettings& s = *m_pSettings;
  const int row = GetItemSel(IDC_PRINTER);
  if (row < 0) return;
  const int index = static_cast<int>(GetItemData(IDC_PRINTER, row));
  // Choosing the current printer again stops here, so its mode is not replaced by a fresh one.
  if (index == m_nCurPrinter || index < 0 || static_cast<size_t>(index) >= m_ppPrinterInfo.size() ||
      !m_ppPrinterInfo[static_cast<size_t>(index)])
    return;
  m_nCurPrinter = index;
  const PrinterInfo& info = *m_ppPrinterInfo[static_cast<size_t>(index)];
  s.m_strPrinter = info.printerName;
  m_strPort = info.portName;
  m_strDriver = info.driverName;
  s.SetDevNames(m_strDriver.c_str(), s.m_strPrinter.c_str(), m_strPort.c_str());
  s.CreateDevMode(s.m_strPrinter.c_str(), nullptr);
  // The new printer's own paper code replaces the old one before FillPaperList looks for it.
  if (const plat::PrintMode* mode = s.LockDevMode()) s.m_nPrintPaperSize = mode->paperSize;
  FillPaperArray();
  FillPaperList();
  FillScaleList();
  LayoutChanged(IDC_PRINTER);
}

// Edits a copy and returns a new mode that the caller owns, or null if the printer is not found or
// the dialog is cancelled. The current mode is the starting point only when its spec and driver
// versions match the printer's defaults; otherwise the defaults are used.
plat::DevModeHandle CScanPrintDialog::ShowPrinterProperties(const plat::PrintMode* current) {
  const std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(m_pSettings->m_strPrinter);
  if (!d) return nullptr;
  plat::PrintMode mode = d->defaultMode;
  mode.deviceName = d->Name();
  if (current && current->specVersion == mode.specVersion && current->driverVersion == mode.driverVersion) {
    mode = *current;
  }
  plat::PrintNames names = d->names;
  if (ui::CurrentPrintDialogs().RunPrinterProperties(names, mode) != ui::IDOK) return nullptr;
  return std::make_unique<plat::PrintMode>(mode);
}

void CScanPrintDialog::OnProperties() {
  CScanSettings& s = *m_pSettings;
  if (m_pScanDialog) m_pScanDialog->EnableWindow(false);
  plat::DevModeHandle changed = ShowPrinterProperties(s.LockDevMode());
  // Enabled again before the test for a cancelled dialog, or cancelling would leave the scan
  // dialog disabled.
  if (m_pScanDialog) m_pScanDialog->EnableWindow(true);
  if (!changed) return;
  // Read before the handle is moved into the settings, which leaves `changed` null.
  s.m_nPrintPaperSize = changed->paperSize;
  s.SetDevModeHandle(std::move(changed));
  FillPaperList();
  FillScaleList();
  LayoutChanged(IDC_PROPERTIES);
}

void CScanPrintDialog::OnSelChangePaper() {
  CScanSettings& s = *m_pSettings;
  const int row = GetItemSel(IDC_PAPER);
  if (row < 0 || static_cast<size_t>(row) >= m_pPapers.size()) return;
  const PrintPaperEntry& e = m_pPapers[static_cast<size_t>(row)];
  s.m_nPrintPaperSize = static_cast<int>(GetItemData(IDC_PAPER, row));
  if (plat::PrintMode* mode = s.LockDevMode()) {
    // These flags mark which members of the mode are set. Sizes go back to tenths of a millimetre,
    // capped to fit 16 bits: 297 mm becomes 2970, while 5000 mm would be 50000 and is held at
    // 32767.
    mode->fields |= plat::DM_PAPERSIZE | plat::DM_PAPERLENGTH | plat::DM_PAPERWIDTH;
    mode->paperSize = static_cast<int16_t>(s.m_nPrintPaperSize);
    mode->paperWidth = static_cast<int16_t>(std::min(e.m_dWidth * 10, 32767.0));
    mode->paperLength = static_cast<int16_t>(std::min(e.m_dLength * 10, 32767.0));
    mode->paperName = e.m_strName;
  }
  // Must follow the change to the mode. Passing true keeps the resolution, as only the paper has
  // changed.
  ReadMetrics(true);
  SetPaperSizes();
  FillScaleList();
  LayoutChanged(IDC_PAPER);
}

void CScanPrintDialog::OnSelChangeScale() {
  if (updating_) return;
  const int row = GetItemSel(IDC_SCALE);
  if (row < 0) return;
  m_pSettings->m_nScale = static_cast<int>(GetItemData(IDC_SCALE, row));
  LayoutChanged(IDC_SCALE);
}

// A half-typed or out-of-range number leaves the last good scale in place. The list is not
// refilled here, since that would rewrite the text under the user's cursor.
void CScanPrintDialog::OnEditScale() {
  if (updating_) return;
  int value = 0;
  if (ParseIntegerEntry(IDC_SCALE, -1, TRUE, &value, 0, 0) && value >= kMinScale && value <= kMaxScale)
    m_pSettings->m_nScale = value;
  LayoutChanged(IDC_SCALE);
}

// The setting is flipped, not read from the box, so the two must start out equal; UpdateControls
// sets the box from the setting.
void CScanPrintDialog::OnScaleFit() {
  m_pSettings->m_bScaleFit = !m_pSettings->m_bScaleFit;
  CalcPrintLayout();
  FillScaleList();
  LayoutChanged(IDC_SCALE_FIT);
}

void CScanPrintDialog::OnCenter() {
  m_pSettings->m_bOffsetCenter = !m_pSettings->m_bOffsetCenter;
  ShowMargins();
  FillScaleList();
  LayoutChanged(IDC_CENTER);
}

// Stores only a value that parses and lies within 0 to kMaxMargin. ShowMargins is not called, as
// it would overwrite the text being typed; the scale list is refilled to bring the fit percentage
// up to date.
void CScanPrintDialog::OnChangeLeft() {
  if (updating_) return;
  double value = 0;
  if (ParseLengthEntry(IDC_LEFT, -1, TRUE, &value, 0, 0) && value >= 0 && value <= kMaxMargin)
    m_pSettings->m_dPrintOffsetLeft = value;
  FillScaleList();
  LayoutChanged(IDC_LEFT);
}

void CScanPrintDialog::OnChangeTop() {
  if (updating_) return;
  double value = 0;
  if (ParseLengthEntry(IDC_TOP, -1, TRUE, &value, 0, 0) && value >= 0 && value <= kMaxMargin)
    m_pSettings->m_dPrintOffsetTop = value;
  FillScaleList();
  LayoutChanged(IDC_TOP);
}

// Checks the entries in the order copies, scale, margins and stops at the first bad one. With no
// tab control the page is -1.
BOOL CScanPrintDialog::ValidateSettings() {
  CScanSettings& s = *m_pSettings;
  const int page = m_pTabCtrl ? m_pTabCtrl->FindPage(this) : -1;
  if (!UpdateData(true)) {
    // The page is brought forward first so that the field focused next is on the visible tab.
    if (page != -1 && m_pTabCtrl) m_pTabCtrl->SelectPage(page);
    if (s.m_nCopies < kMinCopies || s.m_nCopies > kMaxCopies) {
      SelectItemText(IDC_COPIES);
      FocusItem(IDC_COPIES);
    }
    return FALSE;
  }
  int scale = 0;
  // The number is only checked: OnEditScale or OnSelChangeScale has already stored it. With fit
  // on, the box holds a computed value and is not checked.
  if (!s.m_bScaleFit && !ParseIntegerEntry(IDC_SCALE, page, FALSE, &scale, kMinScale, kMaxScale)) return FALSE;
  if (s.m_bOffsetCenter) {
    // The margin fields are blank when centred, so parsing is skipped and the offsets are set to
    // 0; margins typed earlier are lost at this point.
    s.m_dPrintOffsetLeft = s.m_dPrintOffsetTop = 0;
    return TRUE;
  }
  double left = 0, top = 0;
  if (!ParseLengthEntry(IDC_LEFT, page, FALSE, &left, 0, kMaxMargin)) return FALSE;
  if (!ParseLengthEntry(IDC_TOP, page, FALSE, &top, 0, kMaxMargin)) return FALSE;
  return TRUE;
}

}  // namespace scan
