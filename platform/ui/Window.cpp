/*
 * Turns Qt events on a widget into window messages and hands them to the handlers of the Window
 * bound to that widget. HandleEvent translates an event into a Message, DeliverInput picks the
 * receiving window, records key and pointer state and offers the message to the pump's filter and
 * the PreTranslateMessage chain, and WindowProc then calls the matching handler. A Window either
 * makes its own widget through Create or Attach and deletes it, or adopts a foreign one through an
 * event filter and only lets go of it. Capture, cursor confinement, logical cursor position, key
 * states and metrics are shared by all windows here and kept without locking. Scroll bar positions
 * belong to the window, and the Qt bars merely display them.
 */
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <array>

#include "platform/raster/Gdi.h"
#include "platform/ui/Pump.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/WindowPosGuard.h"

namespace ui {
namespace {

// The window that mouse input is redirected to, not owned. DestroyWindow and ForgetWidget clear
// it, so that it cannot outlive the widget of the window it points to.
Window* capture = nullptr;
bool clipped = false;
// In screen coordinates, with right and bottom exclusive. Meaningful only while clipped is true.
RECT clipRect{0, 0, 0, 0};
// The logical pointer in screen coordinates: it follows delivered mouse messages and SetCursorPos,
// and is not read back from the system.
POINT cursorPos{0, 0};
// Indexed by virtual key code. The mouse buttons have entries too (VK_LBUTTON and so on), so
// KeyState answers for both.
std::array<bool, 256> keysDown{};
Metrics metrics;

// Named for this copy of the framework: a library that carries its own copy (the firmware
// download library) makes widgets in the program's process, and neither copy may take the
// other's windows for its own.
const std::string kOwnerPropertyName =
    "kelda.window." + std::to_string(reinterpret_cast<uintptr_t>(&capture));
// Points into the string above, so the string has to be defined first: statics of one source file
// are initialised in the order they are written.
const char* const kOwnerProperty = kOwnerPropertyName.c_str();
const std::string kAdopterPropertyName = kOwnerPropertyName + ".adopter";
const char* const kAdopterProperty = kAdopterPropertyName.c_str();

// Qt's buttons() no longer holds the button whose release is being reported, so a left button up
// arrives without MK_LBUTTON.
uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  uint32_t f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Relies on the numbering of the messages: for each button, up is down + 1 and double click is
// down + 2. A button other than right or middle counts as the left one.
uint32_t ButtonMessage(Qt::MouseButton b, QEvent::Type t) {
  const uint32_t base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  if (t == QEvent::MouseButtonRelease) return base + 1;
  if (t == QEvent::MouseButtonDblClick) return base + 2;
  return base;
}

// Returns 0 for a key without a code here; HandleEvent then sends no key message for it, though a
// printable text still goes out as WM_CHAR.
uint32_t VirtualKey(int key, Qt::KeyboardModifiers mods = {}) {
  // The numeric keypad has codes of its own, so that its + and - differ from the main keys.
  if (mods & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<uint32_t>(key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  // Qt's values for the letters and digits are their ASCII codes, which are also the virtual key
  // codes, so they pass through unchanged: Key_A is 0x41 in both.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
  }
}

POINT ToPoint(QPoint p) { return POINT{p.x(), p.y()}; }

// Right and bottom are exclusive, so a clip from 10 to 20 admits 10 to 19. The inner max keeps the
// upper limit from falling below the lower one, which std::clamp requires: an empty rectangle
// holds the point at its left top.
POINT Clamp(POINT p) {
  if (!clipped) return p;
  p.x = std::clamp<int32_t>(p.x, clipRect.left, std::max(clipRect.left, clipRect.right - 1));
  p.y = std::clamp<int32_t>(p.y, clipRect.top, std::max(clipRect.top, clipRect.bottom - 1));
  return p;
}

void SetKey(uint32_t key, bool down) {
  if (key < keysDown.size()) keysDown[key] = down;
}

}  // namespace

// Registered once, at the first call, and the same number from then on. Being known only at run
// time, it cannot be a case label, which is why HandleEvent tests it under default.
QEvent::Type PostedInputEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The pointer is stored as a number in a dynamic property. A null window leaves the property valid
// with the value 0, which FromWidget passes over on its way up to the parents.
void SetWindowOfWidget(QWidget* widget, Window* window) {
  widget->setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}

// The window's own record of one scroll bar. Range, page and position can be set and read before a
// QScrollBar exists, and the QPointer turns null when the bar is deleted along with its parent
// widget.
struct Window::Bar {
  QPointer<QScrollBar> bar;
  int minPos = 0;
  int maxPos = 100;
  int page = 0;
  int pos = 0;
  bool shown = false;
};
// Index 0 is the horizontal bar and 1 the vertical, as BarOf maps them.
struct Window::Bars {
  Bar bars[2];
};

Window::Window() : bars_(new Bars) {}

Window::~Window() {
  if (capture == this) capture = nullptr;
  DestroyWindow();
  delete bars_;
}

// Fails if the window already has a widget. Attach has to come before MoveWindow and
// ShowScrollBar, which do nothing without a widget, and showing comes last so that the widget
// appears with its place, bars and enabled state set.
bool Window::Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id) {
  if (widget_) return false;
  auto* w = new Host<QWidget>(this, parent ? parent->Widget() : nullptr);
  id_ = id;
  style_ = style;
  Attach(w);
  MoveWindow(rect);
  if (style & WS_HSCROLL) ShowScrollBar(SB_HORZ, true);
  if (style & WS_VSCROLL) ShowScrollBar(SB_VERT, true);
  if (style & WS_DISABLED) w->setEnabled(false);
  if (style & WS_VISIBLE) w->show();
  return true;
}

void Window::Attach(QWidget* widget) {
  widget_ = widget;
  SetWindowOfWidget(widget, this);
}

namespace {
// Hands an adopted widget's events to its window.
class AdoptFilter : public QObject {
 public:
  AdoptFilter(Window* owner, QObject* parent) : QObject(parent), owner_(owner) {}
  // The filter is a child of the adopted widget, so it dies with it. If the widget goes first,
  // this is how the window learns to drop its pointers; after Release the window is no longer
  // told.
  ~AdoptFilter() override {
    if (owner_) owner_->ForgetWidget();
  }
  void Release() { owner_ = nullptr; }
  bool eventFilter(QObject*, QEvent* e) override {
    if (!owner_) return false;
    if (e->type() == QEvent::Paint) return owner_->Paint(e);
    return owner_->HandleEvent(e);
  }

