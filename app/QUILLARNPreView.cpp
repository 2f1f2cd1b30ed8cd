/*
 * Shows the pages of a document as a scrolling grid and turns mouse input into changes of the
 * document's selection and current page. RecalcLayout derives the column count that placement, hit
 * testing, drawing and scrolling share, so it has to run after a change of client width or page
 * count. Cell geometry is in scrolled coordinates: the mouse handlers add the scroll position to a
 * point, and drawing subtracts it from a box. A left click changes the document first, then
 * notifies the views, then has the palette tool filled again.
 */
#include "app/QUILLARNPreView.h"

#include <algorithm>
#include <string>

#include "app/CommandIds.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "image/Dib.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Text.h"

namespace kelda {
namespace {

// Equals the cell side of 120 less two margins of 20, which is the side of the box
// GetThumbnailRect returns; change them together.
constexpr int kThumbnailSide = 80;
constexpr int kNumberGap = 8;

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// The amounts are per side and point outwards; a negative one pulls that side in.
RECT Inflate(RECT r, int dl, int dt, int dr, int db) { return RECT{r.left - dl, r.top - dt, r.right + dr, r.bottom + db}; }

}  // namespace

CQUILLARNPreView::CQUILLARNPreView() = default;
CQUILLARNPreView::~CQUILLARNPreView() = default;

bool CQUILLARNPreView::Create(ui::Window* parent, const RECT& rect, uint32_t id) {
  return ui::View::Create(parent, rect, ui::WS_VISIBLE, id);
}

const ui::MenuTable& CQUILLARNPreView::ContextMenu() {
  static const ui::MenuTable menu = {
      {ID_PAGE_CUT, "切り取り(&T)", {}},
      {ID_PAGE_COPY, "コピー(&C)", {}},
      {0,
       "貼り付け(&P)",
       {{ID_PAGE_PASTE_BEFORE, "前へ(&B)", {}},
        {ID_PAGE_PASTE_AFTER, "後ろへ(&A)", {}},
        {ID_PAGE_PASTE_NEW, "新規ウィンドウ(&W)", {}}}},
      {ID_PAGE_DELETE, "削除(&E)", {}},
      {ID_PAGE_SAVE, "保存(&S)...", {}},
      {0, "", {}},
      {0, "挿入(&N)", {{ID_PAGE_INSERT_SCAN, "スキャナから(&S)...", {}}, {ID_PAGE_INSERT_FILE, "ファイルから(&F)...", {}}}},
      {0, "追加(&A)", {{ID_PAGE_APPEND_SCAN, "スキャナから(&S)...", {}}, {ID_PAGE_APPEND_FILE, "ファイルから(&F)...", {}}}},
  };
  return menu;
}

// Without a document the count is 0: the layout falls back to one row and HitTest refuses every
// point.
int CQUILLARNPreView::PageCount() const { return document_ ? document_->GetPageCount() : 0; }

void CQUILLARNPreView::OnInitialUpdate() { ui::ScrollView::OnInitialUpdate(); }

void CQUILLARNPreView::RecalcLayout() {
  // A vertical bar that comes or goes changes the client width, and with it the columns.
  for (int pass = 0; pass < 2; ++pass) {
    const int width = GetClientRect().right;
    m_nColumns = std::max(1, width / m_sizeCell.cx);
    // Rounds up: 7 pages in 3 columns need (7 + 2) / 3 = 3 rows.
    m_nRows = std::max(1, (PageCount() + m_nColumns - 1) / m_nColumns);
    SetScrollSizes(SIZE{m_sizeCell.cx * m_nColumns - 1, m_nRows * m_sizeCell.cy + m_nMarginY - 1}, m_sizeCell);
    // A second pass runs if the new client width gives another column count; the limit of two
    // stops a layout that would flip between having the bar and not.
    if (std::max(1, GetClientRect().right / m_sizeCell.cx) == m_nColumns) break;
  }
}

RECT CQUILLARNPreView::GetThumbnailRect(int index) const {
  // The column count is 0 until the first RecalcLayout and would divide by zero.
  const int columns = std::max(1, m_nColumns);
  RECT r;
  // Page 4 in 3 columns sits in column 1 of row 1: its box runs from 140 to 220 both ways.
  r.left = (index % columns) * m_sizeCell.cx + m_nMarginX;
  r.right = r.left + m_sizeCell.cx - 2 * m_nMarginX;
  r.top = (index / columns) * m_sizeCell.cy + m_nMarginY;
  r.bottom = r.top + m_sizeCell.cy - 2 * m_nMarginY;
  return r;
}

BOOL CQUILLARNPreView::HitTest(int x, int y, int* index) const {
  // Negative coordinates are refused here because integer division would round them into the first
  // row or column.
  if (x < 0 || y < 0 || m_nColumns <= 0) return FALSE;
  const int i = (y / m_sizeCell.cy) * m_nColumns + x / m_sizeCell.cx;
  if (i >= PageCount()) return FALSE;
  // The box also catches points right of the last column: with 3 columns, x = 380 and y = 50 give
  // index 3, whose box lies one row further down.
  const RECT r = GetThumbnailRect(i);
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return FALSE;
  if (index) *index = i;
  return TRUE;
}

void CQUILLARNPreView::OnUpdate(ui::View* sender, intptr_t hint, void* object) {
  // Comes first because the page count may have changed and the scroll below divides by the column
  // count.
  RecalcLayout();
  // The grid follows page changes made in the main view. This pane's own clicks notify with a null
  // sender, which fails the cast, so the grid does not jump under the mouse.
  if (document_ && dynamic_cast<CQUILLARNView*>(sender) && IsScrollBarShown(ui::SB_VERT)) {
    const int current = std::max(0, document_->GetCurrentPage());
    ScrollToPosition(POINT{0, (current / m_nColumns) * m_sizeCell.cy});
  }
  ui::ScrollView::OnUpdate(sender, hint, object);
}

void CQUILLARNPreView::OnSize(uint32_t type, int cx, int cy) {
  ui::ScrollView::OnSize(type, cx, cy);
  RecalcLayout();
  Invalidate(true);
  UpdateWindow();
}

bool CQUILLARNPreView::OnEraseBkgnd(plat::HDC dc) {
  alignas(4) const RECT client = GetClientRect();
  plat::FillRect(dc, &client, kBackground);
  return true;
}

void CQUILLARNPreView::OnDraw(plat::HDC dc) {
  if (!document_) return;
  const POINT scroll = GetScrollPosition();
  const RECT client = GetClientRect();
  // The division comes first on purpose: scroll 250 is row 2, so with 3 columns drawing starts at
  // page index 6.
  const int first = scroll.y / m_sizeCell.cy * m_nColumns;
  const int end = std::min(PageCount(), ((scroll.y + client.bottom) / m_sizeCell.cy + 1) * m_nColumns);
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  for (int i = first; i < end; ++i) {
    alignas(4) const RECT box = Offset(GetThumbnailRect(i), -scroll.x, -scroll.y);
    const BOOL selected = document_->IsPageSelected(i);
    plat::FillRect(dc, &box, workspace);
    // Drawn before the number's colours are chosen: a bilevel thumbnail takes the context's text
    // and background colours for its two values.
    if (img::CDib* dib = document_->GetPage(i).m_pDib.get()) {
      dib->SetThumbnailSize(kThumbnailSide);
      dib->DrawThumbnail(dc, POINT{box.left, box.top});
    }
    const COLORREF text = plat::SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const COLORREF back = plat::SetBkColor(dc, selected ? kSelection : kBackground);
    ui::TextOut(dc, box.left, box.bottom + kNumberGap, std::to_string(i + 1));
    plat::FrameRectangle(dc, Inflate(box, 1, 1, 1, 1), RGB(0, 0, 0), plat::R2_COPYPEN);
    if (selected) {
      // The frame's rectangle (the box extended by 4 and 5) drawn with a 2-pixel pen, which
      // covers the outline and the pixels just above and left of it: a band between the box
      // grown by 3 and by 5 on every side.
      const RECT frame = Inflate(box, 4, 4, 5, 5);
      // For a box from 0 to 80 the frame is -4 to 85, and the two outlines are -5 to 85 and -4 to
      // 84, one nested in the other.
      plat::FrameRectangle(dc, Inflate(frame, 1, 1, 0, 0), kSelection, plat::R2_COPYPEN);
      plat::FrameRectangle(dc, Inflate(frame, 0, 0, -1, -1), kSelection, plat::R2_COPYPEN);
    }
    // Restored inside the loop, or the next page's bilevel thumbnail would be drawn in this
    // number's colours.
    plat::SetTextColor(dc, text);
    plat::SetBkColor(dc, back);
  }
}

void CQUILLARNPreView::WindowProc(ui::Message& msg) { ui::Window::WindowProc(msg); }

void CQUILLARNPreView::OnLButtonDown(uint32_t flags, POINT pt) {
  const POINT scroll = GetScrollPosition();
  int hit = -1;
  // A click in a gap, on a number or past the last page leaves the selection alone.
  if (!document_ || !HitTest(pt.x + scroll.x, pt.y + scroll.y, &hit)) return ui::ScrollView::OnLButtonDown(flags, pt);
  CQUILLARNDoc& doc = *document_;
  ui::Document* views = GetDocument();
  auto update = [views](intptr_t hint) {
    if (views) views->UpdateAllViews(nullptr, hint);
  };
  const int selected = doc.m_nSelectedCount;
  const int current = doc.GetCurrentPage();
  if (flags & ui::MK_SHIFT) {
    // Without a current page the range starts at the first page.
    const int from = std::max(0, current);
    doc.ClearSelection();
    for (int i = std::min(from, hit); i <= std::max(from, hit); ++i) doc.SetPageSelected(i, TRUE);
    // GoToPage is not called for a range, so kHintPageChanged, which makes the main view refit its
    // zoom, is not sent.
    update(kHintPageNumber);
  } else if (flags & ui::MK_CONTROL) {
    if (selected >= 2) {
      doc.SetPageSelected(hit, !doc.IsPageSelected(hit));
      int target = hit;
      // With pages 2 and 5 selected, a Ctrl click on 5 leaves one page selected, and the loop
      // makes page 2 the current one.
      if (doc.m_nSelectedCount <= 1)
        for (int i = 0; i < doc.GetPageCount(); ++i)
          if (doc.IsPageSelected(i)) {
            target = i;
            break;
          }
      doc.GoToPage(target);
      update(kHintPageChanged);
    } else if (hit != current) {
      doc.SetPageSelected(hit, TRUE);
      doc.GoToPage(hit);
      update(kHintPageChanged);
    }
  } else {
    if (selected > 1) {
      doc.ClearSelection();
      // Without this, a click on the page that was already current would compare equal below and
      // leave it unselected.
      doc.GoToPage(-1);
    }
    if (hit != doc.GetCurrentPage()) {
      if (doc.GetCurrentPage() >= 0) doc.SetPageSelected(doc.GetCurrentPage(), FALSE);
      doc.SetPageSelected(hit, TRUE);
      doc.GoToPage(hit);
      update(kHintPageChanged);
    }
  }
  RefreshPaletteTool();
  ui::ScrollView::OnLButtonDown(flags, pt);
}

void CQUILLARNPreView::RefreshPaletteTool() {
  IViewHost* host = GetViewHost();
  if (!host) return;
  // Read before the binding is dropped, since the refill needs the view.
  CQUILLARNView* bound = host->GetPaletteToolView();
  // Dropping the binding first makes the tool fill itself again for the same view.
  host->SetPaletteToolView(nullptr);
  if (bound && host->IsPaletteToolShown()) host->UpdatePaletteTool(bound, TRUE);
}

void CQUILLARNPreView::OnRButtonDown(uint32_t flags, POINT pt) {
  const POINT scroll = GetScrollPosition();
  int hit = -1;
  // With several pages selected the right button keeps them, so that the menu's commands can act
  // on the whole selection.
  if (document_ && HitTest(pt.x + scroll.x, pt.y + scroll.y, &hit) && document_->m_nSelectedCount == 1 &&
      hit != document_->GetCurrentPage()) {
    CQUILLARNDoc& doc = *document_;
    if (doc.GetCurrentPage() >= 0) doc.SetPageSelected(doc.GetCurrentPage(), FALSE);
    doc.SetPageSelected(hit, TRUE);
    doc.GoToPage(hit);
    if (ui::Document* views = GetDocument()) views->UpdateAllViews(nullptr, kHintPageChanged);
  }
  ui::ScrollView::OnRButtonDown(flags, pt);
}

void CQUILLARNPreView::OnContextMenu(POINT screen) {
  const bool keyboard = screen.x == -1 && screen.y == -1;
  const POINT client = ScreenToClient(screen);
  const POINT scroll = GetScrollPosition();
  if (!HitTest(client.x + scroll.x, client.y + scroll.y, nullptr)) return;
  const POINT at = keyboard ? ClientToScreen(POINT{5, 5}) : screen;
  // The items are the main view's page commands: they go the way of the frame's menus.
  ui::Route route;
  if (ui::MdiChild* child = GetParentFrame()) {
    if (ui::MdiFrame* frame = child->GetMdiFrame()) {
      // Activated before the route is taken, so that the commands reach this window's page and not
      // that of another child.
      if (frame->MDIGetActive() != child) frame->MDIActivate(*child);
      route = frame->CommandRoute();
    } else {
      route = child->CommandRoute();
    }
  } else {
    route.push_back(this);
  }
  ui::TrackPopupMenu(ContextMenu(), at, route);
}

}  // namespace kelda
