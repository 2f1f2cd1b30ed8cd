#include "scan/pages/ScanOptionTabCtrl.h"

#include "platform/ui/ControlItems.h"
#include "scan/ScanStrings.h"

namespace scan {

int CScanOptionTabCtrl::AddPage(ui::Window& page, const std::string& title) {
  const int index = ui::InsertTabItem(*this, m_nPageCount, title, reinterpret_cast<intptr_t>(&page));
  if (index < 0) return -1;
  // The display area, in the parent's client coordinates.
  ui::Window* parent = GetParent();
  const RECT screen = GetWindowRect();
  const POINT origin = parent ? parent->ScreenToClient(POINT{screen.left, screen.top}) : POINT{screen.left, screen.top};
  const RECT area = ui::TabDisplayRect(*this, GetClientRect());
  const RECT size = page.GetWindowRect();
  const int x = origin.x + area.left;
  const int y = origin.y + area.top;
  page.MoveWindow(RECT{x, y, x + (size.right - size.left), y + (size.bottom - size.top)});
  const bool first = m_nPageCount == 0;
  page.ShowWindow(first ? ui::SW_SHOW : ui::SW_HIDE);
  page.EnableWindow(first);
  ++m_nPageCount;
  return index;
}

int CScanOptionTabCtrl::AddPage(ui::Window& page, int titleId) {
  return AddPage(page, std::string(ScanStrings().Get(static_cast<uint32_t>(titleId))));
}

ui::Window* CScanOptionTabCtrl::PageAt(int index) const {
  return reinterpret_cast<ui::Window*>(ui::GetTabItemParam(*this, index));
}

int CScanOptionTabCtrl::FindPage(const ui::Window* page) const {
  const int count = ui::GetTabItemCount(*this);
  for (int i = 0; i < count; ++i)
    if (PageAt(i) == page) return i;
  return -1;
}

void CScanOptionTabCtrl::SelectPage(int index) {
  if (ui::Window* current = PageAt(m_nCurPage)) {
    current->ShowWindow(ui::SW_HIDE);
    current->EnableWindow(false);
  }
  ui::SetTabCurSel(*this, index);
  if (ui::Window* next = PageAt(index)) {
    next->ShowWindow(ui::SW_SHOW);
    next->EnableWindow(true);
    next->SetFocus();
  }
  m_nCurPage = index;
}

void CScanOptionTabCtrl::OnSelChange() {
  const int selected = ui::GetTabCurSel(*this);
  if (selected != m_nCurPage) SelectPage(selected);
}

bool CScanOptionTabCtrl::OnClose() {
  if (auto* dialog = dynamic_cast<ui::Dialog*>(GetParent())) ui::PostClose(*dialog);
  return false;
}

}  // namespace scan
