/*
 * Fits the shared colour correction window to this program. Form() supplies the controls, texts,
 * scan flags, first point step and firmware test, while the base does the scanning and the
 * correction. The network scanner is connected before the base's set-up and released in the
 * destructor, and detection comes before each opening. Esc in the view walks the prompt step
 * backwards through the reference points.
 */
#include "adjust/AdjustColorMatchDialog.h"

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustDialog.h"
#include "adjust/AdjustTexts.h"

namespace adjust {

const ui::DialogTemplate& CAdjustColorMatchDialog::Template() {
  static const ui::DialogTemplate tpl = maint::ColorMatchTemplate(IDD, kGet, kScan, kCheck);
  return tpl;
}

bool CAdjustColorMatchDialog::Refuses(int model, WORD version) {
  // Just the low byte of the version is compared: for model 35, 0x0301 gives 1 and is refused,
  // while 0x0102 gives 2 and passes.
  return (model == 35 || model == 40) && (version & 0xFF) < 2;
}

const maint::ColorMatchForm& CAdjustColorMatchDialog::Form() {
  // The raw scan without and the check scan with the scanner's colour matching.
  static const maint::ColorMatchForm form{&Template(), kGet, kScan, kCheck, 602, 603, 702, 311, 2, 0,
                                          kFirstStep,  Refuses, 315};
  return form;
}

CAdjustColorMatchDialog::CAdjustColorMatchDialog(ui::Window* pParent, const maint::AdjustExports& exports)
    : maint::CAdjustColorMatchDialog(Form(), pParent, exports, AdjustForm()) {}

CAdjustColorMatchDialog::~CAdjustColorMatchDialog() {
  // connected_ stays false when the connection failed, so a window that ended early releases
  // nothing.
  if (connected_) DisconnectNetworkScanner();
}

bool CAdjustColorMatchDialog::OnInitDialog() {
  if (!ConnectBeforeInit(*this)) return false;
  connected_ = true;
  return maint::CAdjustColorMatchDialog::OnInitDialog();
}

BOOL CAdjustColorMatchDialog::OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) {
  if (!DetectBeforeOpen(*this, m_bAutoModelDetect)) return FALSE;
  return maint::CAdjustColorMatchDialog::OpenScanner(pTitle, pVersion, pScsiId);
}

void CAdjustColorMatchDialog::OnMouseMove(uint32_t flags, POINT pt) {
  ui::Dialog::OnMouseMove(flags, pt);
  ForwardDialogMouse(*this, flags, pt);
}

void CAdjustColorMatchDialog::OnViewKeyDown(UINT nChar) {
  constexpr UINT kEscape = 0x1B;
  // Outside the point steps Esc does nothing, so it cannot disturb the other prompts.
  if (nChar != kEscape || m_nPromptStep < kFirstStep || m_nPromptStep > LastStep()) return;
  if (m_nPromptStep == kFirstStep) {
    // The position (-1, -1) clears the tracked point. Step 2 goes straight to prompt 0, skipping
    // 1; from step 4 Esc leads to 3.
    if (m_pView) m_pView->TrackImagePoint(-1, -1);
    SetPrompt(0);
    return;
  }
  SetPrompt(m_nPromptStep - 1);
}

void CAdjustColorMatchDialog::WindowProc(ui::Message& msg) {
  if (msg.message == ui::WM_NCMOUSEMOVE) PromptAgainOverFrame(*this);
  maint::CAdjustColorMatchDialog::WindowProc(msg);
}

}  // namespace adjust
