/*
 * Tests at start-up that the scanner opens and that its model is covered, then on OK opens it
 * again, fetches the check bytes and reports the outcome. Each refusal ends the dialog with
 * IDCANCEL.
 */
#include "maintenance/ScannerCheckFirmwareDialog.h"

#include "platform/ui/Cursor.h"

namespace maint {
namespace {

constexpr uint32_t kIdsCheckFirmware = 1592;
constexpr uint32_t kIdsFirmwareIntact = 1593;
constexpr uint32_t kIdsFirmwareDamaged = 1594;
constexpr uint32_t kIdsCheckUnsupported = 1315;
constexpr int16_t kSumBytes = 6;

bool ChecksFirmware(int model) { return model >= 59 && model <= 65; }

}  // namespace

// Returns a reference to the one static slot, so assigning to the result installs an updater.
// Until then it is null and OnOK skips the update.
FirmwareUpdater& InstalledFirmwareUpdater() {
  static FirmwareUpdater updater = nullptr;
  return updater;
}

const ui::DialogTemplate& CScannerCheckFirmwareDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "ファームウェアチェック",
      200,
      70,
      {
          {kMessage, K::Static, "", {10, 10, 180, 30}},
          {ui::IDOK, K::DefPush, "実行", {80, 48, 50, 14}},
          {ui::IDCANCEL, K::Push, "ｷｬﾝｾﾙ", {140, 48, 50, 14}},
      },
  };
  return tpl;
}

CScannerCheckFirmwareDialog::CScannerCheckFirmwareDialog(ui::Window* pParent, const AdjustExports& exports,
                                                         const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CScannerCheckFirmwareDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // The temporary scope lasts only for this condition, which is why OnOK needs one of its own.
  if (!ScannerScope(*this).IsOpen()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  if (!ChecksFirmware(m_nModelCode)) {
    ShowMessage(kIdsCheckUnsupported, ui::MB_ICONEXCLAMATION);
    EndDialog(ui::IDCANCEL);
    return false;
  }
  SetItemText(kMessage, Form().text(kIdsCheckFirmware));
  return true;
}

void CScannerCheckFirmwareDialog::OnOK() {
  BYTE sum[kSumBytes] = {};
  {
    // This scope ends with the enclosing block, before the result message waits for the user and
    // before the updater runs.
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) {
      EndDialog(ui::IDCANCEL);
      return;
    }
    int32_t result;
    {
      ui::WaitCursor wait;
      result = Exports().AdjustDiagFirmwareSum(sum, kSumBytes);
    }
    if (result != 0) {
      ShowMessage(kIdsCheckUnsupported, ui::MB_ICONEXCLAMATION);
      EndDialog(ui::IDCANCEL);
      return;
    }
  }
  // Only the first of the six bytes decides: zero means intact, any other value leads to the
  // question.
  if (sum[0] == 0) {
    ShowMessage(kIdsFirmwareIntact, ui::MB_ICONEXCLAMATION);
  } else if (ShowMessage(kIdsFirmwareDamaged, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) == ui::IDOK) {
    if (FirmwareUpdater update = InstalledFirmwareUpdater()) update(m_nModelCode, m_nScsiId);
  }
  // Reached with IDOK even when the user declines the update.
  EndDialog(ui::IDOK);
}

}  // namespace maint