 private:
  Window* owner_;
};
}  // namespace

// Called when an adopted widget is destroyed from outside. It deletes nothing, since the widget
// and filter are already going, and returns the window to its unbound state, in which it can
// create or adopt again.
void Window::ForgetWidget() {
  if (capture == this) capture = nullptr;
  widget_ = nullptr;
  filter_ = nullptr;
  owned_ = true;
}

// Ignored when the window already has a widget. The widget keeps its owner, and the window is
// recorded under a property separate from the one Attach uses, so FromWidget does not find
// adopters; AdopterOf does.
void Window::AdoptWidget(QWidget* widget) {
  if (widget_ || !widget) return;
  widget_ = widget;
  owned_ = false;
  filter_ = new AdoptFilter(this, widget);
  widget->installEventFilter(filter_);
  widget->setProperty(kAdopterProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

Window* Window::AdopterOf(const QWidget* widget) {
  if (!widget) return nullptr;
  const QVariant v = widget->property(kAdopterProperty);
  return v.isValid() ? reinterpret_cast<Window*>(v.value<quintptr>()) : nullptr;
}

void Window::DestroyWindow() {
  if (capture == this) capture = nullptr;
  QWidget* w = widget_;
  // Cleared before anything is torn down, so that a call arriving meanwhile finds no widget and a
  // nested DestroyWindow returns at once.
  widget_ = nullptr;
  if (!w) return;
  if (!owned_) {
    w->setProperty(kAdopterProperty, QVariant());
    w->removeEventFilter(filter_);
    // Has to precede the delete: the filter's destructor would otherwise call ForgetWidget on this
    // window.
    static_cast<AdoptFilter*>(filter_)->Release();
    delete filter_;
    filter_ = nullptr;
    owned_ = true;
    return;
  }
  // Host widgets stop calling back before they go.
  SetWindowOfWidget(w, nullptr);
  delete w;
}

bool Window::IsCreated() const { return widget_ != nullptr; }
QWidget* Window::Widget() const { return widget_; }

// Looks at this widget alone, whereas FromWidget climbs through the parents.
Window* OwnWindow(const QWidget* w) {
  const QVariant v = w->property(kOwnerProperty);
  return v.isValid() ? reinterpret_cast<Window*>(v.value<quintptr>()) : nullptr;
}

// Finds the nearest window, starting at the widget itself. Widgets with no owner or a cleared one
// are skipped, so a plain Qt control inside a window resolves to that window.
Window* Window::FromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kOwnerProperty);
    if (v.isValid() && v.value<quintptr>()) return reinterpret_cast<Window*>(v.value<quintptr>());
  }
  return nullptr;
}

