/*
 * Runs a scanner's automatic adjustment, then shows the lengths it reads back and lets the user
 * correct the actual one. The adjustment runs while the dialog opens, and a failure there closes
 * the dialog again. ReadPrecision fills the two length members, in hundredths of a millimetre, and
 * ShowValues puts them in the fields. OnCalculate only compares the entered lengths, while OnOK
 * writes the actual length to the scanner. Scanner access for reading, adjusting and storing goes
 * through a ScannerScope, which must be open before CheckReady, ReadPrecision or Adjust is called.
 */
#include "maintenance/AdjustAutoAdjustmentDialog.h"

#include "maintenance/AdjustCautionMessageDialog.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/AdjustValues.h"
#include "maintenance/SensorPosition.h"
#include "platform/core/Format.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace maint {
namespace {

constexpr uint32_t kIdsRunAutoAdjustment = 967;

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

// A function-local static, so the template is built on first use and the reference given to the
// base class stays valid.
const ui::DialogTemplate& CAdjustAutoAdjustmentDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "自動調整",
      210,
      110,
      {
          {0, K::Static, "理論値寸法(&T):", {8, 10, 72, 8}},
          {kTheoretical, K::Edit, "", {82, 8, 56, 12}},
          {0, K::Static, "mm", {140, 10, 14, 8}},
          {0, K::Static, "実寸法(&A):", {8, 28, 72, 8}},
          {kActual, K::Edit, "", {82, 26, 56, 12}},
          {0, K::Static, "mm", {140, 28, 14, 8}},
          {0, K::Static, "スキャン寸法(&N):", {8, 46, 72, 8}},
          {kScanned, K::Edit, "", {82, 44, 56, 12}},
          {0, K::Static, "mm", {140, 46, 14, 8}},
          {0, K::Static, "送り精度:", {8, 64, 72, 8}},
          {kPrecision, K::Edit, "", {82, 62, 56, 12}},
          {0, K::Static, "%", {140, 64, 14, 8}},
          {ui::IDOK, K::DefPush, "設定", {156, 8, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {156, 24, 50, 14}},
          {kCurrent, K::Push, "現在値(&V)", {156, 40, 50, 14}},
          {kScan, K::Push, "スキャン(&S)...", {8, 86, 56, 14}},
          {kCalculate, K::Push, "計算(&C)", {68, 86, 56, 14}},
      },
  };
  return tpl;
}

CAdjustAutoAdjustmentDialog::CAdjustAutoAdjustmentDialog(ui::Window* pParent, const AdjustExports& exports,
                                                         const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

// The adjustment comes before the fields are filled, since it can change the values they show.
// False is returned after ShowValues has placed the focus itself, following the Windows convention
// for this handler.
bool CAdjustAutoAdjustmentDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  if (!RunAutoAdjustment()) {
    EndDialog(ui::IDOK);
    return true;
  }
  ShowValues();
  return false;
}

void CAdjustAutoAdjustmentDialog::ShowValues() {
  // The members hold hundredths of a millimetre: 59400 is shown as 594.00.
  SetItemText(kActual, plat::Format("%.2f", m_nActualValue / 100.0));
  SetItemText(kTheoretical, plat::Format("%.2f", m_nTheoreticalValue / 100.0));
  FocusItem(kTheoretical);
  SelectItemText(kTheoretical);
}

