#pragma once
// A window of the framework: a QWidget with the id, style, text and handlers the program's
// windows are written against. All input, real or synthetic, enters through DeliverInput: the
// pump's filter sees it first, then the logical key state, confinement and capture apply, the
// pre-translate chain (the window and its parents) may take it, and the window's handler runs.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

class QIcon;
class QWidget;
class QScrollBar;
class QEvent;
class QObject;

namespace ui {

// WM_GETMINMAXINFO's record: sizes of the whole window.
struct MinMaxInfo {
  POINT minTrackSize{0, 0};
  POINT maxTrackSize{0, 0};
};

class Window;

// Message codes, key codes and mouse flags with their usual values.
enum : uint32_t {
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
};
// Mouse messages over a window's frame (caption, borders): the point is in screen coordinates and
// Message::key holds the hit-test code.
enum : uint32_t {
  WM_NCMOUSEMOVE = 0x00A0,
  WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2,
  WM_NCLBUTTONDBLCLK = 0x00A3,
  WM_NCRBUTTONDOWN = 0x00A4,
  WM_NCRBUTTONUP = 0x00A5,
};
enum : uint32_t { HTCLIENT = 1, HTCAPTION = 2 };
// The frame around a top-level window's client area.
enum : uint32_t { HTBORDER = 18 };
enum : uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
enum : uint32_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
};
// Scroll bars and their codes.
enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : uint32_t {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};
// Show commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_RESTORE = 9 };
// Styles the framework reads.
enum : uint32_t {
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_GROUP = 0x00020000,
  WS_TABSTOP = 0x00010000,
  WS_HSCROLL = 0x00100000,
  WS_VSCROLL = 0x00200000,
};

// A move or size about to happen (rect: the new window rectangle, parent coordinates; flags: the
// handler's refusals), and the system menu's commands.
enum : uint32_t { SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002 };
enum : uint32_t {
  SC_SIZE = 0xF000,
  SC_MOVE = 0xF010,
  SC_MINIMIZE = 0xF020,
  SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060,
  SC_RESTORE = 0xF120,
};
struct WindowPos {
  RECT rect{0, 0, 0, 0};
  uint32_t flags = 0;
};

struct Message {
  uint32_t message = 0;
  uint32_t key = 0;    // keys: the virtual-key code; WM_CHAR: the character
  uint32_t flags = 0;  // mouse: MK_* of the moment
  POINT pt{0, 0};      // mouse: client coordinates of the window it reaches
  int wheelDelta = 0;  // 120 a notch
  uint32_t repeat = 1;
  Window* window = nullptr;  // the window it reaches (after capture)
  bool direct = false;       // posted to its window: the capture does not take it
};