Window* Window::GetParent() const {
  return widget_ && widget_->parentWidget() ? FromWidget(widget_->parentWidget()) : nullptr;
}

void Window::SetWindowText(std::string_view text) {
  if (widget_) widget_->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
void Window::SetIcon(const QIcon& icon) {
  if (widget_) widget_->setWindowIcon(icon);
}
std::string Window::GetWindowText() const { return widget_ ? widget_->windowTitle().toStdString() : std::string(); }

void Window::ShowWindow(int cmd) {
  if (!widget_) return;
  switch (cmd) {
    case SW_HIDE: widget_->hide(); break;
    case SW_SHOWMINIMIZED: widget_->showMinimized(); break;
    case SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: widget_->showNormal(); break;
    default: widget_->show(); break;
  }
}
bool Window::IsWindowVisible() const { return widget_ && widget_->isVisible(); }
void Window::EnableWindow(bool enable) {
  if (widget_) widget_->setEnabled(enable);
}
bool Window::IsWindowEnabled() const { return widget_ && widget_->isEnabled(); }

void Window::MoveWindow(const RECT& r) {
  if (!widget_) return;
  const RECT allowed = detail::AllowedGeometry(*this, r);
  // An inverted rectangle gives a size of 0 rather than a negative one.
  const int width = std::max(0, allowed.right - allowed.left), height = std::max(0, allowed.bottom - allowed.top);
  if (!widget_->isWindow()) {
    widget_->setGeometry(allowed.left, allowed.top, width, height);
    return;
  }
  // The title bar lands where asked, not above it (off the screen at the top).
  detail::PlaceTopLevel(*widget_, allowed.left, allowed.top, width, height);
}

RECT Window::GetWindowRect() const {
  if (!widget_) return RECT{0, 0, 0, 0};
  const QPoint tl = widget_->isWindow() ? widget_->pos() : widget_->mapToGlobal(QPoint(0, 0));
  return RECT{tl.x(), tl.y(), tl.x() + widget_->width(), tl.y() + widget_->height()};
}

// The widget's area less the bars that are shown. With bars 16 thick, a 200 by 100 widget showing
// both has a client of 184 by 84.
RECT Window::GetClientRect() const {
  if (!widget_) return RECT{0, 0, 0, 0};
  int w = widget_->width(), h = widget_->height();
  if (bars_->bars[SB_VERT].shown) w = std::max(0, w - metrics.vScrollWidth);
  if (bars_->bars[SB_HORZ].shown) h = std::max(0, h - metrics.hScrollHeight);
  return RECT{0, 0, w, h};
}

POINT Window::ClientToScreen(POINT p) const {
  return widget_ ? ToPoint(widget_->mapToGlobal(QPoint(p.x, p.y))) : p;
}
POINT Window::ScreenToClient(POINT p) const {
  return widget_ ? ToPoint(widget_->mapFromGlobal(QPoint(p.x, p.y))) : p;
}

void Window::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
bool Window::HasFocus() const { return widget_ && widget_->hasFocus(); }

intptr_t Window::GetProp(const std::string& name) const {
  auto it = props_.find(name);
  return it == props_.end() ? 0 : it->second;
}

Window::Bar& Window::BarOf(int bar) const { return bars_->bars[bar == SB_VERT ? 1 : 0]; }

// Translates the bar's signals into scroll codes for OnHScroll and OnVScroll. The bar is the
// context object of both connections, so they end when it is deleted.
void Window::ConnectBar(int which) {
  Bar& b = BarOf(which);
  QScrollBar* sb = b.bar;
  // The bar reports what the user did; the position is the window's to set (a handler that does
  // not move it leaves the thumb where it was).
  QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [this, which, sb](int action) {
    uint32_t code = SB_ENDSCROLL;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // When Qt emits actionTriggered, the slider position has already moved but the value has not.
    // The proposed position is saved for the handler, then the slider is put back; whatever the
    // handler sets through SetScrollPos is what stays.
    const int track = sb->sliderPosition();
    sb->setSliderPosition(BarOf(which).pos);
    if (which == SB_VERT) OnVScroll(code, track);
    else OnHScroll(code, track);
    // A click or key step is complete in itself, so the end of scrolling follows at once. A thumb
    // drag sends one SB_THUMBTRACK after another and reports SB_THUMBPOSITION on release.
    if (code != SB_THUMBTRACK) {
      if (which == SB_VERT) OnVScroll(SB_ENDSCROLL, BarOf(which).pos);
      else OnHScroll(SB_ENDSCROLL, BarOf(which).pos);
    }
  });
  QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [this, which, sb] {
    const int track = sb->sliderPosition();
    if (which == SB_VERT) OnVScroll(SB_THUMBPOSITION, track);
    else OnHScroll(SB_THUMBPOSITION, track);
  });
}

