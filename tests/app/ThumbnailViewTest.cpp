// The page thumbnail view headless: its grid and hit test, the click rules over the document's
// selection, its pixels against thumbnails the test draws itself, the rows it draws, the palette
// tool's refresh and the page context menu.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <memory>
#include <set>
#include <vector>

#include "app/CommandIds.h"
#include "app/QUILLARNPreView.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Text.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CQUILLARNPreView;
using viewtest::ChartValue;
using viewtest::GreyImage;
using viewtest::ImageDoc;

// A grey page that counts how often it is drawn (its thumbnail is made by drawing it once).
class CountingDib : public img::CDib8Bpp {
 public:
  int DrawToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option) override {
    ++draws;
    return img::CDib8Bpp::DrawToScreen(dc, src, dest, rop, mode, option);
  }
  int draws = 0;
};

// The palette tool as the frame shows it: the view attached and what each refresh found.
class PaletteHost : public viewtest::RecordingHost {
 public:
  kelda::CQUILLARNView* GetPaletteToolView() const override { return attached; }
  void SetPaletteToolView(kelda::CQUILLARNView* view) override { attached = view; }
  bool IsPaletteToolShown() const override { return shown; }
  void UpdatePaletteTool(kelda::CQUILLARNView* view, BOOL attach) override {
    if (!attach) {  // the view goes (or is deactivated): the tool lets it go
      if (attached == view) attached = nullptr;
      return;
    }
    const bool refill = view != attached;
    if (attach) attached = view;
    const kelda::CQUILLARNDoc* doc = view->GetDocument();
    kinds.push_back(refill && doc->HasCurrentDib() ? doc->GetPage(doc->GetCurrentPage()).m_pDib->GetKindCode() : -1);
  }
  kelda::CQUILLARNView* attached = nullptr;
  bool shown = true;
  std::vector<int> kinds;
};

class ThumbnailView : public ::testing::Test {
 protected:
  ThumbnailView() { kelda::RegisterKeldaStrings(); }

  void AddPages(int n, int w = 64, int h = 48) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(doc.InsertPageInfo(doc.GetPageCount(), GreyImage(w, h, ChartValue), 0, 200));
      ++doc.m_nPageCount;
    }
  }
  void Show(int width, int height, POINT at = {0, 0}) {
    view = std::make_unique<CQUILLARNPreView>();
    view->SetImageDocument(&doc);
    view->SetDocument(&doc);
    ASSERT_TRUE(view->Create(nullptr, RECT{at.x, at.y, at.x + width, at.y + height}));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
    view->UpdateWindow();
  }
  // The document's state: selected pages (0-based) and the current page.
  void Select(std::set<int> pages, int current) {
    doc.ClearSelection();
    for (int p : pages) doc.SetPageSelected(p, TRUE);
    doc.m_nCurrentPage = current;
  }
  std::set<int> Selected() const {
    std::set<int> s;
    for (int i = 0; i < doc.GetPageCount(); ++i)
      if (doc.IsPageSelected(i)) s.insert(i);
    return s;
  }
  // A point inside the box of a page, in client coordinates.
  POINT In(int page) const {
    const RECT r = view->GetThumbnailRect(page);
    const POINT s = view->GetScrollPosition();
    return POINT{r.left + 10 - s.x, r.top + 10 - s.y};
  }

  ui::test::Harness h;
  PaletteHost host;
  ImageDoc doc;
  std::unique_ptr<CQUILLARNPreView> view;
};

