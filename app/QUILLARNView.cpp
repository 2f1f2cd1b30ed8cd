/*
 * Displays the current page of a document at a zoom factor and handles the commands, keys and
 * scrolling that act on it. A page change arrives in OnUpdate, which takes the new image size and
 * fits the zoom; painting runs from OnDraw to DrawPicture. The zoom band, loupe, tool markers and
 * current edit are overlays that a second drawing removes, so scrolls and most zoom commands erase
 * them first and draw them again afterwards. overlaysHidden_ and overlaysErased_ tell the painting
 * code to leave them out in between, and those calls must stay paired.
 */
#include "app/QUILLARNView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/DetailView.h"
#include "app/FrameOptions.h"
#include "app/BirdsEyeView.h"
#include "app/QUILLARNDoc.h"
#include "app/ViewCursors.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Not owned here, and null until SetViewHost is called, so users of GetViewHost check it.
IViewHost* viewHost = nullptr;

constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t VK_F2 = ui::VK_F1 + 1;
constexpr uint32_t VK_F6 = ui::VK_F1 + 5;
constexpr uint32_t VK_F8 = ui::VK_F1 + 7;
constexpr uint32_t VK_F9 = ui::VK_F1 + 8;
constexpr uint32_t VK_F10 = ui::VK_F1 + 9;
constexpr uint32_t VK_F11 = ui::VK_F1 + 10;
constexpr uint32_t VK_NUMPAD1 = ui::VK_NUMPAD0 + 1;

// Edit kinds the zoom commands wait for while a stroke is drawn: brush and rub-out.
constexpr int kEditRubOut = 5;
constexpr int kEditBrush = 6;
constexpr int kEditPaste = 3;

// The high bit tells that the key is held; the low bit is a toggle state and is masked out.
bool Down(uint32_t key) { return (ui::KeyState(key) & 0x8000) != 0; }

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

IViewHost* GetViewHost() { return viewHost; }
void SetViewHost(IViewHost* host) { viewHost = host; }

// The host may still be null at this point; UpdatePageNumber asks for it again.
CQUILLARNView::CQUILLARNView() : mainFrame_(GetViewHost()) { rapidView_ = GetFrameOptions().rapidView ? TRUE : FALSE; }

CQUILLARNView::~CQUILLARNView() {
  // Also while it is hidden: the magnifier must not keep a view that is gone.
  if (CDetailView* detail = CDetailView::GetMagnifier()) detail->DetachView(this);
  // The palette tool lets the view go.
  if (IViewHost* host = Host()) host->UpdatePaletteTool(this, FALSE);
}

