// The Tool-menu commands that turn or clean the whole page: negative and mirror (pending display
// states of the page, toggled without touching a pixel), the three rotations, deskew with its
// reference line, despeckle and resize.

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "app/GeometryDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Command.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Carries out the Tool-menu commands that act on the whole page. Negative and mirror flip a flag
// on the document and bring the drawing colours or the open edit's shape into step with it.
// Rotation, deskew, despeckle and resize first commit pending edits. The last three then build a
// second image under a progress bar and hand it to ReplacePageImage, so a failure while building
// it leaves the committed page in place. Deskew can go round twice: its dialog may ask for a
// reference line, whose two clicks store deskewAngle_ and post the command again.
constexpr uint32_t kIdsDeskewFailed = 1121;
constexpr uint32_t kIdsDespeckleFailed = 1122;
constexpr uint32_t kIdsRotateFailed = 1162;
constexpr uint32_t kIdsDeskewing = 1503;
constexpr uint32_t kIdsDespeckling = 1504;
constexpr uint32_t kIdsResizeFailed = 1133;
constexpr uint32_t kIdsResizing = 1515;

// The value of pi the reference line is measured with.
constexpr double kLinePi = 3.141592;

// Never yields null: without a host, or with a host that has no settings, callers share one static
// object. Values written through the reference then last for the run but do not reach a host's
// settings.
MainFrameSettings& Settings(IViewHost* host) {
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

// The operation's shape follows the page's mirror flag: its rectangles' mirror twins are taken
// again from the page width when the flag changed since the operation last looked.
void SyncEditMirror(CVEdit& edit, BOOL pageMirror) {
  // The BOOL is reduced to 0 or 1 before the comparison, because mirrorState is stored as one of
  // those two numbers here. The state is recorded even when the edit has no shape to update.
  const int state = pageMirror ? 1 : 0;
  if (edit.mirrorState == state) return;
  if (edit.shape) edit.shape->UpdateMirroredRects();
  edit.mirrorState = state;
}

// The page image's own background value, set to another one while an operation runs and given
// back however the operation ends.
class BackValueScope {
 public:
  // The old value is saved in the initialiser list, before the body overwrites it. The object
  // keeps a reference to the image, so the image must outlive the scope.
  BackValueScope(img::CDib& dib, int value) : dib_(dib), saved_(dib.GetBackValue()) { dib_.SetBackValue(value); }
  ~BackValueScope() { dib_.SetBackValue(saved_); }
  BackValueScope(const BackValueScope&) = delete;
  BackValueScope& operator=(const BackValueScope&) = delete;

 private:
  img::CDib& dib_;
  int saved_;
};

}  // namespace

// ---- negative and mirror --------------------------------------------------------------------------

void CQUILLARNView::NegateEditValues(int bitCount, int* fore, int* back, int* frame) {
  // One-bit pages swap the two values and the frame takes the new foreground: fore 0, back 1
  // becomes fore 1, back 0, frame 1. On 24-bit pages each value is complemented and masked to its
  // low 24 bits, so 0x0000FF becomes 0xFFFF00. Other depths leave the three values alone.
  if (bitCount == 1) {
    const int oldFore = *fore;
    *fore = *back;
    *back = oldFore;
    *frame = *fore;
  } else if (bitCount == 24) {
    *fore = ~*fore & 0xFFFFFF;
    *back = ~*back & 0xFFFFFF;
    *frame = ~*frame & 0xFFFFFF;
  }
}

