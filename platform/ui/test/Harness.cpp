#include "platform/ui/test/Harness.h"

#include <gtest/gtest.h>

#include <clocale>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabBar>
#include <cstdlib>

#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowHost.h"

namespace ui::test {
namespace {

// An application that already exists is reused. Otherwise one is made and kept for the rest of the
// process, and a QT_QPA_PLATFORM already set in the environment wins over the headless default.
QApplication& EnsureApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // Tests run headless in the C locale.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication keeps references to argc and argv for its whole life, so they must be static.
  static int argc = 1;
  static char name[] = "kelda-test";
  static char* argv[] = {name, nullptr};
  // Built after the platform variable is set, since construction picks the platform, and before
  // setlocale, since on Unix construction takes over the environment's locale.
  static QApplication* app = new QApplication(argc, argv);
  // As the programs do: numbers with '.' whatever the desktop's locale.
  std::setlocale(LC_NUMERIC, "C");
  return *app;
}

bool HasCancel(uint32_t style) {
  const uint32_t b = style & 0xF;
  return b == MB_OKCANCEL || b == MB_YESNOCANCEL || b == MB_RETRYCANCEL;
}

}  // namespace

// With nothing logged this returns an empty prompt, so a test may read it without checking first.
const Prompt& PromptLog::Last() const {
  static const Prompt none;
  return prompts_.empty() ? none : prompts_.back();
}

class Harness::Prompter final : public ui::Prompter {
 public:
  explicit Prompter(Harness& h) : h_(h) {}
  int MessageBox(std::string_view text, std::string_view caption, uint32_t style) override {
    return h_.Ask(text, caption, style);
  }
  void Beep(uint32_t) override { ++h_.beeps_; }

 private:
  Harness& h_;
};

// Each request goes to the callback the test has set at that moment. Without one the test fails
// and the dialog counts as cancelled, so the caller carries on.
class Harness::Dialogs final : public StandardDialogs {
 public:
  explicit Dialogs(Harness& h) : h_(h) {}
  bool ChooseFile(FileRequest& r) override {
    if (h_.chooseFile) return h_.chooseFile(r);
    ADD_FAILURE() << "a file dialog opened without an answer: " << r.title;
    return false;
  }
  bool ChooseColor(ColorRequest& r) override {
    if (h_.chooseColor) return h_.chooseColor(r);
    ADD_FAILURE() << "a colour dialog opened without an answer";
    return false;
  }
  bool ChooseFolder(FolderRequest& r) override {
    if (h_.chooseFolder) return h_.chooseFolder(r);
    ADD_FAILURE() << "a folder dialog opened without an answer: " << r.title;
    return false;
  }

 private:
  Harness& h_;
};

class Harness::PrintAnswers final : public PrintDialogs {
 public:
  explicit PrintAnswers(Harness& h) : h_(h) {}
  int RunPrintDialog(PrintDialogData& data) override {
    if (h_.printDialog) return h_.printDialog(data);
    ADD_FAILURE() << "a print dialog opened without an answer";
    return IDCANCEL;
  }
  int RunPrinterProperties(const plat::PrintNames& names, plat::PrintMode& mode) override {
    if (h_.printerProperties) return h_.printerProperties(names, mode);
    ADD_FAILURE() << "the properties of printer " << names.device << " opened without an answer";
    return IDCANCEL;
  }

 private:
  Harness& h_;
};

// Topics and control help go into one list in the order asked for; the list does not tell them
// apart.
class Harness::Help final : public HelpViewer {
 public:
  explicit Help(Harness& h) : h_(h) {}
  bool ShowTopic(uint32_t id) override {
    h_.helpTopics.push_back(id);
    return true;
  }
  bool ShowControlHelp(Window&, uint32_t id) override {
    h_.helpTopics.push_back(id);
    return true;
  }

 private:
  Harness& h_;
};

