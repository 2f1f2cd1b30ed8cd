// The main view's Tool-menu interaction: the state machine of the clicks on the page, its prompts
// in the status bar, the rubber-band markers drawn in NOT-XOR, the frame crop and the measuring
// clicks, the start of the point corrections and the delete-outside-a-frame commands.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ToolDialogs.h"
#include "app/ViewHost.h"
#include "frame/CropFrame.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace kelda {
namespace {

// Drives the multi-click tools through one number, toolState_, with 0 as idle. A command sets the
// starting state, ToolOnLButtonDown passes a click to the handler of that state, ToolOnMouseMove
// drags the marker, and CancelToolStep steps back or ends the tool. They share toolPoints_, which
// holds the picked points and, for the fixed-size frame, its size in slot 4. A marker is erased by
// drawing it a second time, so that drawing has to use the same points, and through
// DrawToolMarkers the same state, as the first.
constexpr uint32_t kIdsCropFailed = 1123;
constexpr uint32_t kIdsIdle = 57345;
// The smallest distance of the two-point frame's corners on each axis.
constexpr int kMinCropSpan = 787;
// The user crop sizes the size dialog accepts (millimetres).
constexpr double kMinCropMm = 50.0, kMaxCropMm = 16000.0;

// Indexed by tool state: state 0 gives the idle text, state 4 gives 1506, and states 16 and 17
// share 1544. A new state needs its entry at the matching position, and the array size has to grow
// with it.
constexpr std::array<uint32_t, 24> kPrompts = {
    kIdsIdle, 1500, 1501, 1505, 1506, 1508, 1509, 1510, 1511, 1512, 1527, 1528,
    1529,     1530, 1569, 1570, 1544, 1544, 1549, 1550, 1551, 1552, 1553, 1557,
};

// The marker pen: solid red, one pixel, NOT-XOR, so that a second drawing erases the first.
CZoomView::Pen MarkerPen() { return CZoomView::Pen{RGB(255, 0, 0), plat::R2_NOTXORPEN, false}; }

MainFrameSettings& Settings(IViewHost* host) {
  // The fallback is one static object, so without a host or its settings, crop sizes that are set
  // here last only as long as the process.
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

}  // namespace

uint32_t CQUILLARNView::ToolPrompt(int state) {
  return state >= 0 && state < static_cast<int>(kPrompts.size()) ? kPrompts[static_cast<size_t>(state)] : kIdsIdle;
}

void CQUILLARNView::SetToolState(int state) {
  // The prompt is optional: without a main frame, status bar or pane the state is still stored.
  // Markers are not touched here, so callers that use DrawToolMarkers to erase must do it before
  // changing the state.
  if (ui::FrameWindow* frame = ui::MainFrame())
    if (ui::StatusBar* bar = frame->GetStatusBar(); bar && bar->PaneCount() > 0)
      bar->SetPaneText(0, plat::LoadText(ToolPrompt(state)));
  toolState_ = state;
}

// ---- markers --------------------------------------------------------------------------------------

namespace {

// Image points to the target's coordinates; `centre` moves them to pixel centres above zoom 1.
struct MarkerMap {
  const CQUILLARNView& view;
  const POINT* origin;
  double zoom;
  bool centre;
  POINT operator()(POINT p) const {
    POINT c = view.ImageToClient(p, origin, &zoom);
    if (centre && zoom > 1) {
      // Half a zoomed pixel, rounded to the nearest whole: zoom 4 shifts by 2, zoom 3 by int(2.0)
      // = 2. At zoom 1 or below there is no pixel centre to aim for.
      const int shift = static_cast<int>(zoom * 0.5 + 0.5);
      c.x += shift;
      c.y += shift;
    }
    return c;
  }
};

}  // namespace

void CQUILLARNView::DrawCorrectionMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  const MarkerMap map{*this, origin, zoom ? *zoom : GetZoom(), true};
  // The number of segments, each joining neighbouring points: state 13 draws 0-1, 1-2 and 2-3,
  // while states 11 and 15 draw only 0-1.
  const int last = toolState_ == 12 ? 2 : toolState_ == 13 ? 3 : 1;
  if (toolState_ != 11 && toolState_ != 12 && toolState_ != 13 && toolState_ != 15) return;
  for (int i = 0; i < last; ++i) {
    const POINT a = map(toolPoints_[size_t(i)]), b = map(toolPoints_[size_t(i + 1)]);
    DrawLine(dc, a.x, a.y, b.x, b.y, clip, MarkerPen());
  }
}

