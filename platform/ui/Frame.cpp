/*
 * Wraps Qt's main window, MDI area, sub-windows and splitters as frames that own their bars,
 * panes, children and views. A command runs along a Route built when it is needed: the active view
 * comes first, then its document, the child, the frame and the application. Menus, accelerators
 * and idle updates start from that same route. In an MDI frame, active_ is the shared state: it
 * decides the route, the menu and the accelerators, and both the area's signals and direct calls
 * change it. Children defer their own closing to the frame, which asks the document before it
 * destroys anything. The splitter keeps ideal and minimum sizes and lays its grid out from them on
 * every resize.
 */
#include "platform/ui/Frame.h"

#include <QCoreApplication>

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "platform/core/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowHost.h"

namespace ui {
namespace {

// Not owned: the first CreateFrame or SetMainFrame sets it, and the frame's destructor clears it.
FrameWindow* mainFrame = nullptr;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "&File" and "File" name the same popup.
QString Plain(QString s) { return s.remove(QLatin1Char('&')); }

// The tail that frame routes share. MdiChild leaves it out of its own route, so that MdiFrame can
// add it once after the child's targets.
void AppendRouteEnd(Route& route, FrameWindow* frame) {
  route.push_back(frame);
  if (App()) route.push_back(App());
}

}  // namespace

FrameWindow* MainFrame() { return mainFrame; }
void SetMainFrame(FrameWindow* frame) { mainFrame = frame; }

// False covers both cases: there is no main frame, or the command was not handled.
bool SendCommand(uint32_t id) { return mainFrame && mainFrame->Command(id); }

// Runs from the event loop, after the current handler has returned. The main frame is looked up
// when the timer fires, so a frame destroyed in the meantime is not touched.
void PostCommand(uint32_t id) {
  QTimer::singleShot(0, qApp, [id] { SendCommand(id); });
}

// FrameWindow

FrameWindow::FrameWindow() = default;

// The idle handler captures this and walks the bars and panes, so it is removed before they are
// destroyed.
FrameWindow::~FrameWindow() {
  RemoveIdleHandler(this);
  if (mainFrame == this) mainFrame = nullptr;
  panes_.clear();
  bars_.clear();
  status_.reset();
}

// The order matters: MainWindow() reads the attached widget, so Attach comes before OnCreateFrame
// and SetMenu, which both use it. A second call on a created frame changes nothing and returns
// false.
bool FrameWindow::CreateFrame(const std::string& title, const MenuTable& menu, const AcceleratorTable& accelerators) {
  if (IsCreated()) return false;
  auto* w = new Host<QMainWindow>(this);
  Attach(w);
  w->setWindowTitle(Q(title));
  w->resize(800, 600);
  OnCreateFrame();
  SetMenu(menu);
  SetAccelerators(accelerators);
  if (!mainFrame) mainFrame = this;
  AddIdleHandler(this, [this] { OnIdleUpdate(); });
  return true;
}

// The cast holds because both create functions attach a Host<QMainWindow>. Callers test for null,
// since a frame may not have been created yet.
QMainWindow* FrameWindow::MainWindow() const { return static_cast<QMainWindow*>(Widget()); }

// The owner's widget must exist already. Its top-level window becomes the Qt parent, and the
// Qt::Window flag keeps this frame a window of its own instead of a widget drawn inside the owner.
bool FrameWindow::CreateOwnedFrame(const std::string& title, Window& owner, const RECT& rect) {
  if (IsCreated() || !owner.Widget()) return false;
  auto* w = new Host<QMainWindow>(this, owner.Widget()->window(), Qt::Window);
  Attach(w);
  w->setWindowTitle(Q(title));
  MoveWindow(rect);
  OnCreateFrame();
  AddIdleHandler(this, [this] { OnIdleUpdate(); });
  return true;
}

Route FrameWindow::CommandRoute() {
  Route route;
  AppendRouteEnd(route, this);
  return route;
}

Document* FrameWindow::GetActiveDocument() const { return nullptr; }

bool FrameWindow::Command(uint32_t id) { return RouteCommand(CommandRoute(), id, kCommand); }

// Built on the first call and shared by all frames; ids not listed here fall back to the base map.
// Both entries cover 0xE800 to 0xE801, so one pair of handlers serves the two bars and tells them
// apart by id.
const CommandMap& FrameWindow::Commands() const {
  static const CommandMap map(CommandTarget::Commands(),
                              {
                                  OnRange<FrameWindow>(kToolBarId, kStatusBarId, &FrameWindow::OnBarCheck),
                                  OnUpdateRange<FrameWindow>(kToolBarId, kStatusBarId,
                                                             &FrameWindow::OnUpdateControlBarMenu),
                              });
  return map;
}

// Bars are the main window's children by their control ids, whoever owns them.
Window* FrameWindow::ControlBar(uint32_t id) const {
  QMainWindow* main = MainWindow();
  if (!main) return nullptr;
  // The status bar is found by its Qt type, not by its control id. If it has no Window behind it,
  // the search goes on among the tool bars.
  if (id == kStatusBarId)
    if (auto* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
      if (Window* bar = Window::FromWidget(status)) return bar;
  for (QToolBar* tool : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (Window* bar = Window::FromWidget(tool); bar && bar->GetDlgCtrlID() == id) return bar;
  return nullptr;
}

void FrameWindow::OnBarCheck(uint32_t id) {
  if (Window* bar = ControlBar(id)) bar->ShowWindow(bar->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

// An id without a bar leaves its menu item disabled and unchecked.
void FrameWindow::OnUpdateControlBarMenu(CommandState& state) {
  Window* bar = ControlBar(state.id);
  state.Enable(bar != nullptr);
  state.SetCheck(bar && bar->IsWindowVisible() ? 1 : 0);
}

void FrameWindow::SetMenu(const MenuTable& menu) {
  QMainWindow* w = MainWindow();
  if (!w) return;
  QMenuBar* bar = w->menuBar();
  // Collected before clear(), which takes the actions off the bar but leaves the popups alive as
  // its children. They are deleted later because a command from one of these very menus may be
  // what changes the menu.
  const QList<QMenu*> old = bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  bar->clear();
  for (QMenu* m : old) m->deleteLater();
  for (const MenuItem& item : menu) {
    if (item.items.empty()) {
      // An entry with neither a popup nor an id adds nothing to the bar.
      if (item.id) bar->addAction(Action(item.id));
      continue;
    }
    QMenu* popup = bar->addMenu(Q(item.text));
    // The popup gets a function and not a finished route, so the route can follow whichever view
    // is active when it is asked for.
    BuildMenu(popup, item.items, [this] { return CommandRoute(); });
  }
}

void FrameWindow::SetAccelerators(const AcceleratorTable& accelerators) { accelerators_ = accelerators; }

bool FrameWindow::PreTranslateMessage(Message& m) {
  if (m.message != WM_KEYDOWN) return false;
  // A dialog's keys pass its owner on the way up; the frame's keys are not a dialog's.
  if (m.window && m.window->Widget() && MainWindow() && m.window->Widget()->window() != MainWindow()) return false;
  // A negative key state means that the key is down.
  const bool shift = KeyState(VK_SHIFT) < 0, control = KeyState(VK_CONTROL) < 0, alt = KeyState(VK_MENU) < 0;
  for (const Accelerator& a : accelerators_) {
    if (a.key != m.key) continue;
    // The modifiers must match exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S, because
    // shift is down and FSHIFT is not set.
    if (((a.flags & FSHIFT) != 0) != shift || ((a.flags & FCONTROL) != 0) != control || ((a.flags & FALT) != 0) != alt)
      continue;
    Command(a.id);
    // The key is used up even when the command was refused, so it does not go on to the focused
    // control as typing. The first matching entry wins.
    return true;
  }
  return false;
}

// Goes down one menu level for each name, ignoring the & marks. With {"View", "Bars"} it finds
// View on the menu bar, then looks for Bars among View's own actions. Any name without a popup
// gives null. SetMenu deletes the popups, so the result must not be kept across a menu change.
QMenu* FrameWindow::MenuPopup(const std::vector<std::string>& path) const {
  if (!MainWindow() || path.empty()) return nullptr;
  QList<QAction*> actions = MainWindow()->menuBar()->actions();
  QMenu* found = nullptr;
  for (const std::string& name : path) {
    found = nullptr;
    for (QAction* a : actions) {
      if (a->menu() && Plain(a->text()) == Plain(Q(name))) {
        found = a->menu();
        break;
      }
    }
    if (!found) return nullptr;
    actions = found->actions();
  }
  return found;
}

// A second call destroys the earlier status bar, and references to it end there.
StatusBar& FrameWindow::CreateStatusBar(const std::vector<uint32_t>& indicators) {
  status_ = std::make_unique<StatusBar>();
  status_->Create(*this, indicators);
  return *status_;
}

// The vector holds pointers, so the returned reference stays good when more bars are added.
ToolBar& FrameWindow::AddToolBar(std::unique_ptr<ToolBar> bar) {
  bars_.push_back(std::move(bar));
  bars_.back()->Create(*this);
  return *bars_.back();
}

Pane& FrameWindow::AddPane(std::unique_ptr<Pane> pane) {
  panes_.push_back(std::move(pane));
  panes_.back()->CreatePane(*this);
  return *panes_.back();
}

void FrameWindow::OnIdleUpdate() {
  if (!IsCreated()) return;
  // One route serves the whole pass, so the bars, panes and indicators all show the state of the
  // same targets.
  const Route route = CommandRoute();
  for (auto& bar : bars_) bar->UpdateButtons(route);
  for (auto& pane : panes_) pane->UpdateControls(route);
  if (status_) status_->UpdateIndicators(route);
}

// Only the main frame is held back by a busy document; other frames may close.
bool FrameWindow::OnClose() { return !(mainFrame == this && AnyDocumentBusy()); }

bool FrameWindow::SaveBarState(plat::Profile& profile, const std::string& section, const std::string& name) const {
  if (!MainWindow()) return false;
  // Qt matches bars and docks by object name when it restores this state, so changing a name loses
  // that bar's saved place.
  const QByteArray state = MainWindow()->saveState();
  return profile.WriteBinary(section, name,
                             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(state.constData()),
                                                      static_cast<size_t>(state.size())));
}

// False when nothing is stored under the name, when the frame has no window yet, or when Qt
// rejects the stored bytes.
bool FrameWindow::LoadBarState(const plat::Profile& profile, const std::string& section, const std::string& name) {
  const auto value = profile.GetBinary(section, name);
  if (!value || !MainWindow()) return false;
  return MainWindow()->restoreState(
      QByteArray(reinterpret_cast<const char*>(value->data()), static_cast<qsizetype>(value->size())));
}

// Frame

void Frame::SetClient(std::unique_ptr<Window> client) {
  client_ = std::move(client);
  if (client_ && MainWindow()) MainWindow()->setCentralWidget(client_->Widget());
  // A client that is itself a view becomes the active one. For a splitter of views the caller has
  // to choose with SetActiveView.
  if (auto* view = dynamic_cast<View*>(client_.get())) SetActiveView(view);
}

void Frame::SetActiveView(View* view) {
  if (view == activeView_) return;
  View* old = activeView_;
  // Stored before the two notifications, so a handler that asks for the active view gets the new
  // one. The old view hears first; null just deactivates it.
  activeView_ = view;
  if (old) old->OnActivateView(false, view, old);
  if (view) view->OnActivateView(true, view, old);
}

Route Frame::CommandRoute() {
  Route route;
  if (activeView_) route.push_back(activeView_);
  if (doc_) route.push_back(doc_);
  AppendRouteEnd(route, this);
  return route;
}

// MdiFrame

MdiFrame::MdiFrame() = default;

// The children go here, while the area that holds their sub-windows still exists; the base class
// takes the main window down afterwards.
MdiFrame::~MdiFrame() {
  active_ = nullptr;
  children_.clear();
}

void MdiFrame::OnCreateFrame() {
  area_ = new QMdiArea(MainWindow());
  // A child moved or left partly outside the workspace can be scrolled back into view.
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MainWindow()->setCentralWidget(area_);
  QObject::connect(area_, &QMdiArea::subWindowActivated, area_, [this](QMdiSubWindow* sub) {
    // Qt reports null when no sub-window is active any more. The last active child is kept, so
    // commands still reach its document.
    if (!sub) return;
    for (auto& c : children_)
      if (c->SubWindow() == sub && active_ != c.get()) {
        active_ = c.get();
        ActiveChanged();
      }
  });
}

void MdiFrame::SetDefaultMenu(const MenuTable& menu, const AcceleratorTable& accelerators) {
  defaultMenu_ = menu;
  defaultAccelerators_ = accelerators;
  shownType_ = nullptr;
  // Makes ActiveChanged install the menu even if the type is unchanged, since the default tables
  // themselves may be new.
  menuShown_ = false;
  ActiveChanged();
}

// While the child was being created it was not yet in children_, so the area's activation signal
// could not find it; it is made active explicitly here.
MdiChild& MdiFrame::AddChild(std::unique_ptr<MdiChild> child) {
  children_.push_back(std::move(child));
  MdiChild& c = *children_.back();
  MDIActivate(c);
  return c;
}

MdiChild* MdiFrame::MDIGetActive() const { return active_; }

void MdiFrame::MDIActivate(MdiChild& child) {
  if (child.SubWindow()) area_->setActiveSubWindow(child.SubWindow());
  // Activating the sub-window may already have set active_ through the area's signal; the test
  // keeps the change from being handled twice.
  if (active_ != &child) {
    active_ = &child;
    ActiveChanged();
  }
}

void MdiFrame::MDIMaximize(MdiChild& child) {
  if (QMdiSubWindow* sub = child.SubWindow()) {
    if (sub->isVisible())
      sub->showMaximized();
    else
      sub->setWindowState((sub->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  }
}

// placeholder
void MdiFrame::ActiveChanged() {
  // The menu and accelerators of the active document's type, else the frame's own.
  const DocumentType* type = active_ && active_->GetDocument() ? active_->GetDocument()->GetDocType() : nullptr;
  // A type without a menu counts as no type, so its accelerators are not used either.
  if (type && type->Menu().empty()) type = nullptr;
  // Moving between two children of the same document type leaves the menu as it is instead of
  // rebuilding it.
  if (menuShown_ && type == shownType_) return;
  menuShown_ = true;
  shownType_ = type;
  SetMenu(type ? type->Menu() : defaultMenu_);
  SetAccelerators(type ? type->Accelerators() : defaultAccelerators_);
}

bool MdiFrame::CloseChild(MdiChild& child) {
  Document* doc = child.GetDocument();
  if (doc && !doc->CanCloseFrame(&child)) return false;
  // Only the last child of a document asks about saving and closes it. With two children on one
  // document the first close counts 2 and just removes the window; the second counts 1 and goes
  // through SaveModified.
  const bool last = doc && std::count_if(children_.begin(), children_.end(),
                                          [doc](const auto& c) { return c->GetDocument() == doc; }) == 1;
  if (last && !doc->SaveModified()) return false;
  // The child points to the document, so it is destroyed before the document is told to close. The
  // caller's reference is dead after this.
  DestroyChild(child);
  if (last) doc->OnCloseDocument();
  return true;
}

void MdiFrame::DestroyChild(MdiChild& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&child](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return;
  // Taken off the list first and destroyed only when the function returns, so the new active child
  // and its menu are in place by then and signals no longer find the old one.
  std::unique_ptr<MdiChild> gone = std::move(*it);
  children_.erase(it);
  if (active_ == gone.get()) {
    active_ = children_.empty() ? nullptr : children_.back().get();
    if (active_ && active_->SubWindow()) area_->setActiveSubWindow(active_->SubWindow());
    ActiveChanged();
  }
}

bool MdiFrame::CloseAllChildren() {
  // A copy, because each CloseChild erases from children_. A refusal stops the loop, and the
  // children closed before it stay closed.
  std::vector<MdiChild*> all;
  for (auto& c : children_) all.push_back(c.get());
  for (MdiChild* c : all)
    if (!CloseChild(*c)) return false;
  return true;
}

bool MdiFrame::CloseDocument(Document& doc) {
  if (doc.IsBusy()) {
    Beep(MB_ICONEXCLAMATION);
    return false;
  }
  // Asked once for the whole document; its children are then destroyed directly, without going
  // through CloseChild's questions.
  if (!doc.SaveModified()) return false;
  std::vector<MdiChild*> frames;
  for (auto& c : children_)
    if (c->GetDocument() == &doc) frames.push_back(c.get());
  for (MdiChild* c : frames) DestroyChild(*c);
  doc.OnCloseDocument();
  return true;
}

namespace {

// One step of the cascade: a sub-window's title bar and frame.
int CascadeStep(const QMdiArea& area) {
  const QStyle* style = area.style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight) + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
}

// The i-th place of a cascade of windows of that size in the workspace: a step down and to the
// right each, back to the corner when the next one would reach out of the workspace.
QPoint CascadePlace(const QMdiArea& area, int i, QSize size) {
  const QSize space = area.viewport()->size();
  // At least 1, because it is a divisor below.
  const int step = std::max(CascadeStep(area), 1);
  // How many places fit before the cascade restarts. In a 1000 by 700 workspace with windows of
  // 750 by 525 and a step of 30, 8 steps fit across and 5 down, so there are 6 places and window 6
  // is back at the corner. A window larger than the workspace leaves one place.
  const int fit = 1 + std::max(0, std::min((space.width() - size.width()) / step, (space.height() - size.height()) / step));
  const int at = (i % fit) * step;
  return QPoint(at, at);
}

}  // namespace

QRect MdiFrame::NewChildPlace() const {
  // A new window takes three quarters of the workspace, as the platform's default placement does,
  // and goes a step below the one opened before it, inside the workspace.
  const QSize space = area_->viewport()->size();
  // Never below 400 by 300: a 1200 by 800 workspace gives 900 by 600, while a 400 by 300 one would
  // give 300 by 225 and is raised.
  const QSize size = QSize(400, 300).expandedTo(space * 3 / 4);
  // Minimised children do not push the cascade on, and the child being created has no sub-window
  // yet, so it does not count itself.
  int open = 0;
  for (const auto& c : children_)
    if (c->SubWindow() && !c->IsIconic()) ++open;
  return QRect(CascadePlace(*area_, open, size), size);
}

void MdiFrame::MDICascade() {
  std::vector<QMdiSubWindow*> subs;
  // Stacking order runs from the bottom up, so the topmost window gets the last place and stays on
  // top.
  for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::StackingOrder))
    if (sub->isVisible() && !sub->isMinimized()) subs.push_back(sub);
  if (subs.empty()) return;
  // Each keeps a usable size: what the workspace leaves after the steps, at least three quarters
  // of it (the cascade starts again at the corner when the steps run out of room).
  const QSize space = area_->viewport()->size();
  const int n = static_cast<int>(subs.size());
  const int step = CascadeStep(*area_);
  // With a 1000 pixel width and a step of 30, 4 windows are 910 wide (1000 less 90); 12 would be
  // left 670, so they get 750 instead.
  const QSize size = QSize(std::max(space.width() - step * (n - 1), space.width() * 3 / 4),
                           std::max(space.height() - step * (n - 1), space.height() * 3 / 4))
                         .expandedTo(QSize(200, 150));
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = subs[static_cast<size_t>(i)];
    if (sub->isMaximized()) sub->showNormal();
    sub->setGeometry(QRect(CascadePlace(*area_, i, size), size));
    sub->raise();
  }
}

void MdiFrame::MDITile() {
  for (QMdiSubWindow* sub : area_->subWindowList())
    if (sub->isMaximized()) sub->showNormal();
  area_->tileSubWindows();
}

View* MdiFrame::GetActiveView() const { return active_ ? active_->GetActiveView() : nullptr; }
Document* MdiFrame::GetActiveDocument() const { return active_ ? active_->GetDocument() : nullptr; }

Route MdiFrame::CommandRoute() {
  Route route = active_ ? active_->CommandRoute() : Route{};
  AppendRouteEnd(route, this);
  return route;
}

bool MdiFrame::OnClose() {
  // Checked before any child is asked, so a busy document keeps all the windows open and not just
  // its own.
  if (AnyDocumentBusy()) return false;
  return CloseAllChildren();
}

// MdiChild

MdiChild::MdiChild() = default;

// The pointers are cleared before the widget goes, so a resize or a query arriving during the
// teardown finds no client and no sub-window to use.
MdiChild::~MdiChild() {
  activeView_ = nullptr;
  clientRef_ = nullptr;
  QMdiSubWindow* sub = sub_;
  sub_ = nullptr;
  // The views and client go with the widget; the sub-window after them.
  DestroyWindow();
  views_.clear();
  client_.reset();
  delete sub;
}

bool MdiChild::Create(MdiFrame& frame, Document& doc) {
  if (IsCreated() || !frame.MdiArea()) return false;
  // Set before OnCreateClient runs, because AddView hands doc_ to the views and activates this
  // child through frame_.
  frame_ = &frame;
  doc_ = &doc;
  auto* w = new Host<QWidget>(this);
  Attach(w);
  w->resize(400, 300);
  // The area places a window by its size hint, which the client does not have: the size and
  // place are set once it is added (else it opens as a bare title bar, or beyond the workspace).
  const QRect place = frame.NewChildPlace();
  sub_ = frame.MdiArea()->addSubWindow(w);
  sub_->setGeometry(place);
  // The client takes its size in the sub-window now, so that OnCreateClient lays out its panes
  // for the size they will have.
  sub_->ensurePolished();
  if (QLayout* layout = sub_->layout()) layout->activate();
  // The child deletes its sub-window itself; Qt deleting it on close as well would leave sub_
  // dangling.
  sub_->setAttribute(Qt::WA_DeleteOnClose, false);
  sub_->setWindowTitle(Q(doc.GetTitle()));
  if (!OnCreateClient(doc)) {
    // Undoes the creation in the destructor's order: the widget first, then the sub-window that
    // held it.
    QMdiSubWindow* sub = sub_;
    sub_ = nullptr;
    DestroyWindow();
    delete sub;
    return false;
  }
  return true;
}

bool MdiChild::OnCreateClient(Document&) { return true; }

bool MdiChild::IsIconic() const { return sub_ && sub_->isMinimized(); }
bool MdiChild::IsZoomed() const { return sub_ && (sub_->windowState() & Qt::WindowMaximized); }

void MdiChild::SetIcon(const QIcon& icon) {
  if (sub_) sub_->setWindowIcon(icon);
}

Window& MdiChild::SetClient(std::unique_ptr<Window> client) {
  client_ = std::move(client);
  SetClient(*client_);
  return *client_;
}

// Keeps only a pointer: the client must live as long as the child may resize it. The owning
// overload ends here too, so OnSize handles both kinds alike.
void MdiChild::SetClient(Window& client) {
  clientRef_ = &client;
  client.MoveWindow(GetClientRect());
  client.ShowWindow(SW_SHOW);
}

void MdiChild::OnUpdateFrameTitle() {
  if (doc_) SetFrameTitle(doc_->GetTitle());
}

std::string MdiChild::GetFrameTitle() const { return sub_ ? sub_->windowTitle().toStdString() : std::string(); }

void MdiChild::SetFrameTitle(const std::string& title) {
  if (sub_ && sub_->windowTitle() != Q(title)) sub_->setWindowTitle(Q(title));
}


View& MdiChild::AddView(std::unique_ptr<View> view) {
  // The view knows its frame and document before it can be activated, since OnActivateView may ask
  // for them. The first view added becomes the active one.
  view->SetParentFrame(this);
  view->SetDocument(doc_);
  views_.push_back(std::move(view));
  View& v = *views_.back();
  if (!activeView_) SetActiveView(&v);
  return v;
}

void MdiChild::SetActiveView(View* view) {
  if (view == activeView_) return;
  View* old = activeView_;
  activeView_ = view;
  if (old) old->OnActivateView(false, view, old);
  if (view) view->OnActivateView(true, view, old);
  // A view activated in a background child brings that child forward, and the frame's menu and
  // route with it.
  if (frame_ && frame_->MDIGetActive() != this) frame_->MDIActivate(*this);
}

void MdiChild::InitialUpdateFrame() {
  // Shown first, so that the views take their first update (a fit, say) at their real size and
  // not at the size of a frame that has not been laid out yet.
  if (sub_) sub_->show();
  if (Widget()) Widget()->show();
  // Delivers the layout and resize events still waiting in the queue; otherwise they would come
  // only after the updates below.
  QCoreApplication::sendPostedEvents();
  for (auto& v : views_) v->OnInitialUpdate();
}

Route MdiChild::CommandRoute() {
  Route route;
  if (activeView_) {
    route.push_back(activeView_);
    // A view may show another document than the child's. That one is asked first and the child's
    // next; when they are the same, it is listed once.
    if (activeView_->GetDocument() && activeView_->GetDocument() != doc_) route.push_back(activeView_->GetDocument());
  }
  if (doc_) route.push_back(doc_);
  route.push_back(this);
  return route;
}

bool MdiChild::OnClose() {
  // The frame closes it once the event is over; the widget must not go inside its own event.
  MdiFrame* frame = frame_;
  if (!frame) return false;
  if (doc_ && !doc_->CanCloseFrame(this)) {
    // A busy document keeps its window, but not silently.
    if (doc_->IsBusy()) Beep(MB_ICONEXCLAMATION);
    return false;
  }
  // The frame's widget is the timer's context, so the call is dropped if the frame goes first.
  QTimer::singleShot(0, frame->Widget(), [frame, self = this] {
    // The child may be gone by the time this runs, so its address is only compared with the living
    // children before it is used.
    for (const auto& c : frame->Children())
      if (c.get() == self) {
        frame->CloseChild(*self);
        // CloseChild has changed the list being walked, so the loop must not go on.
        return;
      }
  });
  return false;
}

void MdiChild::OnSize(uint32_t, int cx, int cy) {
  if (clientRef_) clientRef_->MoveWindow(RECT{0, 0, cx, cy});
}

// Splitter

Splitter::Splitter() = default;
Splitter::~Splitter() = default;

bool Splitter::CreateStatic(Window& parent, int rows, int cols, uint32_t id) {
  if (rows < 1 || cols < 1) return false;
  if (!Window::Create(&parent, parent.GetClientRect(), WS_VISIBLE, id)) return false;
  rows_ = rows;
  cols_ = cols;
  outer_ = new QSplitter(Qt::Vertical, Widget());
  outer_->setChildrenCollapsible(false);
  QObject::connect(outer_, &QSplitter::splitterMoved, outer_, [this](int, int) { TakeDraggedSizes(); });
  for (int r = 0; r < rows; ++r) {
    auto* row = new QSplitter(Qt::Horizontal, outer_);
    row->setChildrenCollapsible(false);
    QObject::connect(row, &QSplitter::splitterMoved, row, [this](int, int) { TakeDraggedSizes(); });
    outer_->addWidget(row);
    rowSplitters_.push_back(row);
  }
  // Row by row: in a grid of 2 rows and 3 columns, row 1, column 2 is index 1 * 3 + 2 = 5. The
  // pointers do not own the panes.
  panes_.assign(static_cast<size_t>(rows * cols), nullptr);
  rowInfo_.assign(static_cast<size_t>(rows), Info{});
  colInfo_.assign(static_cast<size_t>(cols), Info{});
  const RECT c = GetClientRect();
  outer_->setGeometry(0, 0, c.right, c.bottom);
  return true;
}

namespace {

// The panes before the last keep their sizes (as far as they fit); the last takes the rest of the
// splitter, less its bars. Sharing, when the ideal sizes of all panes, the last's included, do
// not fit: the panes before the last still keep theirs as long as the last is left a third of
// the room (or its ideal, when less); beyond that they share what the last leaves them in
// proportion to their ideal sizes.
QList<int> LastTakesRest(QList<int> sizes, const QSplitter& splitter, int extent, bool share) {
  if (sizes.isEmpty()) return sizes;
  int room = std::max(0, extent - static_cast<int>(sizes.size() - 1) * splitter.handleWidth());
  for (int& s : sizes) s = std::max(0, s);
  // 64 bits wide, so that a size multiplied by the room below cannot overflow an int.
  int64_t earlier = 0;
  for (qsizetype i = 0; i + 1 < sizes.size(); ++i) earlier += sizes[i];
  if (share && earlier + sizes.back() > room) {
    // With sizes 300, 200 and 400 in a room of 600, the last is left min(400, 200) = 200 and the
    // others share 400: 300 * 400 / 500 = 240 and 200 * 400 / 500 = 160. Without sharing they
    // would stay 300 and 200, and the last would get 100.
    const int64_t left = room - std::min<int64_t>(sizes.back(), room / 3);
    if (earlier > left)
      for (qsizetype i = 0; i + 1 < sizes.size(); ++i) sizes[i] = static_cast<int>(sizes[i] * left / earlier);
  }
  for (qsizetype i = 0; i + 1 < sizes.size(); ++i) {
    // Each pane takes at most what the ones before it left, so the last can end at 0 but not
    // below.
    sizes[i] = std::clamp(sizes[i], 0, room);
    room -= sizes[i];
  }
  sizes.back() = room;
  return sizes;
}

}  // namespace

void Splitter::OnSize(uint32_t, int cx, int cy) {
  // A resize can arrive before CreateStatic has made the splitters.
  if (!outer_) return;
  outer_->setGeometry(0, 0, cx, cy);
  Apply(cx, cy);
}

void Splitter::SetPane(int row, int col, Window& pane) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || !pane.Widget()) return;
  // Qt moves the pane's widget under the row's splitter, which from then on sets its geometry.
  rowSplitters_[static_cast<size_t>(row)]->insertWidget(col, pane.Widget());
  pane.Widget()->show();
  panes_[static_cast<size_t>(row * cols_ + col)] = &pane;
}