// oldMetrics_ is taken in the initialiser list, before the body sets the defaults, so that the
// destructor can put back what was there. The body also clears key state, abort flag, confinement
// and capture, which an earlier test may have left behind.
Harness::Harness() : scopedClock_(clock_), oldMetrics_(GetMetrics()) {
  EnsureApplication();
  prompter_ = std::make_unique<Prompter>(*this);
  dialogs_ = std::make_unique<Dialogs>(*this);
  help_ = std::make_unique<Help>(*this);
  SetPrompter(prompter_.get());
  SetStandardDialogs(dialogs_.get());
  printAnswers_ = std::make_unique<PrintAnswers>(*this);
  SetPrintDialogs(printAnswers_.get());
  SetHelpViewer(help_.get());
  SetDialogBaseUnits(BaseUnits{8, 16});
  SetMetrics(Metrics{});
  ResetKeyState();
  SetUserAbort(false);
  ClipCursor(nullptr);
  Window::ReleaseCapture();
  SetModalHook([this](Dialog& d) { RunScript(d); });
  // The popup callback is looked up when a menu opens, so a test may set it after the harness is
  // made.
  SetPopupHook([this](QMenu& menu) -> uint32_t {
    if (popup) return popup(menu);
    ADD_FAILURE() << "a context menu opened without an answer";
    return 0;
  });
}