void CQUILLARNView::DrawLineMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  const MarkerMap map{*this, origin, zoom ? *zoom : GetZoom(), true};
  const POINT p1 = map(toolPoints_[0]), p2 = map(toolPoints_[1]);
  // Three segments form a right-angled triangle: the line itself, then a vertical and a horizontal
  // leg that meet at (p2.x, p1.y).
  const CZoomView::Pen pen = MarkerPen();
  DrawLine(dc, p1.x, p1.y, p2.x, p2.y, clip, pen);
  DrawLine(dc, p2.x, p2.y, p2.x, p1.y, clip, pen);
  DrawLine(dc, p2.x, p1.y, p1.x, p1.y, clip, pen);
}

namespace {

// The rectangle of two corners with both diagonals, in the six segments of the frame markers.
void DrawCrossedFrame(CQUILLARNView& view, plat::HDC dc, POINT a, POINT b, const RECT* clip) {
  const CZoomView::Pen pen = MarkerPen();
  const int x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  view.DrawLine(dc, x1, y1, x2, y2, clip, pen);
  view.DrawLine(dc, x2, y2, x2, y1, clip, pen);
  view.DrawLine(dc, x2, y1, x1, y2, clip, pen);
  view.DrawLine(dc, x1, y2, x1, y1, clip, pen);
  view.DrawLine(dc, x1, y1, x2, y1, clip, pen);
  view.DrawLine(dc, x2, y2, x1, y2, clip, pen);
}

}  // namespace

void CQUILLARNView::DrawFrameMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  const MarkerMap map{*this, origin, zoom ? *zoom : GetZoom(), true};
  DrawCrossedFrame(*this, dc, map(toolPoints_[0]), map(toolPoints_[1]), clip);
}

void CQUILLARNView::DrawFixedFrameMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  const double z = zoom ? *zoom : GetZoom();
  const MarkerMap map{*this, origin, z, false};
  // Slot 4 holds the frame's width and height in image pixels, not a position, so it is scaled by
  // the zoom alone and never mapped through the origin.
  POINT size = toolPoints_[4];
  ImageToZoomed(&size, 1, &z);
  const int w = size.x, h = size.y;
  const POINT p = map(toolPoints_[0]);
  POINT a{p.x - w / 2, p.y - h / 2}, b{p.x + w / 2, p.y + h / 2};
  // The base point says which part of the frame sits on p: 1 top left, 2 bottom left, 3 bottom
  // right, 4 top right, otherwise the centre. With p at (200, 100), w 80 and h 40, case 3 spans
  // (120, 60) to (200, 100). FixedFrameCentre must keep the same meaning, or the crop would not
  // match the marker.
  switch (GetFrameOptions().cropBasePoint) {
    case 1: a = p, b = POINT{p.x + w, p.y + h}; break;
    case 2: a = POINT{p.x, p.y - h}, b = POINT{p.x + w, p.y}; break;
    case 3: a = POINT{p.x - w, p.y - h}, b = p; break;
    case 4: a = POINT{p.x - w, p.y}, b = POINT{p.x, p.y + h}; break;
    default: break;
  }
  DrawCrossedFrame(*this, dc, a, b, clip);
}

void CQUILLARNView::DrawToolMarkers(int, plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  if (!dc) return;
  // States that still wait for their first point, such as 1, 3, 6, 10 and 14, have no marker and
  // draw nothing.
  switch (toolState_) {
    case 2: case 7: case 9: DrawLineMarker(dc, origin, clip, zoom); break;
    case 4: DrawFrameMarker(dc, origin, clip, zoom); break;
    case 5: DrawFixedFrameMarker(dc, origin, clip, zoom); break;
    case 11: case 12: case 13: case 15: DrawCorrectionMarker(dc, origin, clip, zoom); break;
    case 18: case 19: case 20: case 21: case 22: DrawJoinMarkers(dc, origin, clip, zoom); break;
    default: break;
  }
}