// The QScrollBar is made at the first showing and afterwards only hidden and shown. Both bars are
// laid out again, because one bar's presence shortens the other.
void Window::ShowScrollBar(int which, bool show) {
  if (!widget_) return;
  Bar& b = BarOf(which);
  if (show && !b.bar) {
    b.bar = new QScrollBar(which == SB_VERT ? Qt::Vertical : Qt::Horizontal, widget_);
    ConnectBar(which);
  }
  b.shown = show;
  if (b.bar) b.bar->setVisible(show);
  LayoutScrollBars();
}

bool Window::IsScrollBarShown(int bar) const { return BarOf(bar).shown; }

namespace {
// Copies the window's record into the Qt bar with signals blocked, so that the change does not
// come back as a user action.
void SyncBar(QScrollBar* sb, int minPos, int maxPos, int page, int pos) {
  if (!sb) return;
  const QSignalBlocker block(sb);
  // The window's range includes the page, while Qt's maximum is the last position of the thumb's
  // start. A range of 0 to 100 with a page of 10 gives 100 - 10 + 1 = 91; a page larger than the
  // range leaves only minPos. The range is set before the value, which Qt limits to it.
  const int top = std::max(minPos, maxPos - std::max(page, 1) + 1);
  sb->setRange(minPos, top);
  sb->setPageStep(std::max(page, 1));
  sb->setValue(pos);
}
}  // namespace

