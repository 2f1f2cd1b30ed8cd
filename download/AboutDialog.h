#pragma once
// The firmware download library's About box (template 5000).

#include "platform/ui/Dialog.h"

namespace dl {

class CAboutDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 5000, kIcon = 5001, kVersion = 5002 };
  static const ui::DialogTemplate& Template();
  explicit CAboutDialog(ui::Window* owner = nullptr);
};

}  // namespace dl