// ---- clicks and moves -----------------------------------------------------------------------------

void CQUILLARNView::ToolOnLButtonDown(uint32_t flags, POINT p) {
  // The click that opens a sequence confines the cursor to the view, and the one that closes it
  // lets the cursor go. States 11 and 12 lie in the middle and leave the clipping as it is.
  switch (toolState_) {
    case 1: OnDeskewLineClick(flags, p.x, p.y); ClipCursorToView(TRUE); break;
    case 2: OnDeskewLineClick(flags, p.x, p.y); ClipCursorToView(FALSE); break;
    case 3: OnCropFrameClick(flags, p.x, p.y); ClipCursorToView(TRUE); break;
    case 4: case 5: ClipCursorToView(FALSE); OnCropFrameClick(flags, p.x, p.y); break;
    case 6: case 8: OnMeasureClick(flags, p.x, p.y); ClipCursorToView(TRUE); break;
    case 7: case 9: ClipCursorToView(FALSE); OnMeasureClick(flags, p.x, p.y); break;
    case 10: OnFourPointClick(flags, p.x, p.y); ClipCursorToView(TRUE); break;
    case 11: case 12: OnFourPointClick(flags, p.x, p.y); break;
    case 13: ClipCursorToView(FALSE); OnFourPointClick(flags, p.x, p.y); break;
    case 14: OnTwoPointClick(flags, p.x, p.y); ClipCursorToView(TRUE); break;
    case 15: ClipCursorToView(FALSE); OnTwoPointClick(flags, p.x, p.y); break;
    case 18: case 19: case 20: case 21: case 22: ClipCursorToView(TRUE); OnJoinClick(flags, p.x, p.y); break;
    default: break;
  }
}

void CQUILLARNView::ToolOnMouseMove(uint32_t, POINT p) {
  // The point comes in image coordinates, since the markers map it to the client area themselves.
  // Each case erases the marker, moves the point that awaits the next click, and draws again;
  // moving the point first would leave the old marker on the screen.
  if (!IsCreated()) return;
  plat::HDC dc = WindowDC();
  switch (toolState_) {
    case 2: case 7: case 9:
      DrawLineMarker(dc, nullptr, nullptr, nullptr);
      toolPoints_[1] = p;
      DrawLineMarker(dc, nullptr, nullptr, nullptr);
      break;
    case 4:
      DrawFrameMarker(dc, nullptr, nullptr, nullptr);
      SetCropCorner(p.x, p.y);
      DrawFrameMarker(dc, nullptr, nullptr, nullptr);
      break;
    case 5:
      DrawFixedFrameMarker(dc, nullptr, nullptr, nullptr);
      toolPoints_[0] = p;
      DrawFixedFrameMarker(dc, nullptr, nullptr, nullptr);
      break;
    case 11: case 12: case 13: case 15:
      DrawCorrectionMarker(dc, nullptr, nullptr, nullptr);
      // State 11 moves point 1, state 12 point 2 and state 13 point 3; state 15 is the two-point
      // tool, which also moves point 1.
      toolPoints_[toolState_ == 15 ? 1 : size_t(toolState_ - 10)] = p;
      DrawCorrectionMarker(dc, nullptr, nullptr, nullptr);
      break;
    case 18: case 19: case 20: case 21: case 22:
      DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
      toolPoints_[size_t(toolState_ - 18)] = p;
      DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
      break;
    default: break;
  }
}

