/*
 * Shows the page fitted into a small floating frame and marks in green the part that the main view
 * displays. A left drag moves a red rectangle and then moves the main view to the release point; a
 * right drag zooms the main view to a rectangle. While the main view is editing, mouse input is
 * mostly passed on to it. Two pieces of state must stay in step with the screen: the saved pixels
 * under the green marker, and dragRect_, which is erased by drawing it a second time.
 */
#include "app/BirdsEyeView.h"

#include <algorithm>

#include "app/CommandIds.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace kelda {
namespace {

// Brush and rub-out strokes keep the right button for themselves.
constexpr int kEditRubOut = 5;
constexpr int kEditBrush = 6;

// The point must already be in the target view's client coordinates; both callers convert it
// first.
void PostTo(CQUILLARNView& view, uint32_t message, uint32_t flags, POINT clientPoint) {
  ui::Message m;
  m.message = message;
  m.flags = flags;
  m.pt = clientPoint;
  ui::PostInput(view, m);
}

RECT Inflate(const RECT& r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

}  // namespace

// ---- view ---------------------------------------------------------------------------------------

CBirdsEyeView::CBirdsEyeView(CQUILLARNView& mainView, CBirdsEyeFrame& frame) : mainView_(&mainView), frame_(frame) {}

CBirdsEyeView::~CBirdsEyeView() = default;

// Needs a main view whose window exists. That view is made the active one before this window is
// created.
bool CBirdsEyeView::Create(ui::Window& parent, const RECT& rect) {
  if (!mainView_ || !mainView_->IsCreated()) return false;
  if (ui::MdiChild* child = mainView_->GetParentFrame()) child->SetActiveView(mainView_);
  return ui::View::Create(&parent, rect, ui::WS_VISIBLE, 0xE900);
}

// Mouse buttons on the non-client area are handled as client ones: the screen point is converted
// and the flags are cleared. Returning true stops the original message from being dispatched as
// well.
bool CBirdsEyeView::PreTranslateMessage(ui::Message& msg) {
  if (msg.message == ui::WM_NCLBUTTONDOWN || msg.message == ui::WM_NCLBUTTONUP ||
      msg.message == ui::WM_NCLBUTTONDBLCLK || msg.message == ui::WM_NCRBUTTONDOWN ||
      msg.message == ui::WM_NCRBUTTONUP) {
    ui::Message m = msg;
    m.message = ui::ClientMouseMessage(msg.message);
    m.pt = ScreenToClient(msg.pt);
    m.flags = 0;
    WindowProc(m);
    return true;
  }
  return CZoomView::PreTranslateMessage(msg);
}

void CBirdsEyeView::OnInitialUpdate() {
  CZoomView::OnInitialUpdate();
  // Remembered so that OnUpdate can tell when the page size changes.
  mainImageSize_ = mainView_->GetImageSize();
  SetImageSize(mainImageSize_, SIZE{0, 0}, SIZE{0, 0});
  ZoomToFit();
}

void CBirdsEyeView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  CZoomView::OnActivateView(activate, activated, deactivated);
  // Activation is handed on at once, so the child frame keeps the main view as its active view.
  if (activate && mainView_)
    if (ui::MdiChild* child = mainView_->GetParentFrame()) child->SetActiveView(mainView_);
}

// The size is set again only when it differs, as when a 2480 by 3508 page is turned. Fitting and
// repainting happen every time, since the pixels can change while the size stays.
void CBirdsEyeView::OnUpdate(ui::View*, intptr_t, void*) {
  const SIZE s = mainView_->GetImageSize();
  if (s.cx != mainImageSize_.cx || s.cy != mainImageSize_.cy) {
    mainImageSize_ = s;
    SetImageSize(s, SIZE{0, 0}, SIZE{0, 0});
  }
  ZoomToFit();
  Invalidate(true);
}

