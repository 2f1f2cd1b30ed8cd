// Position changes and the system menu of a window (Window.h), and the work area of the metrics.

#include <algorithm>

#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "platform/ui/Window.h"
#include "platform/ui/WindowPosGuard.h"

namespace ui {
namespace {

// Putting a refused change back makes events of its own, which are not asked about again.
thread_local bool restoring = false;

// For a top-level widget x() and y() give the frame's corner but width() and height() the client's
// size, the same mix that MoveWindow takes.
RECT GeometryOf(const QWidget& w) { return RECT{w.x(), w.y(), w.x() + w.width(), w.y() + w.height()}; }

}  // namespace

void Window::OnWindowPosChanging(WindowPos&) {}
bool Window::OnSysCommand(uint32_t) { return true; }

void Window::SetMinTrackSize(int width, int height) {
  if (QWidget* w = Widget()) w->setMinimumSize(std::max(width, 0), std::max(height, 0));
}

bool Window::SendSysCommand(uint32_t command) {
  QWidget* w = Widget();
  if (!w) return false;
  // The low four bits carry how the command was chosen.
  const uint32_t sc = command & 0xFFF0u;
  // The handler gets the command unmasked, the switch the masked one: 0xF032 reaches OnSysCommand
  // as it is, then maximises as 0xF030.
  if (!OnSysCommand(command)) return false;
  switch (sc) {
    case SC_MAXIMIZE: w->showMaximized(); break;
    case SC_MINIMIZE: w->showMinimized(); break;
    case SC_RESTORE: w->showNormal(); break;
    case SC_CLOSE: w->close(); break;
    default: break;
  }
  return true;
}

void TakeScreenMetrics() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect g = screen->geometry(), a = screen->availableGeometry();
  if (g.width() <= 0 || g.height() <= 0) return;
  Metrics m = GetMetrics();
  m.screenWidth = g.width();
  m.screenHeight = g.height();
  // Right and bottom are exclusive, while QRect's own right() would be one less: an available area
  // at (0, 40) of 1920 by 1040 becomes {0, 40, 1920, 1080}. An empty one is stored as zeros, which
  // WorkArea answers with the whole screen.
  m.workArea = a.width() > 0 && a.height() > 0 ? RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()}
                                                 : RECT{0, 0, 0, 0};
  SetMetrics(m);
}

RECT WorkArea() {
  const Metrics& m = GetMetrics();
  if (m.workArea.right > m.workArea.left && m.workArea.bottom > m.workArea.top) return m.workArea;
  return RECT{0, 0, m.screenWidth, m.screenHeight};
}

namespace detail {

// The hook is asked before anything moves and may change the rectangle too. With the widget at
// {10, 10, 110, 60} and {50, 40, 250, 140} wanted, SWP_NOMOVE gives {10, 10, 210, 110}, SWP_NOSIZE
// gives {50, 40, 150, 90}, and both give the present rectangle.
RECT AllowedGeometry(Window& window, const RECT& wanted) {
  QWidget* w = window.Widget();
  if (!w) return wanted;
  WindowPos pos{wanted, 0};
  window.OnWindowPosChanging(pos);
  const RECT now = GeometryOf(*w);
  RECT r = pos.rect;
  if (pos.flags & SWP_NOMOVE) {
    // Right and bottom come first: they need the wanted left and top, which the next two lines
    // overwrite.
    r.right = now.left + (r.right - r.left);
    r.bottom = now.top + (r.bottom - r.top);
    r.left = now.left;
    r.top = now.top;
  }
  if (pos.flags & SWP_NOSIZE) {
    r.right = r.left + (now.right - now.left);
    r.bottom = r.top + (now.bottom - now.top);
  }
  return r;
}

void PlaceTopLevel(QWidget& w, int left, int top, int width, int height) {
  w.resize(width, height);
  w.move(left, top);
  // The window system is told the frame's place as well: a window not shown yet has no frame to
  // measure, and without it the desktop would place the window where it likes.
  if (QWindow* handle = w.windowHandle()) handle->setFramePosition(QPoint(left, top));
}

// Qt reports these changes once they have happened, so refusing one means going back to the old
// value the event holds. For moves and sizes only the hook's flags count here; its changes to the
// rectangle are dropped, unlike in AllowedGeometry.
bool GuardGeometry(Window& window, QEvent* e) {
  QWidget* w = window.Widget();
  if (restoring || !w || !w->isWindow()) return false;
  switch (e->type()) {
    case QEvent::Move: {
      auto* me = static_cast<QMoveEvent*>(e);
      WindowPos pos{GeometryOf(*w), 0};
      window.OnWindowPosChanging(pos);
      if (!(pos.flags & SWP_NOMOVE) || me->oldPos() == me->pos()) return false;
      restoring = true;
      w->move(me->oldPos());
      restoring = false;
      return true;
    }
    case QEvent::Resize: {
      auto* re = static_cast<QResizeEvent*>(e);
      // A widget's first size has no valid old size to go back to, so the hook is not asked.
      if (!re->oldSize().isValid() || re->oldSize() == re->size()) return false;
      WindowPos pos{GeometryOf(*w), 0};
      window.OnWindowPosChanging(pos);
      if (!(pos.flags & SWP_NOSIZE)) return false;
      restoring = true;
      w->resize(re->oldSize());
      restoring = false;
      return true;
    }
    case QEvent::WindowStateChange: {
      auto* se = static_cast<QWindowStateChangeEvent*>(e);
      const Qt::WindowStates was = se->oldState();
      const Qt::WindowStates now = w->windowState();
      uint32_t command = 0;
      // Minimising yields no command and so is not asked about. Going from minimised straight to
      // maximised counts as SC_MAXIMIZE, and returning from either state to neither as SC_RESTORE.
      if ((now & Qt::WindowMaximized) && !(was & Qt::WindowMaximized)) command = SC_MAXIMIZE;
      else if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized)) && (was & (Qt::WindowMaximized | Qt::WindowMinimized)))
        command = SC_RESTORE;
      if (!command || window.OnSysCommand(command)) return false;
      restoring = true;
      w->setWindowState(was);
      restoring = false;
      return true;
    }
    default: return false;
  }
}

}  // namespace detail
}  // namespace ui
