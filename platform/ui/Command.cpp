/*
 * Finds the handler of a command id and carries item states back to menus and controls.
 * RouteCommand and RouteUpdate offer an id to each target in turn, and each target searches its
 * chained CommandMap. Menus built here run UpdateMenu before they show, which fills a CommandState
 * per item and applies it to the item's QAction. Those actions are shared per id, so a state or
 * text set on one shows wherever that action is used.
 */
#include "platform/ui/Command.h"

#include <QAction>
#include <QMenu>
#include <QAbstractButton>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/core/StringTable.h"

namespace ui {

// Searches the most derived table first, then its bases, and the first match wins. A derived class
// therefore overrides a base entry by listing the same id, and within one table an earlier entry
// hides a later overlapping range. The code matters for notifications only.
const MapEntry* CommandMap::Find(MapEntry::Kind kind, uint32_t id, uint32_t code) const {
  for (const CommandMap* map = this; map; map = map->base_) {
    for (const MapEntry& e : map->entries_) {
      if (e.kind != kind || id < e.first || id > e.last) continue;
      if (kind == MapEntry::Kind::Notify && e.code != code) continue;
      return &e;
    }
  }
  return nullptr;
}

const CommandMap& CommandTarget::Commands() const {
  static const CommandMap root(nullptr, {});
  return root;
}

bool CommandTarget::OnCmdMsg(uint32_t id, uint32_t code) {
  // kCommand and BN_CLICKED are both 0, so a button click can be served by a command entry or by a
  // notification entry with code 0. The command entry is tried first.
  const MapEntry* e = code == kCommand ? Commands().Find(MapEntry::Kind::Command, id) : nullptr;
  if (!e) e = Commands().Find(MapEntry::Kind::Notify, id, code);
  if (!e) return false;
  e->handler(*this, id);
  return true;
}

bool CommandTarget::OnUpdateCmd(CommandState& state) {
  // The whole chain is searched for an update entry before any command entry counts, so a base
  // class's update handler still decides for a command that a derived class handles.
  if (const MapEntry* e = Commands().Find(MapEntry::Kind::Update, state.id)) {
    e->update(*this, state);
    return true;
  }
  if (Commands().Find(MapEntry::Kind::Command, state.id)) {
    state.Enable(true);
    return true;
  }
  return false;
}

namespace {
// One busy target blocks the whole route, even for a command that another target would handle.
// Null entries are allowed and skipped, so a route may have gaps.
bool RouteBusy(const Route& route) {
  for (CommandTarget* t : route)
    if (t && t->IsBusy()) return true;
  return false;
}
}  // namespace

bool RouteCommand(const Route& route, uint32_t id, uint32_t code) {
  if (RouteBusy(route)) return false;
  for (CommandTarget* t : route)
    if (t && t->OnCmdMsg(id, code)) return true;
  return false;
}

bool RouteUpdate(const Route& route, CommandState& state) {
  if (!RouteBusy(route))
    for (CommandTarget* t : route)
      if (t && t->OnUpdateCmd(state)) return true;
  state.Enable(false);
  return false;
}

namespace {

std::map<uint32_t, std::unique_ptr<QAction>>& Actions() {
  static std::map<uint32_t, std::unique_ptr<QAction>> actions;
  return actions;
}

void SetPrompt(QAction* a, uint32_t id) {
  const std::string_view prompt = plat::LoadText(id);
  if (prompt.empty()) return;
  // A prompt such as "Open a file\nOpen" gives the status tip "Open a file" and the tool tip
  // "Open". Without a newline the whole text is the status tip and the tool tip is left alone.
  const auto nl = prompt.find('\n');
  a->setStatusTip(QString::fromUtf8(prompt.substr(0, nl).data(), static_cast<qsizetype>(prompt.substr(0, nl).size())));
  if (nl != std::string_view::npos) {
    const std::string_view tip = prompt.substr(nl + 1);
    a->setToolTip(QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size())));
  }
}

