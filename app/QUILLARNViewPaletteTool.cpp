// The transparency parameters of the main view's editing operations, as the palette tool windows
// and the edit tool pane set them: stored in the view and passed to the current operation at once.

#include "app/QUILLARNView.h"

#include <algorithm>

#include "edit/VEdit.h"
#include "image/Dib.h"

namespace kelda {

namespace {

constexpr int kCanBeTransparent = 0x20;
constexpr int kModeTransparent = 1;

}  // namespace

int CQUILLARNView::ColorToPageValue(COLORREF color) const {
  img::CDib* dib = GetCurrentDib();
  return dib ? dib->ColorToValue(color) : 0;
}

BOOL CQUILLARNView::GetTransparentOn() const {
  if (!transparentOn_) return FALSE;
  return CanUseTransparent() || CanUseTranslucent() ? TRUE : FALSE;
}

void CQUILLARNView::SetTransparentMode(BOOL on, int mode) {
  transparentOn_ = on ? TRUE : FALSE;
  if (mode >= 1 && mode <= 3) fillMode_ = mode;
  CVEdit* edit = GetCurrentEdit();
  if (!edit) return;
  edit->SetTransparent(transparentOn_, fillMode_);
  edit->transparencyValue = GetTransparencyValue();
  if ((edit->capabilities & kCanBeTransparent) && edit->IsStarted()) InvalidateEditBounds();
}

void CQUILLARNView::SetTransparencyValue(int value) {
  if (fillMode_ == kModeTransparent) tolerance_ = std::clamp(value, 0, 255);
  else translucency_ = std::clamp(value, 0, 100);
  CVEdit* edit = GetCurrentEdit();
  if (!edit) return;
  edit->transparencyValue = GetTransparencyValue();
  if ((edit->capabilities & kCanBeTransparent) && edit->IsTransparent() && edit->IsStarted()) InvalidateEditBounds();
}

}  // namespace kelda