const ui::CommandMap& CQUILLARNView::Commands() const {
  // 1:1 comes before the factor range, so that its own update rule is the one that applies.
  static const ui::CommandMap map(
      EditUndoCommands(),
      {
          ui::On(ID_VIEW_ZOOM_FIT, &CQUILLARNView::OnViewZoomFit),
          ui::On(ID_VIEW_ZOOM_IN, &CQUILLARNView::OnViewZoomIn),
          ui::On(ID_VIEW_ZOOM_OUT, &CQUILLARNView::OnViewZoomOut),
          ui::On(ID_VIEW_ZOOM_1_1, &CQUILLARNView::OnViewZoom1To1),
          ui::OnRange(ID_VIEW_ZOOM_1_16, ID_VIEW_ZOOM_4, &CQUILLARNView::OnViewZoomFactor),
          ui::OnUpdate(ID_VIEW_ZOOM_IN, &CQUILLARNView::OnUpdateViewZoomIn),
          ui::OnUpdate(ID_VIEW_ZOOM_OUT, &CQUILLARNView::OnUpdateViewZoomOut),
          ui::OnUpdate(ID_VIEW_ZOOM_1_1, &CQUILLARNView::OnUpdateViewZoom1To1),
          ui::OnUpdateRange(ID_VIEW_ZOOM_1_16, ID_VIEW_ZOOM_4, &CQUILLARNView::OnUpdateViewZoomFactor),
          ui::OnUpdate(ID_INDICATOR_POSITION, &CQUILLARNView::OnUpdateIndicatorPosition),
          ui::OnUpdate(ID_INDICATOR_ZOOM, &CQUILLARNView::OnUpdateIndicatorZoom),
          ui::OnUpdate(ID_INDICATOR_PAGE, &CQUILLARNView::OnUpdateIndicatorPage),
          ui::On(ID_FILE_PRINT, &CQUILLARNView::OnFilePrint),
          ui::On(ID_FILE_PRINT_DIRECT, &CQUILLARNView::OnFilePrintDirect),
          ui::On(ID_FILE_PRINT_SETUP, &CQUILLARNView::OnFilePrintSetup),
          ui::On(ID_FILE_PAGE_SETUP, &CQUILLARNView::OnFilePageSetup),
          ui::On(ID_VIEW_LOUPE, &CQUILLARNView::OnViewLoupe),
          ui::On(ID_VIEW_PAN, &CQUILLARNView::OnViewPan),
          ui::On(ID_VIEW_BIRDS_EYE, &CQUILLARNView::OnViewBirdsEye),
          ui::On(ID_VIEW_MEASURE_BASE, &CQUILLARNView::OnViewMeasureBase),
          ui::On(ID_VIEW_MEASURE, &CQUILLARNView::OnViewMeasure),
          ui::On(ID_VIEW_IMAGE_INFO, &CQUILLARNView::OnViewImageInfo),
          ui::OnUpdate(ID_VIEW_LOUPE, &CQUILLARNView::OnUpdateViewLoupe),
          ui::OnUpdate(ID_VIEW_PAN, &CQUILLARNView::OnUpdateViewPan),
          ui::OnUpdate(ID_VIEW_BIRDS_EYE, &CQUILLARNView::OnUpdateViewBirdsEye),
          ui::OnUpdate(ID_VIEW_MEASURE_BASE, &CQUILLARNView::OnUpdateViewTool),
          ui::OnUpdate(ID_VIEW_MEASURE, &CQUILLARNView::OnUpdateViewTool),
          ui::OnUpdate(ID_VIEW_IMAGE_INFO, &CQUILLARNView::OnUpdateViewTool),
      });
  return map;
}

// ---- window -------------------------------------------------------------------------------------

void CQUILLARNView::PreCreateWindow(uint32_t& style) {
  // Keeps the view's painting out of its child windows and overlapping siblings.
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // The class's background brush; never painted, since the view paints every pixel itself.
  backgroundBrush_ = RGB(192, 192, 192);
}

bool CQUILLARNView::Create(ui::Window* parent, const RECT& rect, uint32_t id) {
  uint32_t style = ui::WS_VISIBLE;
  PreCreateWindow(style);
  if (!ui::View::Create(parent, rect, style, id)) return false;
  // Cursor pictures need the application's graphics: they are made with the first window.
  RegisterViewCursors();
  // The right-button release raises the context menu, after the zoom band had its chance.
  RaiseContextMenuItself();
  return true;
}

bool CQUILLARNView::OnEraseBkgnd(plat::HDC) { return true; }

void CQUILLARNView::OnPrepareDC(plat::HDC dc, ui::PrintInfo* info) {
  // On a printer the image is spread over a grid of sheets: 2 across and 3 down make 6, so a
  // request for sheet 7 ends the job before any zoom set-up.
  if (dc && dc->GetKind() == plat::CDeviceContext::Kind::Printer && info &&
      info->m_nCurPage > static_cast<unsigned>(pagesAcross_ * pagesDown_)) {
    info->m_bContinuePrinting = false;
    return;
  }
  CZoomView::OnPrepareDC(dc, info);
}

bool CQUILLARNView::IsFrameIconic() const { return GetParentFrame() && GetParentFrame()->IsIconic(); }

// ---- updates ------------------------------------------------------------------------------------