void Window::SetScrollRange(int bar, int minPos, int maxPos) {
  Bar& b = BarOf(bar);
  b.minPos = minPos;
  b.maxPos = maxPos;
  SyncBar(b.bar, b.minPos, b.maxPos, b.page, b.pos);
}
void Window::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  if (minPos) *minPos = BarOf(bar).minPos;
  if (maxPos) *maxPos = BarOf(bar).maxPos;
}
void Window::SetScrollPage(int bar, int page) {
  Bar& b = BarOf(bar);
  b.page = page;
  SyncBar(b.bar, b.minPos, b.maxPos, b.page, b.pos);
}
int Window::GetScrollPage(int bar) const { return BarOf(bar).page; }
// Limits the position to the last one that still shows a full page and returns the position before
// the call. With a range of 0 to 100 and a page of 10, asking for 95 stores 91; with a page of 0
// it stores 95.
int Window::SetScrollPos(int bar, int pos) {
  Bar& b = BarOf(bar);
  const int previous = b.pos;
  const int top = b.page > 0 ? std::max(b.minPos, b.maxPos - b.page + 1) : b.maxPos;
  b.pos = std::clamp(pos, b.minPos, std::max(b.minPos, top));
  SyncBar(b.bar, b.minPos, b.maxPos, b.page, b.pos);
  return previous;
}
int Window::GetScrollPos(int bar) const { return BarOf(bar).pos; }

// Places the bars along the outside of the client area. For a 200 by 100 widget with both bars 16
// thick, the horizontal one is at (0, 84) and 184 long, the vertical at (184, 0) and 84 long, and
// the 16 by 16 corner stays free.
void Window::LayoutScrollBars() {
  if (!widget_) return;
  const RECT c = GetClientRect();
  Bar& h = BarOf(SB_HORZ);
  Bar& v = BarOf(SB_VERT);
  if (h.bar && h.shown) h.bar->setGeometry(0, c.bottom, c.right, metrics.hScrollHeight);
  if (v.bar && v.shown) v.bar->setGeometry(c.right, 0, metrics.vScrollWidth, c.bottom);
}

void Window::Invalidate(bool) {
  if (widget_) widget_->update();
}
// A null rectangle means the whole window and goes through the virtual Invalidate, so a subclass's
// override applies. update() only schedules a paint, while UpdateWindow paints at once.
void Window::InvalidateRect(const RECT* r, bool erase) {
  if (!r) return Invalidate(erase);
  if (widget_) widget_->update(r->left, r->top, r->right - r->left, r->bottom - r->top);
}
void Window::UpdateWindow() {
  if (widget_) widget_->repaint();
}

// Capture is purely logical: nothing is grabbed from the system, and DeliverInput redirects the
// mouse messages that reach any of these windows.
void Window::SetCapture() { capture = this; }
void Window::ReleaseCapture() { capture = nullptr; }
Window* Window::GetCapture() { return capture; }

void Window::DragAcceptFiles(bool accept) {
  if (widget_) widget_->setAcceptDrops(accept);
}

bool Window::PreTranslateMessage(Message&) { return false; }

