#include "adjust/AdjustDialog.h"

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustTexts.h"
#include "platform/ui/Activation.h"

namespace adjust {

CAdjustDialog::CAdjustDialog(const ui::DialogTemplate& tpl, ui::Window* pParent, const maint::AdjustExports& exports)
    : maint::CAdjustDialog(tpl, pParent, exports, AdjustForm()) {}

CAdjustDialog::~CAdjustDialog() = default;

BOOL CAdjustDialog::OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) {
  if (m_bAutoModelDetect) {
    int model = -1;
    short interfaceCode = 0;
    std::string name;
    if (!DetectScanner(&model, &interfaceCode, &name, TRUE)) return FALSE;
    m_nModelCode = model;
    m_nInterface = interfaceCode;
  }
  return maint::CAdjustDialog::OpenScanner(pTitle, pVersion, pScsiId);
}

void CAdjustDialog::OnMouseMove(uint32_t flags, POINT pt) {
  ui::Dialog::OnMouseMove(flags, pt);
  if (!m_pView) return;
  if (m_pView->InZoomDrag()) {
    m_pView->PostViewMouse(ui::WM_MOUSEMOVE, flags, m_pView->ScreenToViewClient(ClientToScreen(pt)));
    return;
  }
  m_pView->TrackImagePoint(-1, -1);
  if (!ui::IsActiveWindow(*this)) ui::SetActiveWindow(*this);
}

void CAdjustDialog::OnNcMouseMove() {
  if (m_nPromptStep == 1) SetPrompt(1);
}

}  // namespace adjust