void CQUILLARNView::SetCropCorner(int x, int y) {
  const POINT p1 = toolPoints_[0];
  POINT p2{x, y};
  // Pushes a corner that is too close out to the minimum span, each axis on its own. With p1.x at
  // 1000, an x of 1200 becomes 1787, and an x of exactly 1000 goes to the left, to 213.
  if (std::abs(x - p1.x) < kMinCropSpan) p2.x = x > p1.x ? p1.x + kMinCropSpan : p1.x - kMinCropSpan;
  if (std::abs(y - p1.y) < kMinCropSpan) p2.y = y > p1.y ? p1.y + kMinCropSpan : p1.y - kMinCropSpan;
  toolPoints_[1] = p2;
}

POINT CQUILLARNView::FixedFrameCentre(int x, int y, int w, int h, int basePoint) {
  // Turns the clicked point into the centre that SetFrame takes, in image pixels. With x 100 and w
  // 41, case 1 gives 100 + 20 = 120 and case 3 gives 100 + 20 - 41 = 79; the half is rounded down
  // first, so an odd size does not fall evenly about x.
  switch (basePoint) {
    case 1: return POINT{x + w / 2, y + h / 2};
    case 2: return POINT{x + w / 2, y + h / 2 - h};
    case 3: return POINT{x + w / 2 - w, y + h / 2 - h};
    case 4: return POINT{x + w / 2 - w, y + h / 2};
    default: return POINT{x, y};
  }
}

void CQUILLARNView::EndWithBirdsEye() {
  if (birdsEyeShown_) ShowBirdsEye();
}

