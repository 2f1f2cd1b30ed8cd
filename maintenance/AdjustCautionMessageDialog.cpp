/*
 * Shows a small fixed-layout message window over its owner; the caption and text come from two
 * string ids read when the window opens, so a caller that wants other wording must set them before
 * then.
 */
#include "maintenance/AdjustCautionMessageDialog.h"

#include "maintenance/AdjustStrings.h"
#include "platform/ui/Activation.h"

namespace maint {

const ui::DialogTemplate& CAdjustCautionMessageDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "スキャナの調整",
      180,
      50,
      {
          {kMessage, ui::ControlKind::Static, "スキャナの電源は切らないでください。", {10, 12, 160, 10}},
          {kProgress, ui::ControlKind::Progress, "", {10, 30, 160, 10}},
      },
  };
  return tpl;
}

CAdjustCautionMessageDialog::CAdjustCautionMessageDialog() : COwnerDisablingDialog(Template()) {}

bool CAdjustCautionMessageDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetWindowText(AdjustText(m_nIDCaption));
  SetItemText(kMessage, AdjustText(m_nIDText));
  // The template's bar is disabled and hidden here, leaving text alone.
  EnableItem(kProgress, false);
  ShowItem(kProgress, false);
  ui::CenterWindow(*this, SafeOwner());
  return true;
}

}  // namespace maint
