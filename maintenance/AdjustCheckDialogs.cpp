/*
 * Performs two checks on the scanner. The resolution part builds a preset for the model, hands it
 * to the view while scan settings are requested, then hands over the same preset with one switch
 * off. The sensor part keeps the user's radio choice in m_nPaper, looks up the index expected for
 * that choice and model, and compares it with the index the scanner reports.
 */
#include "maintenance/AdjustCheckDialogs.h"

#include "maintenance/AdjustStrings.h"
#include "platform/core/Format.h"

namespace maint {
namespace {

constexpr uint32_t kIdsVerdict = 1907;
constexpr uint32_t kIdsOk = 1908;
constexpr uint32_t kIdsNg = 1909;
constexpr uint32_t kIdsSensorsNotReady = 1910;
constexpr uint32_t kIdsInternalError = 1102;

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

// ---- resolution check ----

const ui::DialogTemplate& CAdjustResolutionDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "解像度確認",
      128,
      28,
      {
          {kScan, K::DefPush, "スキャン(&S)", {8, 8, 54, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {68, 8, 54, 14}},
      },
  };
  return tpl;
}

CAdjustResolutionDialog::CAdjustResolutionDialog(ui::Window* pParent, const AdjustExports& exports,
                                                 const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

// The branches cover models 18 to 65 without overlap; a model outside them keeps the default width
// of the struct. Model 63, for example, gets resolution 1200 and width 932.2, while model 50 gets
// 600 and 635.0.
AdjustScanPresets CAdjustResolutionDialog::PresetsOf(int model) {
  AdjustScanPresets p;
  p.switches[3] = 1;
  p.imageType = 2;
  p.resolution = model == 63 ? 1200 : 600;
  if (model == 18 || model == 19 || In(model, 37, 40) || model == 50) p.width = 635.0;
  else if (In(model, 20, 23)) p.width = 1016.0;
  else if (In(model, 24, 36) || model == 48 || model == 49 || In(model, 51, 56)) p.width = 1066.8;
  else if (In(model, 41, 47) || In(model, 57, 65)) p.width = 932.2;
  p.length = 200;
  p.levels[0] = 100;
  p.levels[1] = 76;
  p.levels[2] = 50;
  return p;
}

bool CAdjustResolutionDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED && id == kScan) {
    OnScan();
    return true;
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustResolutionDialog::OnScan() {
  SetPrompt(0);
  if (!m_pView) return;
  AdjustScanPresets presets = PresetsOf(m_nModelCode);
  m_pView->SetScanPresets(presets);
  RequestScanSettings();
  // The switch is on only across the request; the other preset values are handed over again
  // unchanged.
  presets.switches[3] = 0;
  m_pView->SetScanPresets(presets);
}

// ---- width-sensor check ----

int ExpectedPaperIndex(int model, int choice) {
  // Any nonzero choice counts as the smallest paper: model 60 with choice 1 gives 1025. Models
  // between the ranges, such as 45 and 58, fall through to -1, on which OnCheck returns without a
  // message.
  if (In(model, 41, 44)) return choice == 0 ? 1029 : 1026;
  if (model == 46 || model == 47 || In(model, 59, 63)) return choice == 0 ? 1029 : 1025;
  return -1;
}

const ui::DialogTemplate& CAdjustSensorCheckDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "幅センサ確認",
      200,
      60,
      {
          {kGroup, K::Group, "用紙サイズ", {8, 6, 124, 46}},
          {kLargest, K::Radio, "最大サイズの用紙で確認", {16, 20, 110, 10}, ui::WS_GROUP},
          {kSmallest, K::Radio, "最小サイズの用紙で確認", {16, 36, 110, 10}},
          {kCheck, K::DefPush, "幅センサ確認", {138, 8, 56, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {138, 26, 56, 14}},
      },
  };
  return tpl;
}

CAdjustSensorCheckDialog::CAdjustSensorCheckDialog(ui::Window* pParent, const AdjustExports& exports,
                                                   const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustSensorCheckDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  m_nPaper = 0;
  // This scope is a temporary that ends with the condition, so it only tests that the scanner can
  // be opened; OnCheck opens its own.
  if (!ScannerScope(*this).IsOpen()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  CheckRadio(kLargest, kSmallest, kLargest);
  return true;
}

bool CAdjustSensorCheckDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kLargest:
      case kSmallest:
        m_nPaper = id == kLargest ? 0 : 1;
        CheckRadio(kLargest, kSmallest, m_nPaper == 0 ? kLargest : kSmallest);
        return true;
      case kCheck: OnCheck(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustSensorCheckDialog::OnCheck() {
  const int expected = ExpectedPaperIndex(m_nModelCode, m_nPaper);
  if (expected < 0) return;
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  if (Exports().NKGetScannerStatus() != 0) {
    // The scanner is closed before the message, so it is not held while the box waits for the
    // user.
    scanner.Close();
    ShowMessage(kIdsSensorsNotReady, ui::MB_ICONEXCLAMATION);
    return;
  }
  // As a signed 16-bit value this is -1, which matches no expected index, so a successful call
  // that left it unset would give the NG verdict.
  int16_t index = static_cast<int16_t>(0xFFFF);
  const int32_t result = Exports().NKAutoDetectDocSize(kPaperSet, &index);
  scanner.Close();
  if (result != 0) {
    ShowMessage(kIdsInternalError, ui::MB_ICONEXCLAMATION);
    return;
  }
  // Result codes were handled above, so a mismatch here means a detected size other than the
  // expected one, not a failed call.
  const std::string verdict = Form().text(index == expected ? kIdsOk : kIdsNg);
  ShowMessageText(plat::Format(Form().text(kIdsVerdict).c_str(), verdict), ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