void Window::WindowProc(Message& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: OnMouseMove(m.flags, m.pt); break;
    case WM_LBUTTONDOWN: OnLButtonDown(m.flags, m.pt); break;
    case WM_LBUTTONUP: OnLButtonUp(m.flags, m.pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(m.flags, m.pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown(m.flags, m.pt); break;
    case WM_RBUTTONUP: OnRButtonUp(m.flags, m.pt); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(m.flags, m.pt); break;
    case WM_MBUTTONDOWN: OnMButtonDown(m.flags, m.pt); break;
    case WM_MBUTTONUP: OnMButtonUp(m.flags, m.pt); break;
    // The message carries a client point like other mouse messages, but OnMouseWheel expects a
    // screen point, hence the conversion.
    case WM_MOUSEWHEEL: OnMouseWheel(m.flags, m.wheelDelta, ClientToScreen(m.pt)); break;
    case WM_KEYDOWN:
      // F1 is offered as a help request first; only when OnHelpInfo declines does it arrive as an
      // ordinary key.
      if (m.key == VK_F1 && OnHelpInfo(0)) break;
      OnKeyDown(m.key, m.repeat, m.flags);
      break;
    case WM_KEYUP: OnKeyUp(m.key, m.repeat, m.flags); break;
    case WM_CHAR: OnChar(m.key, m.repeat, m.flags); break;
    default: break;
  }
}

// The defaults do nothing, and subclasses override what they need. Those returning bool report the
// event as unhandled with false, except OnClose, whose true lets the close go ahead.
void Window::OnSize(uint32_t, int, int) {}
bool Window::OnClose() { return true; }
void Window::OnMouseMove(uint32_t, POINT) {}
void Window::OnLButtonDown(uint32_t, POINT) {}
void Window::OnLButtonUp(uint32_t, POINT) {}
void Window::OnLButtonDblClk(uint32_t, POINT) {}
void Window::OnRButtonDown(uint32_t, POINT) {}
void Window::OnRButtonUp(uint32_t, POINT) {}
void Window::OnRButtonDblClk(uint32_t, POINT) {}
void Window::OnMButtonDown(uint32_t, POINT) {}
void Window::OnMButtonUp(uint32_t, POINT) {}
bool Window::OnMouseWheel(uint32_t, int, POINT) { return false; }
void Window::OnKeyDown(uint32_t, uint32_t, uint32_t) {}
void Window::OnKeyUp(uint32_t, uint32_t, uint32_t) {}
void Window::OnChar(uint32_t, uint32_t, uint32_t) {}
bool Window::OnSetCursor(uint32_t, uint32_t) { return false; }
void Window::OnContextMenu(POINT) {}
bool Window::OnHelpInfo(uint32_t) { return false; }
void Window::OnActivate(bool) {}
void Window::OnSetFocus() {}
void Window::OnKillFocus() {}
void Window::OnHScroll(uint32_t, int) {}
void Window::OnVScroll(uint32_t, int) {}
void Window::OnDropFiles(const std::vector<std::string>&, POINT) {}
void Window::OnGetMinMaxInfo(MinMaxInfo&) {}

// Asks the window for its size limits and applies them to the widget. An axis with a minimum of 0
// stays unlimited below, while a maximum counts only when both axes have one.
void Window::RefreshMinMaxInfo() {
  if (!widget_) return;
  MinMaxInfo info;
  OnGetMinMaxInfo(info);
  // The widget's sizes are its client's: the frame and the caption are the desktop's.
  const Metrics& m = GetMetrics();
  // Frames lie on both sides, the caption only on top. With a frame 4 wide, a minimum track width
  // of 400 becomes a widget minimum of 392.
  const int frameX = 2 * m.sizeFrameWidth, frameY = 2 * m.sizeFrameHeight + m.captionHeight;
  if (info.minTrackSize.x > 0 || info.minTrackSize.y > 0)
    widget_->setMinimumSize(std::max(0, int(info.minTrackSize.x) - frameX), std::max(0, int(info.minTrackSize.y) - frameY));
  if (info.maxTrackSize.x > 0 && info.maxTrackSize.y > 0)
    widget_->setMaximumSize(std::max(1, int(info.maxTrackSize.x) - frameX), std::max(1, int(info.maxTrackSize.y) - frameY));
}
bool Window::Paint(QEvent*) { return false; }

// Runs on each resize event. OnSize receives the client size, without the shown scroll bars, and
// always with type 0.
void Window::Resized() {
  LayoutScrollBars();
  const RECT c = GetClientRect();
  OnSize(0, c.right, c.bottom);
}

namespace {
// Whether an input event the window's handlers saw stops there. A widget of our own has no
// behaviour beyond its window's handlers. An adopted one is a control with its own (a tab row
// that switches, a button that clicks, a list that opens): after the window's handlers it acts
// on the input as it would unbound, unless the pump's filter or a PreTranslateMessage took it.
bool TakesInput(bool owned, bool delivered) { return owned || !delivered; }
}  // namespace

// Returns true when the event should stop here; AdoptFilter passes the answer on to Qt, so false
// lets an adopted control act on the event itself.
bool Window::HandleEvent(QEvent* e) {
  if (detail::GuardGeometry(*this, e)) return true;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      Message m;
      m.message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : ButtonMessage(me->button(), e->type());
      m.flags = MouseFlags(me->buttons(), me->modifiers());
      m.pt = ToPoint(me->position().toPoint());
      // The screen point and the capture are taken before delivery, since a handler may move the
      // window or set or release the capture.
      const POINT screen = ClientToScreen(m.pt);
      const bool captured = capture && capture != this;
      const bool delivered = DeliverInput(*this, m);
      // The logical confinement holds the real pointer too.
      if (clipped) {
        const POINT c = Clamp(screen);
        if (c.x != screen.x || c.y != screen.y) QCursor::setPos(c.x, c.y);
      }
      // Another window's capture keeps the pointer from the control under it.
      return TakesInput(owned_, delivered && !captured);
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      Message m;
      m.message = WM_MOUSEWHEEL;
      m.flags = MouseFlags(we->buttons(), we->modifiers());
      m.pt = ToPoint(we->position().toPoint());
      m.wheelDelta = we->angleDelta().y();
      return TakesInput(owned_, DeliverInput(*this, m));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      const uint32_t vk = VirtualKey(ke->key(), ke->modifiers());
      // A modifier pressed while another widget had the focus never reached the logical key
      // state: a real key brings its modifiers along.
      if (vk && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) {
        // Skipped when the key is itself a modifier: DeliverInput records that press or release
        // from its own message.
        SetKey(VK_SHIFT, ke->modifiers() & Qt::ShiftModifier);
        SetKey(VK_CONTROL, ke->modifiers() & Qt::ControlModifier);
        SetKey(VK_MENU, ke->modifiers() & Qt::AltModifier);
      }
      bool delivered = true;
      if (vk) {
        Message m;
        m.message = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        m.key = vk;
        delivered = DeliverInput(*this, m);
      }
      // Enter, Backspace, Tab and the like have unprintable text, so they arrive as key messages
      // only and never as WM_CHAR.
      if (e->type() == QEvent::KeyPress && !ke->text().isEmpty() && ke->text().at(0).isPrint()) {
        Message c;
        c.message = WM_CHAR;
        c.key = ke->text().at(0).unicode();
        // Key and character are delivered separately; if either is taken, an adopted control does
        // not see the key press.
        if (!DeliverInput(*this, c)) delivered = false;
      }
      return owned_ ? vk != 0 : TakesInput(owned_, delivered);
    }
    case QEvent::Leave:
      // A top-level window's frame is the window manager's: the pointer leaving the client area
      // crosses it, which the window learns as a move over its frame (screen point).
      if (widget_ && widget_->isWindow()) {
        Message m;
        // WindowProc in this class has no case for this message, so it is of use to the pump's
        // filter, PreTranslateMessage and overrides of WindowProc.
        m.message = WM_NCMOUSEMOVE;
        m.key = HTBORDER;
        m.pt = CursorPos();
        DeliverInput(*this, m);
      }
      return false;
    case QEvent::Resize:
      Resized();
      return false;
    case QEvent::Close:
      if (!OnClose()) {
        // Ignoring the event is what keeps the widget open; returning true alone would only stop
        // its further handling.
        e->ignore();
        return true;
      }
      return false;
    case QEvent::FocusIn: OnSetFocus(); return false;
    case QEvent::FocusOut: OnKillFocus(); return false;
    case QEvent::WindowActivate: OnActivate(true); return false;
    case QEvent::WindowDeactivate: OnActivate(false); return false;
    case QEvent::ContextMenu: {
      // From the keyboard the menu has no pointer position: (-1, -1), as the windows expect.
      auto* ce = static_cast<QContextMenuEvent*>(e);
      OnContextMenu(ce->reason() == QContextMenuEvent::Keyboard ? POINT{-1, -1} : ToPoint(ce->globalPos()));
      return true;
    }
    case QEvent::DragEnter: {
      auto* de = static_cast<QDragEnterEvent*>(e);
      if (de->mimeData()->hasUrls()) de->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(e);
      std::vector<std::string> files;
      // Links to anything but local files are left out, and a drop without a local file does not
      // reach OnDropFiles.
      for (const QUrl& url : de->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
      if (!files.empty()) OnDropFiles(files, ToPoint(de->position().toPoint()));
      de->acceptProposedAction();
      return true;
    }
    default:
      if (e->type() == PostedInputEvent::EventType()) {
        DeliverInput(*this, static_cast<PostedInputEvent*>(e)->message);
        return true;
      }
      return false;
  }
}