TEST_F(ThumbnailView, LayoutAndHitTest) {
  // The window narrower than a cell keeps one column; an empty document one row.
  Show(100, 300);
  EXPECT_EQ(view->GetColumns(), 1);
  EXPECT_EQ(view->GetRows(), 1);
  AddPages(7);
  view->RecalcLayout();
  EXPECT_EQ(view->GetColumns(), 1);
  EXPECT_EQ(view->GetRows(), 7);

  Show(370, 500);
  EXPECT_EQ(view->GetColumns(), 3);
  EXPECT_EQ(view->GetRows(), 3);
  EXPECT_EQ(view->GetTotalSize().cx, 359);
  EXPECT_EQ(view->GetTotalSize().cy, 379);
  struct Case {
    POINT pt;
    int page;  // -1: nothing hit
  };
  const Case cases[] = {
      {{25, 25}, 0},   {{19, 25}, -1},  {{100, 25}, -1}, {{99, 99}, 0},   {{25, 100}, -1},
      {{140, 140}, 4}, {{260, 260}, -1}, {{380, 25}, -1}, {{25, 380}, -1},
  };
  // (260, 260) is cell 8, past the seventh page.
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(view->HitTest(c.pt.x, c.pt.y, &index) != FALSE, c.page >= 0) << c.pt.x << "," << c.pt.y;
    if (c.page >= 0) {
      EXPECT_EQ(index, c.page) << c.pt.x << "," << c.pt.y;
    }
  }
  // Right of the last column: (380, 25) would be cell 3 by the formula; its box is not hit.
  int index = -1;
  EXPECT_FALSE(view->HitTest(365, 25, &index));
}

TEST_F(ThumbnailView, ClickRules) {
  AddPages(8);
  Show(370, 400);
  struct Case {
    const char* what;
    std::set<int> selected;
    int current;
    uint32_t message;
    uint32_t flags;
    int page;
    std::set<int> wantSelected;
    int wantCurrent;
  };
  const Case cases[] = {
      {"plain on 7 with 2-5 selected", {1, 2, 3, 4}, 3, ui::WM_LBUTTONDOWN, 0, 6, {6}, 6},
      {"plain on another page", {0}, 0, ui::WM_LBUTTONDOWN, 0, 2, {2}, 2},
      {"ctrl on another page with one selected", {1}, 1, ui::WM_LBUTTONDOWN, ui::MK_CONTROL, 4, {1, 4}, 4},
      {"ctrl on the current page alone", {1}, 1, ui::WM_LBUTTONDOWN, ui::MK_CONTROL, 1, {1}, 1},
      {"ctrl on 3 with 1 and 3 selected", {0, 2}, 2, ui::WM_LBUTTONDOWN, ui::MK_CONTROL, 2, {0}, 0},
      {"ctrl on 5 with 1, 3, 5 selected", {0, 2, 4}, 0, ui::WM_LBUTTONDOWN, ui::MK_CONTROL, 4, {0, 2}, 4},
      {"ctrl adds to two selected", {0, 2}, 2, ui::WM_LBUTTONDOWN, ui::MK_CONTROL, 5, {0, 2, 5}, 5},
      {"shift from the current page", {5}, 5, ui::WM_LBUTTONDOWN, ui::MK_SHIFT, 2, {2, 3, 4, 5}, 5},
      {"shift with no current page", {}, -1, ui::WM_LBUTTONDOWN, ui::MK_SHIFT, 3, {0, 1, 2, 3}, -1},
      {"right on another page with one selected", {0}, 0, ui::WM_RBUTTONDOWN, 0, 3, {3}, 3},
      {"right with two selected", {0, 1}, 1, ui::WM_RBUTTONDOWN, 0, 3, {0, 1}, 1},
  };
  for (const Case& c : cases) {
    Select(c.selected, c.current);
    h.Mouse(*view, c.message, In(c.page), c.flags);
    EXPECT_EQ(Selected(), c.wantSelected) << c.what;
    EXPECT_EQ(doc.GetCurrentPage(), c.wantCurrent) << c.what;
    EXPECT_EQ(doc.m_nSelectedCount, int(c.wantSelected.size())) << c.what;
  }
  // Between boxes and right of the last column nothing changes.
  for (POINT pt : {POINT{10, 10}, POINT{110, 60}, POINT{365, 30}}) {
    Select({1}, 1);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, pt);
    EXPECT_EQ(Selected(), std::set<int>{1});
    EXPECT_EQ(doc.GetCurrentPage(), 1);
  }
}