void CQUILLARNView::OnToolNegative() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib || IsSelectingArea()) return;
  ui::WaitCursor wait;
  // The overlays stay hidden until the inverted page has been painted, and the matching
  // HideOverlays(FALSE) follows UpdateWindow.
  HideOverlays(TRUE);
  const BOOL negative = GetPageNegativeFlag() ? FALSE : TRUE;
  doc->SetNegative(negative);
  const int bits = dib->GetBitCount();
  if (bits == 1 || bits == 24) {
    int fore = doc->GetForegroundValue(), back = doc->GetBackgroundValue(), frame = doc->GetFrameColorValue();
    NegateEditValues(bits, &fore, &back, &frame);
    doc->SetForegroundValue(fore);
    doc->SetBackgroundValue(back);
    doc->SetFrameColorValue(frame);
    // The open edit receives the document's new values, not a complement of its own, so both hold
    // the same three numbers afterwards.
    if (CVEdit* edit = currentEdit_.get()) {
      edit->negativeState = negative ? 1 : 0;
      edit->SetForegroundValue(fore);
      edit->SetBackgroundValue(back);
      edit->SetFrameColorValue(frame);
    }
  }
  if (IViewHost* host = Host()) {
    host->DetachPaletteTool();
    if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
  }
  if (IsCreated()) {
    Invalidate(false);
    UpdateWindow();
  }
  HideOverlays(FALSE);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  UpdateMagnifier();
}

void CQUILLARNView::OnToolMirror() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !GetCurrentDib() || IsSelectingArea()) return;
  ui::WaitCursor wait;
  const BOOL mirror = GetPageMirrorFlag() ? FALSE : TRUE;
  doc->SetMirror(mirror);
  // An unfinished shape is left alone; SyncEditMirror runs just for a complete one, and does
  // nothing if the edit already has this mirror state.
  if (currentEdit_ && IsEditShapeComplete()) SyncEditMirror(*currentEdit_, mirror);
  if (IsCreated()) Invalidate(false);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  UpdateMagnifier();
}

// ---- rotations ------------------------------------------------------------------------------------

void CQUILLARNView::OnToolRotateLeft() { RotatePage(90); }
void CQUILLARNView::OnToolRotateRight() { RotatePage(270); }
void CQUILLARNView::OnToolRotate180() { RotatePage(180); }

