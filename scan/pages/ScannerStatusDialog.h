#pragma once
// The modeless window a scan shows while it waits for the next document of a batch, and while
// copies print: a text (15101) and Cancel. Its creation clears the framework's user-abort flag,
// so that an old Cancel never reaches a later wait; Cancel raises it.

#include "platform/ui/Dialog.h"

namespace scan {

class CScannerStatusDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 15100, IDC_TEXT = 15101 };
  explicit CScannerStatusDialog(ui::Window* parent);
  ~CScannerStatusDialog() override;

  void OnCancel() override;
};

}  // namespace scan
