/*
 * Builds the tool bars and the status bar on Qt widgets and keeps their contents in plain lists
 * beside them. A tool bar's list of buttons is the master copy: each edit changes the list and
 * then redraws the whole bar from it, and both customisation dialogs work through those same
 * edits. Pictures, texts and states sit on the shared action of a command id, not on the button.
 * The status bar keeps a label for each pane and registers itself as the host that progress bars
 * ask for text, pane positions and a progress control. Both bars have to be created on a frame
 * that already has its main window.
 */
#include "platform/ui/Bars.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowHost.h"

namespace ui {
namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// ToolBar

ToolBar::ToolBar(uint32_t barId, std::string title, std::vector<ToolButton> buttons)
    : barId_(barId), title_(std::move(title)), defaults_(buttons), buttons_(std::move(buttons)) {}

ToolBar::~ToolBar() = default;

// Returns false when the bar exists already or the frame has no main window. Buttons edited before
// this call are not lost: without a widget Rebuild leaves the list alone, and the call at the end
// shows it.
bool ToolBar::Create(FrameWindow& frame) {
  if (IsCreated() || !frame.MainWindow()) return false;
  auto* bar = new Host<QToolBar>(this, Q(title_), frame.MainWindow());
  Attach(bar);
  SetDlgCtrlID(barId_);
  // QMainWindow's saveState and restoreState recognise a tool bar by its object name, so bars of
  // one frame need distinct ids.
  bar->setObjectName(QStringLiteral("bar%1").arg(barId_));
  frame.MainWindow()->addToolBar(bar);
  Rebuild();
  return true;
}

QToolBar* ToolBar::Bar() const { return static_cast<QToolBar*>(Widget()); }

// Copies the strip into opaque 32-bit pixels and cuts one icon for each button that names an
// image. The icons are set on the shared actions, so a menu entry with the same id can show them
// too, and they outlast a later removal of the button.
void ToolBar::SetImages(const plat::CBitmap& strip, int cx) {
  stripWidth_ = strip.Width();
  stripHeight_ = strip.Height();
  stripPixels_.assign(static_cast<size_t>(stripWidth_) * static_cast<size_t>(stripHeight_), 0);
  for (int y = 0; y < stripHeight_; ++y)
    for (int x = 0; x < stripWidth_; ++x)
      stripPixels_[static_cast<size_t>(y) * static_cast<size_t>(stripWidth_) + static_cast<size_t>(x)] =
          0xFF000000u | strip.GetValue(x, y);
  // This image only borrows stripPixels_; the copy taken for each icon below has pixels of its
  // own.
  const QImage all(reinterpret_cast<const uchar*>(stripPixels_.data()), stripWidth_, stripHeight_, stripWidth_ * 4,
                   QImage::Format_ARGB32);
  for (const ToolButton& b : buttons_) {
    // An image has to fit the strip completely: in a strip 64 wide with cx 16, image 3 ends at
    // exactly 64 and is used, while image 4 would end at 80 and is skipped.
    if (b.id == 0 || b.image < 0 || cx <= 0 || (b.image + 1) * cx > stripWidth_) continue;
    Action(b.id)->setIcon(QIcon(QPixmap::fromImage(all.copy(b.image * cx, 0, cx, stripHeight_))));
  }
}

void ToolBar::SetControl(int index, Window& control) {
  controls_.emplace_back(index, &control);
  Rebuild();
}

// An index outside the list is moved to the nearest end instead of being refused, so a huge index
// appends.
void ToolBar::AddButton(int index, ToolButton button) {
  index = std::clamp(index, 0, static_cast<int>(buttons_.size()));
  buttons_.insert(buttons_.begin() + index, button);
  Rebuild();
}

void ToolBar::RemoveButton(int index) {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
  buttons_.erase(buttons_.begin() + index);
  Rebuild();
}

// `to` is the index the button has afterwards. With A, B, C, moving 0 to 2 first leaves B, C and
// then inserts at 2, giving B, C, A. Targets outside the list are ignored, so callers may pass
// index - 1 or index + 1 unchecked.
void ToolBar::MoveButton(int from, int to) {
  const int n = static_cast<int>(buttons_.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  // A copy, because the erase below would leave a reference pointing at another button or past the
  // end.
  const ToolButton b = buttons_[static_cast<size_t>(from)];
  buttons_.erase(buttons_.begin() + from);
  buttons_.insert(buttons_.begin() + to, b);
  Rebuild();
}

void ToolBar::Reset() {
  buttons_ = defaults_;
  // The hook starts from the restored defaults and may edit them with AddButton and the like. It
  // must not call Reset, which would run the hook again without end.
  if (resetHook_) resetHook_(*this);
  Rebuild();
}

void ToolBar::Rebuild() {
  QToolBar* bar = Bar();
  if (!bar) return;
  bar->clear();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ToolButton& b = buttons_[i];
    if (b.id != 0) {
      bar->addAction(Action(b.id));
      continue;
    }
    // A control belongs to a position, not to a button: the entry with id 0 at index i shows the
    // control registered for i. With no such control, or one whose window is not created yet, a
    // separator appears there.
    auto control = std::find_if(controls_.begin(), controls_.end(), [i](const auto& c) { return c.first == static_cast<int>(i); });
    if (control != controls_.end() && control->second->Widget()) {
      bar->addWidget(control->second->Widget())->setVisible(true);
    } else {
      bar->addSeparator();
    }
  }
}

// Asks the route for the state of each command and puts it on the shared action, so menu entries
// with the same id change along with the button.
void ToolBar::UpdateButtons(const Route& route) {
  for (const ToolButton& b : buttons_) {
    if (b.id == 0) continue;
    CommandState state(b.id);
    RouteUpdate(route, state);
    ApplyState(state, Action(b.id));
  }
}

namespace {

// A command in a customisation list: its name and the picture its action carries.
std::string CommandName(const ToolButton& b) {
  if (b.id == 0) return "----";
  // Drops the mnemonic marks, so "&Open" is listed as "Open". An action without text is listed by
  // its number.
  const std::string text = Action(b.id)->text().remove(QLatin1Char('&')).toStdString();
  return text.empty() ? std::to_string(b.id) : text;
}
void AddCommandRow(Dialog& dlg, uint32_t list, const ToolButton& b) {
  dlg.AddItemString(list, CommandName(b));
  auto* widget = dlg.ItemAs<QListWidget>(list);
  // The picture goes to the last row, which relies on the list adding new items at its end.
  if (widget && widget->count() > 0 && b.id != 0) widget->item(widget->count() - 1)->setIcon(Action(b.id)->icon());
}

// The customisation dialog: the bar's buttons (list 101) and the ones it may take (list 102).
class CustomizeDialog : public Dialog {
 public:
  enum : uint32_t { kCurrent = 101, kAvailable = 102, kAdd = 103, kRemove = 104, kUp = 105, kDown = 106, kReset = 107 };
  CustomizeDialog(ToolBar& bar, const std::vector<ToolButton>& available, Window* owner)
      : Dialog(Template(), owner), bar_(bar), available_(available) {}

