/*
 * Shows and edits the scan options kept in the shared settings record: speed, batch and continuous
 * scanning, loading and its delay, front edge detection and ejection. UpdateControls carries the
 * record to the controls and hides what the scanner does not have, so it has to run after the
 * record is changed elsewhere. The handlers go the other way: they write the record and, for
 * loading and front edge changes, pass the new mode to the scanner through SendStageMode.
 * ValidateSettings checks the typed delay and brings the page forward when it is wrong. The
 * handlers use m_pSettings unchecked, so it must be set before they can run.
 */
#include "scan/pages/ScanOptionDialog.h"

#include <cctype>

#include "platform/ui/ControlItems.h"
#include "scan/ScanExports.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanOptionTabCtrl.h"

namespace scan {
namespace {

using ui::ControlKind;

constexpr uint32_t kMessageStyle = ui::MB_OK | ui::MB_ICONEXCLAMATION;
constexpr int kIdsEnterInteger = 1119;
constexpr int kIdsEnterIntegerRange = 1118;

// Lays out the controls for every scanner; those that do not apply are hidden later by
// UpdateControls and its helpers.
ui::DialogTemplate OptionTemplate() {
  using D = CScanOptionDialog;
  return ui::DialogTemplate{
      D::IDD,
      "",
      275,
      249,
      {
          {D::IDC_SPEED_GROUP, ControlKind::Group, "スキャナのスピード(&P):", {7, 7, 261, 46}},
          {D::IDC_SPEED, ControlKind::Slider, "", {40, 20, 195, 20}},
          {D::IDC_SPEED_LOW, ControlKind::Static, "低速", {238, 24, 26, 8}},
          {D::IDC_SPEED_STANDARD, ControlKind::Static, "標準", {14, 24, 24, 8}},
          {D::IDC_BATCH, ControlKind::Check, "バッチスキャン(&B)", {14, 62, 150, 10}},
          {D::IDC_CONTINUOUS, ControlKind::Check, "連続でスキャンする(&C)", {14, 78, 150, 10}},
          {D::IDC_FRONT_EDGE, ControlKind::Check, "原稿の先端検出を行う(&F)", {14, 94, 180, 10}},
          {D::IDC_MANUAL_LOADING, ControlKind::Check, "マニュアルローディング(&L)", {14, 110, 150, 10}},
          {D::IDC_DELAY_LABEL, ControlKind::Static, "遅延時間(&I):", {26, 128, 60, 8}},
          {D::IDC_DELAY, ControlKind::Edit, "", {90, 126, 40, 12}},
          {D::IDC_EJECT_LABEL, ControlKind::Static, "自動排出(&E):", {14, 150, 60, 8}},
          {D::IDC_EJECT, ControlKind::Combo, "", {78, 147, 90, 14}, ui::CBS_DROPDOWNLIST},
      }};
}

struct EjectMode {
  int stringId;
  int value;
};
// The order here is the order of the rows, in which 4 comes before 3. Row and value therefore
// differ, and the value travels as item data.
constexpr EjectMode kEjectModes[] = {{994, 0}, {998, 1}, {997, 2}, {995, 4}, {996, 3}};

// True for an empty text as well, so callers test for that separately. The unsigned char keeps
// bytes above 127, as in Japanese text, within the range that isalnum accepts.
bool OnlyDigits(const std::string& text) {
  for (unsigned char c : text)
    if (!std::isalnum(c) || std::isalpha(c)) return false;
  return true;
}

// The digits' value, capped so that a long run of digits stays out of range.
int DigitsValue(const std::string& text) {
  // Expects a text that OnlyDigits has passed.
  long long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Tested after each digit, so value cannot overflow: "99999999999" stops at the seventh digit,
    // 9999999, and gives 1000000.
    if (value > 1000000) return 1000000;
  }
  return static_cast<int>(value);
}

}  // namespace

CScanOptionDialog::CScanOptionDialog() : CScanPage(OptionTemplate()) {}

const ui::CommandMap& CScanOptionDialog::Commands() const {
  // Built once and shared by all instances, with the base page's map as its parent. The speed
  // slider is not listed, as it reports through OnHScrollItem.
  static const ui::CommandMap map(CScanPage::Commands(), {
      ui::OnNotify(IDC_CONTINUOUS, ui::BN_CLICKED, &CScanOptionDialog::OnContinuousScan),
      ui::OnNotify(IDC_BATCH, ui::BN_CLICKED, &CScanOptionDialog::OnBatchScan),
      ui::OnNotify(IDC_MANUAL_LOADING, ui::BN_CLICKED, &CScanOptionDialog::OnManualLoading),
      ui::OnNotify(IDC_FRONT_EDGE, ui::BN_CLICKED, &CScanOptionDialog::OnFrontEdgeDetect),
      ui::OnNotify(IDC_DELAY, ui::EN_CHANGE, &CScanOptionDialog::OnChangeLoadingDelay),
      ui::OnNotify(IDC_EJECT, ui::CBN_SELCHANGE, &CScanOptionDialog::OnSelChangeEject),
  });
  return map;
}

