// The calibration program's form of the maintenance dialogs' base: its texts, device names and
// pixel repairs, the connection values its opener fills in, detection of the attached model
// before the scanner is opened, and the mouse forwarding to its view.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustExports.h"

namespace adjust {

// This program's steps of a maintenance dialog, shared by its dialogs whatever their base: the
// detection before the scanner is opened (FALSE after its message) and the mouse forwarding.
BOOL DetectBeforeOpen(maint::CAdjustDialog& dlg, BOOL autoModelDetect);
void ForwardDialogMouse(maint::CAdjustDialog& dlg, uint32_t flags, POINT pt);
// The pointer over the dialog's frame: the column prompt again while it is the current one.
void PromptAgainOverFrame(maint::CAdjustDialog& dlg);

// The connection values the opener fills in beside the base's (whose share host is the IP
// address and share name the computer name).
struct AdjustConnectionValues {
  BOOL m_bAutoModelDetect = 0;
  std::string m_strScannerName;
  BOOL m_bNetworkConnect = 0;
  uint32_t m_nAddress = 0;
  std::array<BYTE, 6> m_abMacAddress{};
};

// A procedure window's first step: the device server's scanner of its model connected. When that
// fails the window ends (IDCANCEL) after the base's set-up, and false.
bool ConnectBeforeInit(maint::CAdjustDialog& dlg);

class CAdjustDialog : public maint::CAdjustDialog, public AdjustConnectionValues {
 public:
  CAdjustDialog(const ui::DialogTemplate& tpl, ui::Window* pParent = nullptr,
                const maint::AdjustExports& exports = maint::LibraryAdjustExports());
  ~CAdjustDialog() override;

  // With automatic detection the attached scanner's model and interface come first (its message
  // and FALSE when there is not exactly one known scanner); then as the base.
  BOOL OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) override;

  // Every move is handled (no filter of repeated positions).
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void WindowProc(ui::Message& msg) override;

};

}  // namespace adjust
