#pragma once
// The tab control of the scan dialog's pages (control 5101). Each tab carries its page window as
// the item's parameter, so a page's index is its tab index in the order of adding. The pages are
// children of the scan dialog: the control only places them over its display area and shows or
// hides them.

#include <string>

#include "platform/ui/Dialog.h"

namespace scan {

class CScanOptionTabCtrl : public ui::Control {
 public:
  int AddPage(ui::Window& page, const std::string& title);
  // The title from the string table (empty when missing).
  int AddPage(ui::Window& page, int titleId);
  // The tab index of `page`, -1 when it is none of the pages.
  int FindPage(const ui::Window* page) const;
  void SelectPage(int index);
  // The selection-change notification, reflected by the dialog.
  void OnSelChange();
  // A close reaching the control goes to the scan dialog.
  bool OnClose() override;

  int m_nCurPage = 0;
  int m_nPageCount = 0;

 private:
  ui::Window* PageAt(int index) const;
};

}  // namespace scan