void CQUILLARNView::CropToFrame(CCropFrame& frame, BOOL) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  std::unique_ptr<img::CDib> result = dib ? frame.Crop(*dib) : nullptr;
  if (!result) {
    ui::ShowMessage(kIdsCropFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  doc->ReplacePageDib(doc->GetCurrentPage(), std::move(result), -1);
  doc->SetMirrorFlag(FALSE);
  doc->SetNegativeFlag(FALSE);
  // The size is read from the page's new image, as the zoom and scroll range must follow the
  // cropped size.
  img::CDib* now = GetCurrentDib();
  SetImageSize(SIZE{now->GetWidth(), now->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
  ZoomToFit();
  Invalidate(true);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
}

void CQUILLARNView::OnCropFrameClick(uint32_t, int x, int y) {
  CQUILLARNDoc* doc = GetDocument();
  if (toolState_ == 3) {
    SetToolState(4);
    toolPoints_[0] = toolPoints_[1] = POINT{x, y};
    if (IsCreated()) DrawFrameMarker(WindowDC(), nullptr, nullptr, nullptr);
    return;
  }
  if (toolState_ != 4 && toolState_ != 5) return;
  // Kept because the state is reset to idle before the commit, so that a failure also ends the
  // tool, while the crop below still has to know which frame was chosen.
  const int state = toolState_;
  // The marker goes with the points it was drawn with, before the click moves them.
  if (IsCreated()) DrawToolMarkers(0, WindowDC(), nullptr, nullptr, nullptr);
  SetToolState(0);
  ui::WaitCursor wait;
  const int current = doc ? doc->GetCurrentPage() : -1;
  if (!doc || current < 0 || current >= doc->GetPageCount() || !doc->CommitEdits(current, TRUE)) {
    ui::ShowMessage(kIdsCropFailed, ui::MB_ICONEXCLAMATION);
    return EndWithBirdsEye();
  }
  Invalidate(true);
  CCropFrame frame;
  frame.Init(doc->GetCurrentPageResolution(), doc->GetBackgroundValue());
  if (state == 4) {
    // The same minimum span as during the drag is applied to the final click, so the crop agrees
    // with the marker.
    SetCropCorner(x, y);
    const POINT p1 = toolPoints_[0], p2 = toolPoints_[1];
    // Both corner pixels count, hence the + 1: corners at 1000 and 1787 give a width of 788 and a
    // centre of 1000 + 394 = 1394.
    const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
    frame.SetFrame(POINT{std::min(p1.x, p2.x) + w / 2, std::min(p1.y, p2.y) + h / 2}, w, h);
  } else {
    const POINT size = toolPoints_[4];
    frame.SetFrame(FixedFrameCentre(x, y, size.x, size.y, GetFrameOptions().cropBasePoint), size.x, size.y);
  }
  CropToFrame(frame, state == 5);
  EndWithBirdsEye();
}

void CQUILLARNView::OnMeasureClick(uint32_t, int x, int y) {
  if (toolState_ == 6 || toolState_ == 8) {
    SetToolState(toolState_ + 1);
    toolPoints_[0] = toolPoints_[1] = POINT{x, y};
    if (IsCreated()) DrawLineMarker(WindowDC(), nullptr, nullptr, nullptr);
    return;
  }
  if (toolState_ != 7 && toolState_ != 9) return;
  const POINT p1 = toolPoints_[0];
  // A zero-length line is refused with a beep, and the state stays so that another end point can
  // be clicked.
  if (p1.x == x && p1.y == y) return ui::Beep(ui::MB_ICONEXCLAMATION);
  const int state = toolState_;
  if (IsCreated()) DrawLineMarker(WindowDC(), nullptr, nullptr, nullptr);
  SetToolState(0);
  CQUILLARNDoc* doc = GetDocument();
  // Resolution 0 is passed on when there is no current image.
  const int resolution = doc && doc->HasCurrentDib() ? doc->GetCurrentPageResolution() : 0;
  dialogRunning_ = TRUE;
  if (state == 7) {
    double scale = measureScale_;
    // State 7 sets the scale that later state 9 measurements use; it changes only when the dialog
    // is confirmed.
    if (tooldialogs::RunMeasureBase(p1, POINT{x, y}, resolution, &scale)) measureScale_ = scale;
  } else {
    tooldialogs::RunMeasureResult(p1, POINT{x, y}, resolution, measureScale_);
  }
  dialogRunning_ = FALSE;
}

// ---- stepping back ----------------------------------------------------------------------------------

void CQUILLARNView::CancelToolStep(BOOL cancelAll) {
  // Steps back one click, or ends the whole tool when cancelAll is set. The erase helper picks the
  // marker by toolState_, so it has to run before SetToolState; without a window there is no dc
  // and only the state changes.
  plat::HDC dc = IsCreated() ? WindowDC() : nullptr;
  const auto erase = [&] {
    if (dc) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
  };
  const auto free = [&] { ClipCursorToView(FALSE); };
  const auto end = [&] {
    EndWithBirdsEye();
    SetToolState(0);
  };
  const auto endJoin = [&] { EndJoin(); };
  switch (toolState_) {
    case 1:
      end();
      // Posted rather than called, so the command runs after this step has finished and the state
      // is 0.
      if (active_) ui::PostCommand(ID_TOOL_DESKEW);
      break;
    case 2:
      erase();
      end();
      free();
      if (active_) ui::PostCommand(ID_TOOL_DESKEW);
      break;
    case 3: case 10: case 14: end(); break;
    case 4:
      if (cancelAll) EndWithBirdsEye();
      SetToolState(cancelAll ? 0 : 3);
      free();
      // The marker is drawn with the points, whatever the state says now.
      if (dc) DrawFrameMarker(dc, nullptr, nullptr, nullptr);
      break;
    case 5:
      erase();
      end();
      free();
      break;
    // Measuring never hid the bird's-eye view, so these states go to idle without EndWithBirdsEye.
    case 6: case 8: SetToolState(0); break;
    case 7: case 9:
      erase();
      SetToolState(cancelAll ? 0 : toolState_ - 1);
      free();
      break;
    case 11:
      erase();
      if (cancelAll) end();
      else SetToolState(10);
      free();
      break;
    case 12: case 13:
      erase();
      if (cancelAll) {
        end();
        free();
      } else {
        SetToolState(toolState_ - 1);
        // The earlier state's shorter marker is drawn anew: going from 13 to 12 erases three
        // segments and puts back two. The cursor stays confined, as the tool still waits for a
        // point.
        if (dc) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
      }
      break;
    case 15:
      erase();
      if (cancelAll) end();
      else SetToolState(14);
      free();
      break;
    case 18:
      erase();
      endJoin();
      break;
    case 20:
      // A join of one point pair asks its question here: it is not stepped back.
      if (!JoinUsesSecondPoint()) break;
      [[fallthrough]];
    case 19: case 21:
      erase();
      if (cancelAll) {
        endJoin();
      } else {
        SetToolState(toolState_ - 1);
        if (dc) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
      }
      break;
    default: break;
  }
}

// ---- commands that start an interaction -------------------------------------------------------------

void CQUILLARNView::LeavePointerModes() {
  // Leaves one mode per call, the loupe before panning, and releases a cursor that is clipped for
  // another reason only when neither is on.
  if (loupeMode_) {
    if (loupeShown_) EndLoupe();
    loupeMode_ = FALSE;
  } else if (panMode_) {
    LeavePan();
    ClipCursorToView(FALSE);
  } else if (cursorClipped_) {
    ClipCursorToView(FALSE);
  }
}

void CQUILLARNView::OnToolFourPointCorrect() {
  LeavePointerModes();
  // Ended before the state is set, so no edit is current while the correction points are being
  // picked.
  if (currentEdit_) EndCurrentEdit();
  HideBirdsEye();
  SetToolState(10);
}

void CQUILLARNView::OnToolTwoPointCorrect() {
  LeavePointerModes();
  if (currentEdit_) EndCurrentEdit();
  HideBirdsEye();
  SetToolState(14);
}

void CQUILLARNView::OnToolCropToPaper(uint32_t id) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return ui::Beep(ui::MB_ICONEXCLAMATION);
  LeavePointerModes();
  CCropFrame frame;
  frame.Init(doc->GetCurrentPageResolution(), doc->GetBackgroundValue());
  SIZE size{0, 0};
  // The free frame needs no size: it starts in state 3 and takes both corners from clicks. The
  // other choices work out a size in pixels first and then go to state 5.
  if (id == ID_CROP_FRAME) {
    SetToolState(3);
    if (currentEdit_) EndCurrentEdit();
    HideBirdsEye();
    return;
  }
  if (id == ID_CROP_CURRENT) {
    size = SIZE{dib->GetWidth(), dib->GetHeight()};
  } else if (id >= ID_CROP_USER1 && id <= ID_CROP_USER4) {
    const int n = static_cast<int>(id - ID_CROP_USER1);
    MainFrameSettings& settings = Settings(Host());
    double w = 0, h = 0;
    settings.GetUserCropSize(n, &w, &h);
    // Stored sizes are brought into range before the dialog shows them, so 30 mm appears as 50 mm.
    // Cancelling the dialog leaves the stored size and the tool state untouched.
    w = std::clamp(w, kMinCropMm, kMaxCropMm);
    h = std::clamp(h, kMinCropMm, kMaxCropMm);
    dialogRunning_ = TRUE;
    const BOOL ok = tooldialogs::RunCropSize(&w, &h);
    dialogRunning_ = FALSE;
    if (!ok) return;
    settings.SetUserCropSize(n, w, h);
    size = SIZE{frame.MmToPixels(w), frame.MmToPixels(h)};
  } else {
    // Other ids are tried as paper sizes, and one the frame does not accept ends the command
    // before a state is set.
    if (!frame.SetPaperSize(static_cast<int>(id))) return;
    size = frame.GetSize();
  }
  ui::PumpPending();
  if (currentEdit_) EndCurrentEdit();
  if (birdsEyeShown_ && GetBirdsEyeView()) {
    HideBirdsEye();
    ui::PumpPending();
  }
  SetToolState(5);
  toolPoints_[4] = POINT{size.cx, size.cy};
  if (!IsCreated()) return;
  // The marker starts at the cursor's present place and is drawn once here, because the first
  // mouse move begins by erasing it. The point is stored in image coordinates like those that
  // follow.
  const POINT c = ScreenToClient(ui::CursorPos());
  toolPoints_[0] = ClientToImage(c.x, c.y);
  DrawFixedFrameMarker(WindowDC(), nullptr, nullptr, nullptr);
  ClipCursorToView(TRUE);
}

}  // namespace kelda
