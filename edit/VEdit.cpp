#include "edit/VEdit.h"

#include <cstddef>
#include <vector>

#include "image/Dib.h"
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

RECT* CVEdit::GetUpdateRect(RECT* rect) const {
  *rect = shape ? shape->GetUpdateRect() : RECT{0, 0, 0, 0};
  return rect;
}

void CVEdit::SetClipImage(std::unique_ptr<img::CDib> image) { image.reset(); }

void CVEditTool::ClipSpans(std::vector<int>& x, int left, int right) {
  if (x.empty()) return;
  size_t below = 0;
  while (below < x.size() && x[below] < left) ++below;
  x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(below));
  if (below % 2 == 1) x.insert(x.begin(), left);
  while (!x.empty()) {
    const int last = x.back();
    if (last > right) {
      x.pop_back();
      continue;
    }
    if (last == right) break;
    if (last == left) {
      x = x.size() == 1 ? std::vector<int>{left, right} : std::vector<int>{left, left};
      break;
    }
    x.push_back(right);
    break;
  }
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
