#pragma once
// Command ids and their routing. A command target keeps one static table per class (commands,
// id ranges whose handler gets the id, update handlers, control notifications by id and code),
// chained to its base class's table. A command travels a route of targets (the active view, its
// document, its child frame, the main frame, the application; a dialog alone) and the first
// target whose table holds it handles it. Update handlers set the state of the menu items, bar
// buttons, pane controls and indicators of an id; an id no target on the route handles is
// disabled.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

class QAction;
class QMenu;
class QWidget;

namespace ui {

class Dialog;

// Control notification codes, with their usual values.
enum : uint32_t {
  BN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6,  // before CBN_EDITCHANGE, for every change of a combo's edit text
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  NM_CLICK = static_cast<uint32_t>(-2),
  NM_DBLCLK = static_cast<uint32_t>(-3),
  NM_RCLICK = static_cast<uint32_t>(-5),
  LVN_ITEMCHANGED = static_cast<uint32_t>(-101),
  LVN_COLUMNCLICK = static_cast<uint32_t>(-108),
  TCN_SELCHANGE = static_cast<uint32_t>(-551),
  DTN_DATETIMECHANGE = static_cast<uint32_t>(-759),
  TTN_SHOW = static_cast<uint32_t>(-521),
  TTN_POP = static_cast<uint32_t>(-522),
  // Menu items, accelerators and bar buttons.
  kCommand = 0,
};

// What an update handler sets for one id. A state starts disabled-unknown: whatever the handler
// does not set stays as the item had it, except that an item nobody handles is disabled.
class CommandState {
 public:
  explicit CommandState(uint32_t id, QMenu* menu = nullptr) : id(id), menu_(menu) {}

  uint32_t id;
  void Enable(bool on = true) { enabled_ = on; }
  // 0 unchecked, 1 checked, 2 indeterminate.
  void SetCheck(int state = 1) { check_ = state; }
  void SetRadio(bool on = true) { radio_ = on; check_ = on ? 1 : 0; }
  void SetText(std::string_view text) { text_ = std::string(text); }
  // Pane controls only.
  void Show(bool on) { shown_ = on; }
  // The popup the item lives in, for an update that rebuilds it; null for bars and panes.
  QMenu* Menu() const { return menu_; }
  // The pane whose control the update is for (null for menus and bars): a handler reaches the
  // control, and the pane's other controls, through it.
  Dialog* Pane() const { return pane_; }
  void SetPane(Dialog* pane) { pane_ = pane; }

  std::optional<bool> enabled_;
  std::optional<int> check_;
  std::optional<bool> radio_;
  std::optional<std::string> text_;
  std::optional<bool> shown_;

 private:
  QMenu* menu_;
  Dialog* pane_ = nullptr;
};

class CommandTarget;

struct MapEntry {
  enum class Kind { Command, Update, Notify };
  Kind kind;
  uint32_t first;
  uint32_t last;
  uint32_t code;  // notifications only
  std::function<void(CommandTarget&, uint32_t)> handler;
  std::function<void(CommandTarget&, CommandState&)> update;
};

// One class's table and the table of its base (null at the root).
class CommandMap {
 public:
  CommandMap(const CommandMap* base, std::initializer_list<MapEntry> entries) : base_(base), entries_(entries) {}
  CommandMap(const CommandMap& base, std::initializer_list<MapEntry> entries) : CommandMap(&base, entries) {}
  const MapEntry* Find(MapEntry::Kind kind, uint32_t id, uint32_t code = 0) const;