Harness::~Harness() {
  // These hooks hold this harness and the objects it owns, so they must be cleared before its
  // members are destroyed.
  SetModalHook({});
  SetPopupHook({});
  // A leftover script or answer means that an expected dialog or question never came, which would
  // otherwise pass unnoticed.
  for (const auto& [id, queue] : scripts_)
    if (!queue.empty()) ADD_FAILURE() << "the script of dialog " << id << " never ran";
  if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " scripted answer(s) never asked for";
  SetPrompter(nullptr);
  SetStandardDialogs(nullptr);
  SetPrintDialogs(nullptr);
  SetHelpViewer(nullptr);
  SetDialogBaseUnits(std::nullopt);
  SetMetrics(oldMetrics_);
  ClipCursor(nullptr);
  Window::ReleaseCapture();
  ResetKeyState();
  SetUserAbort(false);
  // Deferred deletions of the test's widgets happen now, not in the next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Scripts for one template run in the order they were added, one for each opening.
void Harness::OnModal(uint32_t templateId, std::function<void(DialogDriver&)> script) {
  scripts_[templateId].push_back(std::move(script));
}

void Harness::Answer(int button) { answers_.push_back(button); }

// A plain MB_OK box returns IDOK and uses up no answer; other boxes take the oldest one. With none
// left the test fails and gets IDCANCEL if the box has a Cancel button, else IDNO: MB_YESNOCANCEL
// gives IDCANCEL, MB_YESNO gives IDNO. The prompt is logged in each case.
int Harness::Ask(std::string_view text, std::string_view caption, uint32_t style) {
  Prompt p{std::string(text), std::string(caption), style, IDOK};
  if ((style & 0xF) != MB_OK) {
    if (answers_.empty()) {
      ADD_FAILURE() << "a question without a scripted answer: " << p.text;
      p.answer = HasCancel(style) ? IDCANCEL : IDNO;
    } else {
      p.answer = answers_.front();
      answers_.pop_front();
    }
  }
  prompts_.Add(p);
  return p.answer;
}

// Runs in place of the modal loop. The dialog's own template is tried first, then a sheet's pages
// in order, and just the first waiting script runs: for sheet 100 with pages 201 and 202 and a
// script on 202, that script runs, driving the whole sheet.
void Harness::RunScript(Dialog& dlg) {
  std::vector<uint32_t> ids{dlg.TemplateId()};
  if (auto* sheet = dynamic_cast<Sheet*>(&dlg))
    for (int i = 0; i < sheet->GetPageCount(); ++i) ids.push_back(sheet->GetPage(i)->TemplateId());
  for (uint32_t id : ids) {
    auto it = scripts_.find(id);
    if (it == scripts_.end() || it->second.empty()) continue;
    // Taken off the queue before it runs, so a dialog of the same template opened from inside the
    // script gets the next one.
    auto script = std::move(it->second.front());
    it->second.pop_front();
    DialogDriver driver(dlg);
    script(driver);
    // Without a result the modal call could not return properly, so the dialog is cancelled after
    // the failure is noted.
    if (!dlg.Result()) {
      ADD_FAILURE() << "the script left dialog " << dlg.TemplateId() << " open";
      dlg.EndDialog(IDCANCEL);
    }
    return;
  }
  ADD_FAILURE() << "dialog " << dlg.TemplateId() << " opened without a script";
  dlg.EndDialog(IDCANCEL);
}

QMenu* Harness::OpenMenu(FrameWindow& frame, const std::vector<std::string>& path) {
  QMenu* menu = frame.MenuPopup(path);
  // The menu is not really shown, so the signal is sent by hand for handlers that prepare its
  // items. An unknown path gives null.
  if (menu) Q_EMIT menu->aboutToShow();
  return menu;
}

ActionState Harness::Action(uint32_t id) const {
  QAction* a = ui::Action(id);
  return ActionState{a->isEnabled(), a->isCheckable(), a->isChecked(), a->text().toStdString()};
}

// Matches the command id in the action's data, on this menu's own level and not in submenus.
// Separators are skipped because their empty data would read as id 0.
std::optional<ActionState> Harness::Item(QMenu& menu, uint32_t id) {
  for (QAction* a : menu.actions())
    if (!a->isSeparator() && a->data().toUInt() == id)
      return ActionState{a->isEnabled(), a->isCheckable(), a->isChecked(), a->text().toStdString()};
  return std::nullopt;
}

void Harness::RunIdle() { ui::RunIdle(); }
void Harness::Pump() { PumpPending(); }

void Harness::Mouse(Window& window, uint32_t message, POINT pt, uint32_t flags) {
  Message m;
  m.message = message;
  m.flags = flags;
  m.pt = pt;
  DeliverInput(window, m);
}

// Sends a press and a release but no WM_CHAR. DeliverInput takes its message by value, so the same
// one can be reused.
void Harness::Key(Window& window, uint32_t key) {
  Message m;
  m.message = WM_KEYDOWN;
  m.key = key;
  DeliverInput(window, m);
  m.message = WM_KEYUP;
  DeliverInput(window, m);
}

void Harness::Post(Window& window, const Message& msg) {
  PostInput(window, msg);
}

QImage Harness::Grab(Window& window) {
  if (!window.Widget()) return {};
  return window.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// DialogDriver

void DialogDriver::SetText(uint32_t id, std::string_view text) {
  QWidget* w = dlg_.Item(id);
  if (!w || !w->isEnabled()) {
    ADD_FAILURE() << "control " << id << " cannot take text";
    return;
  }
  // Focus moves first, as it would for a user, so focus handlers run before the text changes.
  dlg_.FocusItem(id);
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(t);
  else ADD_FAILURE() << "control " << id << " is no edit";
}

void DialogDriver::Type(uint32_t id, std::string_view text) {
  auto* e = qobject_cast<QLineEdit*>(dlg_.Item(id));
  if (!e || !e->isEnabled()) {
    ADD_FAILURE() << "control " << id << " cannot be typed into";
    return;
  }
  dlg_.FocusItem(id);
  // Inserted one character at a time at the cursor, replacing any selection: "12" makes two
  // changes, where SetText makes one.
  for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) e->insert(QString(c));
}

bool DialogDriver::Click(uint32_t id) {
  auto* b = qobject_cast<QAbstractButton*>(dlg_.Item(id));
  if (!b) {
    ADD_FAILURE() << "no button " << id;
    return false;
  }
  // A disabled or hidden button returns false without failing the test, so a test can check for
  // it. isHidden looks at the button's own state, so one whose parent is merely not shown yet can
  // still be clicked.
  if (!b->isEnabled() || b->isHidden()) return false;
  b->click();
  return true;
}

bool DialogDriver::Select(uint32_t id, int index) {
  QWidget* w = dlg_.Item(id);
  if (!w || !w->isEnabled()) return false;
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(index);
    // The dialog is told directly, even when the index is the one already selected.
    dlg_.OnCommand(id, CBN_SELCHANGE);
    return true;
  }
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    l->setCurrentRow(index);  // reports its change itself
    return true;
  }
  if (auto* t = qobject_cast<QTabBar*>(w)) {
    // The user's click on the tab, through whatever control class the dialog bound to the bar.
    if (index < 0 || index >= t->count() || !t->isTabEnabled(index)) return false;
    const QPoint at = t->tabRect(index).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(at), QPointF(t->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      // Sent synchronously through the bar's event filters, so the tab's handlers have run when
      // Select returns.
      QApplication::sendEvent(t, &e);
    }
    return true;
  }
  ADD_FAILURE() << "control " << id << " selects nothing";
  return false;
}

