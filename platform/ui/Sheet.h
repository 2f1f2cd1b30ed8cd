#pragma once
// Property sheets: a dialog of pages behind tabs. Leaving a page asks it (OnKillActive, by
// default UpdateData(true)); a refusal keeps the sheet on it, on a tab change and on OK alike.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class QTabBar;

namespace ui {

class Sheet;

class SheetPage : public Dialog {
 public:
  explicit SheetPage(const DialogTemplate& tpl) : Dialog(tpl) {}
  virtual bool OnSetActive() { return true; }
  virtual bool OnKillActive() { return UpdateData(true); }
  // The sheet's OK, after the active page let go.
  void OnOK() override {}
  void OnCancel() override {}
  Sheet* GetSheet() const { return sheet_; }

 private:
  friend class Sheet;
  Sheet* sheet_ = nullptr;
};

class Sheet : public Dialog {
 public:
  static constexpr uint32_t kTabId = 0x3020;
  static constexpr uint32_t IDHELP = 9;
  Sheet(uint32_t id, std::string caption, Window* owner = nullptr);

  void AddPage(SheetPage& page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  SheetPage* GetPage(int index) const;
  int GetActiveIndex() const { return active_; }
  SheetPage* GetActivePage() const { return GetPage(active_); }
  // False when the active page refused to be left (or the new one to be shown).
  bool SetActivePage(int index);
  // Before DoModal: the page shown first.
  void SetStartPage(int index) { start_ = index; }
  // Before DoModal: a Help button (IDHELP) beside Cancel; a click asks OnHelpInfo(IDHELP).
  void SetHelpButton(bool on) { helpButton_ = on; }
  bool HasHelpButton() const { return helpButton_; }

  int DoModal() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  QWidget* Item(uint32_t id) const override;
  uint32_t FocusedItem() const override;

 private:
  bool ShowPage(int index);
  std::vector<SheetPage*> pages_;
  int active_ = -1;
  int start_ = 0;
  QTabBar* tabs_ = nullptr;
  bool switching_ = false;
  bool helpButton_ = false;
};

}  // namespace ui
