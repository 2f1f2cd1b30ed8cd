/*
 * Shows several pages in one modal dialog with a tab bar and a shared row of buttons. DoModal
 * builds the template from the page sizes, OnInitDialog fills the tabs, and ShowPage creates a
 * page's window when it is first shown. A change of tab and a call from code both go through
 * SetActivePage, where the current page may refuse to be left. The switching_ flag marks tab
 * changes made by the sheet itself, so that they are not taken for the user's.
 */
#include "platform/ui/Sheet.h"

#include <QTabBar>
#include <QWidget>
#include <algorithm>

namespace ui {
namespace {
constexpr int kMargin = 7;
constexpr int kTabHeight = 14;
constexpr int kButton = 50;
constexpr int kButtonHeight = 14;
}  // namespace

Sheet::Sheet(uint32_t id, std::string caption, Window* owner) : Dialog(DialogTemplate{id, std::move(caption), 0, 0, {}}, owner) {}

void Sheet::AddPage(SheetPage& page) {
  // The sheet keeps only a pointer, so the page must outlive it. Pages have to be added before
  // DoModal, which takes sizes and tabs from this list.
  page.sheet_ = this;
  pages_.push_back(&page);
}

SheetPage* Sheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int Sheet::DoModal() {
  int cx = 0, cy = 0;
  for (SheetPage* p : pages_) {
    cx = std::max(cx, p->Template().cx);
    cy = std::max(cy, p->Template().cy);
  }
  DialogTemplate& t = MutableTemplate();
  // The largest page sets the size: 200 x 100 units give a sheet of 214 x 156. The page area
  // starts at 28 and ends at 128, and the buttons start at 135, one margin below.
  t.cx = cx + 2 * kMargin;
  t.cy = cy + 3 * kMargin + kTabHeight + kButtonHeight + kMargin;
  const int buttonsTop = t.cy - kMargin - kButtonHeight;
  // The buttons line up from the right edge: [OK] [Cancel] ([Help]).
  const int buttons = helpButton_ ? 3 : 2;
  // In that sheet with two buttons the left edges are 103 and 157: each is 50 wide, with 4 between
  // them and the margin of 7 at the right.
  auto buttonLeft = [&](int index) { return t.cx - kMargin - (buttons - index) * kButton - (buttons - 1 - index) * 4; };
  t.controls = {
      {kTabId, ControlKind::Tab, "", RECT{kMargin, kMargin, cx, kTabHeight}, 0},
      {IDOK, ControlKind::DefPush, "OK", RECT{buttonLeft(0), buttonsTop, kButton, kButtonHeight}, 0},
      {IDCANCEL, ControlKind::Push, "キャンセル", RECT{buttonLeft(1), buttonsTop, kButton, kButtonHeight}, 0},
  };
  if (helpButton_) t.controls.push_back({IDHELP, ControlKind::Push, "ヘルプ", RECT{buttonLeft(2), buttonsTop, kButton, kButtonHeight}, 0});
  active_ = -1;
  const int result = Dialog::DoModal();
  active_ = -1;
  tabs_ = nullptr;
  return result;
}

bool Sheet::OnInitDialog() {
  tabs_ = ItemAs<QTabBar>(kTabId);
  if (tabs_) {
    switching_ = true;
    for (SheetPage* p : pages_) tabs_->addTab(QString::fromStdString(p->Template().caption));
    switching_ = false;
    // Connected after the tabs are added, so the first tab becoming current does not switch pages.
    QObject::connect(tabs_, &QTabBar::currentChanged, tabs_, [this](int index) {
      if (switching_) return;
      if (!SetActivePage(index)) {
        // The page refused to be left: the tab goes back to it.
        switching_ = true;
        tabs_->setCurrentIndex(active_);
        switching_ = false;
      }
    });
  }
  ShowPage(std::clamp(start_, 0, std::max(0, GetPageCount() - 1)));
  return true;
}

bool Sheet::ShowPage(int index) {
  SheetPage* page = GetPage(index);
  if (!page) return false;
  // Pages never visited get no window, and OnOK and OnCancel pass them over.
  if (!page->IsCreated()) {
    page->CreateChild(Widget());
    const RECT r = DialogUnitsToPixels(RECT{kMargin, 2 * kMargin + kTabHeight, page->Template().cx, page->Template().cy});
    page->MoveWindow(r);
  }
  // Asked before anything is hidden: if the page declines, the previous one stays visible and
  // active_ is unchanged.
  if (!page->OnSetActive()) return false;
  for (SheetPage* p : pages_)
    if (p != page && p->Widget()) p->Widget()->hide();
  page->Widget()->show();
  active_ = index;
  if (tabs_ && tabs_->currentIndex() != index) {
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
  }
  return true;
}

bool Sheet::SetActivePage(int index) {
  if (index == active_) return true;
  if (!GetPage(index)) return false;
  // Before the window exists the choice is only remembered, and OnInitDialog shows that page.
  if (!IsCreated()) {
    start_ = index;
    return true;
  }
  if (SheetPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
  return ShowPage(index);
}

void Sheet::OnOK() {
  // A refusal keeps the sheet open before any page's OnOK has run. Only the active page is asked,
  // as SetActivePage asked the others when they were left.
  if (SheetPage* current = GetActivePage(); current && !current->OnKillActive()) return;
  for (SheetPage* p : pages_)
    if (p->IsCreated()) p->OnOK();
  EndDialog(IDOK);
}

void Sheet::OnCancel() {
  for (SheetPage* p : pages_)
    if (p->IsCreated()) p->OnCancel();
  EndDialog(IDCANCEL);
}

bool Sheet::OnCommand(uint32_t id, uint32_t code) {
  if (id == IDHELP && code == BN_CLICKED && helpButton_) {
    OnHelpInfo(IDHELP);
    return true;
  }
  // A notification of a page's control (sent to the sheet, as a test's driver does) goes to the
  // page that holds it.
  if (!Dialog::Item(id)) {
    // The active page comes first, because pages may use the same control id.
    if (SheetPage* p = GetActivePage(); p && p->Item(id)) return p->OnCommand(id, code);
    for (SheetPage* p : pages_)
      if (p->IsCreated() && p->Item(id)) return p->OnCommand(id, code);
  }
  return Dialog::OnCommand(id, code);
}

QWidget* Sheet::Item(uint32_t id) const {
  // The sheet's own controls win over those of the pages, then the active page over the other
  // created ones.
  if (QWidget* w = Dialog::Item(id)) return w;
  if (SheetPage* p = GetActivePage())
    if (QWidget* w = p->Item(id)) return w;
  for (SheetPage* p : pages_)
    if (p->IsCreated())
      if (QWidget* w = p->Item(id)) return w;
  return nullptr;
}

uint32_t Sheet::FocusedItem() const {
  // A result of 0 from the page means no focus there, and the sheet's own controls are asked.
  if (SheetPage* p = GetActivePage(); p && p->FocusedItem()) return p->FocusedItem();
  return Dialog::FocusedItem();
}

}  // namespace ui
