#include "edit/VEdit.h"

#include "platform/ui/Prompter.h"

namespace kelda {

CVEdit::CVEdit(CQUILLARNView* owner) : view(owner) {}

CVEdit::~CVEdit() { delete shape; }

void CVEdit::ShowFailure(int id) {
  if (id == 0) id = failureMessageId;
  if (id == 0) return;
  ui::ShowMessage(static_cast<uint32_t>(id), ui::MB_OK);
}

BOOL CVEdit::IsStarted() const { return shape && (shape->IsDrawing() || shape->IsComplete()); }
BOOL CVEdit::HasShape() const { return shape && shape->IsComplete(); }
BOOL CVEdit::IsMoving() const { return shape && shape->IsMoving(); }
BOOL CVEdit::IsDrawn() const { return shape && shape->IsDrawn(); }

RECT* CVEdit::GetBoundingRect(RECT* rect) const {
  *rect = shape ? shape->GetBoundRect() : RECT{0, 0, 0, 0};
  return rect;
}

int CVEdit::GetCursorId() const { return shape ? shape->GetDefaultCursorId() : 0; }

void CVEdit::UpdateDrawColors(BOOL) {}

void CVEdit::ChangeForeground(int value) {
  SetForegroundValue(value);
  if (UsesForeground()) UpdateDrawColors(FALSE);
}

void CVEdit::ChangeBackground(int value) {
  SetBackgroundValue(value);
  if (!UsesForeground()) UpdateDrawColors(FALSE);
}

void CVEdit::ChangeFrameColor(int value) {
  SetFrameColorValue(value);
  if (UsesFrameColor()) UpdateDrawColors(FALSE);
}

void CVEdit::SetTransparent(BOOL on, int mode) {
  transparent = on && mode == 1;
  fillMode = 1;
}

int CVEdit::StepBack() { return -1; }

void CVEdit::DrawPreview(int, plat::HDC dc, const RECT* rect, BOOL flag) { Draw(dc, rect, view, flag); }

}  // namespace kelda
