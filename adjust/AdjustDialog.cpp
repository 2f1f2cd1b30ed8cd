/*
 * Holds the steps this program adds to the maintenance dialogs, as free functions that work on the
 * common base. CAdjustDialog uses them in its overrides, and dialogs derived from other
 * maintenance classes call the same ones. The connection comes first, at the window's set-up;
 * detection follows at each opening of the scanner and overwrites the dialog's model and
 * interface.
 */
#include "adjust/AdjustDialog.h"

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustTexts.h"
#include "platform/ui/Activation.h"

namespace adjust {

CAdjustDialog::CAdjustDialog(const ui::DialogTemplate& tpl, ui::Window* pParent, const maint::AdjustExports& exports)
    : maint::CAdjustDialog(tpl, pParent, exports, AdjustForm()) {}

CAdjustDialog::~CAdjustDialog() = default;

BOOL DetectBeforeOpen(maint::CAdjustDialog& dlg, BOOL autoModelDetect) {
  if (!autoModelDetect) return TRUE;
  int model = -1;
  short interfaceCode = 0;
  std::string name;
  if (!DetectScanner(&model, &interfaceCode, &name, TRUE)) return FALSE;
  dlg.m_nModelCode = model;
  dlg.m_nInterface = interfaceCode;
  return TRUE;
}

void ForwardDialogMouse(maint::CAdjustDialog& dlg, uint32_t flags, POINT pt) {
  maint::IAdjustViewPort* view = dlg.m_pView;
  if (!view) return;
  // A zoom drag belongs to the view, so the point goes from dialog to screen to view coordinates
  // and is posted there. Otherwise the pointer has left the image: the tracked point is cleared
  // and the dialog becomes active.
  if (view->InZoomDrag()) {
    view->PostViewMouse(ui::WM_MOUSEMOVE, flags, view->ScreenToViewClient(dlg.ClientToScreen(pt)));
    return;
  }
  view->TrackImagePoint(-1, -1);
  if (!ui::IsActiveWindow(dlg)) ui::SetActiveWindow(dlg);
}

BOOL CAdjustDialog::OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) {
  if (!DetectBeforeOpen(*this, m_bAutoModelDetect)) return FALSE;
  return maint::CAdjustDialog::OpenScanner(pTitle, pVersion, pScsiId);
}

void CAdjustDialog::OnMouseMove(uint32_t flags, POINT pt) {
  ui::Dialog::OnMouseMove(flags, pt);
  ForwardDialogMouse(*this, flags, pt);
}

bool ConnectBeforeInit(maint::CAdjustDialog& dlg) {
  if (ConnectNetworkScanner(dlg.m_nModelCode)) return true;
  // The qualified call runs the common base's set-up and not the dialog's override, which would
  // come back here and try to connect again.
  dlg.maint::CAdjustDialog::OnInitDialog();
  dlg.EndDialog(ui::IDCANCEL);
  return false;
}

void PromptAgainOverFrame(maint::CAdjustDialog& dlg) {
  // Setting step 1 again repeats its prompt; at other steps the pointer over the frame changes
  // nothing.
  if (dlg.m_nPromptStep == 1) dlg.SetPrompt(1);
}

void CAdjustDialog::WindowProc(ui::Message& msg) {
  if (msg.message == ui::WM_NCMOUSEMOVE) PromptAgainOverFrame(*this);
  maint::CAdjustDialog::WindowProc(msg);
}

}  // namespace adjust