  static const DialogTemplate& Template() {
    // The last two numbers of a rectangle are a width and a height, not a right and bottom edge:
    // the right-hand list starts at 153 and is 100 wide, ending at 253, which leaves a margin of 7
    // in the width of 260.
    static const DialogTemplate tpl{
        0xE800, "ツール バーのカスタマイズ", 260, 150,
        {
            {kAvailable, ControlKind::ListBox, "", RECT{7, 7, 100, 136}, 0},
            {kCurrent, ControlKind::ListBox, "", RECT{153, 7, 100, 136}, 0},
            {kAdd, ControlKind::Push, "追加 ->", RECT{111, 7, 38, 14}, 0},
            {kRemove, ControlKind::Push, "<- 削除", RECT{111, 25, 38, 14}, 0},
            {kUp, ControlKind::Push, "上へ", RECT{111, 50, 38, 14}, 0},
            {kDown, ControlKind::Push, "下へ", RECT{111, 68, 38, 14}, 0},
            {kReset, ControlKind::Push, "リセット", RECT{111, 93, 38, 14}, 0},
            {IDOK, ControlKind::DefPush, "閉じる", RECT{111, 129, 38, 14}, 0},
        }};
    return tpl;
  }

  bool OnInitDialog() override {
    Fill();
    return true;
  }