void CQUILLARNView::TakePageSize() {
  img::CDib* dib = GetCurrentDib();
  // Without a page the size becomes empty and no fit is attempted; the repaint then shows the bare
  // workspace.
  if (!dib) {
    SetImageSize(SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
    Invalidate(true);
    return;
  }
  SetImageSize(SIZE{dib->GetWidth(), dib->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
  // A new page starts fitted to the window, so the zoom used for the previous page is not kept.
  ZoomToFit();
}

void CQUILLARNView::OnInitialUpdate() {
  CZoomView::OnInitialUpdate();
  TakePageSize();
  UpdatePageNumber();
}

void CQUILLARNView::OnUpdate(ui::View*, intptr_t hint, void*) {
  // Hints other than these two leave picture and zoom alone and refresh just the page number.
  if (hint == kHintPageChanged) TakePageSize();
  else if (hint == kHintDisplayChanged) Invalidate(true);
  UpdatePageNumber();
}

void CQUILLARNView::OnZoomChanged() {
  // The client may have changed with the bars: the clip follows it.
  if (cursorClipped_ && IsCreated()) ClipCursorToView(TRUE);
}

void CQUILLARNView::UpdatePageNumber() {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  if (!mainFrame_ || !GetDocument()) return;
  char text[16];
  // Page indexes start at 0 and the display at 1, so a current page of -1 shows as 0.
  std::snprintf(text, sizeof text, "%d", GetDocument()->GetCurrentPage() + 1);
  mainFrame_->SetPageNumberText(text);
}

int CQUILLARNView::RealizePagePalette(BOOL) { return 0; }

RECT CQUILLARNView::GetVisibleImageRect() const {
  const RECT c = GetClientRect();
  const POINT br = ClientToImage(c.right, c.bottom);
  const POINT tl = ClientToImage(c.left, c.top);
  const SIZE s = GetImageSize();
  // Clamping to the image means that a window larger than the picture yields the whole picture,
  // and that without an image the result is an empty rectangle.
  return RECT{std::clamp<LONG>(tl.x, 0, s.cx), std::clamp<LONG>(tl.y, 0, s.cy), std::clamp<LONG>(br.x, 0, s.cx),
              std::clamp<LONG>(br.y, 0, s.cy)};
}

// ---- activation ---------------------------------------------------------------------------------

void CQUILLARNView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  if (activate) {
    UpdatePageNumber();
    active_ = TRUE;
    RealizePagePalette(FALSE);
    if (CDetailView* detail = CDetailView::GetMagnifier()) detail->AttachView(this);
    if (birdsEyeShown_)
      if (CBirdsEyeView* b = GetBirdsEyeView()) b->Invalidate(true);
  } else {
    active_ = FALSE;
    // The capture is released just when this view holds it, so that another window's capture
    // survives. The flags are cleared afterwards because this test reads them.
    if ((leftButtonDown_ || rightCaptured_) && ui::Window::GetCapture() == this) ui::Window::ReleaseCapture();
    leftButtonDown_ = rightCaptured_ = FALSE;
    if (GetZoomDragState()) {
      // The band is drawn over itself to remove it while the drag state still describes it; then
      // the state is reset and the pointer is let out of its clip.
      DrawZoomRect();
      SetZoomDragState(0);
      ui::ClipCursor(nullptr);
    }
    if (loupeMode_ || panMode_) {
      LeaveLoupe();
      LeavePan();
      ClipCursorToView(FALSE);
    }
    if (toolState_) CancelToolStep(TRUE);
    // When a dialog is running, the loss of activation must not end the edit in progress.
    if (!dialogRunning_) EndCurrentEdit();
  }
  CZoomView::OnActivateView(activate, activated, deactivated);
  // The palette tool follows the active view.
  if (IViewHost* host = Host()) host->UpdatePaletteTool(this, activate ? TRUE : FALSE);
}

void CQUILLARNView::OnSize(uint32_t type, int cx, int cy) {
  CZoomView::OnSize(type, cx, cy);
  // The overview keeps its size; its own position rule keeps it inside the new client area.
  if (birdsEyeFrame_ && !birdsEyeFrame_->IsClosed()) birdsEyeFrame_->MoveWindow(birdsEyeFrame_->GetPlacement());
}

// ---- Tool-menu and editing state ------------------------------------------------------------------

BOOL CQUILLARNView::IsToolBusy() const {
  // The listed states are those with markers on the picture or a step under way; 0 and the gaps,
  // such as 3, 6 and 14, count as idle. A new state has to be added here, or scrolling and hiding
  // will not toggle its markers.
  switch (toolState_) {
    case 1: case 2: case 4: case 5: case 7: case 9:
    case 11: case 12: case 13:
    case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
      return TRUE;
    default:
      return FALSE;
  }
}

// An edit object may exist before its first point; until it is started it has no preview to draw
// or erase.
BOOL CQUILLARNView::IsEditInProgress() const { return currentEdit_ && currentEdit_->IsStarted(); }

void CQUILLARNView::DrawCurrentEdit(int flag, plat::HDC dc, const POINT*, const RECT* clip, BOOL flag2) {
  if (IsEditInProgress()) currentEdit_->DrawPreview(flag, dc, clip, flag2);
}

void CQUILLARNView::SetCurrentEdit(std::unique_ptr<CVEdit> edit, int editKind) {
  currentEdit_ = std::move(edit);
  // The kind is 0 whenever there is no edit, so tests on editKind_ cannot match a leftover value.
  // Assigning above destroys the edit held before.
  editKind_ = currentEdit_ ? editKind : 0;
}

void CQUILLARNView::EndCurrentEdit() {
  if (currentEdit_) {
    // An edit that has a shape is finished and committed; one without is discarded after its
    // preview has been taken off the screen.
    if (currentEdit_->HasShape()) {
      currentEdit_->Finish();
      // release() hands over ownership, so currentEdit_ is already null while CommitEdit runs.
      CommitEdit(currentEdit_.release());
      editKind_ = 0;
      ClipCursorToView(FALSE);
    } else {
      // The preview drawn once more in exclusive-or is gone.
      if (IsCreated() && IsEditInProgress() && !overlaysHidden_) DrawCurrentEdit(1, WindowDC(), nullptr, nullptr, TRUE);
      DeleteCurrentEdit();
    }
  }
  pendingEdit_.reset();
  editKind_ = 0;
}

BOOL CQUILLARNView::EndCompleteEdit() {
  // An edit that has no shape yet is left running, and FALSE tells the caller that nothing was
  // committed.
  if (!currentEdit_ || !currentEdit_->HasShape()) return FALSE;
  EndCurrentEdit();
  return TRUE;
}

BOOL CQUILLARNView::IsInteractionBusy() const {
  // The conditional operator binds more loosely than ||, so it covers the whole chain and not just
  // loupeShown_.
  return IsEditInProgress() || IsToolBusy() || GetZoomDragState() != 0 || loupeShown_ ? TRUE : FALSE;
}

// ---- overlays -----------------------------------------------------------------------------------

void CQUILLARNView::HideOverlays(BOOL hide) {
  if (!IsCreated()) return;
  if (hide) {
    // Set before the first overlay is removed and cleared after the last is back, so a repaint in
    // between draws the bare picture. Hiding twice in a row would draw the overlays again instead
    // of removing them.
    overlaysHidden_ = TRUE;
    ToggleZoomRect(TRUE);
    plat::HDC dc = WindowDC();
    // The loupe comes off before the markers and the edit are toggled and goes back on after them,
    // so they are drawn on the picture and not on the loupe.
    ToggleLoupe(TRUE, dc);
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
  } else {
    ToggleZoomRect(TRUE);
    plat::HDC dc = WindowDC();
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
    ToggleLoupe(FALSE, dc);
    overlaysHidden_ = FALSE;
  }
}

void CQUILLARNView::EraseOverlaysForScroll(bool& hidden) {
  // Reports whether a caller such as ScrollByKey had hidden the overlays already. In that case
  // nothing is drawn here or in RedrawOverlaysAfterScroll, since one more drawing would make them
  // appear.
  hidden = overlaysHidden_;
  if (hidden) return;
  plat::HDC dc = WindowDC();
  ToggleLoupe(TRUE, dc);
  if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
  if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
  // Repaints inside the scroll leave the overlays out; they are drawn once, afterwards.
  overlaysErased_ = TRUE;
}

void CQUILLARNView::RedrawOverlaysAfterScroll(bool hidden) {
  if (!hidden) {
    plat::HDC dc = WindowDC();
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
    ToggleLoupe(FALSE, dc);
  }
  overlaysHidden_ = overlaysErased_ = FALSE;
  // The overview and the magnifier depend on the scroll position, so they are brought up to date
  // whether or not overlays were drawn.
  RefreshBirdsEye();
  UpdateMagnifier();
}

void CQUILLARNView::OnHScroll(uint32_t code, int pos) {
  bool hidden;
  EraseOverlaysForScroll(hidden);
  CZoomView::OnHScroll(code, pos);
  RedrawOverlaysAfterScroll(hidden);
}

void CQUILLARNView::OnVScroll(uint32_t code, int pos) {
  bool hidden;
  EraseOverlaysForScroll(hidden);
  CZoomView::OnVScroll(code, pos);
  RedrawOverlaysAfterScroll(hidden);
}

bool CQUILLARNView::OnMouseWheel(uint32_t flags, int delta, POINT pt) {
  // Refused before any overlay is erased, so there is nothing to put back.
  if (flags & (ui::MK_CONTROL | ui::MK_SHIFT)) return false;
  bool hidden;
  EraseOverlaysForScroll(hidden);
  const bool scrolled = CZoomView::OnMouseWheel(flags, delta, pt);
  RedrawOverlaysAfterScroll(hidden);
  return scrolled;
}

// ---- keys and mouse -----------------------------------------------------------------------------

bool CQUILLARNView::PreTranslateMessage(ui::Message& msg) {
  if (msg.message != ui::WM_KEYDOWN) return CZoomView::PreTranslateMessage(msg);
  switch (msg.key) {
    case '1':
    case VK_NUMPAD1:
      // A plain 1 is not a shortcut and goes on to the base class.
      if (!Down(ui::VK_CONTROL)) break;
      OnViewZoom1To1();
      return true;
    case ui::VK_ADD: OnViewZoomIn(); return true;
    case ui::VK_SUBTRACT: OnViewZoomOut(); return true;
    case VK_F2: OnViewZoomFit(); return true;
    // These keys take the command route, so whichever target handles the menu item handles the key
    // too; the zoom keys above call this view's handlers directly.
    case VK_F6: OnCmdMsg(ID_VIEW_BIRDS_EYE, ui::kCommand); return true;
    case VK_F8: OnCmdMsg(ID_TOOL_NEGATIVE, ui::kCommand); return true;
    case VK_F9: OnCmdMsg(ID_TOOL_ROTATE_LEFT, ui::kCommand); return true;
    case VK_F10: OnCmdMsg(ID_TOOL_ROTATE_RIGHT, ui::kCommand); return true;
    case VK_F11: ui::SendCommand(ID_VIEW_DETAIL); return true;
    default: break;
  }
  return CZoomView::PreTranslateMessage(msg);
}

void CQUILLARNView::ScrollByKey(uint32_t key) {
  const bool shift = Down(ui::VK_SHIFT);
  uint32_t code = 0;
  bool horizontal = false;
  switch (key) {
    // The horizontal bar takes the same codes as the vertical one: up stands for left and down for
    // right.
    case ui::VK_LEFT: code = shift ? ui::SB_PAGEUP : ui::SB_LINEUP; horizontal = true; break;
    case ui::VK_RIGHT: code = shift ? ui::SB_PAGEDOWN : ui::SB_LINEDOWN; horizontal = true; break;
    case ui::VK_UP: code = shift ? ui::SB_PAGEUP : ui::SB_LINEUP; break;
    case ui::VK_DOWN: code = shift ? ui::SB_PAGEDOWN : ui::SB_LINEDOWN; break;
    // Other keys leave before HideOverlays, which keeps its calls paired.
    default: return;
  }
  // Hidden around the whole step; the scroll handler called below finds them hidden and does not
  // toggle them itself.
  HideOverlays(TRUE);
  if (horizontal) OnHScroll(code, 0);
  else OnVScroll(code, 0);
  HideOverlays(FALSE);
  UpdateMagnifier();
}

// ---- zoom commands ------------------------------------------------------------------------------

double CQUILLARNView::FactorOfCommand(uint32_t id) {
  static constexpr double kFactors[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0};
  if (id < ID_VIEW_ZOOM_1_16 || id > ID_VIEW_ZOOM_4) return 0.0;
  // The table relies on the seven command ids being consecutive and in this order: the third id
  // gives index 2, a factor of 1/4. Ids outside the range give 0.0.
  return kFactors[id - ID_VIEW_ZOOM_1_16];
}

bool CQUILLARNView::RefuseDuringStroke() const {
  // A brush or rub-out stroke being drawn blocks the zoom commands that ask here; other edits go
  // on across a zoom.
  return (editKind_ == kEditBrush || editKind_ == kEditRubOut) && IsEditInProgress();
}

template <class Change>
void CQUILLARNView::RunZoom(bool hideOverlays, Change change) {
  {
    // The inner block ends the wait cursor before the overview and the magnifier are refreshed.
    ui::WaitCursor wait;
    if (hideOverlays) HideOverlays(TRUE);
    change();
    if (hideOverlays) {
      // Paints the picture at the new zoom while the overlays are still marked hidden. They are
      // then drawn on the finished picture; a paint left pending would cover them.
      UpdateWindow();
      HideOverlays(FALSE);
    }
  }
  RefreshBirdsEye();
  UpdateMagnifier();
}

void CQUILLARNView::OnViewZoomFit() {
  if (RefuseDuringStroke()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  RunZoom(true, [this] { ZoomToFit(); });
}

void CQUILLARNView::OnViewZoomIn() {
  if (RefuseDuringStroke() || GetZoomDragState()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  // While the loupe is shown, the command changes the loupe's magnification and the page keeps its
  // zoom.
  if (loupeShown_) return StepLoupeMagnification(TRUE);
  // At the limit the command ends quietly, without erasing overlays or showing a wait cursor.
  if (GetZoom() >= kMaxZoom) return;
  RunZoom(true, [this] { ZoomIn(nullptr, 2.0); });
}

void CQUILLARNView::OnViewZoomOut() {
  if (RefuseDuringStroke()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  if (loupeShown_) return StepLoupeMagnification(FALSE);
  if (GetZoom() <= kMinZoom) return;
  RunZoom(true, [this] { ZoomOut(nullptr, 2.0); });
}

void CQUILLARNView::OnViewZoom1To1() {
  if (RefuseDuringStroke()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  RunZoom(true, [this] { SetZoom(nullptr, 1.0); });
}

void CQUILLARNView::OnViewZoomFactor(uint32_t id) {
  const double factor = FactorOfCommand(id);
  RunZoom(false, [this, factor] { SetZoom(nullptr, factor); });
}

void CQUILLARNView::OnUpdateViewZoomIn(ui::CommandState& s) { s.Enable(!IsFrameIconic() && GetZoom() < kMaxZoom); }

void CQUILLARNView::OnUpdateViewZoomOut(ui::CommandState& s) { s.Enable(!IsFrameIconic() && GetZoom() > kMinZoom); }

void CQUILLARNView::OnUpdateViewZoom1To1(ui::CommandState& s) { s.Enable(!IsFrameIconic() && GetZoom() != 1.0); }

void CQUILLARNView::OnUpdateViewZoomFactor(ui::CommandState& s) {
  s.Enable(!IsFrameIconic());
  // An exact comparison works because the factors are powers of two, which a double holds without
  // rounding. A fitted zoom that equals none of them leaves all the items unchecked.
  s.SetCheck(!IsFrameIconic() && GetZoom() == FactorOfCommand(s.id) ? 1 : 0);
}

// ---- status-bar indicators ----------------------------------------------------------------------

void CQUILLARNView::OnUpdateIndicatorPosition(ui::CommandState& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(lastMouse_.x), static_cast<int>(lastMouse_.y));
  s.SetText(text);
  s.Enable(true);
}

void CQUILLARNView::OnUpdateIndicatorZoom(ui::CommandState& s) {
  // Counts hundredths of a percent, cut off and not rounded: a zoom of 1/16 gives 625 and shows as
  // 6.25%, and 1/3 shows as 33.33%.
  const int n = Trunc(GetZoom() * 10000);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d%%", n / 100, n % 100);
  s.SetText(text);
  s.Enable(true);
}

void CQUILLARNView::OnUpdateIndicatorPage(ui::CommandState& s) {
  const CQUILLARNDoc* doc = GetDocument();
  char text[32];
  // Without a document the text reads Page 0/0.
  std::snprintf(text, sizeof text, "Page %d/%d", doc ? doc->GetCurrentPage() + 1 : 0, doc ? doc->GetPageCount() : 0);
  s.SetText(text);
  s.Enable(true);
}

// ---- drawing ------------------------------------------------------------------------------------

void CQUILLARNView::OnDraw(plat::HDC dc) {
  const RECT clip = ClipBox();
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // Without an overlay on the picture, whatever the drawing puts beyond the update region (whole
  // image pixels, the inflated edit area) is the picture that is there already.
  const bool overlaysShown = !overlaysHidden_ && !overlaysErased_ &&
                             (GetZoomDragState() || loupeShown_ || IsEditInProgress() || IsToolBusy());
  // From here on overlays are visible, so the picture is composed in a bitmap of its own and just
  // the update region is copied back. Whatever is drawn beyond that region would otherwise wipe
  // out parts of overlays, and their next toggle would leave traces.
  if (!overlaysShown) return DrawPicture(dc, clip);
  const plat::CBitmap& store = BackingStore();
  // The bitmap is kept between paints and replaced when the backing store changes size, so both
  // can use the same coordinates.
  if (!paintBitmap_ || paintBitmap_->Width() != store.Width() || paintBitmap_->Height() != store.Height()) {
    if (!paintDC_) paintDC_.reset(plat::CreateCompatibleDC(nullptr));
    plat::UniqueBitmap next(plat::CreateBitmap(store.Width(), store.Height(), 1, 32, nullptr));
    if (!paintDC_ || !next) return;
    // The new bitmap is selected before the assignment destroys the old one, because a bitmap must
    // not be deleted while a device context has it selected.
    plat::SelectObject(paintDC_.get(), next.get());
    paintBitmap_ = std::move(next);
  }
  const int w = clip.right - clip.left, h = clip.bottom - clip.top;
  // Starts from what is shown now, so that pixels DrawPicture leaves alone come back unchanged.
  plat::BitBlt(paintDC_.get(), clip.left, clip.top, w, h, dc, clip.left, clip.top, plat::SRCCOPY);
  DrawPicture(paintDC_.get(), clip);
  plat::BitBlt(dc, clip.left, clip.top, w, h, paintDC_.get(), clip.left, clip.top, plat::SRCCOPY);
}

void CQUILLARNView::DrawPicture(plat::HDC dc, const RECT& clip) {
  // In these tool states the merge preview takes the place of the page.
  if (toolState_ >= 18 && toolState_ <= 22) {
    DrawMergePreview(dc);
    return;
  }
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  img::CDib* dib = GetCurrentDib();
  if (!dib) {
    // A document without pages shows an empty workspace.
    plat::FillRect(dc, &clip, workspace);
    return;
  }
  std::optional<ui::WaitCursor> wait;
  // During a drag the pointer keeps its shape; otherwise the wait cursor lasts until the function
  // returns.
  if (!leftButtonDown_ && !panDragging_) wait.emplace();

  // Adding this offset turns zoomed coordinates into client coordinates; subtracting it goes the
  // other way.
  const POINT off = GetDrawingOffset();
  const double zoom = GetZoom();
  // The area in zoomed coordinates, widened to whole image pixels.
  RECT area{clip.left - off.x, clip.top - off.y, clip.right - off.x, clip.bottom - off.y};
  auto widenEnd = [zoom](int v) {
    // A partly covered image pixel counts as whole: at zoom 4, v = 10 is 2.5 pixels, which becomes
    // 3 and ends at 12. Negative values are cut towards zero, which also moves the end outwards:
    // -10 becomes -8.
    const int i = v >= 0 ? Trunc(v / zoom + 0.99) : Trunc(v / zoom);
    return static_cast<int>(std::ceil(i * zoom));
  };
  area = RECT{SnapToImagePixel(area.left), SnapToImagePixel(area.top), widenEnd(area.right), widenEnd(area.bottom)};
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  ZoomedToImage(corners, 2);
  RECT image{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const int width = dib->GetWidth(), height = dib->GetHeight();
  // At high zoom a thin strip can map to no image pixel at all. It is widened by one, to the right
  // as a rule and to the left at the image's edge: for a width of 100, 40..40 becomes 40..41 and
  // 100..100 becomes 99..100.
  if (image.right == image.left) {
    if (image.right == width) --image.left;
    else ++image.right;
  }
  if (image.bottom == image.top) {
    if (image.bottom == height) --image.top;
    else ++image.bottom;
  }
  // The image's zoomed rectangle: an image with pixels covers at least one zoomed pixel, so that
  // a row or column thinner than a zoomed pixel still shows.
  auto zoomedRect = [this](const RECT& r) {
    POINT z[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ImageToZoomed(z, 2);
    if (r.right > r.left && z[1].x <= z[0].x) z[1].x = z[0].x + 1;
    if (r.bottom > r.top && z[1].y <= z[0].y) z[1].y = z[0].y + 1;
    return RECT{z[0].x, z[0].y, z[1].x, z[1].y};
  };
  auto clamp = [width, height](const RECT& r) {
    return RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
                std::min<LONG>(r.bottom, height)};
  };

  CQUILLARNDoc* doc = GetDocument();
  const bool visible = !overlaysHidden_ && !overlaysErased_;
  const bool memory =
      doc->CanUndo(doc->GetCurrentPage()) || (visible && (IsEditInProgress() || IsToolBusy()));
  // With edits to lay over the page, image and edits are put together in a memory bitmap and
  // copied in one go, so the bare image does not flash up.
  if (memory) {
    // A pasted piece may reach beyond the update area, so the part to draw is extended to its
    // bounds.
    if (visible && IsEditInProgress() && editKind_ == kEditPaste) {
      RECT b{0, 0, 0, 0};
      currentEdit_->GetBoundingRect(&b);
      image = RECT{std::min(image.left, b.left), std::min(image.top, b.top), std::max(image.right, b.right),
                   std::max(image.bottom, b.bottom)};
    }
    RECT grown{image.left - 2, image.top - 2, image.right + 2, image.bottom + 2};
    NormalizeRect(grown);
    const RECT c = clamp(grown);
    // If clamping moved a side, the area reaches past the image; the workspace goes down first and
    // the picture covers its own part.
    if (c.left != grown.left || c.right != grown.right || c.top != grown.top || grown.bottom > height) {
      const RECT fill{area.left + off.x, area.top + off.y, area.right + off.x, area.bottom + off.y};
      plat::FillRect(dc, &fill, workspace);
    }
    if (c.right <= c.left || c.bottom <= c.top) return;
    const RECT z = zoomedRect(c);
    const int zw = z.right - z.left, zh = z.bottom - z.top;
    if (zw <= 0 || zh <= 0) return;
    plat::UniqueDC memDC(plat::CreateCompatibleDC(dc));
    plat::UniqueBitmap bitmap(memDC ? plat::CreateCompatibleBitmap(dc, zw, zh) : nullptr);
    if (!memDC || !bitmap) return;
    {
      // Its scope ends before the bitmap and the memory context are destroyed, so the bitmap is no
      // longer selected when it is deleted.
      plat::CSelectBitmap select(memDC.get(), bitmap.get());
      dib->Draw(memDC.get(), c, RECT{0, 0, zw, zh}, plat::SRCCOPY, 0);
      // The edits are given the same image part as the image, whose corner is the bitmap's origin;
      // the copy below then moves both to their place in the client.
      doc->DrawEdits(memDC.get(), &c, this);
      plat::BitBlt(dc, z.left + off.x, z.top + off.y, zw, zh, memDC.get(), 0, 0, plat::SRCCOPY);
    }
    if (visible) {
      // The store is the client area: an operation given an area would take it for an image part
      // whose corner is the store's origin, and draw off by the scroll or centring offset.
      if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
      if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, &clip, nullptr);
    }
    return;
  }

  const RECT c = clamp(image);
  if (c.left != image.left || c.top != image.top || c.right != image.right || c.bottom != image.bottom) {
    // Only the update region is copied into the store: filling it is filling the client.
    plat::FillRect(dc, &clip, workspace);
    const RECT edges = zoomedRect(RECT{0, 0, width, height});
    // The destination has to shrink with the source, or the image would be stretched. At zoom 1, a
    // 200-pixel-wide image in an area ending at 300 has its source cut to 200 and area.right set
    // to 200 as well.
    if (c.left != image.left) area.left = edges.left;
    if (c.top != image.top) area.top = edges.top;
    if (c.right != image.right) area.right = edges.right;
    if (c.bottom != image.bottom) area.bottom = edges.bottom;
  }
  // An update region entirely off the image ends here, with the workspace already filled.
  if (area.right <= area.left || area.bottom <= area.top || c.right <= c.left || c.bottom <= c.top) return;
  dib->Draw(dc, c, RECT{area.left + off.x, area.top + off.y, area.right + off.x, area.bottom + off.y}, plat::SRCCOPY,
            0);
}

}  // namespace kelda
