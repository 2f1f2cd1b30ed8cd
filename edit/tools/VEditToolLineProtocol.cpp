// The two-click line protocol of the shape base, which the arrow shapes use: the first click fixes
// the tip, the second point follows the mouse (the head rebuilt by SetLine at every step), the
// finishing click makes the figure active. The owner's line stage says which step a click is.
// Everything is drawn reversibly, so that drawing twice erases.

#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "edit/tools/DrawFrame.h"
#include "platform/ui/Window.h"

namespace kelda {
namespace {

constexpr unsigned kAllowSnap = 0x01;

}  // namespace

// The high bit of the key state means held down; the low bit is a toggle and must not count.
bool CVEditTool::ShiftDown() { return (ui::KeyState(ui::VK_SHIFT) & 0x8000) != 0; }

POINT CVEditTool::CursorImagePoint() const {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (!view) return POINT{0, 0};
  const POINT client = view->ScreenToClient(ui::CursorPos());
  return view->ClientToImage(client.x, client.y);
}

// Pixels are mm * resolution / 25.4, scaled by ten to stay in integers: 5 mm at 300 dots per inch
// is 15000 / 254, cut to 59. The product is formed in 64 bits so that it cannot overflow an int.
// Without a valid current page the result is 0.
int CVEditTool::PageMmToPixels(int mm) const {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  CQUILLARNDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || doc->GetCurrentPage() < 0 || doc->GetCurrentPage() >= doc->GetPageCount()) return 0;
  return static_cast<int>(static_cast<long long>(mm) * doc->GetPage(doc->GetCurrentPage()).m_nResolution * 10 / 254);
}

// The same box goes to the bounding and the previous rectangle, so neither holds an older extent.
void CVEditTool::SetBothRects(const RECT& rect) {
  SetBoundRect(rect);
  SetPrevRect(POINT{rect.left, rect.top}, POINT{rect.right, rect.bottom});
}

// The owner's phase selects the step: 0 starts the figure, 1 moves its second point, and any other
// value finishes it. The phase is read here and not advanced. TRUE is returned just for a press
// that misses an active figure.
BOOL CVEditTool::OnLButtonDownLine(unsigned flags, int x, int y) {
  if (complete_ && !moving_) {
    if (BeginDrag(x, y) == kHitNone) return TRUE;
    moving_ = TRUE;
    RefreshOwnerCursor();
    ConfineCursor(TRUE);
    return FALSE;
  }
  plat::HDC dc = ViewDC();
  const int stage = owner_ ? owner_->phase : 0;
  if (stage == 0) {
    start_ = current_ = ToImage(x, y);
    lastFixed_ = 0;
    TakePageFlags();
    const IViewHost* host = GetViewHost();
    // The head sizes must be set before SetLine, which builds the head from them. The view host's
    // values take precedence over the frame options.
    arrowLength_ = PageMmToPixels(host ? host->GetLeaderHeightMm() : GetFrameOptions().leaderHeight);
    arrowWidth_ = PageMmToPixels(host ? host->GetLeaderWidthMm() : GetFrameOptions().leaderWidth);
    SetLine(start_.x, start_.y, current_.x, current_.y);
    ConfineCursor(TRUE);
    drawing_ = TRUE;
    UpdateOwnerColors(TRUE);
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    return FALSE;
  }
  // Both later stages begin by erasing the figure as it was last drawn, before its points change.
  RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  if (stage == 1) {
    POINT p = ToImage(x, y);
    if ((flags & kAllowSnap) && ShiftDown()) p = SnapAngle(p, start_);
    current_ = p;
    SetLine(start_.x, start_.y, current_.x, current_.y);
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    return FALSE;
  }
  // The finishing click's own position is not used: the second point stays where the last move or
  // click put it.
  drawing_ = FALSE;
  complete_ = TRUE;
  UpdateOwnerColors(FALSE);
  undoPos_ = -1;
  ClearUndo();
  RecordUndo();
  CreateDrawFrame();
  // The last argument is now FALSE, so the figure is drawn to stay, and the tracker goes on top of
  // it.
  RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  DrawTracker(dc);
  return FALSE;
}

BOOL CVEditTool::OnMouseMoveLine(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  if (moving_) {
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    DragTo(flags, x, y);
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  } else if (drawing_ && owner_ && owner_->phase == 1) {
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    POINT p = ToImage(x, y);
    if ((flags & kAllowSnap) && ShiftDown()) p = SnapAngle(p, start_);
    current_ = p;
    SetLine(start_.x, start_.y, current_.x, current_.y);
    RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  } else if (complete_ && tracker_) {
    HitTest(x, y, FALSE);
  }
  return FALSE;
}

// The figure is drawn in its lasting form while it still counts as complete, and then the flags
// change. Clearing before recording leaves one record in the history.
void CVEditTool::DeactivateArrow() {
  RenderShape(ViewDC(), nullptr, nullptr, -1, TRUE, FALSE);
  complete_ = FALSE;
  moving_ = FALSE;
  drawn_ = TRUE;
  ClearUndo();
  RecordUndo();
}

// Recomputes the second point when Shift changes with the mouse at rest. Nothing is drawn, so the
// caller has to erase before and redraw after.
void CVEditTool::OnShiftKey(int keyFlag, int) {
  if (!drawing_ || !owner_ || owner_->phase != 1 || keyFlag != 0) return;
  POINT p = CursorImagePoint();
  if (ShiftDown()) p = SnapAngle(p, start_);
  current_ = p;
  SetLine(start_.x, start_.y, current_.x, current_.y);
}

}  // namespace kelda