  // Each button acts on the bar at once, so closing the dialog has nothing left to apply and there
  // is no cancelling. The lists are then filled again from the bar.
  bool OnCommand(uint32_t id, uint32_t code) override {
    if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
    const int cur = GetItemSel(kCurrent);
    switch (id) {
      case kAdd: {
        // The new button goes behind the selected one: with row 2 selected it is inserted at 3.
        // With no selection it goes to the end.
        const int a = GetItemSel(kAvailable);
        if (a >= 0 && a < static_cast<int>(available_.size()))
          bar_.AddButton(cur < 0 ? static_cast<int>(bar_.Buttons().size()) : cur + 1, available_[static_cast<size_t>(a)]);
        break;
      }
      // With nothing selected `cur` is negative, and the bar's own range checks turn remove and
      // move into no-ops, as they do for moving the first button up or the last one down.
      case kRemove: bar_.RemoveButton(cur); break;
      case kUp: bar_.MoveButton(cur, cur - 1); break;
      case kDown: bar_.MoveButton(cur, cur + 1); break;
      case kReset: bar_.Reset(); break;
      default: return Dialog::OnCommand(id, code);
    }
    Fill();
    return true;
  }

 private:
  void Add(uint32_t list, const ToolButton& b) { AddCommandRow(*this, list, b); }
  void Fill() {
    ResetItemContent(kCurrent);
    for (const ToolButton& b : bar_.Buttons()) Add(kCurrent, b);
    ResetItemContent(kAvailable);
    for (const ToolButton& b : available_) Add(kAvailable, b);
  }
  ToolBar& bar_;
  std::vector<ToolButton> available_;
};

}  // namespace

void ToolBar::Customize(const std::vector<ToolButton>& available) {
  CustomizeDialog dlg(*this, available, MainFrame());
  dlg.DoModal();
}

namespace {

// The frame-wide customisation: tab 120 with the commands page (list 121, bar choice 122, add 123)
// and the tool-bars page (list 131, show or hide 132, reset 133).
class FrameCustomizeDialog : public Dialog {
 public:
  enum : uint32_t {
    kTabs = 120,
    kCommands = 121,
    kTargetBar = 122,
    kAddToBar = 123,
    kBars = 131,
    kShowBar = 132,
    kResetBar = 133,
  };
  FrameCustomizeDialog(FrameWindow& frame, std::vector<ToolBar*> bars, std::vector<uint32_t> commands)
      : Dialog(Template(), &frame), bars_(std::move(bars)), commands_(std::move(commands)) {}

  static const DialogTemplate& Template() {
    // Both pages occupy the same area, with their lists at the same place, so ShowPage must hide
    // one set of controls whenever it shows the other.
    static const DialogTemplate tpl{
        0xE801, "カスタマイズ", 260, 170,
        {
            {kTabs, ControlKind::Tab, "", RECT{7, 7, 246, 14}, 0},
            {kCommands, ControlKind::ListBox, "", RECT{7, 25, 160, 120}, 0},
            {kTargetBar, ControlKind::Combo, "", RECT{173, 25, 80, 60}, 0},
            {kAddToBar, ControlKind::Push, "ツール バーへ追加", RECT{173, 43, 80, 14}, 0},
            {kBars, ControlKind::ListBox, "", RECT{7, 25, 160, 120}, 0},
            {kShowBar, ControlKind::Push, "表示/非表示", RECT{173, 25, 80, 14}, 0},
            {kResetBar, ControlKind::Push, "リセット", RECT{173, 43, 80, 14}, 0},
            {IDOK, ControlKind::DefPush, "閉じる", RECT{203, 150, 50, 14}, 0},
        }};
    return tpl;
  }