bool DialogDriver::SetPos(uint32_t id, int pos) {
  QWidget* w = dlg_.Item(id);
  if (!w || !w->isEnabled()) return false;
  auto* s = qobject_cast<QAbstractSlider*>(w);
  if (!s) return false;
  // Qt clamps the value to the slider's range, so a position outside it still returns true.
  s->setValue(pos);
  return true;
}

// Goes to the dialog itself, not to the focused control, and sends no release, unlike
// Harness::Key.
void DialogDriver::Key(uint32_t key) {
  Message m;
  m.message = WM_KEYDOWN;
  m.key = key;
  DeliverInput(dlg_, m);
}

QImage DialogDriver::Grab(uint32_t id) const {
  QWidget* w = dlg_.Item(id);
  if (!w) return {};
  // Rendered over the dialog's own colour: a control that paints no background of its own
  // shows what lies under it.
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(dlg_.Widget() ? dlg_.Widget()->palette().color(QPalette::Window) : QColor(Qt::white));
  w->render(&image);
  return image;
}

std::vector<uint32_t> DialogDriver::OutsideClient(int margin) const {
  const RECT c = dlg_.GetClientRect();
  std::vector<uint32_t> out;
  for (uint32_t id : dlg_.ItemIds()) {
    if (!dlg_.IsItemVisible(id)) continue;
    const RECT r = dlg_.ItemRect(id);
    // Touching the margin is allowed: in a client 200 wide with margin 4, a right edge of 196
    // passes and 197 is reported. Hidden controls are left out.
    if (r.left < c.left + margin || r.top < c.top + margin || r.right > c.right - margin || r.bottom > c.bottom - margin)
      out.push_back(id);
  }
  return out;
}

// FileDialogDriver

FileDialogDriver::FileDialogDriver(FileRequest& request) : r_(request), name_(request.fileName) {
  if (!r_.panel) return;
  if (!r_.panel->CreateChild(nullptr)) {
    ADD_FAILURE() << "the file dialog's panel cannot be made";
    return;
  }
  // Shown as the dialog shows it, so that what its controls paint can be read back.
  r_.panel->ShowWindow(SW_SHOW);
  // Called once the panel's controls exist, since the callback works on them.
  if (r_.onInit) r_.onInit(*r_.panel);
}

FileDialogDriver::~FileDialogDriver() {
  if (r_.panel) r_.panel->DestroyWindow();
}

void FileDialogDriver::SelectType(int index) {
  if (index < 0 || index >= static_cast<int>(r_.filters.size())) {
    ADD_FAILURE() << "no filter " << index;
    return;
  }
  // Stored before the callback, so that it finds the new filter in the request.
  r_.filterIndex = index;
  if (r_.onTypeChange) r_.onTypeChange(index, name_);
}

void FileDialogDriver::Select(const std::string& path) {
  if (r_.panel && r_.onSelectionChange) r_.onSelectionChange(*r_.panel, path);
}

// Given paths are used as they are. Without any, the name is joined to the folder: "/tmp" and
// "a.txt" make "/tmp/a.txt", while a name starting with a slash ignores the folder. With no name
// either, it returns false and leaves the request unchanged.
bool FileDialogDriver::Accept(std::vector<std::string> paths) {
  if (paths.empty()) {
    if (name_.empty()) return false;
    std::string folder = r_.folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    paths.push_back(name_.front() == '/' ? name_ : folder + name_);
  }
  r_.paths = std::move(paths);
  return true;
}

std::string DialogDriver::Selected(uint32_t id) const {
  if (auto* e = qobject_cast<QLineEdit*>(dlg_.Item(id))) return e->selectedText().toStdString();
  return {};
}

}  // namespace ui::test
