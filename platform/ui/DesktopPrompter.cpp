/*
 * Shows message boxes through Qt, or logs them and answers at once without a user. ProgramPrompter
 * picks one of the two for each call. On the desktop path the style bits select the buttons, icon
 * and default, and the clicked Qt button is translated back to its id.
 */
#include "platform/ui/DesktopPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Frame.h"

namespace ui {
namespace {

struct Button {
  QMessageBox::StandardButton qt;
  int id;
};

// The order matters: the default button is chosen by its index in this list. An unknown type gets
// a single OK.
std::vector<Button> ButtonsOf(uint32_t style) {
  switch (style & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconOf(uint32_t style) {
  switch (style & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int DesktopPrompter::MessageBox(std::string_view text, std::string_view caption, uint32_t style) {
  QWidget* owner = MainFrame() && MainFrame()->Widget() ? MainFrame()->Widget() : nullptr;
  QMessageBox box(IconOf(style), QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoButton, owner);
  const std::vector<Button> buttons = ButtonsOf(style);
  for (const Button& b : buttons) box.addButton(b.qt);
  // An index into the list, so MB_DEFBUTTON2 on a Yes/No box makes No the default. An index past
  // the last button is ignored and Qt picks the default.
  const size_t def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
  box.exec();
  const auto clicked = box.standardButton(box.clickedButton());
  for (const Button& b : buttons)
    if (b.qt == clicked) return b.id;
  // Closed without a button: Cancel where there is one, else the only button.
  for (const Button& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  // A Yes/No box closed without an answer counts as No.
  return buttons.size() == 1 ? buttons.front().id : IDNO;
}

void DesktopPrompter::Beep(uint32_t) { QApplication::beep(); }

namespace {

class LoggingPrompter final : public Prompter {
 public:
  void SetPath(std::string path) { path_ = std::move(path); }
  // Appends one line per prompt: the style in decimal, a tab and the text. Newlines are written as
  // \n and backslashes are doubled, so each prompt stays on one line and the two can be told
  // apart. A plain OK box answers IDOK, all others IDCANCEL.
  int MessageBox(std::string_view text, std::string_view, uint32_t style) override {
    std::string line;
    for (char c : text) {
      if (c == '\n') line += "\\n";
      else if (c == '\\') line += "\\\\";
      else line += c;
    }
    std::ofstream(path_, std::ios::app) << style << '\t' << line << '\n';
    return (style & 0xF) == MB_OK ? IDOK : IDCANCEL;
  }
  void Beep(uint32_t) override {}

 private:
  std::string path_;
};

}  // namespace

Prompter& ProgramPrompter() {
  static DesktopPrompter desktop;
  static LoggingPrompter logging;
  // Read at every call, so setting, changing or clearing the variable takes effect at the next
  // prompt. Unset and empty both mean the desktop. Both prompters are static, so the returned
  // reference stays valid between calls.
  const char* log = std::getenv("KELDA_TEST_PROMPT_LOG");
  if (!log || !*log) return desktop;
  logging.SetPath(log);
  return logging;
}

}  // namespace ui
