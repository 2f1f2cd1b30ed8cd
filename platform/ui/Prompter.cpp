/*
 * Keeps the process's current prompter and box caption. The prompter is stored as a bare pointer,
 * so its owner must keep it alive until another is set.
 */
#include "platform/ui/Prompter.h"

namespace ui {
namespace {

class SilentPrompter final : public Prompter {
 public:
  int MessageBox(std::string_view, std::string_view, uint32_t style) override {
    // Icon bits are masked off: MB_OK | MB_ICONERROR is 0x10, whose low nibble is 0, so it answers
    // IDOK.
    return (style & 0xF) == MB_OK ? IDOK : IDCANCEL;
  }
  void Beep(uint32_t) override {}
};

SilentPrompter& Silent() {
  static SilentPrompter silent;
  return silent;
}
Prompter* current = nullptr;
std::string& Caption() {
  static std::string caption;
  return caption;
}

}  // namespace

Prompter& CurrentPrompter() { return current ? *current : Silent(); }
void SetPrompter(Prompter* prompter) { current = prompter; }
void SetPromptCaption(std::string caption) { Caption() = std::move(caption); }
const std::string& PromptCaption() { return Caption(); }

}  // namespace ui
