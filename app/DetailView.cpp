/*
 * Paints a magnified or reduced cut of the main view's current page around a marked point, and
 * passes input over the magnifier back to the main view. The main view binds itself with
 * AttachView and then sets a point; until both exist, OnDraw paints plain workspace. Painting
 * branches on whether the page is joined with a partner, and both branches build an off-screen
 * bitmap before drawing markers and the cross straight onto the window. Painting uses the view
 * bound in view_, while keys and mouse go to whichever main view is active at that moment. Zoom
 * steps end in ZoomChanged, which keeps caption, stored option and picture in agreement.
 */
#include "app/DetailView.h"

#include <algorithm>
#include <cmath>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "image/Dib.h"
#include "platform/core/Format.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Frame.h"

namespace kelda {

namespace {

constexpr uint32_t kCaptionOneToOne = 280;
constexpr uint32_t kCaptionReduced = 281;
constexpr uint32_t kCaptionEnlarged = 282;
constexpr double kDetailMinZoom = 1.0 / 16;

CDetailView* magnifier = nullptr;

// The comparisons are strict, so rectangles that merely touch, or an empty one, do not overlap.
// Callers test this before Intersect, whose result would otherwise have its edges crossed.
bool Overlaps(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

std::string DetailCaption(double zoom) {
  if (zoom == 1.0) return std::string(plat::LoadText(kCaptionOneToOne));
  // The cast truncates, which is exact for powers of two: a zoom of 0.25 gives 4 here, and a zoom
  // of 8 gives 8 below.
  if (zoom < 1.0) return plat::FormatText(kCaptionReduced, static_cast<int>(1.0 / zoom));
  return plat::FormatText(kCaptionEnlarged, static_cast<int>(zoom));
}

// ---- CDetailView --------------------------------------------------------------------------------

CDetailView::CDetailView() {
  SetCentering(FALSE);
  SetMaxZoom(kDetailMaxZoom);
  magnifier = this;
}

CDetailView::~CDetailView() {
  // If a newer instance has already registered itself, the pointer belongs to that one and must
  // survive the end of this one.
  if (magnifier == this) magnifier = nullptr;
}

CDetailView* CDetailView::GetMagnifier() { return magnifier; }

bool CDetailView::IsMagnifierShown() {
  return magnifier && magnifier->frame_ && magnifier->frame_->IsCreated() && magnifier->frame_->IsWindowVisible();
}

const ui::CommandMap& CDetailView::Commands() const {
  using V = CDetailView;
  static const ui::CommandMap map(CZoomView::Commands(), {
                                                             ui::On<V>(ID_VIEW_ZOOM_IN, &V::OnZoomIn),
                                                             ui::On<V>(ID_VIEW_ZOOM_OUT, &V::OnZoomOut),
                                                             ui::OnUpdate<V>(ID_VIEW_ZOOM_IN, &V::OnUpdateZoomIn),
                                                             ui::OnUpdate<V>(ID_VIEW_ZOOM_OUT, &V::OnUpdateZoomOut),
                                                         });
  return map;
}

CQUILLARNView* CDetailView::ActiveMainView() {
  ui::FrameWindow* main = ui::MainFrame();
  return main ? dynamic_cast<CQUILLARNView*>(main->GetActiveView()) : nullptr;
}

bool CDetailView::Create(CDetailFrame& frame) {
  // Stored before the window exists, because ZoomChanged and IsMagnifierShown reach the frame
  // through it. The view fills the frame's client area, so the frame's own window has to be
  // created first.
  frame_ = &frame;
  const RECT client = frame.GetClientRect();
  if (!ui::View::Create(&frame, client, ui::WS_VISIBLE, 0xE900)) return false;
  // Only a main view is followed: a browser or search window may be the active one.
  view_ = ActiveMainView();
  return true;
}

void CDetailView::SetMagnifyPoint(int x, int y) {
  // The point is in image pixels of the page, or in layout coordinates when pages are joined, not
  // in window pixels. UpdateWindow paints at once, so the picture keeps up while the main view
  // moves the point in quick succession.
  point_ = POINT{x, y};
  pointValid_ = TRUE;
  Invalidate(false);
  UpdateWindow();
}

void CDetailView::DetachView(CQUILLARNView* view) {
  // A view that is not the one followed is ignored, so the late departure of an old view cannot
  // break a binding made since.
  if (view != view_) return;
  view_ = nullptr;
  pointValid_ = FALSE;
  if (IsCreated()) {
    Invalidate(false);
    UpdateWindow();
  }
}

void CDetailView::AttachView(CQUILLARNView* view) {
  view_ = view;
  // The old point referred to the previous view's page. Dropping it leaves the magnifier on plain
  // workspace until the new view sets one.
  pointValid_ = FALSE;
  if (IsCreated()) Invalidate(false);
}

void CDetailView::OnUpdate(ui::View*, intptr_t hint, void*) {
  if (hint == kHintDisplayChanged) Invalidate(false);
}

void CDetailView::OnInitialUpdate() {
  Invalidate(false);
  UpdateWindow();
}

void CDetailView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  active_ = activate ? TRUE : FALSE;
  CZoomView::OnActivateView(activate, activated, deactivated);
}

// Reporting the background as erased avoids flicker. It obliges OnDraw to cover the whole client
// on every path.
bool CDetailView::OnEraseBkgnd(plat::HDC) { return true; }

// ---- zoom ---------------------------------------------------------------------------------------

void CDetailView::SetDetailZoom(double zoom) {
  // Clamps to the range but does not round to a power of two, and leaves caption and stored option
  // alone; ZoomChanged is what updates those.
  SetZoom(nullptr, std::clamp(zoom, kDetailMinZoom, kDetailMaxZoom));
}

void CDetailView::OnZoomIn() {
  // The limit is checked here as well as in OnUpdateZoomIn, because the keyboard path calls this
  // method directly. Powers of two are exact in a double, so doubling from 1 goes 2, 4, 8 and
  // meets the limit exactly.
  if (GetZoom() >= kDetailMaxZoom) return;
  SetZoom(nullptr, GetZoom() * 2);
  ZoomChanged();
}

void CDetailView::OnZoomOut() {
  if (GetZoom() <= kDetailMinZoom) return;
  SetZoom(nullptr, GetZoom() / 2);
  ZoomChanged();
}

void CDetailView::ZoomChanged() {
  if (frame_ && frame_->IsCreated()) frame_->SetWindowText(DetailCaption(GetZoom()));
  GetFrameOptions().detailZoom = GetZoom();
  Invalidate(false);
  UpdateWindow();
}

void CDetailView::OnUpdateZoomIn(ui::CommandState& state) { state.Enable(GetZoom() < kDetailMaxZoom); }
void CDetailView::OnUpdateZoomOut(ui::CommandState& state) { state.Enable(GetZoom() > kDetailMinZoom); }

// ---- drawing ------------------------------------------------------------------------------------

void CDetailView::OnDraw(plat::HDC dc) {
  const RECT client = GetClientRect();
  lastClient_ = client;
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  if (!view_ || !pointValid_ || !view_->GetCurrentDib()) {
    plat::FillRect(dc, &client, workspace);
    return;
  }
  // With a null argument the call just answers whether the page is joined; DrawJoined asks again
  // to get the layout.
  if (view_->GetMergedSize(nullptr)) {
    DrawJoined(dc, client);
  } else {
    DrawOrdinary(dc, client);
  }
}

void CDetailView::DrawOrdinary(plat::HDC dc, const RECT& client) {
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  const double z = GetZoom();
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  const int halfW = static_cast<int>(cw / z * 0.5), halfH = static_cast<int>(ch / z * 0.5);
  RECT src{point_.x - halfW, point_.y - halfH, point_.x + halfW, point_.y + halfH};
  // The halves are truncated, so an odd client loses a pixel: at zoom 1 a width of 201 gives
  // halves of 50 percent cut to 100, a source of 200, widened here to 201 for a one-to-one
  // picture. It also turns a source of zero width into one pixel, which keeps the divisions for sx
  // and sy valid.
  if (src.right - src.left < cw) ++src.right;
  if (src.bottom - src.top < ch) ++src.bottom;
  img::CDib* dib = view_->GetCurrentDib();
  const RECT image{0, 0, dib->GetWidth(), dib->GetHeight()};
  if (cw <= 0 || ch <= 0 || !Overlaps(src, image)) {
    plat::FillRect(dc, &client, workspace);
  } else {
    plat::UniqueDC memDC(plat::CreateCompatibleDC(dc));
    plat::UniqueBitmap bitmap(memDC ? plat::CreateCompatibleBitmap(dc, cw, ch) : nullptr);
    if (!memDC || !bitmap) {
      plat::FillRect(dc, &client, workspace);
      return;
    }
    // Declared after the DC and the bitmap, so it is destroyed before them while both still exist.
    plat::CSelectBitmap select(memDC.get(), bitmap.get());
    const RECT all{0, 0, cw, ch};
    // The source stretched over the whole client: the part on the image at its place in it, the
    // workspace beyond the image's edges.
    const RECT on = Intersect(src, image);
    const double sx = static_cast<double>(cw) / (src.right - src.left);
    const double sy = static_cast<double>(ch) / (src.bottom - src.top);
    // Maps an image coordinate to a bitmap pixel. With a client 200 wide at zoom 1 and the point
    // at x = 40, the source runs from -60 to 140, so the image's left edge at 0 lands at 60 and
    // the 60 columns before it stay workspace.
    auto at = [](LONG v, LONG from, double scale) { return static_cast<LONG>(std::lround((v - from) * scale)); };
    const RECT dest{at(on.left, src.left, sx), at(on.top, src.top, sy), at(on.right, src.left, sx),
                    at(on.bottom, src.top, sy)};
    // The fill is skipped when the image covers the whole bitmap. Otherwise the uncovered pixels
    // would show whatever the new bitmap happened to hold.
    if (dest.left != all.left || dest.top != all.top || dest.right != all.right || dest.bottom != all.bottom)
      plat::FillRect(memDC.get(), &all, workspace);
    // A thin strip of image can round to nothing: 3 pixels at zoom 1/16 come to 0.
    if (dest.right > dest.left && dest.bottom > dest.top) dib->Draw(memDC.get(), on, dest, plat::SRCCOPY, 0);
    if (!view_->IsEditDrawSuppressed()) {
      // The edits go into the off-screen bitmap, so they reach the window in the same copy as the
      // page.
      if (CQUILLARNDoc* doc = view_->GetDocument()) doc->DrawEdits(memDC.get(), &src, view_);
    }
    plat::BitBlt(dc, client.left, client.top, cw, ch, memDC.get(), 0, 0, plat::SRCCOPY);
  }
  // The overlays in the magnifier's scale, from the window's origin in zoomed coordinates.
  POINT origin{src.left, src.top};
  // The overlay calls expect the window's top left corner in zoomed coordinates, so the source
  // corner is converted first.
  ImageToZoomed(&origin, 1);
  double zoom = z;
  if (view_->IsEditInProgress()) view_->DrawCurrentEdit(0, dc, &origin, &client, FALSE);
  view_->DrawToolMarkers(0, dc, &origin, &client, &zoom);
  DrawCross(dc, client, 0);
}

void CDetailView::DrawJoined(plat::HDC dc, const RECT& client) {
  CQUILLARNView::MergedLayout layout;
  view_->GetMergedSize(&layout);
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  const double z = GetZoom();
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  if (cw <= 0 || ch <= 0) return;
  // The image-space window around the point, widened to whole pixels.
  const double halfW = cw / z * 0.5, halfH = ch / z * 0.5;
  // The 0.001 absorbs floating-point error, so an edge meant to be exactly 50 but computed a hair
  // below it does not widen the window to 49. A real fraction still widens: a client of 300 at
  // zoom 8 has halves of 18.75, and around x = 100 the window becomes 81 to 119.
  const RECT window{static_cast<LONG>(std::floor(point_.x - halfW + 0.001)),
                    static_cast<LONG>(std::floor(point_.y - halfH + 0.001)),
                    static_cast<LONG>(std::ceil(point_.x + halfW - 0.001)),
                    static_cast<LONG>(std::ceil(point_.y + halfH - 0.001))};
  const int bw = std::max(1, static_cast<int>(std::lround((window.right - window.left) * z)));
  const int bh = std::max(1, static_cast<int>(std::lround((window.bottom - window.top) * z)));
  plat::UniqueDC memDC(plat::CreateCompatibleDC(dc));
  plat::UniqueBitmap bitmap(memDC ? plat::CreateCompatibleBitmap(dc, bw, bh) : nullptr);
  if (!memDC || !bitmap) {
    plat::FillRect(dc, &client, workspace);
    return;
  }
  {
    plat::CSelectBitmap select(memDC.get(), bitmap.get());
    const RECT all{0, 0, bw, bh};
    plat::FillRect(memDC.get(), &all, workspace);
    // Draws one page of the pair, clipped to the window in the layout both share, then shifted
    // back to the page's own pixels. A page at offset 1000 under a window from 980 to 1080 at zoom
    // 2 supplies its columns 0 to 80, drawn at 40 to 200. A null page is skipped.
    auto place = [&](img::CDib* dib, POINT offset) {
      if (!dib) return;
      const RECT placed{offset.x, offset.y, offset.x + dib->GetWidth(), offset.y + dib->GetHeight()};
      if (!Overlaps(placed, window)) return;
      const RECT part = Intersect(placed, window);
      const RECT src{part.left - offset.x, part.top - offset.y, part.right - offset.x, part.bottom - offset.y};
      auto at = [z](LONG v, LONG from) { return static_cast<LONG>(std::lround((v - from) * z)); };
      const RECT dest{at(part.left, window.left), at(part.top, window.top), at(part.right, window.left),
                      at(part.bottom, window.top)};
      if (dest.right > dest.left && dest.bottom > dest.top) dib->Draw(memDC.get(), src, dest, plat::SRCCOPY, 0);
    };
    place(view_->GetCurrentDib(), layout.pageOffset);
    // Drawn second, so the partner wins wherever the two pages overlap.
    place(layout.partner, layout.partnerOffset);
    // The point stays in the centre: the bitmap is copied so that it lands there.
    const int px = static_cast<int>(std::lround((point_.x - window.left) * z));
    const int py = static_cast<int>(std::lround((point_.y - window.top) * z));
    // Rounding can leave an edge uncovered: a client 101 wide at zoom 1/16 puts the point at
    // bitmap column 51, so the copy starts at -1 and misses the last column.
    plat::FillRect(dc, &client, workspace);
    // Continuing the example of 300 at zoom 8: the point is at (100 - 81) * 8 = 152 in the bitmap,
    // so the copy starts at 150 - 152 = -2 and the point lands on the centre, 150.
    const int dx = cw / 2 - px, dy = ch / 2 - py;
    plat::BitBlt(dc, client.left + dx, client.top + dy, bw, bh, memDC.get(), 0, 0, plat::SRCCOPY);
  }
  POINT origin{window.left, window.top};
  ImageToZoomed(&origin, 1);
  double zoom = z;
  view_->DrawToolMarkers(0, dc, &origin, &client, &zoom);
  // The marked pixel's top left corner is what lies at the centre. Half a zoomed pixel more, 4 at
  // zoom 8, puts the cross in the middle of that pixel.
  DrawCross(dc, client, z > 1 ? static_cast<int>(z / 2) : 0);
}

void CDetailView::DrawCross(plat::HDC dc, const RECT& client, int offset) {
  const int cx = (client.left + client.right) / 2 + offset, cy = (client.top + client.bottom) / 2 + offset;
  Pen pen;
  pen.color = RGB(255, 0, 0);
  DrawClippedLine(dc, cx, cy + 10, cx, cy - 10, &client, pen);
  DrawClippedLine(dc, cx + 10, cy, cx - 10, cy, &client, pen);
}

// ---- input --------------------------------------------------------------------------------------

void CDetailView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  switch (key) {
    case ui::VK_ADD: OnZoomIn(); break;
    case ui::VK_SUBTRACT: OnZoomOut(); break;
    case ui::VK_F1 + 10: ui::SendCommand(ID_VIEW_DETAIL); break;
    case ui::VK_RETURN: case ui::VK_ESCAPE: case ui::VK_LEFT: case ui::VK_UP: case ui::VK_RIGHT: case ui::VK_DOWN:
      // Enter, Escape and the arrows steer operations in the main view, so they are delivered
      // there even though the magnifier has the focus. The base class below still receives every
      // key, these included.
      if (CQUILLARNView* main = ActiveMainView()) {
        ui::Message m;
        m.message = ui::WM_KEYDOWN;
        m.key = key;
        m.repeat = 0;
        ui::DeliverInput(*main, m);
      }
      break;
    default: break;
  }
  CZoomView::OnKeyDown(key, repeat, flags);
}

bool CDetailView::PassMouse(uint32_t message, POINT screen, bool caption) {
  CQUILLARNView* main = ActiveMainView();
  bool pass = false;
  if (main) {
    const RECT band = main->GetZoomDragRect();
    switch (message) {
      case ui::WM_LBUTTONDOWN:
        // A press goes over just when an operation in the main view is waiting for it; otherwise
        // the magnifier handles it as an ordinary click.
        pass = main->IsEditInProgress() || main->IsToolBusy() || main->IsLoupeShown() || main->GetZoomDragState();
        break;
      case ui::WM_LBUTTONUP: pass = main->IsEditInProgress() || main->IsLoupeShown(); break;
      case ui::WM_LBUTTONDBLCLK: pass = main->IsEditInProgress(); break;
      case ui::WM_MOUSEMOVE: pass = true; break;
      case ui::WM_RBUTTONDOWN: pass = !caption; break;
      case ui::WM_RBUTTONUP:
        pass = !caption || (!main->IsLoupeShown() && (band.left != band.right || band.top != band.bottom));
        break;
      default: break;
    }
    if (pass) {
      ui::Message m;
      m.message = message;
      // The point is converted to the main view's client coordinates and may lie outside its
      // client, since the magnifier floats anywhere on the screen.
      m.pt = main->ScreenToClient(screen);
      ui::PostInput(*main, m);
    }
  }
  // A right button on the caption never reaches the window's own handling (no system menu).
  if (caption && message == ui::WM_RBUTTONDOWN) return true;
  if (caption && message == ui::WM_RBUTTONUP) return !pass;
  return pass;
}

void CDetailView::WindowProc(ui::Message& msg) {
  uint32_t message = msg.message;
  POINT screen{0, 0};
  if (ui::IsNcMouseMessage(message)) {
    // The view's own frame edges count as its client.
    message = message - ui::WM_NCMOUSEMOVE + ui::WM_MOUSEMOVE;
    screen = msg.pt;
    if (message == ui::WM_MOUSEMOVE) return;
    PassMouse(message, screen, false);
    return;
  }
  switch (message) {
    case ui::WM_LBUTTONDOWN: case ui::WM_LBUTTONUP: case ui::WM_LBUTTONDBLCLK:
    case ui::WM_RBUTTONDOWN: case ui::WM_RBUTTONUP: case ui::WM_MOUSEMOVE:
      if (PassMouse(message, ClientToScreen(msg.pt), false)) return;
      break;
    default: break;
  }
  CZoomView::WindowProc(msg);
}

// ---- CDetailFrame -------------------------------------------------------------------------------

CDetailFrame::CDetailFrame() = default;
CDetailFrame::~CDetailFrame() = default;

bool CDetailFrame::Create(const std::string& title, ui::Window& owner, const RECT& rect) {
  if (!CreateOwnedFrame(title, owner, rect)) return false;
  auto view = std::make_unique<CDetailView>();
  CDetailView* made = view.get();
  if (!made->Create(*this)) return false;
  SetClient(std::move(view));
  // Ownership has moved to the frame, and view_ is a plain pointer into it. It is set after every
  // step has succeeded, so it stays null on failure and WindowProc can test it.
  view_ = made;
  return true;
}

bool CDetailFrame::OnClose() {
  if (closed_) {
    const RECT r = GetWindowRect();
    // The last two fields carry width and height, not right and bottom: a window from (100, 50) to
    // (400, 250) is reported as {100, 50, 300, 200}.
    closed_(RECT{r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return true;
}

void CDetailFrame::WindowProc(ui::Message& msg) {
  if (!ui::IsNcMouseMessage(msg.message) || msg.key != ui::HTCAPTION || !view_) return ui::Frame::WindowProc(msg);
  const uint32_t message = msg.message - ui::WM_NCMOUSEMOVE + ui::WM_MOUSEMOVE;
  // Moves go to the frame first and are then passed on as well, so the frame's own caption
  // tracking keeps working. For the buttons the order is reversed, and a true result from
  // PassMouse keeps the message from the frame.
  if (message == ui::WM_MOUSEMOVE) {
    ui::Frame::WindowProc(msg);
    view_->PassMouse(message, msg.pt, true);
    return;
  }
  if (view_->PassMouse(message, msg.pt, true)) return;
  ui::Frame::WindowProc(msg);
}

}  // namespace kelda
