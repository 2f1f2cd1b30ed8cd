/*
 * Gives tab bars, sliders and dialogs the item data, selection and step calls that callers expect,
 * on top of the Qt widgets behind them. Each tab or slider call first casts to its Qt class and,
 * when the widget is missing or of another kind, does nothing or returns a neutral value. The Post
 * functions share PostToDialog, which defers work to the event loop.
 */
#include "platform/ui/ControlItems.h"

#include <QMetaObject>
#include <QPointer>
#include <QSlider>
#include <QTabBar>

#include "platform/ui/Command.h"
#include "platform/ui/Dialog.h"

namespace ui {
namespace {

// Room between the control's edge and the display area, as the pages expect it.
constexpr int kDisplayMargin = 4;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QTabBar* TabBar(const Window& tab) { return qobject_cast<QTabBar*>(tab.Widget()); }

// Runs `work` on the dialog when the loop next runs, unless the dialog's widget went first.
template <typename Work>
void PostToDialog(Dialog& dlg, Work work) {
  QWidget* widget = dlg.Widget();
  if (!widget) return;
  // The work runs later, so it must not hold the Dialog reference. Only the widget is tracked, and
  // the dialog is looked up from it again at run time; if either is gone, nothing happens.
  QPointer<QWidget> alive(widget);
  QMetaObject::invokeMethod(
      widget,
      [alive, work] {
        if (!alive) return;
        if (auto* d = dynamic_cast<Dialog*>(Window::FromWidget(alive))) work(*d);
      },
      Qt::QueuedConnection);
}

}  // namespace

void SetItemData(Dialog& dlg, uint32_t id, int index, intptr_t data) { dlg.SetItemData(id, index, data); }

intptr_t GetItemData(const Dialog& dlg, uint32_t id, int index) { return dlg.GetItemData(id, index); }

int InsertTabItem(Window& tab, int index, std::string_view text, intptr_t param) {
  QTabBar* bar = TabBar(tab);
  if (!bar) return -1;
  // Qt makes the first tab inserted into an empty bar current and signals it, so signals are
  // blocked to keep filling the bar quiet. The previous blocked state is put back, which keeps a
  // caller's own block in force.
  const bool blocked = bar->blockSignals(true);
  const int at = bar->insertTab(index, Q(text));
  // Uses the position Qt returned: an index out of range appends the tab, so it can differ from
  // the one asked for.
  bar->setTabData(at, QVariant::fromValue(static_cast<qlonglong>(param)));
  bar->blockSignals(blocked);
  return at;
}

intptr_t GetTabItemParam(const Window& tab, int index) {
  QTabBar* bar = TabBar(tab);
  // A missing tab gives 0, the same as a tab whose parameter is 0.
  if (!bar || index < 0 || index >= bar->count()) return 0;
  return static_cast<intptr_t>(bar->tabData(index).toLongLong());
}

int GetTabItemCount(const Window& tab) {
  QTabBar* bar = TabBar(tab);
  return bar ? bar->count() : 0;
}

int GetTabCurSel(const Window& tab) {
  QTabBar* bar = TabBar(tab);
  return bar ? bar->currentIndex() : -1;
}

void SetTabCurSel(Window& tab, int index) {
  QTabBar* bar = TabBar(tab);
  if (!bar) return;
  const bool blocked = bar->blockSignals(true);
  bar->setCurrentIndex(index);
  bar->blockSignals(blocked);
}

RECT TabDisplayRect(const Window& tab, const RECT& window) {
  QTabBar* bar = TabBar(tab);
  // The row of tabs is as high as the bar's own tabs want to be.
  const int row = bar ? bar->sizeHint().height() : 0;
  // With a row 24 high, a window of (0, 0, 200, 100) gives (4, 28, 196, 96). The checks below turn
  // a control too small for the margins into an empty rectangle instead of an inverted one.
  RECT r{window.left + kDisplayMargin, window.top + row + kDisplayMargin, window.right - kDisplayMargin,
         window.bottom - kDisplayMargin};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void SetSliderSteps(Dialog& dlg, uint32_t id, int line, int page, int tickFrequency) {
  auto* s = qobject_cast<QSlider*>(dlg.Item(id));
  if (!s) return;
  s->setSingleStep(line);
  s->setPageStep(page);
  s->setTickInterval(tickFrequency);
  s->setTickPosition(tickFrequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
}

int GetSliderLineSize(const Dialog& dlg, uint32_t id) {
  auto* s = qobject_cast<QSlider*>(dlg.Item(id));
  return s ? s->singleStep() : 0;
}
int GetSliderPageSize(const Dialog& dlg, uint32_t id) {
  auto* s = qobject_cast<QSlider*>(dlg.Item(id));
  return s ? s->pageStep() : 0;
}
int GetSliderTickFrequency(const Dialog& dlg, uint32_t id) {
  auto* s = qobject_cast<QSlider*>(dlg.Item(id));
  // The tick position decides whether there are ticks, so hidden ticks read back as 0 whatever
  // interval is stored.
  return s && s->tickPosition() != QSlider::NoTicks ? s->tickInterval() : 0;
}

void PostDialogCommand(Dialog& dlg, uint32_t id) {
  // Calls the dialog's OnCommand directly, as a click on control id would, without going through a
  // command route.
  PostToDialog(dlg, [id](Dialog& d) { d.OnCommand(id, BN_CLICKED); });
}

void PostClose(Dialog& dlg) {
  PostToDialog(dlg, [](Dialog& d) { d.OnClose(); });
}

}  // namespace ui