// Fills just the clip box and returns true, so no further erasing takes place.
bool CBirdsEyeView::OnEraseBkgnd(plat::HDC dc) {
  const RECT clip = ClipBox();
  plat::FillRect(dc, &clip, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  return true;
}

void CBirdsEyeView::OnDraw(plat::HDC dc) {
  img::CDib* dib = GetCurrentDib();
  if (!dib) return;
  const POINT off = GetDrawingOffset();
  RECT clip = ClipBox();
  // An empty clip box is replaced by the whole client area, shifted by the scroll origin into
  // drawing coordinates.
  if (clip.right <= clip.left || clip.bottom <= clip.top) {
    const POINT o = GetScrollOrigin();
    const RECT c = GetClientRect();
    clip = RECT{c.left + o.x, c.top + o.y, c.right + o.x, c.bottom + o.y};
  }
  // The clip is widened before conversion, so that rounding to whole image pixels does not leave
  // an unpainted strip at its edges.
  POINT grow{1, 1};
  ZoomedToImage(&grow, 1);
  RECT area{clip.left - off.x - grow.x, clip.top - off.y - grow.y, clip.right - off.x + grow.x,
            clip.bottom - off.y + grow.y};
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  ZoomedToImage(corners, 2);
  const RECT src{std::max<LONG>(corners[0].x, 0), std::max<LONG>(corners[0].y, 0),
                 std::min<LONG>(corners[1].x, dib->GetWidth()), std::min<LONG>(corners[1].y, dib->GetHeight())};
  if (src.right > src.left && src.bottom > src.top) {
    // The target is computed back from the clamped source, so both describe the same image pixels
    // and a partial paint lines up with a full one.
    POINT z[2] = {{src.left, src.top}, {src.right, src.bottom}};
    ImageToZoomed(z, 2);
    dib->Draw(dc, src, RECT{z[0].x + off.x, z[0].y + off.y, z[1].x + off.x, z[1].y + off.y}, plat::SRCCOPY, 0);
  }
  // What was saved under the marker is gone with this paint.
  savedRect_ = RECT{0, 0, 0, 0};
  // With nothing saved, DrawVisibleRect skips restoring and saves the freshly painted pixels
  // instead of covering them with old ones.
  savedBitmap_.reset();
  DrawVisibleRect(dc);
}

// Removes the marker by copying back the pixels saved under it. The saved area is emptied on every
// path, so a second call in a row draws nothing.
void CBirdsEyeView::PutSavedBack(plat::HDC dc) {
  if (savedRect_.right <= savedRect_.left || !savedBitmap_) {
    savedRect_ = RECT{0, 0, 0, 0};
    savedBitmap_.reset();
    return;
  }
  plat::UniqueDC mem(plat::CreateCompatibleDC(dc));
  if (mem) {
    plat::CSelectBitmap select(mem.get(), savedBitmap_.get());
    plat::BitBlt(dc, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                 savedRect_.bottom - savedRect_.top, mem.get(), 0, 0, plat::SRCCOPY);
  }
  savedRect_ = RECT{0, 0, 0, 0};
  savedBitmap_.reset();
}

void CBirdsEyeView::DrawVisibleRect(plat::HDC dc) {
  if (!dc || !mainView_) return;
  OnPrepareDC(dc, nullptr);
  // The old marker has to go before the new area is copied, or its green lines would be saved as
  // part of the image.
  PutSavedBack(dc);
  const RECT v = mainView_->GetVisibleImageRect();
  POINT z[2] = {{v.left, v.top}, {v.right, v.bottom}};
  ImageToZoomed(z, 2);
  const POINT off = GetDrawingOffset();
  const RECT marker{z[0].x + off.x, z[0].y + off.y, z[1].x + off.x, z[1].y + off.y};
  // Leaves room for the outer outline: a marker from 10 to 50 is also framed from 9 to 51, and the
  // saved area runs from 8 to 52.
  const RECT saved = Inflate(marker, 2);
  plat::UniqueBitmap bitmap(plat::CreateCompatibleBitmap(dc, saved.right - saved.left, saved.bottom - saved.top));
  plat::UniqueDC mem(bitmap ? plat::CreateCompatibleDC(dc) : nullptr);
  if (mem) {
    plat::CSelectBitmap select(mem.get(), bitmap.get());
    plat::BitBlt(mem.get(), 0, 0, saved.right - saved.left, saved.bottom - saved.top, dc, saved.left, saved.top,
                 plat::SRCCOPY);
    savedRect_ = saved;
    savedBitmap_ = std::move(bitmap);
  }
  // A pen two pixels wide: the rectangle and the one around it; each diagonal twice, side by side.
  const COLORREF green = RGB(0, 255, 0);
  plat::FrameRectangle(dc, Inflate(marker, 1), green, plat::R2_COPYPEN);
  plat::FrameRectangle(dc, marker, green, plat::R2_COPYPEN);
  for (int d = 0; d < 2; ++d) {
    plat::DrawLine(dc, marker.left + d, marker.top, marker.right + d, marker.bottom, green, plat::R2_COPYPEN);
    plat::DrawLine(dc, marker.right - 1 + d, marker.top, marker.left - 1 + d, marker.bottom, green, plat::R2_COPYPEN);
  }
}

// Moves the marker without repainting the image, because DrawVisibleRect restores the old place
// and saves the new one.
void CBirdsEyeView::RefreshVisibleRect() {
  if (!IsCreated()) return;
  DrawVisibleRect(WindowDC());
  if (Widget()) ui::View::UpdateWindow();
}

// The pen mode inverts itself: drawing the same rectangle twice brings the pixels back. So
// dragRect_ may change only while the rectangle is not on screen.
void CBirdsEyeView::DrawDragRect() {
  if (!IsCreated()) return;
  plat::HDC dc = WindowDC();
  const COLORREF red = RGB(255, 0, 0);
  const RECT& r = dragRect_;
  plat::FrameRectangle(dc, r, red, plat::R2_NOTXORPEN);
  plat::DrawLine(dc, r.left, r.top, r.right, r.bottom, red, plat::R2_NOTXORPEN);
  plat::DrawLine(dc, r.right, r.top, r.left, r.bottom, red, plat::R2_NOTXORPEN);
  if (Widget()) ui::View::UpdateWindow();
}

void CBirdsEyeView::PostToMainView(uint32_t message, uint32_t flags, POINT pt) {
  if (!mainView_ || !mainView_->IsCreated()) return;
  // Goes through screen coordinates. With this client area at (300, 200) and the main view's at
  // (100, 50), the point (10, 10) becomes (310, 210) and then (210, 160).
  PostTo(*mainView_, message, flags, mainView_->ScreenToClient(ClientToScreen(pt)));
}

void CBirdsEyeView::ClipToClient() {
  const RECT c = GetClientRect();
  const POINT tl = ClientToScreen(POINT{c.left, c.top});
  const POINT br = ClientToScreen(POINT{c.right, c.bottom});
  const RECT screen{tl.x, tl.y, br.x, br.y};
  ui::ClipCursor(&screen);
}

void CBirdsEyeView::CentreDragRect(POINT pt) {
  const int w = dragRect_.right - dragRect_.left, h = dragRect_.bottom - dragRect_.top;
  // Adding the full width to the left edge keeps odd sizes: width 5 at x 10 gives 8 to 13, where
  // half a width on each side would shrink it to 4.
  dragRect_ = RECT{pt.x - w / 2, pt.y - h / 2, pt.x - w / 2 + w, pt.y - h / 2 + h};
}

// Undoes the capture, the cursor clip and the cursor shape only. Erasing the rectangle and
// clearing dragging_ are left to the callers.
void CBirdsEyeView::ReleaseDrag() {
  ui::ClipCursor(nullptr);
  if (ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
  ui::SetCursor(*this, ui::IDC_ARROW);
}

void CBirdsEyeView::OnLButtonDown(uint32_t flags, POINT pt) {
  if (mainView_->IsEditInProgress()) return PostToMainView(ui::WM_LBUTTONDOWN, flags, pt);
  if (!GetZoomDragState()) {
    ui::SetCursor(*this, ui::IDC_SIZEALL);
    // The marker goes first, so that the red rectangle is drawn on plain image pixels.
    PutSavedBack(WindowDC());
    SetCapture();
    ClipToClient();
    const RECT v = mainView_->GetVisibleImageRect();
    POINT z[2] = {{v.left, v.top}, {v.right, v.bottom}};
    ImageToZoomed(z, 2);
    // The rectangle gets the size of the main view's visible part at this zoom; CentreDragRect
    // then puts it under the pointer.
    dragRect_ = RECT{0, 0, z[1].x - z[0].x, z[1].y - z[0].y};
    CentreDragRect(pt);
    DrawDragRect();
    dragging_ = TRUE;
  }
  CZoomView::OnLButtonDown(flags, pt);
}

void CBirdsEyeView::OnMouseMove(uint32_t flags, POINT pt) {
  CZoomView::OnMouseMove(flags, pt);
  if (dragging_) {
    // Erase, move, draw: the first call must still see the old position.
    DrawDragRect();
    CentreDragRect(pt);
    DrawDragRect();
  } else {
    PostToMainView(ui::WM_MOUSEMOVE, flags, pt);
  }
}

void CBirdsEyeView::OnLButtonUp(uint32_t flags, POINT pt) {
  // The main view gets the button-up in every case, also at the end of a drag in this window.
  PostToMainView(ui::WM_LBUTTONUP, flags, pt);
  if (dragging_ && !GetZoomDragState()) {
    ReleaseDrag();
    // Erases the red rectangle before the main view moves and the green marker is drawn at its new
    // place.
    DrawDragRect();
    ui::View::UpdateWindow();
    POINT p = ClientToImage(pt.x, pt.y);
    // The overlays stay hidden until the main view has moved and repainted, so the two calls must
    // remain a pair.
    mainView_->HideOverlays(TRUE);
    mainView_->SetZoom(&p, 0);
    mainView_->UpdateWindow();
    mainView_->HideOverlays(FALSE);
    RefreshVisibleRect();
    dragging_ = FALSE;
  }
  CZoomView::OnLButtonUp(flags, pt);
}

void CBirdsEyeView::OnLButtonDblClk(uint32_t flags, POINT pt) {
  if (mainView_->IsEditInProgress()) return PostToMainView(ui::WM_LBUTTONDBLCLK, flags, pt);
  CZoomView::OnLButtonDblClk(flags, pt);
}

void CBirdsEyeView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // Any key ends the drag without moving the main view.
  if (dragging_) {
    DrawDragRect();
    ReleaseDrag();
    dragging_ = FALSE;
  }
  CZoomView::OnKeyDown(key, repeat, flags);
}

void CBirdsEyeView::OnRButtonDown(uint32_t flags, POINT pt) {
  // A right button during a left drag is ignored, since both would use the capture and the cursor
  // clip.
  if (dragging_) return;
  const int kind = mainView_->GetEditKind();
  if ((kind == kEditBrush || kind == kEditRubOut) && mainView_->IsEditInProgress()) return;
  SetCapture();
  ClipToClient();
  CZoomView::OnRButtonDown(flags, pt);
}

void CBirdsEyeView::OnRButtonUp(uint32_t flags, POINT pt) {
  // The main view gets the button-up only when no zoom rectangle is being dragged here.
  if (!GetZoomDragState()) PostToMainView(ui::WM_RBUTTONUP, flags, pt);
  if (dragging_) return;
  ui::ClipCursor(nullptr);
  if (ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
  if (GetZoomDragState()) {
    SetZoomDragState(0);
    DrawZoomRect();
    ui::View::UpdateWindow();
    // Copied before the stored rectangle is emptied, then put in order, since a drag from (50, 40)
    // to (20, 10) has its edges reversed.
    RECT r = ZoomRect();
    NormalizeRect(r);
    SetZoomRectEmpty();
    // A release outside the client area or an empty rectangle leaves the main view's zoom
    // unchanged.
    if (IsPointInClient(pt.x, pt.y) && r.right > r.left && r.bottom > r.top) {
      mainView_->HideOverlays(TRUE);
      mainView_->ZoomToRect(r);
      mainView_->UpdateWindow();
      mainView_->HideOverlays(FALSE);
    }
  }
  RefreshVisibleRect();
}

// Ends a running drag so that the cursor is not left confined, then drops the saved pixels and the
// document. The command to the main view comes last, when this view holds nothing more.
void CBirdsEyeView::OnDestroy() {
  if (dragging_) ReleaseDrag();
  dragging_ = FALSE;
  savedBitmap_.reset();
  savedRect_ = RECT{0, 0, 0, 0};
  SetDocument(nullptr);
  if (mainView_ && mainView_->IsCreated()) mainView_->OnCmdMsg(ID_VIEW_BIRDS_EYE, ui::kCommand);
}

// ---- frame --------------------------------------------------------------------------------------

CBirdsEyeFrame::CBirdsEyeFrame() = default;

CBirdsEyeFrame::~CBirdsEyeFrame() {
  // The view goes before the frame's widget, which is its parent.
  view_.reset();
}

BOOL CBirdsEyeFrame::Create(CQUILLARNView& mainView) {
  mainView_ = &mainView;
  const RECT rect{0, 0, kSize, kSize};
  if (!CreateCaptioned(mainView, plat::LoadText(kIdsBirdsEyeTitle), rect, ui::WS_VISIBLE)) return FALSE;
  view_ = std::make_unique<CBirdsEyeView>(mainView, *this);
  view_->SetImageDocument(mainView.GetDocument());
  // If the view cannot be created, the half-built frame is taken down again, view first, and the
  // caller gets FALSE.
  if (!view_->Create(*this, GetClientArea())) {
    view_.reset();
    DestroyWindow();
    return FALSE;
  }
  if (ui::Document* doc = mainView.ui::View::GetDocument()) view_->SetDocument(doc);
  MoveWindow(rect);
  ShowWindow(ui::SW_SHOW);
  // Comes after the move and show, so that fitting the page uses the window's final size.
  view_->OnInitialUpdate();
  view_->UpdateWindow();
  return TRUE;
}

// Gives the position in the parent's client coordinates with the size unchanged; without a parent
// it stays in screen coordinates.
RECT CBirdsEyeFrame::GetPlacement() const {
  const RECT w = GetWindowRect();
  if (!GetParent()) return w;
  const POINT tl = GetParent()->ScreenToClient(POINT{w.left, w.top});
  return RECT{tl.x, tl.y, tl.x + (w.right - w.left), tl.y + (w.bottom - w.top)};
}

void CBirdsEyeFrame::OnWindowPosChanging(ui::WindowPos& pos) {
  if (!GetParent()) return;
  const RECT parent = GetParent()->GetClientRect();
  const int w = pos.rect.right - pos.rect.left, h = pos.rect.bottom - pos.rect.top;
  // Keeps the frame inside the parent. With a parent 800 wide and a frame 200 wide, 700 becomes
  // 600 and -30 becomes 0. If the frame is the larger one, 0 wins and its top left corner stays
  // visible.
  const int x = std::max<int>(0, std::min<int>(pos.rect.left, parent.right - w));
  const int y = std::max<int>(0, std::min<int>(pos.rect.top, parent.bottom - h));
  pos.rect = RECT{x, y, x + w, y + h};
}

// Lets the main view go on with its work while the pointer is over the frame's border or caption.
// Messages it needs are posted to it as client messages; the others get the default handling.
void CBirdsEyeFrame::OnNcMouse(uint32_t message, POINT screen) {
  CQUILLARNView* main = mainView_;
  if (!main || !main->IsCreated()) return DefaultNcMouse(message, screen);
  const POINT p = main->ScreenToClient(screen);
  const BOOL edit = main->IsEditInProgress();
  switch (message) {
    case ui::WM_NCLBUTTONDOWN:
      if (edit || main->IsToolBusy() || main->IsLoupeShown() || main->GetZoomDragState())
        return PostTo(*main, ui::WM_LBUTTONDOWN, 0, p);
      break;
    case ui::WM_NCLBUTTONDBLCLK:
      if (edit) return PostTo(*main, ui::WM_LBUTTONDBLCLK, 0, p);
      break;
    case ui::WM_NCLBUTTONUP:
      if (edit || main->IsLoupeShown()) return PostTo(*main, ui::WM_LBUTTONUP, 0, p);
      break;
    case ui::WM_NCRBUTTONUP: {
      const RECT z = main->ZoomRect();
      // With no zoom rectangle in the main view the button-up is dropped, without default
      // handling.
      if (z.right == z.left && z.bottom == z.top) return;
      PostTo(*main, ui::WM_RBUTTONUP, 0, p);
      break;
    }
    case ui::WM_NCMOUSEMOVE:
      // A move needs both: the default handling here and the main view following the pointer.
      DefaultNcMouse(message, screen);
      return PostTo(*main, ui::WM_MOUSEMOVE, 0, p);
    default: break;
  }
  DefaultNcMouse(message, screen);
}

// Hides the frame first and calls the view's OnDestroy last, as that sends the command to the main
// view.
void CBirdsEyeFrame::OnCloseBox() {
  closed_ = TRUE;
  ShowWindow(ui::SW_HIDE);
  if (view_) view_->OnDestroy();
}

}  // namespace kelda