bool CScanOptionDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  UpdateControls();
  return true;
}

// Speed, ejection and the front edge box are not exchanged here. Their handlers write the record
// directly, and UpdateControls fills them.
void CScanOptionDialog::DoDataExchange(ui::DataExchange& dx) {
  CScanSettings& s = *m_pSettings;
  dx.Check(IDC_BATCH, s.m_bBatchScan);
  dx.Check(IDC_CONTINUOUS, s.m_bContinueScan);
  dx.Check(IDC_MANUAL_LOADING, s.m_bManualLoading);
  dx.Text(IDC_DELAY, s.m_nAutoLoadingDelay);
}

// Opens the scanner for this one mode and closes it again. The callers pass 0 for manual loading,
// a delay for automatic loading, and -2 or -1 for front edge detection on or off. If the open
// fails the mode is not sent, while the record keeps the user's choice.
void CScanOptionDialog::SendStageMode(int mode) {
  if (!m_pExports) return;
  NKScannerInfo info{};
  if (m_pExports->NKOpen(m_pSettings->m_strDeviceName.c_str(), m_pSettings->m_nScsiId, &info) != 0) return;
  m_pExports->NKSetStageMode(static_cast<int16_t>(mode));
  m_pExports->NKClose();
}

void CScanOptionDialog::UpdateSpeedControls() {
  const CScanSettings& s = *m_pSettings;
  if (s.m_bHasScanSpeed) {
    SetItemRange(IDC_SPEED, s.m_rangeScanSpeed.m_nMin, s.m_rangeScanSpeed.m_nMax);
    ui::SetSliderSteps(*this, IDC_SPEED, 1, 1, 1);
    SetItemPos(IDC_SPEED, s.m_nScanSpeed);
    return;
  }
  // Without a speed setting the whole group goes, labels included; disabling as well as hiding
  // keeps the keyboard from reaching it.
  for (uint32_t id : {IDC_SPEED_GROUP, IDC_SPEED, IDC_SPEED_LOW, IDC_SPEED_STANDARD}) {
    EnableItem(id, false);
    ShowItem(id, false);
  }
}

void CScanOptionDialog::FillEjectList() {
  CScanSettings& s = *m_pSettings;
  ResetItemContent(IDC_EJECT);
  if (!s.m_bHasAutoEject) {
    for (uint32_t id : {IDC_EJECT_LABEL, IDC_EJECT}) {
      EnableItem(id, false);
      ShowItem(id, false);
    }
    return;
  }
  const int m = m_nModel;
  // Models 41 to 45 offer the values 0 and 1. The rest of 18 to 65 leave out 2, and offer 3 only
  // with m_bHasEjectMode3. Other models offer the full table. Model 50 without mode 3 thus gets
  // rows 0, 1 and 2 with the values 0, 1 and 4.
  auto offered = [&](int value) {
    if (m >= 41 && m <= 45) return value == 0 || value == 1;
    if ((m >= 18 && m <= 40) || (m >= 46 && m <= 65)) return value != 2 && (value != 3 || s.m_bHasEjectMode3);
    return true;
  };
  int selected = -1;
  for (const EjectMode& mode : kEjectModes) {
    if (!offered(mode.value)) continue;
    const int row = GetItemCount(IDC_EJECT);
    AddItemString(IDC_EJECT, ScanStrings().Get(static_cast<uint32_t>(mode.stringId)));
    ui::SetItemData(*this, IDC_EJECT, row, mode.value);
    if (mode.value == s.m_nAutoEject) selected = row;
  }
  // A saved value this model does not offer falls back to 0, in the record too. Row 0 is right for
  // it, because 0 heads the table and is offered to every model.
  if (selected < 0) {
    s.m_nAutoEject = 0;
    selected = 0;
  }
  SetItemSel(IDC_EJECT, selected);
}