Window* Splitter::GetPane(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return nullptr;
  return panes_[static_cast<size_t>(row * cols_ + col)];
}

void Splitter::SetRowInfo(int row, int ideal, int minimum) {
  if (row >= 0 && row < rows_) rowInfo_[static_cast<size_t>(row)] = Info{ideal, minimum};
}
void Splitter::SetColumnInfo(int col, int ideal, int minimum) {
  if (col >= 0 && col < cols_) colInfo_[static_cast<size_t>(col)] = Info{ideal, minimum};
}

void Splitter::GetRowInfo(int row, int* current, int* minimum) const {
  // Before CreateStatic rows_ is 0, so this also keeps outer_ from being used while null; the
  // outputs are then left untouched.
  if (row < 0 || row >= rows_) return;
  if (current) *current = outer_->sizes().value(row);
  if (minimum) *minimum = rowInfo_[static_cast<size_t>(row)].minimum;
}

void Splitter::GetColumnInfo(int col, int* current, int* minimum) const {
  if (col < 0 || col >= cols_) return;
  if (current) *current = rowSplitters_.front()->sizes().value(col);
  if (minimum) *minimum = colInfo_[static_cast<size_t>(col)].minimum;
}

void Splitter::RecalcLayout() {
  const RECT c = GetClientRect();
  Apply(c.right, c.bottom);
}

