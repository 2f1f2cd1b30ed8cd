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

}  // namespace ui
