#pragma once
// The desktop's prompter: QMessageBox (in the locale's language through Qt's translation) and
// the system beep. The program installs it at start-up with SetPrompter.

#include "platform/ui/Prompter.h"

namespace ui {

class DesktopPrompter final : public Prompter {
 public:
  int MessageBox(std::string_view text, std::string_view caption, uint32_t style) override;
  void Beep(uint32_t kind) override;
};

// The prompter a program (or a library that shows its own windows) installs: the desktop's, or,
// when the environment variable KELDA_TEST_PROMPT_LOG names a file, one that appends every prompt
// to it ("style<TAB>text", one line each, line breaks written as \n) and answers as an
// unattended run would (OK for an OK-only box, else Cancel), so that a test can run the real
// program and nothing waits for a user.
Prompter& ProgramPrompter();

}  // namespace ui