void Splitter::Apply(int cx, int cy) {
  QList<int> rows;
  for (const Info& i : rowInfo_) rows.push_back(std::max(i.ideal, i.minimum));
  QList<int> cols;
  for (const Info& i : colInfo_) cols.push_back(std::max(i.ideal, i.minimum));
  // The minimums go onto the widgets before the sizes are set, because QSplitter respects them
  // when it shares out the space and when a bar is dragged.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c)
      if (Window* p = GetPane(r, c); p && p->Widget())
        p->Widget()->setMinimumSize(colInfo_[static_cast<size_t>(c)].minimum, rowInfo_[static_cast<size_t>(r)].minimum);
  // Marks sizes set by the code, so that TakeDraggedSizes does not store a squeezed layout as the
  // ideal one.
  applying_ = true;
  outer_->setSizes(LastTakesRest(rows, *outer_, cy, shareWhenShort_));
  for (QSplitter* row : rowSplitters_) row->setSizes(LastTakesRest(cols, *row, cx, shareWhenShort_));
  applying_ = false;
}

void Splitter::TakeDraggedSizes() {
  if (applying_) return;
  // A bar the user dragged sets the ideal sizes, as SetRowInfo and SetColumnInfo would.
  const QList<int> rows = outer_->sizes();
  // The last row and column are left out: they take whatever remains, and their ideal counts only
  // when the sizes are shared.
  for (int r = 0; r + 1 < rows_; ++r) rowInfo_[static_cast<size_t>(r)].ideal = rows.value(r);
  const QList<int> cols = rowSplitters_.front()->sizes();
  for (int c = 0; c + 1 < cols_; ++c) colInfo_[static_cast<size_t>(c)].ideal = cols.value(c);
}

}  // namespace ui