  bool OnInitDialog() override {
    if (auto* tabs = ItemAs<QTabBar>(kTabs)) {
      tabs->addTab(QStringLiteral("コマンド"));
      tabs->addTab(QStringLiteral("ツール バー"));
    }
    // The button carries image -1 because the row takes its picture from the command's action.
    for (uint32_t id : commands_) AddCommandRow(*this, kCommands, ToolButton{id, -1});
    for (ToolBar* bar : bars_) AddItemString(kTargetBar, BarTitle(*bar));
    SetItemSel(kTargetBar, 0);
    FillBars();
    // Needed at the start, since the template alone leaves the controls of both pages on top of
    // each other.
    ShowPage(0);
    return true;
  }

  bool OnCommand(uint32_t id, uint32_t code) override {
    if (id == kTabs && code == TCN_SELCHANGE) {
      if (auto* tabs = ItemAs<QTabBar>(kTabs)) ShowPage(tabs->currentIndex());
      return true;
    }
    if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
    switch (id) {
      case kAddToBar: {
        const int c = GetItemSel(kCommands), b = GetItemSel(kTargetBar);
        // BarAt gives null for a missing selection, and the command's index is checked as well, so
        // the click does nothing unless both are chosen.
        if (ToolBar* bar = BarAt(b); bar && c >= 0 && c < static_cast<int>(commands_.size()))
          bar->AddButton(static_cast<int>(bar->Buttons().size()), ToolButton{commands_[static_cast<size_t>(c)], -1});
        return true;
      }
      case kShowBar:
        if (ToolBar* bar = BarAt(GetItemSel(kBars)); bar && bar->Bar()) bar->Bar()->setVisible(!bar->Bar()->isVisible());
        // The rows carry the shown or hidden mark in their text, so they are written again after
        // the toggle.
        FillBars();
        return true;
      case kResetBar:
        if (ToolBar* bar = BarAt(GetItemSel(kBars))) bar->Reset();
        return true;
      default: return Dialog::OnCommand(id, code);
    }
  }

 private:
  static std::string BarTitle(const ToolBar& bar) {
    return bar.Bar() ? bar.Bar()->windowTitle().toStdString() : std::to_string(bar.BarId());
  }
  ToolBar* BarAt(int index) const {
    return index >= 0 && index < static_cast<int>(bars_.size()) ? bars_[static_cast<size_t>(index)] : nullptr;
  }
  void FillBars() {
    // The selection is read before the list is emptied and put back afterwards, so repeated clicks
    // act on the same bar. With no selection the first row is chosen.
    const int sel = GetItemSel(kBars);
    ResetItemContent(kBars);
    for (ToolBar* bar : bars_)
      AddItemString(kBars, (bar->Bar() && bar->Bar()->isVisible() ? "[x] " : "[ ] ") + BarTitle(*bar));
    SetItemSel(kBars, sel < 0 ? 0 : sel);
  }
  void ShowPage(int page) {
    for (uint32_t id : {kCommands, kTargetBar, kAddToBar}) ShowItem(id, page == 0);
    for (uint32_t id : {kBars, kShowBar, kResetBar}) ShowItem(id, page == 1);
  }