// Events not handled here, including focus changes on other controls, go on to the base class.
bool CAdjustAutoAdjustmentDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::EN_SETFOCUS) {
    if (id == kActual) {
      OnEditFocusClearPrompt();
      return true;
    }
    if (id == kScanned) {
      OnEditFocusPickFirst();
      return true;
    }
  }
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kScan: OnScan(); return true;
      case kCalculate: OnCalculate(); return true;
      case kCurrent: OnCurrent(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

// Status 0 is ready. For 9 and 24 the user may answer Yes to query again, as often as needed;
// another status shows the error and gives up at once.
bool CAdjustAutoAdjustmentDialog::CheckReady() {
  for (;;) {
    const int32_t status = Exports().NKGetScannerStatus();
    if (status == 0) return true;
    if (status != 9 && status != 24) {
      ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
      return false;
    }
    if (ShowMessage(kIdsNotReadyContinue, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) return false;
  }
}

// On failure both members keep their earlier values, because they are assigned only after the call
// has succeeded.
bool CAdjustAutoAdjustmentDialog::ReadPrecision() {
  uint8_t block[8] = {};
  if (Exports().AdjustGetAutoVerticalPrecision(0, block, 8) != 0) return false;
  const AutoPrecision p = DecodeAutoPrecision(block);
  m_nActualValue = static_cast<int>(p.actual);
  m_nTheoreticalValue = p.theoretical;
  return true;
}

// The caution window stays up while the call blocks. The inner block ends the wait cursor before
// that window goes, and with m_bHistory set the result is recorded whether or not the adjustment
// succeeded.
int32_t CAdjustAutoAdjustmentDialog::Adjust() {
  CAdjustCautionMessageDialog caution;
  caution.Create(this);
  int32_t result = 0;
  {
    ui::WaitCursor wait;
    result = Exports().AdjustAutoAdjustment(0);
    if (m_bHistory) WriteHistoryRecord(kHistoryStitch, result, Exports().AdjustSetScannerUniqueInfo);
  }
  caution.DestroyWindow();
  return result;
}

BOOL CAdjustAutoAdjustmentDialog::RunAutoAdjustment() {
  SetPrompt(0);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return FALSE;
  // Cancelling, or giving up in CheckReady, skips only the adjustment. The current values are
  // still read below, and the dialog opens if that works.
  if (ShowMessage(kIdsRunAutoAdjustment, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDCANCEL && CheckReady()) {
    if (Adjust() != 0) {
      // The scanner is released before the message box, so it is not held while the box waits for
      // the user.
      scanner.Close();
      ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
      return FALSE;
    }
    ShowMessage(kIdsAdjustValueSet, ui::MB_ICONEXCLAMATION);
  }
  const bool read = ReadPrecision();
  scanner.Close();
  if (!read) {
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

void CAdjustAutoAdjustmentDialog::OnScan() {
  SetPrompt(0);
  // Copied so that the callback captures the number and not the dialog.
  const int m = m_nModelCode;
  RequestScanWithPresets([m](AdjustScanPresets& p) {
    p.switches[0] = p.switches[3] = 1;
    p.imageType = 0;
    p.resolution = m == 63 ? 1200 : 600;
    // Models 37 to 40 and 50 get the narrowest width, 41 to 47 and 57 to 65 the middle one, and
    // the rest, such as 48 or 56, the widest. Model 63 thus scans at 1200 with a width of 932.2.
    if (In(m, 37, 40) || m == 50) p.width = 635.0;
    else if (In(m, 41, 47) || In(m, 57, 65)) p.width = 932.2;
    else p.width = 1066.8;
    p.length = 594;
    p.pixelMark = 0;
    p.option = 1;
    p.levels[0] = p.levels[1] = p.levels[2] = 0;
  });
}

void CAdjustAutoAdjustmentDialog::OnPickPoint(int x, int y) { PickDistancePoint(x, y, kScanned); }

void CAdjustAutoAdjustmentDialog::OnCalculate() {
  SetPrompt(0);
  double actual = 0, scanned = 0;
  if (!GetDlgItemDouble(kActual, &actual) || !GetDlgItemDouble(kScanned, &scanned)) return;
  // The deviation is relative to the actual length: 501 scanned against 500 actual gives 0.20, and
  // a scan that came out short gives a negative figure. Nothing is stored.
  SetItemText(kPrecision, plat::Format("%.2f", (scanned - actual) / actual * 100.0));
}

// Replaces whatever was typed in the actual and theoretical fields with the scanner's values; the
// scanned length and the percentage stay as they are.
void CAdjustAutoAdjustmentDialog::OnCurrent() {
  SetPrompt(0);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  CheckReady();
  const bool read = ReadPrecision();
  scanner.Close();
  if (!read) {
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  ShowValues();
}

// Stores only the actual length; the theoretical field is not read. The dialog stays open
// afterwards.
void CAdjustAutoAdjustmentDialog::OnOK() {
  SetPrompt(0);
  double x = 0;
  if (!GetDlgItemDouble(kActual, &x)) return;
  uint8_t block[4];
  // Encoding comes before the scanner is opened, so a value that does not fit is reported without
  // touching the device.
  if (!EncodeAutoActual(x, block)) {  // no four-byte form above 42,949,672.95 mm
    ShowMessage(kIdsBadValue, ui::MB_ICONEXCLAMATION);
    SelectItemText(kActual);
    FocusItem(kActual);
    return;
  }
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  const int32_t result = StoreUnderCaution(*this, [&] { return Exports().AdjustSetAutoVerticalPrecision(0, block, 4); });
  if (result != 0) {
    scanner.Close();
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  // These models are adjusted again once the new length is stored. The status must be exactly 0
  // here, with no question to retry, and a failure at this point comes after the value has been
  // written.
  if (In(m_nModelCode, 41, 65)) {
    if (Exports().NKGetScannerStatus() != 0 || Adjust() != 0) {
      scanner.Close();
      ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
      return;
    }
  }
  scanner.Close();
  ShowMessage(kIdsAdjustValueSet, ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
