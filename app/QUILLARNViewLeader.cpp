// The main view's leader lines: the operation of the frame's leader type.

#include <memory>

#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "edit/VEditLeader.h"

namespace kelda {

CVEdit* CQUILLARNView::CreateLeaderEdit() {
  // A type outside the table makes nothing and leaves the kind.
  std::unique_ptr<CVEdit> edit(NewLeaderOfType(GetFrameOptions().leaderType, this));
  if (!edit) {
    const int type = GetFrameOptions().leaderType;
    if (type >= 0 && type <= 8) editKind_ = 0;
    return nullptr;
  }
  edit->SetTransparent(GetTransparentOn(), fillMode_);
  edit->transparencyValue = GetTransparencyValue();
  edit->editKind = editKind_;
  if (!edit->CreateShape(nullptr)) {
    editKind_ = 0;
    return nullptr;
  }
  return edit.release();
}

}  // namespace kelda
