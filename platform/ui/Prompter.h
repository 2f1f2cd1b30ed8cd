#pragma once
// Message boxes and beeps. Every prompt of the programs goes through the current Prompter: the
// desktop one shows a real box, a test installs a scripted one. Texts come from the program's
// string table by id.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/StringTable.h"

namespace ui {

// Styles (buttons in the low nibble, icon in the next) and answers, with their usual values.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // -> the button pressed (IDOK ...).
  virtual int MessageBox(std::string_view text, std::string_view caption, uint32_t style) = 0;
  // kind: a style's icon bits, or 0xFFFFFFFF for the plain beep.
  virtual void Beep(uint32_t kind) = 0;
};

// The prompter in use; never null (a silent one that answers IDCANCEL, or IDOK for MB_OK, until
// one is installed). SetPrompter(nullptr) restores it.
Prompter& CurrentPrompter();
void SetPrompter(Prompter* prompter);

// The program's caption of its boxes (the application's title).
void SetPromptCaption(std::string caption);
const std::string& PromptCaption();

inline int MessageBox(std::string_view text, uint32_t style = MB_OK) {
  return CurrentPrompter().MessageBox(text, PromptCaption(), style);
}
inline void Beep(uint32_t kind = 0xFFFFFFFFu) { CurrentPrompter().Beep(kind); }

// A box with the text of a string-table id, formatted with the arguments ("%s", "%d" ...).
template <typename... Args>
int ShowMessage(uint32_t id, uint32_t style, const Args&... args) {
  return MessageBox(plat::FormatText(id, args...), style);
}

}  // namespace ui