void CScanOptionDialog::UpdateControls() {
  if (!m_pSettings || !IsCreated()) return;
  // Setting the delay text below can raise EN_CHANGE. The flag keeps OnChangeLoadingDelay from
  // sending a mode to the scanner for a mere refresh.
  updating_ = true;
  CScanSettings& s = *m_pSettings;
  UpdateSpeedControls();
  FillEjectList();
  if (s.m_bHasManualLoading) {
    // Model 45 has the delay but no choice of manual loading, so the box is hidden and the delay
    // stays open.
    if (m_nModel == 45) {
      EnableItem(IDC_MANUAL_LOADING, false);
      ShowItem(IDC_MANUAL_LOADING, false);
      EnableItem(IDC_DELAY_LABEL, true);
      EnableItem(IDC_DELAY, true);
    } else {
      // Batch scanning rules out manual loading, so the box is shown empty and locked whatever the
      // record holds.
      if (s.m_bBatchScan) {
        CheckItem(IDC_MANUAL_LOADING, 0);
        EnableItem(IDC_MANUAL_LOADING, false);
      } else {
        CheckItem(IDC_MANUAL_LOADING, s.m_bManualLoading ? 1 : 0);
        EnableItem(IDC_MANUAL_LOADING, true);
      }
      // The delay belongs to automatic loading and is locked while loading is manual.
      EnableItem(IDC_DELAY_LABEL, !s.m_bManualLoading);
      EnableItem(IDC_DELAY, !s.m_bManualLoading);
    }
    SetItemText(IDC_DELAY, std::to_string(s.m_nAutoLoadingDelay));
  } else {
    for (uint32_t id : {IDC_MANUAL_LOADING, IDC_DELAY_LABEL, IDC_DELAY}) {
      EnableItem(id, false);
      ShowItem(id, false);
    }
  }
  // Both boxes are cleared and locked here, but the flags in the record keep their values for when
  // m_bAdjustScan is off again.
  if (s.m_bAdjustScan) {
    for (uint32_t id : {IDC_BATCH, IDC_CONTINUOUS}) {
      CheckItem(id, 0);
      EnableItem(id, false);
    }
  } else {
    // Batch and continuous scanning exclude each other.
    CheckItem(IDC_CONTINUOUS, s.m_bBatchScan ? 0 : (s.m_bContinueScan ? 1 : 0));
    EnableItem(IDC_CONTINUOUS, !s.m_bBatchScan);
    CheckItem(IDC_BATCH, s.m_bContinueScan ? 0 : (s.m_bBatchScan ? 1 : 0));
    EnableItem(IDC_BATCH, !s.m_bContinueScan);
  }
  if (s.m_bHasFrontEdgeDetect) {
    ShowItem(IDC_FRONT_EDGE, true);
    // Outside batch scanning the front edge is always detected.
    EnableItem(IDC_FRONT_EDGE, s.m_bBatchScan != 0);
    CheckItem(IDC_FRONT_EDGE, s.m_bBatchScan ? (s.m_bFrontEdgeDetecting ? 1 : 0) : 1);
  } else {
    EnableItem(IDC_FRONT_EDGE, false);
    ShowItem(IDC_FRONT_EDGE, false);
  }
  updating_ = false;
}

void CScanOptionDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  // The position is read from the slider itself rather than taken from pos.
  if (id == IDC_SPEED) m_pSettings->m_nScanSpeed = GetItemPos(IDC_SPEED);
  CScanPage::OnHScrollItem(id, code, pos);
}

void CScanOptionDialog::OnContinuousScan() {
  CScanSettings& s = *m_pSettings;
  // Flips the flag in the record instead of reading the box, so the two must agree before the
  // click; UpdateControls sees to that.
  s.m_bContinueScan = !s.m_bContinueScan;
  if (s.m_bContinueScan) {
    s.m_bBatchScan = 0;
    EnableItem(IDC_BATCH, false);
    UpdateData(false);
  } else {
    EnableItem(IDC_BATCH, true);
  }
}

// Switching batch scanning on ends manual and continuous scanning and frees the front edge box.
// Switching it off opens those choices again and turns front edge detection back on, in the box,
// the record and the scanner alike.
void CScanOptionDialog::OnBatchScan() {
  CScanSettings& s = *m_pSettings;
  s.m_bBatchScan = !s.m_bBatchScan;
  if (s.m_bBatchScan) {
    if (s.m_bHasManualLoading) {
      s.m_bManualLoading = 0;
      EnableItem(IDC_MANUAL_LOADING, false);
      EnableItem(IDC_DELAY_LABEL, true);
      EnableItem(IDC_DELAY, true);
      SendStageMode(static_cast<int16_t>(s.m_nAutoLoadingDelay));
    }
    if (s.m_bHasFrontEdgeDetect) EnableItem(IDC_FRONT_EDGE, true);
    // Cleared before UpdateData, which would otherwise put the check mark back from the record.
    s.m_bContinueScan = 0;
    EnableItem(IDC_CONTINUOUS, false);
    UpdateData(false);
  } else {
    EnableItem(IDC_MANUAL_LOADING, true);
    EnableItem(IDC_CONTINUOUS, true);
    if (s.m_bHasFrontEdgeDetect) {
      EnableItem(IDC_FRONT_EDGE, false);
      CheckItem(IDC_FRONT_EDGE, 1);
      s.m_bFrontEdgeDetecting = 1;
      SendStageMode(-2);
    }
  }
}

