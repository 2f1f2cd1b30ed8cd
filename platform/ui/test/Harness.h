#pragma once
// Drives windows and dialogs headless in tests: an offscreen QApplication, a manual clock,
// scripted prompts and standard dialogs, fixed dialog base units (8 x 16) and metrics. A script
// for a dialog template runs inside its modal loop after OnInitDialog; a dialog left open by its
// script, a dialog without a script and a question without an answer fail the test and end with
// Cancel, so nothing hangs. An OK-only box answers itself and is recorded.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/core/Clock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/Window.h"

namespace ui::test {

struct Prompt {
  std::string text;
  std::string caption;
  uint32_t style = 0;
  int answer = 0;
};

class PromptLog {
 public:
  const Prompt& Last() const;
  const std::vector<Prompt>& All() const { return prompts_; }
  size_t size() const { return prompts_.size(); }
  bool empty() const { return prompts_.empty(); }
  void Clear() { prompts_.clear(); }
  void Add(Prompt p) { prompts_.push_back(std::move(p)); }

 private:
  std::vector<Prompt> prompts_;
};

// What a test does to an open dialog, by control id, as a user would.
class DialogDriver {
 public:
  explicit DialogDriver(Dialog& dlg) : dlg_(dlg) {}
  Dialog& Dlg() const { return dlg_; }

  // Typed into the control: it takes the focus and the change handlers run.
  void SetText(uint32_t id, std::string_view text);
  // Typed character by character at the caret: the edit's limits apply.
  void Type(uint32_t id, std::string_view text);
  std::string Text(uint32_t id) const { return dlg_.GetItemText(id); }
  // A click: buttons toggle and report; disabled or hidden controls take nothing (false).
  bool Click(uint32_t id);
  // A list, combo or tab selection by the user (its selection-change notification follows); a
  // tab is clicked with the mouse, as on the screen.
  bool Select(uint32_t id, int index);
  // A slider or spin moved by the user.
  bool SetPos(uint32_t id, int pos);
  // A key to the dialog (Enter, Escape ...), through the input entry point.
  void Key(uint32_t key);

  uint32_t Focused() const { return dlg_.FocusedItem(); }
  bool Enabled(uint32_t id) const { return dlg_.IsItemEnabled(id); }
  bool Visible(uint32_t id) const { return dlg_.IsItemVisible(id); }
  int Checked(uint32_t id) const { return dlg_.IsItemChecked(id); }
  // The selected text of an edit control.
  std::string Selected(uint32_t id) const;
  bool IsOpen() const { return !dlg_.Result().has_value(); }
  // What a control shows (a placeholder frame: its backing store under its border).
  QImage Grab(uint32_t id) const;
  // The shown controls that reach closer than `margin` pixels to an edge of the client area, or
  // past it.
  std::vector<uint32_t> OutsideClient(int margin) const;

 private:
  Dialog& dlg_;
};

// A file dialog as the user works it, inside a chooseFile answer: its panel made and initialised
// as the desktop dialog makes it, the name box (control 1152) starting with the request's name,
// type changes and selections reported through the request's hooks. The panel goes with the
// driver.
class FileDialogDriver {
 public:
  explicit FileDialogDriver(FileRequest& request);
  ~FileDialogDriver();
  FileDialogDriver(const FileDialogDriver&) = delete;
  FileDialogDriver& operator=(const FileDialogDriver&) = delete;

  FileRequest& Request() const { return r_; }
  // Null without a panel.
  Dialog* Panel() const { return r_.panel; }
  // Typed into the name box.
  void SetName(std::string_view name) { name_ = std::string(name); }
  const std::string& Name() const { return name_; }
  // The user picks the filter at `index` (0-based); the type-change hook sees the name box.
  void SelectType(int index);
  int TypeIndex() const { return r_.filterIndex; }
  // The user selects a file in the list.
  void Select(const std::string& path);
  // OK with these paths, or without any with the folder and the name box: chooseFile's answer.
  bool Accept(std::vector<std::string> paths = {});

 private:
  FileRequest& r_;
  std::string name_;
};

// The state of a command's action (menu items and bar buttons share it).
struct ActionState {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
  std::string text;
};

class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Scripts of modal dialogs by template id, used once each in order.
  void OnModal(uint32_t templateId, std::function<void(DialogDriver&)> script);
  // Answers of the next questions (boxes with more than an OK button), in order.
  void Answer(int button);
  PromptLog& Prompts() { return prompts_; }
  int Beeps() const { return beeps_; }
  plat::ManualClock& Clock() { return clock_; }

  // Standard dialogs: a test's answers (the request is filled in; false cancels). Without one, a
  // standard dialog fails the test and is cancelled.
  std::function<bool(FileRequest&)> chooseFile;
  std::function<bool(ColorRequest&)> chooseColor;
  std::function<bool(FolderRequest&)> chooseFolder;
  // The print dialog and the printer's set-up form: IDOK, IDCANCEL or a dialog error. Without an
  // answer they fail the test and cancel.
  std::function<int(PrintDialogData&)> printDialog;
  std::function<int(const plat::PrintNames&, plat::PrintMode&)> printerProperties;
  // Answers a context menu (TrackPopupMenu): the id chosen, 0 for none; its items' states are
  // set. Without one, a context menu fails the test and chooses nothing.
  std::function<uint32_t(QMenu& menu)> popup;
  // Help requests seen (context ids).
  std::vector<uint32_t> helpTopics;

  // Frames.
  bool Command(FrameWindow& frame, uint32_t id) { return frame.Command(id); }
  // Opens a popup by its path of texts ("&File" or "File"): its update handlers run as before it
  // shows. Null when there is no such popup.
  QMenu* OpenMenu(FrameWindow& frame, const std::vector<std::string>& path);
  ActionState Action(uint32_t id) const;
  // The state of an item of an open popup (null when it has none with that id).
  static std::optional<ActionState> Item(QMenu& menu, uint32_t id);
  // What the loop does when it is about to block.
  void RunIdle();
  // Pumps the queued events (posted input, posted commands, repaints).
  void Pump();

  // Input through the entry point: pt in the window's client coordinates.
  void Mouse(Window& window, uint32_t message, POINT pt, uint32_t flags = 0);
  void Key(Window& window, uint32_t key);
  // Queued: arrives in the next pump.
  void Post(Window& window, const Message& msg);
  // What the widget shows (views: the copy of the backing store).
  QImage Grab(Window& window);

 private:
  class Prompter;
  class Dialogs;
  class PrintAnswers;
  class Help;
  void RunScript(Dialog& dlg);
  int Ask(std::string_view text, std::string_view caption, uint32_t style);

  plat::ManualClock clock_;
  plat::ScopedClock scopedClock_;
  PromptLog prompts_;
  std::deque<int> answers_;
  int beeps_ = 0;
  std::map<uint32_t, std::deque<std::function<void(DialogDriver&)>>> scripts_;
  std::unique_ptr<ui::Prompter> prompter_;
  std::unique_ptr<StandardDialogs> dialogs_;
  std::unique_ptr<PrintDialogs> printAnswers_;
  std::unique_ptr<HelpViewer> help_;
  Metrics oldMetrics_;
};

}  // namespace ui::test
