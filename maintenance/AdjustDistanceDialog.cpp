/*
 * Corrects the paper feed of one scanner for the selected paper thickness. A scan made with fixed
 * presets supplies a chart, two picked points on it fill the measured length, and the user types
 * the true length. Calculation combines both lengths with the correction held in the scanner and
 * puts the result into the value field; only OK writes that field to the device. Each exchange
 * with the scanner opens it for that one operation.
 */
#include "maintenance/AdjustDistanceDialog.h"

#include <string>

#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/AdjustValues.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"

namespace maint {

const ui::DialogTemplate& CAdjustDistanceDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "送り量補正",
      200,
      96,
      {
          {0, K::Static, "実寸法(&P):", {8, 10, 70, 8}},
          {kTrueLength, K::Edit, "", {80, 8, 56, 12}},
          {0, K::Static, "理論値寸法(&L):", {8, 28, 70, 8}},
          {kMeasured, K::Edit, "", {80, 26, 56, 12}},
          {0, K::Static, "送り補正値(&V):", {8, 46, 70, 8}},
          {kValue, K::Edit, "", {80, 44, 56, 12}},
          {0, K::Static, "[0.01%]", {8, 60, 70, 8}},
          {ui::IDOK, K::DefPush, "設定", {144, 8, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {144, 24, 50, 14}},
          {kCurrent, K::Push, "現在値(&U)", {144, 40, 50, 14}},
          {kDefault, K::Push, "デフォルト値(&D)", {144, 56, 50, 14}},
          {kCalculate, K::Push, "計算(&C)", {8, 76, 50, 14}},
          {kScan, K::Push, "スキャン(&S)...", {62, 76, 50, 14}},
      },
  };
  return tpl;
}

CAdjustDistanceDialog::CAdjustDistanceDialog(ui::Window* pParent, const AdjustExports& exports,
                                             const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

// Focus on the measured field starts the point picking, while focus on the other two edits drops a
// running prompt. Whatever is not handled here goes on to the base class.
bool CAdjustDistanceDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::EN_SETFOCUS) {
    if (id == kMeasured) {
      OnEditFocusPickFirst();
      return true;
    }
    if (id == kTrueLength || id == kValue) {
      OnEditFocusClearPrompt();
      return true;
    }
  }
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kCurrent: OnCurrent(); return true;
      case kDefault: OnDefault(); return true;
      case kCalculate: OnCalculate(); return true;
      case kScan: OnScan(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

// The scanner answers with two bytes, high byte first, as a signed number: FF F6 becomes 0xFFF6,
// and the cast to int16_t makes it -10. Without that cast it would read 65526. On failure *pValue
// stays untouched.
bool CAdjustDistanceDialog::ReadFeedCorrection(int* pValue) {
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return false;
  uint8_t buf[2] = {0, 0};
  if (Exports().AdjustGetVerticalPrecision(Selector(), buf, 2) != 0) {
    // Closing first frees the scanner while the message is up; the scope's destructor then has
    // nothing left to close.
    scanner.Close();
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return false;
  }
  *pValue = static_cast<int16_t>((buf[0] << 8) | buf[1]);
  return true;
}

void CAdjustDistanceDialog::OnCurrent() {
  SetPrompt(0);
  int value = 0;
  // Reading comes before clearing, so a failed read leaves the user's entries in place.
  if (!ReadFeedCorrection(&value)) return;
  SetItemText(kTrueLength, "");
  SetItemText(kMeasured, "");
  SetItemText(kValue, std::to_string(value));
}

void CAdjustDistanceDialog::OnDefault() {
  SetPrompt(0);
  SetItemText(kTrueLength, "");
  SetItemText(kMeasured, "");
  SetItemText(kValue, "0");
}

void CAdjustDistanceDialog::OnCalculate() {
  SetPrompt(0);
  double a = 0, b = 0;
  if (!GetDlgItemDouble(kTrueLength, &a) || !GetDlgItemDouble(kMeasured, &b)) return;
  int current = 0;
  // The new value builds on the correction stored in the scanner, not on the text in the value
  // field, which may hold an unsaved number.
  if (!ReadFeedCorrection(&current)) return;
  int value = 0;
  switch (FeedCorrection(a, b, current, &value)) {
    case FeedResult::kOk: SetItemText(kValue, std::to_string(value)); return;
    case FeedResult::kZeroLength:
      ShowMessage(kIdsBadValue, ui::MB_ICONEXCLAMATION);
      SelectItemText(kTrueLength);
      FocusItem(kTrueLength);
      return;
    // The rejected result is not written, so the field still shows its earlier text.
    case FeedResult::kOutOfRange:
      ShowMessage(kIdsBadValue, ui::MB_ICONEXCLAMATION);
      SelectItemText(kValue);
      FocusItem(kValue);
      return;
  }
}

void CAdjustDistanceDialog::OnScan() {
  SetPrompt(0);
  const int m = m_nModelCode;
  RequestScanWithPresets([m](AdjustScanPresets& p) {
    p.imageType = 0;
    p.switches[0] = p.switches[3] = 1;
    p.levels[0] = p.levels[1] = p.levels[2] = 0;
    p.resolution = 600;
    p.pixelMark = 0;
    if (m == 18 || m == 19 || (m >= 37 && m <= 40) || m == 50) {
      p.width = 594.0, p.length = 841, p.option = 0;
    } else if (m >= 20 && m <= 23) {
      p.width = 1016.0, p.length = 1100, p.option = 0;
    } else if ((m >= 24 && m <= 36) || m == 48 || m == 49 || (m >= 51 && m <= 56)) {
      p.width = 1066.8, p.length = 1100, p.option = 0;
    } else {
      // Models outside the ranges above land here, for example 41 or 60, at 600; model 63 alone
      // gets 1200.
      p.width = 932.2, p.length = 1100, p.option = 1;
      if (m == 63) p.resolution = 1200;
    }
  });
}

void CAdjustDistanceDialog::OnOK() {
  SetPrompt(0);
  int value = 0;
  // Accepts -100 to 100, that is up to 1.00 % either way; a refused entry ends here before the
  // scanner is opened.
  if (!GetDlgItemInteger(kValue, &value, FALSE, kMinValue, kMaxValue)) return;
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  // Same byte order as the read: -10 is sent as FF F6.
  const uint8_t wire[2] = {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
  const int16_t selector = Selector();
  const int32_t result =
      StoreUnderCaution(*this, [&] { return Exports().AdjustSetVerticalPrecision(selector, wire, 2); });
  scanner.Close();
  ShowMessage(result == 0 ? kIdsAdjustValueSet : kIdsScannerError, ui::MB_ICONEXCLAMATION);
}

void CAdjustDistanceDialog::OnPickPoint(int x, int y) { PickDistancePoint(x, y, kMeasured); }

}  // namespace maint