// "&Open\tCtrl+O": the part after the tab is only shown.
QString MenuText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Created on first use and owned by the map for the rest of the program, so callers and menus must
// not delete the returned action. Triggering it sends the command through SendCommand.
QAction* Action(uint32_t id) {
  auto& actions = Actions();
  auto it = actions.find(id);
  if (it != actions.end()) return it->second.get();
  auto action = std::make_unique<QAction>();
  action->setData(QVariant::fromValue(id));
  QObject::connect(action.get(), &QAction::triggered, [id] { SendCommand(id); });
  SetPrompt(action.get(), id);
  return actions.emplace(id, std::move(action)).first->second.get();
}

void SetActionText(uint32_t id, std::string_view text) { Action(id)->setText(MenuText(text)); }

void ApplyState(const CommandState& s, QAction* a) {
  if (!a) return;
  if (s.enabled_) a->setEnabled(*s.enabled_);
  if (s.check_) {
    // A QAction shows a check mark only when it is checkable, so that comes first. State 2
    // (indeterminate) is shown as checked.
    a->setCheckable(true);
    a->setChecked(*s.check_ != 0);
  }
  if (s.radio_) a->setProperty("radio", *s.radio_);
  if (s.text_) a->setText(MenuText(*s.text_));
}

void ApplyState(const CommandState& s, QWidget* w) {
  if (!w) return;
  if (s.enabled_) w->setEnabled(*s.enabled_);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // SetRadio also fills check_, so a radio button in a pane gets its mark here.
    if (s.check_ && b->isCheckable()) b->setChecked(*s.check_ != 0);
    if (s.text_) b->setText(MenuText(*s.text_));
  }
  if (s.shown_) w->setVisible(*s.shown_);
}

void UpdateMenu(QMenu* menu, const Route& route) {
  // An update may rebuild the popup: walk a copy of its actions.
  const QList<QAction*> actions = menu->actions();
  for (QAction* a : actions) {
    // A submenu is skipped because BuildMenu gave it its own aboutToShow update.
    if (a->isSeparator() || a->menu()) continue;
    const uint32_t id = a->data().toUInt();
    if (id == 0) continue;
    CommandState state(id, menu);
    RouteUpdate(route, state);
    ApplyState(state, a);
  }
}

namespace {
PopupHook popupHook;
}

void SetPopupHook(PopupHook hook) { popupHook = std::move(hook); }

uint32_t TrackPopupMenu(const std::vector<MenuItem>& items, POINT screen, const Route& route, bool returnCommand) {
  QMenu menu;
  for (const MenuItem& item : items) {
    if (!item.items.empty()) {
      QMenu* popup = menu.addMenu(MenuText(item.text));
      BuildMenu(popup, item.items, [route] { return route; });
    } else if (item.id == 0) {
      menu.addSeparator();
    } else {
      // The popup's own entries: the shared action would route through the main frame.
      QAction* a = menu.addAction(item.text.empty() ? Action(item.id)->text() : MenuText(item.text));
      a->setData(QVariant::fromValue(item.id));
    }
  }
  // BuildMenu connects the update only for the nested popups, so the top level is updated here,
  // before the hook or the user sees it.
  UpdateMenu(&menu, route);
  uint32_t chosen = 0;
  if (popupHook) {
    chosen = popupHook(menu);
  } else if (QAction* a = menu.exec(QPoint(screen.x, screen.y))) {
    chosen = a->data().toUInt();
  }
  // The id is returned even when the route refuses the command, so a nonzero result means chosen,
  // not handled.
  if (chosen && !returnCommand) RouteCommand(route, chosen, kCommand);
  return chosen;
}

void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, std::function<Route()> route) {
  for (const MenuItem& item : items) {
    if (!item.items.empty()) {
      QMenu* popup = menu->addMenu(MenuText(item.text));
      BuildMenu(popup, item.items, route);
      continue;
    }
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* a = Action(item.id);
    // This changes the shared action, so the table's text replaces any earlier text of the id in
    // other menus too. An empty text keeps what is there.
    if (!item.text.empty()) a->setText(MenuText(item.text));
    menu->addAction(a);
  }
  // The route is asked for at each showing, so the states follow whatever targets are current
  // then. Passing the menu as context ends the connection with the menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, route] { UpdateMenu(menu, route()); });
}

}  // namespace ui