  std::vector<ToolBar*> bars_;
  std::vector<uint32_t> commands_;
};

// The one slot for the modeless dialog. It has to outlive the call that opens the dialog, which
// returns while the dialog is still on screen.
std::unique_ptr<FrameCustomizeDialog>& OpenCustomization() {
  static std::unique_ptr<FrameCustomizeDialog> open;
  return open;
}

}  // namespace

// Storing the new dialog destroys the previous one, so pointers returned earlier become invalid.
// The dialog keeps the raw bar pointers, so the bars must live as long as it does. Returns null
// when the window cannot be created.
Dialog* CustomizeToolBars(FrameWindow& frame, std::vector<ToolBar*> bars, const std::vector<uint32_t>& commands) {
  auto& open = OpenCustomization();
  open = std::make_unique<FrameCustomizeDialog>(frame, std::move(bars), commands);
  if (!open->Create(&frame)) {
    open.reset();
    return nullptr;
  }
  open->ShowWindow(SW_SHOW);
  return open.get();
}

Dialog* ToolBarCustomization() {
  auto& open = OpenCustomization();
  // The slot can still hold a dialog that the user has closed, so holding one is not enough: it
  // must also be created and visible.
  return open && open->IsCreated() && open->IsWindowVisible() ? open.get() : nullptr;
}

// StatusBar

namespace {

// Set while a progress control paints: the layout pass it runs then may only schedule repaints,
// since Qt does not paint a widget again from inside a paint.
int progressPaintDepth = 0;

void RepaintNow(QWidget* w) {
  if (progressPaintDepth > 0)
    w->update();
  else
    w->repaint();
}

// Drives a QProgressBar while keeping range start, position and step itself. The status bar is the
// widget's parent and may delete it first; the guarded pointer then turns null and the calls
// change only the stored values.
class ProgressControl final : public plat::IProgressControl, public QObject {
 public:
  ProgressControl(QProgressBar* bar, std::function<void()> onErase) : bar_(bar), onErase_(std::move(onErase)) {
    bar_->installEventFilter(this);
  }
  ~ProgressControl() override {
    if (bar_) bar_->deleteLater();
  }
  void SetRange32(int lower, int upper) override {
    if (bar_) bar_->setRange(lower, upper);
    lower_ = lower;
    // Brings the position into the new range: 80 becomes 50 when the range turns to 0 to 50. An
    // upper end below the lower one counts as equal to it.
    pos_ = std::clamp(pos_, lower, std::max(lower, upper));
  }
  int SetStep(int step) override { return std::exchange(step_, step); }
  int DeltaPos(int delta) override { return Move(pos_ + delta); }
  int StepIt() override { return Move(pos_ + step_); }
  int GetPos() const override { return pos_; }
  void SetVisible(bool visible) override {
    if (bar_) bar_->setVisible(visible);
    visible_ = visible;
  }
  bool IsVisible() const override { return visible_; }
  void MoveTo(const RECT& r) override {
    if (!bar_) return;
    bar_->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    RepaintNow(bar_);
  }
  // Runs the erase callback before the bar paints, and returns false so that the bar still
  // receives the event. If the callback lays out again and reaches MoveTo, the raised depth makes
  // RepaintNow schedule the repaint. A counter instead of a flag keeps this true when paints nest.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && onErase_) {
      ++progressPaintDepth;
      onErase_();
      --progressPaintDepth;
    }
    return false;
  }

 private:
  // Returns the position before the move, not the new one. At 95 in a range of 0 to 100, a step of
  // 10 stops at 100 and returns 95. Once the widget is gone only the lower end limits the
  // position.
  int Move(int to) {
    const int previous = pos_;
    const int upper = bar_ ? bar_->maximum() : to;
    pos_ = std::clamp(to, lower_, std::max(lower_, upper));
    if (bar_) bar_->setValue(pos_);
    return previous;
  }
  QPointer<QProgressBar> bar_;
  std::function<void()> onErase_;
  int lower_ = 0;
  int pos_ = 0;
  int step_ = 10;
  // Holds what was last asked for; the widget's own isVisible would also be false while the window
  // around it is hidden.
  bool visible_ = false;
};

}  // namespace

StatusBar::StatusBar() = default;

StatusBar::~StatusBar() {
  // Bars made afterwards have no host until the next status bar.
  plat::CProgressBar::SetStatusBarHost(nullptr);
}