void CQUILLARNView::RotatePage(int angle) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !GetCurrentDib() || IsSelectingArea()) return;
  // A half-drawn edit cannot be committed into a turned page, and a running tool or zoom drag
  // holds positions in the old orientation, so the command beeps and changes nothing.
  if ((IsEditInProgress() && !IsEditShapeComplete()) || IsToolBusy() || GetZoomDragState() != 0)
    return ui::Beep(ui::MB_ICONEXCLAMATION);
  ui::WaitCursor wait;
  const bool turns = angle != 180;
  if (turns) HideOverlays(TRUE);
  // The commit comes first and a failed one skips the rotation. Both failures share this branch,
  // which must bring back the overlays that a quarter turn has hidden.
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE) || !doc->RotateCurrentPage(angle)) {
    if (turns) HideOverlays(FALSE);
    Invalidate(true);
    ui::ShowMessage(kIdsRotateFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  // A quarter turn exchanges width and height, so a 2000 by 3000 page becomes 3000 by 2000 and the
  // view must be given the new size before the zoom is applied again. A half turn keeps the size
  // and needs a repaint alone.
  if (turns) {
    img::CDib* dib = GetCurrentDib();
    SetImageSize(SIZE{dib->GetWidth(), dib->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
    const POINT keep{0, 0};
    SetZoom(&keep, GetZoom());
    if (IsCreated()) {
      Invalidate(true);
      UpdateWindow();
    }
    HideOverlays(FALSE);
  } else if (IsCreated()) {
    Invalidate(false);
  }
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  UpdateMagnifier();
}

// ---- deskew -------------------------------------------------------------------------------------

int CQUILLARNView::DeskewAngleOfLine(POINT start, POINT end) {
  // Screen y grows downwards, so the y difference is taken as start minus end to make a rising
  // line positive.
  double a = std::atan2(static_cast<double>(start.y - end.y), static_cast<double>(end.x - start.x));
  a = a * 180.0 / kLinePi;
  // Folds the direction into the range around zero, so a line drawn along a row or a column, in
  // either direction, gives the same small skew. For example 100 degrees becomes 10, 170 becomes
  // 80 and then -10, and 60 becomes -30.
  if (a > 0) {
    if (a > 90) a -= 90;
    if (a > 45) a -= 90;
  } else if (a < 0) {
    if (a < -90) a += 90;
    if (a < -45) a += 90;
  }
  // The sign is turned and the result is in thousandths of a degree, fraction dropped. A line from
  // (0,0) to (100,10) measures about -5.71 degrees and returns 5710. Two equal points return 0.
  return static_cast<int>(a * -1000);
}

void CQUILLARNView::OnDeskewLineClick(uint32_t, int x, int y) {
  if (toolState_ == 1) {
    SetToolState(2);
    // The second point starts on the first, so the marker has a defined end before the pointer
    // moves.
    toolPoints_[0] = toolPoints_[1] = POINT{x, y};
    if (IsCreated()) DrawLineMarker(WindowDC(), nullptr, nullptr, nullptr);
    return;
  }
  if (toolState_ != 2) return;
  SetToolState(0);
  if (IsCreated()) DrawLineMarker(WindowDC(), nullptr, nullptr, nullptr);
  deskewAngle_ = DeskewAngleOfLine(toolPoints_[0], POINT{x, y});
  if (birdsEyeShown_) ShowBirdsEye();
  // Posting the command, instead of calling it, lets this click handler finish before the deskew
  // dialog opens with the measured angle.
  ui::PostCommand(ID_TOOL_DESKEW);
}

void CQUILLARNView::OnToolDeskew() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  {
    ui::WaitCursor wait;
    // Here the edits are committed before the dialog runs, so cancelling the dialog does not bring
    // them back as pending edits.
    if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
      ui::ShowMessage(kIdsDeskewFailed, ui::MB_ICONEXCLAMATION);
      return;
    }
    if (IsCreated()) Invalidate(true);
    if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  }
  dib = GetCurrentDib();
  if (!dib) return;
  int angle = deskewAngle_;
  dialogRunning_ = TRUE;
  const int result = geometrydialogs::RunDeskew(this, doc, &angle, dib->GetBitCount() == 1 ? TRUE : FALSE);
  dialogRunning_ = FALSE;
  // The dialog asked for a reference line: tool state 1 waits for its first click in
  // OnDeskewLineClick, and the command ends until the second click posts it again.
  if (result == geometrydialogs::kSetAngle) {
    deskewAngle_ = angle;
    HideBirdsEye();
    LeavePointerModes();
    SetToolState(1);
    return;
  }
  if (result != ui::IDOK) {
    // Cancelling drops a measured or typed angle and returns to the one last applied.
    deskewAngle_ = appliedDeskewAngle_;
    return;
  }
  if (angle == 0) {
    deskewAngle_ = appliedDeskewAngle_ = 0;
    return;
  }
  ui::WaitCursor wait;
  try {
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsDeskewing)), 100, dib->GetHeight(), false);
    std::unique_ptr<img::CDib> rotated;
    {
      // The fill value is changed for the Deskew call alone. The inner block must close before
      // ReplacePageImage, because the scope writes the saved value back through a reference to the
      // old image.
      BackValueScope back(*dib, doc->GetBackgroundValue());
      // The angle is kept in thousandths, so 5710 is passed as 5.71 degrees.
      rotated = dib->Deskew(angle / 1000.0, Settings(Host()).m_bImageSmooth ? 1 : 0, &bar);
    }
    if (!rotated) throw std::bad_alloc();
    ReplacePageImage(std::move(rotated), -1, FALSE, FALSE);
    deskewAngle_ = appliedDeskewAngle_ = angle;
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsDeskewFailed, ui::MB_ICONEXCLAMATION);
  }
}

// ---- despeckle ----------------------------------------------------------------------------------

