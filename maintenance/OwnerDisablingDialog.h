#pragma once
// The small modeless windows the maintenance dialogs show during a long device call on the UI
// thread (the caution window, the progress window): while one is shown its owner is disabled, so
// nothing else is started meanwhile, and the owner is enabled again on every way the window ends
// (DestroyWindow, the object's destruction, a failed Create). An owner that was disabled before
// stays so. Enter and Esc do not close them.

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace maint {

class COwnerDisablingDialog : public ui::Dialog {
 public:
  explicit COwnerDisablingDialog(const ui::DialogTemplate& tpl);
  ~COwnerDisablingDialog() override;

  // Disables the safe owner of pOwner (pOwner itself, else the main frame) when it is enabled,
  // then opens the window with pOwner as parent. FALSE, the owner enabled again, on failure.
  BOOL Create(ui::Window* pOwner);
  void EnableOwner();
  // Enables the owner, then closes the window; FALSE when there was none.
  BOOL DestroyWindow();
  // Delivers the events waiting in the queue. -> 0.
  int PumpMessages();

  ui::Window* SafeOwner() const { return owner_; }
  BOOL OwnerDisabled() const { return ownerDisabled_; }

  void OnOK() override {}
  void OnCancel() override {}

 protected:
  // The window itself: a test makes it fail.
  virtual bool CreateWindow(ui::Window* pOwner) { return ui::Dialog::Create(pOwner); }

 private:
  ui::Window* owner_ = nullptr;
  BOOL ownerDisabled_ = FALSE;
};

}  // namespace maint
