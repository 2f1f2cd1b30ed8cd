/*
 * Turns mouse input on the caption strip into moving and closing. WindowProc renumbers client
 * messages over the strip as non-client ones and hands them to OnNcMouse, whose default is
 * DefaultNcMouse. A press stores the grab point and sets moving_, which keeps later messages on
 * this path until the release clears it.
 */
#include "platform/ui/CaptionFrame.h"

#include <QPainter>
#include <QWidget>

namespace ui {

bool CaptionFrame::CreateCaptioned(Window& parent, std::string_view title, const RECT& rect, uint32_t style) {
  if (!Create(&parent, rect, style, 0)) return false;
  SetWindowText(title);
  return true;
}

RECT CaptionFrame::GetClientArea() const {
  RECT r = GetClientRect();
  // The min keeps the area from inverting: a frame 10 high gets top 10 and an empty area, not top
  // 15 below its bottom.
  r.top = std::min<LONG>(r.bottom, kCaptionHeight);
  return r;
}

bool CaptionFrame::InCloseBox(POINT p) const {
  const RECT r = GetClientRect();
  return p.y >= 0 && p.y < kCaptionHeight && p.x >= r.right - kCaptionHeight && p.x < r.right;
}

void CaptionFrame::WindowProc(Message& m) {
  if (!IsMouseMessage(m.message) || m.message == WM_MOUSEWHEEL) return Window::WindowProc(m);
  // While the caption is dragged every move and the release belong to the drag.
  const bool caption = moving_ || (m.pt.y >= 0 && m.pt.y < kCaptionHeight);
  if (!caption) return Window::WindowProc(m);
  // Button messages keep their order in both ranges, so shifting the base is enough: 0x0202
  // becomes 0x00A2. Moves are mapped by name.
  const uint32_t nc = m.message == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : m.message - 0x0201 + 0x00A1;
  if (!IsNcMouseMessage(nc)) return;
  OnNcMouse(nc, ClientToScreen(m.pt));
}

void CaptionFrame::OnNcMouse(uint32_t message, POINT screen) { DefaultNcMouse(message, screen); }

void CaptionFrame::DefaultNcMouse(uint32_t message, POINT screen) {
  const POINT p = ScreenToClient(screen);
  switch (message) {
    case WM_NCLBUTTONDOWN:
      // A press in the close box starts no drag, so moving_ stays false and the release can reach
      // the close branch below.
      if (InCloseBox(p)) return;
      moving_ = true;
      grab_ = p;
      SetCapture();
      return;
    case WM_NCMOUSEMOVE:
      if (moving_ && GetParent()) {
        const POINT at = GetParent()->ScreenToClient(screen);
        const RECT now = GetClientRect();
        // Subtracting the grab offset keeps the same caption point under the pointer: grabbed at
        // (20, 5) with the pointer now at (120, 65) in the parent, the frame goes to (100, 60).
        // The size is carried over unchanged.
        MoveWindow(RECT{at.x - grab_.x, at.y - grab_.y, at.x - grab_.x + now.right, at.y - grab_.y + now.bottom});
      }
      return;
    case WM_NCLBUTTONUP:
      if (moving_) {
        moving_ = false;
        // Another window may have taken the capture meanwhile, and its capture must not be
        // released here.
        if (GetCapture() == this) ReleaseCapture();
      } else if (InCloseBox(p) && OnClose()) {
        OnCloseBox();
      }
      return;
    default: return;
  }
}

void CaptionFrame::OnCloseBox() { ShowWindow(SW_HIDE); }

bool CaptionFrame::Paint(QEvent*) {
  QWidget* w = Widget();
  QPainter painter(w);
  const int width = w->width(), height = w->height();
  painter.fillRect(0, 0, width, height, QColor(160, 160, 160));
  painter.fillRect(0, 0, width, kCaptionHeight, QColor(0, 0, 128));
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(kCaptionHeight - 4);
  painter.setFont(font);
  // The title stops kCaptionHeight short of the right edge, which keeps it out of the close box
  // square that InCloseBox tests.
  painter.drawText(QRect(3, 0, width - kCaptionHeight - 3, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(GetWindowText()));
  // The close box: a cross.
  const int x = width - kCaptionHeight + 3, s = kCaptionHeight - 7;
  painter.drawLine(x, 3, x + s, 3 + s);
  painter.drawLine(x + s, 3, x, 3 + s);
  return true;
}

}  // namespace ui