void CScanOptionDialog::OnManualLoading() {
  CScanSettings& s = *m_pSettings;
  s.m_bManualLoading = !s.m_bManualLoading;
  if (s.m_bManualLoading) {
    EnableItem(IDC_DELAY_LABEL, false);
    EnableItem(IDC_DELAY, false);
    SendStageMode(0);
    // ValidateSettings skips the delay while loading is manual, so an unusable one is replaced
    // here: by 30 on models 18 to 65, by 15 on others.
    if (s.m_nAutoLoadingDelay < kMinDelay || s.m_nAutoLoadingDelay > kMaxDelay) {
      s.m_nAutoLoadingDelay = m_nModel >= 18 && m_nModel <= 65 ? 30 : 15;
      UpdateData(false);
    }
  } else {
    EnableItem(IDC_DELAY_LABEL, true);
    EnableItem(IDC_DELAY, true);
    SendStageMode(s.m_nAutoLoadingDelay);
  }
}

// Runs at each change of the text, so it is lenient: an empty field or a number out of range is
// passed over without a message, since the user may still be typing. The record then keeps its
// last valid delay. Anything but digits is reported at once.
void CScanOptionDialog::OnChangeLoadingDelay() {
  CScanSettings& s = *m_pSettings;
  const std::string text = GetItemText(IDC_DELAY);
  if (text.empty()) return;
  if (!OnlyDigits(text)) {
    ui::MessageBox(ScanStrings().Get(kIdsEnterInteger), kMessageStyle);
    SelectItemText(IDC_DELAY);
    FocusItem(IDC_DELAY);
    return;
  }
  const int value = DigitsValue(text);
  if (value < kMinDelay || value > kMaxDelay) return;
  s.m_nAutoLoadingDelay = value;
  if (!s.m_bManualLoading && !updating_) SendStageMode(value);
}

void CScanOptionDialog::OnSelChangeEject() {
  const int row = GetItemSel(IDC_EJECT);
  if (row >= 0) m_pSettings->m_nAutoEject = static_cast<int>(ui::GetItemData(*this, IDC_EJECT, row));
}

// The flag is flipped before the document page refills its end of medium list, so that the refill
// finds the new state.
void CScanOptionDialog::OnFrontEdgeDetect() {
  CScanSettings& s = *m_pSettings;
  s.m_bFrontEdgeDetecting = !s.m_bFrontEdgeDetecting;
  if (m_pDocumentPage) m_pDocumentPage->FillEndOfMediumList();
  SendStageMode(s.m_bFrontEdgeDetecting ? -2 : -1);
}

// The strict check before a run or a save: here an empty or out of range delay is refused with a
// message, which OnChangeLoadingDelay lets pass. The page is selected before the focus is set, so
// that the field to correct is in view.
BOOL CScanOptionDialog::ValidateSettings() {
  const CScanSettings& s = *m_pSettings;
  const int index = m_pTabCtrl ? m_pTabCtrl->FindPage(this) : -1;
  auto select = [&] {
    if (m_pTabCtrl && index >= 0) m_pTabCtrl->SelectPage(index);
  };
  if (!UpdateData(true)) {
    select();
    return FALSE;
  }
  // The delay matters only for automatic loading on a scanner that has the choice.
  if (!s.m_bHasManualLoading || s.m_bManualLoading) return TRUE;
  const std::string text = GetItemText(IDC_DELAY);
  if (text.empty() || !OnlyDigits(text)) {
    ui::MessageBox(ScanStrings().Get(kIdsEnterInteger), kMessageStyle);
    select();
    if (!text.empty()) SelectItemText(IDC_DELAY);
    FocusItem(IDC_DELAY);
    return FALSE;
  }
  const int value = DigitsValue(text);
  // Both limits are themselves valid.
  if (value >= kMinDelay && value <= kMaxDelay) return TRUE;
  ui::MessageBox(ScanStrings().Format(kIdsEnterIntegerRange, kMinDelay, kMaxDelay), kMessageStyle);
  select();
  SelectItemText(IDC_DELAY);
  FocusItem(IDC_DELAY);
  return FALSE;
}

}  // namespace scan