// A white 1-bit page: its thumbnail shows the context's colours for its two values.
std::unique_ptr<img::CDib> WhiteMono(int w, int h) {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  auto dib = std::make_unique<img::CDibMono>();
  EXPECT_EQ(dib->Create(w, h, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

TEST_F(ThumbnailView, PixelsOfTheGrid) {
  // Pages 1 and 2 bilevel, 3 and 4 grey.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(doc.InsertPageInfo(i, i < 2 ? WhiteMono(64, 48) : GreyImage(64, 48, ChartValue), 0, 200));
    ++doc.m_nPageCount;
  }
  Select({1, 3}, 1);
  Show(370, 400);
  const plat::CBitmap& store = view->BackingStore();
  // The reference: the grey ground, each page's thumbnail drawn by the image model at its box,
  // the black frame, the selection's navy band and the number's cell.
  plat::UniqueBitmap want(plat::CreateBitmap(store.Width(), store.Height(), 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::CSelectBitmap sel(dc.get(), want.get());
  alignas(4) RECT all{0, 0, store.Width(), store.Height()};
  plat::FillRect(dc.get(), &all, RGB(192, 192, 192));
  for (int i = 0; i < 4; ++i) {
    const int col = i % 3, row = i / 3;
    alignas(4) const RECT box{col * 120 + 20, row * 120 + 20, col * 120 + 100, row * 120 + 100};
    EXPECT_EQ(view->GetThumbnailRect(i).left, box.left);
    EXPECT_EQ(view->GetThumbnailRect(i).top, box.top);
    plat::FillRect(dc.get(), &box, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
    auto dib = i < 2 ? WhiteMono(64, 48) : GreyImage(64, 48, ChartValue);
    dib->SetThumbnailSize(80);
    dib->DrawThumbnail(dc.get(), POINT{box.left, box.top});
    const bool selected = i == 1 || i == 3;
    const COLORREF text = plat::SetTextColor(dc.get(), selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const COLORREF back = plat::SetBkColor(dc.get(), selected ? RGB(0, 0, 128) : RGB(192, 192, 192));
    ui::TextOut(dc.get(), box.left, box.bottom + 8, std::to_string(i + 1));
    plat::SetTextColor(dc.get(), text);
    plat::SetBkColor(dc.get(), back);
    plat::FrameRectangle(dc.get(), RECT{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, 0, plat::R2_COPYPEN);
    if (selected)
      for (int d : {3, 4}) {
        alignas(4) RECT band{box.left - d - 1, box.top - d - 1, box.right + d + 1, box.bottom + d + 1};
        plat::FrameRectangle(dc.get(), band, RGB(0, 0, 128), plat::R2_COPYPEN);
      }
  }
  int diff = 0;
  for (int y = 0; y < store.Height(); ++y)
    for (int x = 0; x < store.Width(); ++x) diff += store.GetPixel(x, y) != want->GetPixel(x, y);
  EXPECT_EQ(diff, 0);
  // Spot checks that do not lean on the reference: the navy band of page 2 (box at 140, 20),
  // grey between it and the black frame, navy behind its number, grey behind page 1's.
  EXPECT_EQ(store.GetPixel(135, 60), RGB(0, 0, 128));
  EXPECT_EQ(store.GetPixel(136, 60), RGB(0, 0, 128));
  EXPECT_EQ(store.GetPixel(134, 60), RGB(192, 192, 192));
  EXPECT_EQ(store.GetPixel(137, 60), RGB(192, 192, 192));
  EXPECT_EQ(store.GetPixel(139, 60), RGB(0, 0, 0));
  EXPECT_EQ(store.GetPixel(224, 60), RGB(0, 0, 128));
  EXPECT_EQ(store.GetPixel(223, 60), RGB(0, 0, 128));
  EXPECT_EQ(store.GetPixel(222, 60), RGB(192, 192, 192));
  EXPECT_EQ(store.GetPixel(60, 103), RGB(192, 192, 192));
  EXPECT_EQ(store.GetPixel(60, 135), RGB(0, 0, 128));  // page 4, selected, below page 1
  EXPECT_EQ(store.GetPixel(60, 115), RGB(192, 192, 192));
  // The white bilevel pages stay white in their thumbnails, selected or not.
  EXPECT_EQ(store.GetPixel(60, 60), RGB(255, 255, 255));
  EXPECT_EQ(store.GetPixel(180, 60), RGB(255, 255, 255));
  int navyBehindNumber = 0;
  for (int x = 140; x < 150; ++x) navyBehindNumber += store.GetPixel(x, 108) == RGB(0, 0, 128);
  EXPECT_GT(navyBehindNumber, 0);
  for (int x = 20; x < 30; ++x) EXPECT_NE(store.GetPixel(x, 108), RGB(0, 0, 128));
}

TEST_F(ThumbnailView, DrawsOnlyTheRowsInView) {
  std::vector<CountingDib*> pages;
  for (int i = 0; i < 30; ++i) {
    auto dib = viewtest::GreyImageOf<CountingDib>(32, 32, ChartValue);
    pages.push_back(dib.get());
    ASSERT_TRUE(doc.InsertPageInfo(i, std::move(dib), 0, 200));
    ++doc.m_nPageCount;
  }
  // Three columns, 250 pixels high: rows 0 to 2 show.
  Show(370 + ui::GetMetrics().vScrollWidth, 250);
  ASSERT_EQ(view->GetColumns(), 3);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(pages[i]->draws > 0, i < 9) << i;
  // Scrolled down by four rows: rows 4 to 6 are drawn, rows 0 to 2 keep their thumbnails.
  for (CountingDib* p : pages) p->draws = 0;
  view->ScrollToPosition(POINT{0, 480});
  view->Invalidate(true);
  view->UpdateWindow();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(pages[i]->draws > 0, i >= 12 && i < 21) << i;
  // An update from a main view brings the current page's row to the top.
  doc.m_nCurrentPage = 25;
  kelda::CQUILLARNView sender;
  view->OnUpdate(&sender, kelda::kHintPageChanged, nullptr);
  EXPECT_EQ(view->GetScrollPosition().y, 8 * 120);
}

TEST_F(ThumbnailView, PaletteToolFollowsTheNewPage) {
  AddPages(2);
  // Page 2 is full colour.
  auto colour = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(colour->Create(16, 16, nullptr, 0, 0, 0, 0, 0, 0), 1);
  colour->EndAccess(1);
  doc.m_pages[1].m_pDib = std::move(colour);
  Select({0}, 0);
  Show(370, 300);
  kelda::CQUILLARNView mainView;
  mainView.SetImageDocument(&doc);
  host.attached = &mainView;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(1));
  ASSERT_EQ(host.kinds.size(), 1u);
  EXPECT_EQ(host.kinds[0], 4);
  EXPECT_EQ(host.attached, &mainView);
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(0));
  ASSERT_EQ(host.kinds.size(), 2u);
  EXPECT_EQ(host.kinds[1], 1);
  // Hidden, the tool is left alone; the binding still goes.
  host.shown = false;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, In(1));
  EXPECT_EQ(host.kinds.size(), 2u);
  EXPECT_EQ(host.attached, nullptr);
}

TEST_F(ThumbnailView, ContextMenuOnABoxOnly) {
  AddPages(3);
  Select({0}, 0);
  Show(370, 300, POINT{-60, -60});
  std::vector<uint32_t> shown;
  h.popup = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) shown.push_back(a->data().toUInt());
    return 0u;
  };
  // The grey area between boxes: no menu.
  view->OnContextMenu(view->ClientToScreen(POINT{110, 60}));
  EXPECT_TRUE(shown.empty());
  // On page 2's box: the page commands.
  view->OnContextMenu(view->ClientToScreen(In(1)));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), kelda::ID_PAGE_CUT);
  EXPECT_EQ(shown[1], kelda::ID_PAGE_COPY);
  // The menu key arrives as (-1, -1), which the view converts like any screen point: the window
  // lies so that it falls inside page 1's box. A mouse event at the same place in the grey gap
  // shows nothing.
  shown.clear();
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(50, 5), QPoint(-10, -55));
  QCoreApplication::sendEvent(view->Widget(), &mouse);
  EXPECT_TRUE(shown.empty());
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  QCoreApplication::sendEvent(view->Widget(), &key);
  EXPECT_FALSE(shown.empty());
}

}  // namespace