void CQUILLARNView::OnToolDespeckle() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !GetCurrentDib()) return;
  MainFrameSettings& settings = Settings(Host());
  int size = settings.m_nDespeckleSize, salt = settings.m_bEraseSaltNoise ? 1 : 0;
  dialogRunning_ = TRUE;
  const BOOL ok = geometrydialogs::RunDespeckle(&size, &salt);
  dialogRunning_ = FALSE;
  if (!ok) return;
  // The choices are remembered before the work starts, so they survive a failed commit or a failed
  // despeckle.
  settings.m_nDespeckleSize = size;
  settings.m_bEraseSaltNoise = salt ? TRUE : FALSE;
  ui::WaitCursor wait;
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
    ui::ShowMessage(kIdsDespeckleFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  img::CDib* dib = GetCurrentDib();
  try {
    if (!dib) throw std::bad_alloc();
    // The bar belongs to the try block, so it is destroyed before the handler shows its message.
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsDespeckling)), 100, dib->GetHeight(), false);
    std::unique_ptr<img::CDib> clean = dib->Despeckle(size, &bar, salt);
    if (!clean) throw std::bad_alloc();
    ReplacePageImage(std::move(clean), -1, FALSE, FALSE);
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsDespeckleFailed, ui::MB_ICONEXCLAMATION);
  }
}

// ---- resize -------------------------------------------------------------------------------------

void CQUILLARNView::OnToolResize() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  const int w0 = dib->GetWidth(), h0 = dib->GetHeight();
  MainFrameSettings& s = Settings(Host());
  geometrydialogs::ResizeRequest r;
  r.width = w0, r.height = h0, r.resolution = doc->GetCurrentPageResolution();
  r.way = s.m_nResizeUnit, r.paper = s.m_nResizePaperSize;
  r.userWidth = s.m_nResizePaperWidth, r.userHeight = s.m_nResizePaperLength;
  r.preserveAspect = s.m_bResizePreserveAspect ? 1 : 0, r.method = s.m_nResizeType;
  dialogRunning_ = TRUE;
  const BOOL ok = geometrydialogs::RunResize(&r);
  dialogRunning_ = FALSE;
  if (!ok) return;
  s.m_nResizeUnit = r.way, s.m_nResizePaperSize = r.paper;
  s.m_nResizePaperWidth = r.userWidth, s.m_nResizePaperLength = r.userHeight;
  s.m_bResizePreserveAspect = r.preserveAspect ? TRUE : FALSE, s.m_nResizeType = r.method;
  // An unchanged size ends the command here, with the dialog's choices already stored but no edits
  // committed.
  if (r.newWidth == w0 && r.newHeight == h0) return;
  ui::WaitCursor wait;
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
    ui::ShowMessage(kIdsResizeFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  dib = GetCurrentDib();
  try {
    // The size is checked before the bar or an image is created; zero or negative sides and a
    // missing page take the same failure path as an allocation error.
    if (!dib || r.newWidth < 1 || r.newHeight < 1) throw std::bad_alloc();
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsResizing)), 100, r.newHeight, false);
    const SIZE size{r.newWidth, r.newHeight};
    const int back = doc->GetBackgroundValue();
    // A fixed paper with the aspect kept fits the page into the paper; all else stretches.
    const bool fitted = r.way == 1 && r.paper != 20 && r.preserveAspect;
    std::unique_ptr<img::CDib> result;
    // The fit matters to the default method alone: it picks ResizeNearest, which takes the
    // background value, over Resize, which does not. The bilinear and bicubic calls receive the
    // background value in both cases.
    switch (r.method) {
      case 1: result = dib->ResizeBilinear(size, back, 0, &bar); break;
      case 2: result = dib->ResizeBicubic(size, back, 0, &bar); break;
      default: result = fitted ? dib->ResizeNearest(size, back, 0, &bar) : dib->Resize(size, &bar); break;
    }
    if (!result) throw std::bad_alloc();
    ReplacePageImage(std::move(result), -1, FALSE, FALSE);
    // The resolution changes only after the resized image is in place, so a failure keeps the old
    // one.
    if (r.way == 2) {
      doc->SetCurrentPageResolution(r.newResolution);
      if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
    }
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsResizeFailed, ui::MB_ICONEXCLAMATION);
  }
}

}  // namespace kelda