// Pane indexes follow the order of `indicators`, even though Qt places permanent widgets to the
// right of the ordinary ones. The labels belong to the Qt bar, and panes_ only points at them.
bool StatusBar::Create(FrameWindow& frame, const std::vector<uint32_t>& indicators) {
  if (IsCreated() || !frame.MainWindow()) return false;
  auto* bar = new Host<QStatusBar>(this, frame.MainWindow());
  Attach(bar);
  bar->setSizeGripEnabled(false);
  frame.MainWindow()->setStatusBar(bar);
  const QFontMetrics fm(bar->font());
  for (uint32_t id : indicators) {
    auto* label = new QLabel(bar);
    std::string text;
    if (id == ID_SEPARATOR) {
      text = std::string(plat::LoadText(plat::CProgressBar::kIdlePromptId));
      bar->addWidget(label, 1);
    } else {
      // The id's string only sizes the pane: it shows nothing until its update gives a value.
      text = std::string(plat::LoadText(id));
      label->setMinimumWidth(fm.horizontalAdvance(Q(text)) + 8);
      label->setAlignment(Qt::AlignCenter);
      bar->addPermanentWidget(label);
    }
    label->setText(id == ID_SEPARATOR ? Q(text) : QString());
    panes_.push_back({id, label, text});
  }
  // Registered last, when the panes that a progress bar may measure or write to exist.
  plat::CProgressBar::SetStatusBarHost(this);
  return true;
}

QStatusBar* StatusBar::Bar() const { return static_cast<QStatusBar*>(Widget()); }

// The first pane with the id wins when an id occurs twice; -1 when there is none.
int StatusBar::CommandToIndex(uint32_t id) const {
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return static_cast<int>(i);
  return -1;
}

uint32_t StatusBar::GetItemID(int index) const {
  // An index out of range gives 0, which is also the id of the stretching pane; compare with
  // PaneCount to tell them apart.
  return index >= 0 && index < PaneCount() ? panes_[static_cast<size_t>(index)].id : 0;
}

void StatusBar::SetPaneText(int index, std::string_view text) {
  if (index < 0 || index >= PaneCount()) return;
  panes_[static_cast<size_t>(index)].label->setText(Q(text));
}

std::string StatusBar::GetPaneText(int index) const {
  if (index < 0 || index >= PaneCount()) return {};
  return panes_[static_cast<size_t>(index)].label->text().toStdString();
}

void StatusBar::UpdateIndicators(const Route& route) {
  for (size_t i = 0; i < panes_.size(); ++i) {
    const Indicator& p = panes_[i];
    // The stretching pane is left out, so that its prompt or progress text survives the update.
    if (p.id == ID_SEPARATOR) continue;
    CommandState state(p.id);
    RouteUpdate(route, state);
    // An update that gives no text keeps the pane's (never the sizing string).
    const bool on = state.enabled_.value_or(false);
    p.label->setText(!on ? QString() : state.text_ ? Q(*state.text_) : p.label->text());
  }
}

// Progress texts go to pane 0, so the stretching pane is expected first in the list given to
// Create.
void StatusBar::SetText(const std::string& text) { SetPaneText(0, text); }

void StatusBar::UpdateNow() {
  if (Widget()) RepaintNow(Widget());
}

int StatusBar::TextWidth(const std::string& text) {
  return Widget() ? QFontMetrics(Widget()->font()).horizontalAdvance(Q(text)) : 0;
}

RECT StatusBar::PaneRect(int index) {
  if (index < 0 || index >= PaneCount()) return RECT{0, 0, 0, 0};
  const QRect g = panes_[static_cast<size_t>(index)].label->geometry();
  // The right and bottom edges are exclusive, while QRect::right() is one less: a label at 2 with
  // width 100 gives 102, not 101. The values are relative to the status bar, the parent of the
  // progress widget too, so they can be passed to MoveTo unchanged.
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// Gives null before the status bar is created. The progress widget is a child of the bar but is
// not added to its layout, so it stays hidden and unplaced until MoveTo and SetVisible are called.
std::unique_ptr<plat::IProgressControl> StatusBar::CreateProgressControl(int id, bool smooth,
                                                                         std::function<void()> onEraseBackground) {
  if (!Widget()) return nullptr;
  auto* bar = new QProgressBar(Widget());
  bar->setObjectName(QStringLiteral("progress%1").arg(id));
  bar->setTextVisible(false);
  if (!smooth) bar->setProperty("blocks", true);
  bar->hide();
  return std::make_unique<ProgressControl>(bar, std::move(onEraseBackground));
}

std::string StatusBar::LoadString(unsigned id) { return std::string(plat::LoadText(id)); }

}  // namespace ui