 private:
  const CommandMap* base_;
  std::vector<MapEntry> entries_;
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // The class's table; derived classes return a static map chained to their base's.
  virtual const CommandMap& Commands() const;
  // Runs the handler of the id (or of the notification) when this target's table has one.
  virtual bool OnCmdMsg(uint32_t id, uint32_t code);
  // Runs the update handler, or enables the id when only a command handler is here. False when
  // this target's table has neither.
  virtual bool OnUpdateCmd(CommandState& state);
  // True when a command of this target must be refused (a document under a busy guard).
  virtual bool IsBusy() const { return false; }
};

// Handlers of a class T derived from CommandTarget.
template <class T>
MapEntry On(uint32_t id, void (T::*f)()) {
  return {MapEntry::Kind::Command, id, id, 0, [f](CommandTarget& t, uint32_t) { (static_cast<T&>(t).*f)(); }, {}};
}
template <class T>
MapEntry OnRange(uint32_t first, uint32_t last, void (T::*f)(uint32_t)) {
  return {MapEntry::Kind::Command, first, last, 0, [f](CommandTarget& t, uint32_t id) { (static_cast<T&>(t).*f)(id); }, {}};
}
template <class T>
MapEntry OnUpdate(uint32_t id, void (T::*f)(CommandState&)) {
  return {MapEntry::Kind::Update, id, id, 0, {}, [f](CommandTarget& t, CommandState& s) { (static_cast<T&>(t).*f)(s); }};
}
template <class T>
MapEntry OnUpdateRange(uint32_t first, uint32_t last, void (T::*f)(CommandState&)) {
  return {MapEntry::Kind::Update, first, last, 0, {}, [f](CommandTarget& t, CommandState& s) { (static_cast<T&>(t).*f)(s); }};
}
template <class T>
MapEntry OnNotify(uint32_t id, uint32_t code, void (T::*f)()) {
  return {MapEntry::Kind::Notify, id, id, code, [f](CommandTarget& t, uint32_t) { (static_cast<T&>(t).*f)(); }, {}};
}
template <class T>
MapEntry OnNotifyRange(uint32_t first, uint32_t last, uint32_t code, void (T::*f)(uint32_t)) {
  return {MapEntry::Kind::Notify, first, last, code, [f](CommandTarget& t, uint32_t id) { (static_cast<T&>(t).*f)(id); }, {}};
}

using Route = std::vector<CommandTarget*>;

// The command along a route: false when no target handles it or a busy target is on the route.
bool RouteCommand(const Route& route, uint32_t id, uint32_t code = kCommand);
// Fills the state along a route; an id nobody handles, or one whose route holds a busy target, is
// disabled. True when some target handled it.
bool RouteUpdate(const Route& route, CommandState& state);

// The one action of each id: its text, its prompt (status text, "\n", tool tip: the string of the
// id in the program's table unless set) and its image. States from update handlers land here.
QAction* Action(uint32_t id);
void SetActionText(uint32_t id, std::string_view text);
// Puts an update's state on an action (and on a pane control when given).
void ApplyState(const CommandState& state, QAction* action);
void ApplyState(const CommandState& state, QWidget* control);

// Menus and accelerators, code tables per document type. An item with id 0 and no children is a
// separator; an item with children is a popup.
struct MenuItem {
  uint32_t id;
  std::string text;
  std::vector<MenuItem> items;
};
using MenuTable = std::vector<MenuItem>;

// Accelerator flags, as the resource tables have them.
enum : uint32_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct Accelerator {
  uint32_t flags;
  uint32_t key;  // virtual-key code
  uint32_t id;
};
using AcceleratorTable = std::vector<Accelerator>;

// Fills a menu from a table; its popups run the route's updates before they show.
void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, std::function<Route()> route);
// Runs the updates of every item of a popup (what its aboutToShow does).
void UpdateMenu(QMenu* menu, const Route& route);

// A context menu at a screen point: its items take their states from the route first. Returns
// the chosen id (0: none); unless returnCommand, the choice is also routed as a command.
uint32_t TrackPopupMenu(const std::vector<MenuItem>& items, POINT screen, const Route& route,
                        bool returnCommand = false);
// Who answers a tracked popup instead of the user (the test harness); empty: the real menu.
using PopupHook = std::function<uint32_t(QMenu& menu)>;
void SetPopupHook(PopupHook hook);

// A command through the main frame's route at once (menu items and accelerators come here);
// false when nobody handled it or it was refused.
bool SendCommand(uint32_t id);
// Posts a command to the main frame: it is routed when the event loop next runs.
void PostCommand(uint32_t id);

}  // namespace ui