constexpr bool IsMouseMessage(uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL; }
constexpr bool IsKeyMessage(uint32_t m) { return m >= WM_KEYDOWN && m <= WM_CHAR; }
constexpr bool IsNcMouseMessage(uint32_t m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP; }

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A plain child window (a client area drawn by its owner); rect in the parent's client
  // coordinates. Windows made by the framework's classes create their own widgets.
  bool Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id);
  void DestroyWindow();
  // Reaches a widget someone else owns (a template's control a control class binds): its events
  // come to this window's handlers; the widget is left alone when the window goes.
  void AdoptWidget(QWidget* widget);
  // The framework's: an adopted widget went before its window.
  virtual void ForgetWidget();
  bool IsCreated() const;
  QWidget* Widget() const;
  // The framework window that owns a widget (or its nearest ancestor that has one).
  static Window* FromWidget(const QWidget* widget);
  // The window that adopted the widget (a control class bound to a dialog's control); null when
  // none has.
  static Window* AdopterOf(const QWidget* widget);

  uint32_t GetDlgCtrlID() const { return id_; }
  void SetDlgCtrlID(uint32_t id) { id_ = id; }
  uint32_t GetStyle() const { return style_; }
  void ModifyStyle(uint32_t remove, uint32_t add) { style_ = (style_ & ~remove) | add; }
  Window* GetParent() const;

  void SetWindowText(std::string_view text);
  // The icon of a top-level window or an MDI child (title bar, task bar, window menu); windows
  // inside one without an icon of their own show its icon.
  virtual void SetIcon(const QIcon& icon);
  std::string GetWindowText() const;
  void ShowWindow(int cmd);
  bool IsWindowVisible() const;
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  // Window rectangle in the parent's client coordinates (top-level: screen). A top-level window's
  // left and top are those of its frame (title bar included), its width and height its client's.
  void MoveWindow(const RECT& rect);
  RECT GetWindowRect() const;  // screen
  // The smallest size the user can drag a top-level window to (its minimum tracking size).
  void SetMinTrackSize(int width, int height);
  RECT GetClientRect() const;  // (0, 0, width, height) less the window's scroll bars
  POINT ClientToScreen(POINT p) const;
  POINT ScreenToClient(POINT p) const;
  void SetFocus();
  bool HasFocus() const;

  // Properties of the window, inside the process only.
  void SetProp(const std::string& name, intptr_t value) { props_[name] = value; }
  intptr_t GetProp(const std::string& name) const;
  void RemoveProp(const std::string& name) { props_.erase(name); }

  // The window's own scroll bars (their thickness a setting, see Metrics).
  void ShowScrollBar(int bar, bool show);
  bool IsScrollBarShown(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  void SetScrollPage(int bar, int page);
  int GetScrollPage(int bar) const;
  int SetScrollPos(int bar, int pos);  // -> previous position
  int GetScrollPos(int bar) const;

  virtual void Invalidate(bool erase = true);
  virtual void InvalidateRect(const RECT* rect, bool erase = true);
  virtual void UpdateWindow();

  // Logical capture: the window gets every mouse message until released.
  void SetCapture();
  static void ReleaseCapture();
  static Window* GetCapture();

  // Dropped files reach OnDropFiles once accepted.
  void DragAcceptFiles(bool accept = true);
  // The window raises its context menus itself (from its own right-button handling): the
  // system's context-menu request is not delivered to it.
  void RaiseContextMenuItself();

  // Handlers.
  // True when the message was taken (it goes no further).
  virtual bool PreTranslateMessage(Message& msg);
  virtual void WindowProc(Message& msg);
  virtual void OnSize(uint32_t type, int cx, int cy);
  // False refuses the close (the frame's, the main frame's).
  virtual bool OnClose();
  virtual void OnMouseMove(uint32_t flags, POINT pt);
  virtual void OnLButtonDown(uint32_t flags, POINT pt);
  virtual void OnLButtonUp(uint32_t flags, POINT pt);
  virtual void OnLButtonDblClk(uint32_t flags, POINT pt);
  virtual void OnRButtonDown(uint32_t flags, POINT pt);
  virtual void OnRButtonUp(uint32_t flags, POINT pt);
  virtual void OnRButtonDblClk(uint32_t flags, POINT pt);
  virtual void OnMButtonDown(uint32_t flags, POINT pt);
  virtual void OnMButtonUp(uint32_t flags, POINT pt);
  // pt in screen coordinates; true when handled.
  virtual bool OnMouseWheel(uint32_t flags, int delta, POINT pt);
  virtual void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnChar(uint32_t ch, uint32_t repeat, uint32_t flags);
  // Before each mouse move over the window: true when the handler set a cursor.
  virtual bool OnSetCursor(uint32_t hitTest, uint32_t message);
  // screen is (-1, -1) for the keyboard's context-menu key.
  virtual void OnContextMenu(POINT screen);
  // F1 over the window or one of its controls (the control's id, 0 for the window).
  virtual bool OnHelpInfo(uint32_t controlId);
  virtual void OnActivate(bool active);
  virtual void OnSetFocus();
  virtual void OnKillFocus();
  virtual void OnHScroll(uint32_t code, int pos);
  virtual void OnVScroll(uint32_t code, int pos);
  virtual void OnDropFiles(const std::vector<std::string>& files, POINT pt);
  // The size limits of a top-level window, frame and caption included (0: no limit). Asked when
  // a modal dialog is shown and by RefreshMinMaxInfo; the user cannot size the window below the
  // minimum tracking size.
  virtual void OnGetMinMaxInfo(MinMaxInfo& info);
  void RefreshMinMaxInfo();

  // Position changes and the system menu. Before a move or size (MoveWindow; the user's moves
  // and sizes of a top-level window are put back when refused), SWP_NOMOVE and SWP_NOSIZE in the
  // flags refuse them. A command of the system menu (the user's maximise and restore of a
  // top-level window too): false ignores it. SendSysCommand: as the system menu sends it, true
  // when it was carried out.
  virtual void OnWindowPosChanging(WindowPos& pos);
  virtual bool OnSysCommand(uint32_t command);
  bool SendSysCommand(uint32_t command);

  // The framework's: an event of the window's widget; true when taken.
  virtual bool HandleEvent(QEvent* event);
  // The widget paints: true when the window drew it (views), false for the widget's own paint.
  virtual bool Paint(QEvent* event);

 protected:
  // Makes the window own a widget made by a derived class (a host widget of WindowHost.h).
  void Attach(QWidget* widget);
  // The widget's size changed: scroll bars placed, then OnSize.
  virtual void Resized();
  void LayoutScrollBars();

 private:
  struct Bar;
  Bar& BarOf(int bar) const;
  void ConnectBar(int bar);

  QWidget* widget_ = nullptr;
  bool owned_ = true;
  QObject* filter_ = nullptr;
  uint32_t id_ = 0;
  uint32_t style_ = 0;
  std::map<std::string, intptr_t> props_;
  struct Bars;
  Bars* bars_;
};