// Returns false when the filter or a PreTranslateMessage took the message, true when it reached
// WindowProc. What a handler did with it is not reported.
bool DeliverInput(Window& target, Message m) {
  Window* to = &target;
  if (IsMouseMessage(m.message)) {
    // The point passes through screen coordinates so that it can be confined and then expressed in
    // the receiver's own. Client point (5, 5) of a window at (300, 200) is (305, 205) on the
    // screen, and (205, 105) for a capturing window at (100, 100). A direct message stays with its
    // target despite the capture.
    POINT screen = Clamp(target.ClientToScreen(m.pt));
    cursorPos = screen;
    if (capture && !m.direct) to = capture;
    m.pt = to->ScreenToClient(screen);
    SetKey(VK_SHIFT, m.flags & MK_SHIFT);
    SetKey(VK_CONTROL, m.flags & MK_CONTROL);
  }
  m.window = to;
  // The pump's filter sees what arrives, before anything else.
  if (detail::FilterInput(m)) return false;
  // Recorded after the filter and before the handlers: a message the filter takes leaves these
  // states alone, and a handler asking KeyState about the key just pressed finds it down.
  switch (m.message) {
    case WM_KEYDOWN: SetKey(m.key, true); break;
    case WM_KEYUP: SetKey(m.key, false); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetKey(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKey(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: SetKey(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKey(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: SetKey(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKey(VK_MBUTTON, false); break;
    default: break;
  }
  // The receiver is asked first, then its parents outwards; the first to return true ends the
  // delivery. The message is passed by reference, so a change made by one is seen by the next and
  // by WindowProc.
  for (Window* w = to; w; w = w->GetParent())
    if (w->PreTranslateMessage(m)) return false;
  if (m.message == WM_MOUSEMOVE) to->OnSetCursor(1, m.message);
  to->WindowProc(m);
  return true;
}

void Window::RaiseContextMenuItself() {
  if (widget_) widget_->setContextMenuPolicy(Qt::PreventContextMenu);
}

// Queues the message for the target's widget and returns before it is handled. Qt owns the posted
// event and deletes it. Marked direct, it goes to the target even while another window has the
// capture; a target without a widget gets nothing.
void PostInput(Window& target, const Message& msg) {
  Message m = msg;
  m.direct = true;
  if (target.Widget()) QCoreApplication::postEvent(target.Widget(), new PostedInputEvent(m));
}

// Null lifts the confinement. Otherwise the logical position is pulled inside at once, while the
// real pointer is moved only when HandleEvent next sees a mouse event outside.
void ClipCursor(const RECT* rect) {
  clipped = rect != nullptr;
  if (rect) {
    clipRect = *rect;
    cursorPos = Clamp(cursorPos);
  }
}
// Writes to rect only while the cursor is confined; the return value tells whether it is.
bool GetClipCursor(RECT* rect) {
  if (clipped && rect) *rect = clipRect;
  return clipped;
}
POINT CursorPos() { return cursorPos; }
void SetCursorPos(POINT screen) { cursorPos = Clamp(screen); }

// Down is the high bit, which makes the result negative, so callers can test for < 0 or mask with
// 0x8000. Toggle states such as Caps Lock are not tracked, and a code outside the table reads as
// up.
int16_t KeyState(uint32_t key) {
  return key < keysDown.size() && keysDown[key] ? static_cast<int16_t>(0x8000) : 0;
}
void ResetKeyState() { keysDown.fill(false); }

const Metrics& GetMetrics() { return metrics; }
void SetMetrics(const Metrics& m) {
  metrics = m;
  // The raster graphics' screen is the same screen.
  plat::SetScreenSize(m.screenWidth, m.screenHeight);
}

}  // namespace ui