// The one entry point of input. The point of a mouse message is in the client coordinates of
// `target`. Returns false when the pump's filter or a pre-translate took the message.
bool DeliverInput(Window& target, Message msg);
// Queues a message for `target` (mouse points in its client coordinates): it enters through
// DeliverInput when the event loop next runs, for `target` even while another window holds
// the capture.
void PostInput(Window& target, const Message& msg);

// Logical pointer confinement (screen coordinates): positions are clamped into the rectangle,
// and CursorPos reads back the clamped position. Null frees the pointer.
void ClipCursor(const RECT* rect);
bool GetClipCursor(RECT* rect);
POINT CursorPos();
void SetCursorPos(POINT screen);

// The logical key state: 0x8000 while the key (or mouse button) is down.
int16_t KeyState(uint32_t key);
void ResetKeyState();

// Screen, scroll-bar and wheel settings (the desktop's, unless set; tests fix them).
struct Metrics {
  int screenWidth = 1920;
  int screenHeight = 1080;
  int vScrollWidth = 17;   // SM_CXVSCROLL
  int hScrollHeight = 17;  // SM_CYHSCROLL
  int wheelLines = 3;      // lines per notch
  // Window frames and the work area (the screen less the desktop's bars; empty: the screen).
  int sizeFrameWidth = 4;   // SM_CXSIZEFRAME
  int sizeFrameHeight = 4;  // SM_CYSIZEFRAME
  int captionHeight = 23;   // SM_CYCAPTION
  // How far the pointer moves with a button held before it is a drag and not a click.
  int dragWidth = 4;   // SM_CXDRAG
  int dragHeight = 4;  // SM_CYDRAG
  RECT workArea{0, 0, 0, 0};
};
// The work area of the metrics (the screen when none is set).
RECT WorkArea();
// The metrics' screen size and work area from the desktop's primary screen: a program takes them
// at its start, so that windows are pulled onto the screen it has (tests keep the metrics they set).
void TakeScreenMetrics();
const Metrics& GetMetrics();
void SetMetrics(const Metrics& metrics);

}  // namespace ui
