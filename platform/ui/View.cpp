/*
 * Keeps a view's picture in a 32-bit bitmap, the store, which drawing reaches through dc_ and
 * which is copied to the widget when Qt paints. Invalidation only gathers bounds and an erase
 * flag; PaintPending later runs OnEraseBkgnd if asked, then OnPrepareDC and OnDraw, from a Qt
 * paint or from UpdateWindow. Scrolling moves the pixels inside the store and invalidates the
 * strips it uncovers. ScrollView sits on top: it turns the document's size into bar ranges, and
 * bar codes and wheel turns into positions.
 */
#include "platform/ui/View.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowHost.h"

namespace ui {
namespace {

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
// Rectangles that do not meet give right <= left or bottom <= top, which Empty recognises.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

View::View() : dc_(plat::CreateCompatibleDC(nullptr)) {}

View::~View() {
  if (document_) document_->RemoveView(this);
  // The widget goes first: a paint must not find the store gone.
  DestroyWindow();
  // The context lets the store go before the store is deleted.
  dc_.reset();
  store_.reset();
}

bool View::Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id) {
  if (!Window::Create(parent, rect, style, id)) return false;
  // Paint covers the exposed area from the store, so Qt need not clear it first.
  Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  // A view hears the pointer move with no button held too (position indicators, cursors).
  Widget()->setMouseTracking(true);
  const RECT c = GetClientRect();
  MakeStore(c.right, c.bottom);
  return true;
}

void View::SetDocument(Document* doc) {
  if (document_ == doc) return;
  if (document_) document_->RemoveView(this);
  if (doc) doc->AddView(this);
}

void View::OnUpdate(View*, intptr_t, void*) { Invalidate(true); }
void View::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

bool View::OnEraseBkgnd(plat::HDC dc) {
  plat::FillRect(dc, &clip_, RGB(0xFF, 0xFF, 0xFF));
  return true;
}

void View::OnActivateView(bool, View*, View*) {}
void View::OnPrepareDC(plat::HDC, PrintInfo*) {}

void View::MakeStore(int width, int height) {
  // A client area shrunk to nothing still gets a 1 by 1 store, so dc_ keeps a bitmap to draw on.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (store_ && store_->Width() == width && store_->Height() == height) return;
  plat::UniqueBitmap next(plat::CreateBitmap(width, height, 1, 32, nullptr));
  // If the new bitmap cannot be had, the old store stays selected and in use.
  if (!next) return;
  {
    // What was drawn stays where it was until OnDraw repaints it.
    plat::UniqueDC to(plat::CreateCompatibleDC(nullptr));
    plat::CSelectBitmap select(to.get(), next.get());
    // The rest is white: only what the old store does not cover is filled.
    const int keptWidth = store_ ? std::min(width, store_->Width()) : 0;
    const int keptHeight = store_ ? std::min(height, store_->Height()) : 0;
    // The two parts do not overlap. Growing from 100x80 to 120x90 keeps 100x80 and fills
    // {100,0,120,80} and {0,80,120,90}.
    const RECT right{keptWidth, 0, width, keptHeight}, below{0, keptHeight, width, height};
    if (keptWidth < width) plat::FillRect(to.get(), &right, RGB(0xFF, 0xFF, 0xFF));
    if (keptHeight < height) plat::FillRect(to.get(), &below, RGB(0xFF, 0xFF, 0xFF));
    if (store_) plat::BitBlt(to.get(), 0, 0, keptWidth, keptHeight, dc_.get(), 0, 0, plat::SRCCOPY);
  }
  // Selecting the new bitmap makes dc_ let go of the old one, which the next line deletes.
  plat::SelectObject(dc_.get(), next.get());
  store_ = std::move(next);
}

plat::HDC View::WindowDC() {
  // update() only queues a paint, so it can be asked for before the caller has drawn: the paint
  // comes later and shows the result.
  if (Widget()) Widget()->update();
  return dc_.get();
}

void View::AddInvalid(const RECT& r, bool erase) {
  const RECT c = GetClientRect();
  const RECT clipped = Intersect(r, c);
  if (Empty(clipped)) return;
  // One bounding rectangle is kept, not a list: {0,0,10,10} and {50,50,60,60} become {0,0,60,60}.
  // An erase asked for once holds for the whole of it until the next paint.
  invalidRect_ = invalid_ ? Union(invalidRect_, clipped) : clipped;
  invalid_ = true;
  erase_ = erase_ || erase;
  // OnDraw may draw beyond the invalid bounds: the whole store is shown again.
  if (Widget()) Widget()->update();
}

void View::Invalidate(bool erase) { AddInvalid(GetClientRect(), erase); }

void View::InvalidateRect(const RECT* r, bool erase) {
  if (!r) return Invalidate(erase);
  AddInvalid(*r, erase);
}

void View::PaintPending() {
  if (!invalid_ || !store_) return;
  // Cleared before the handlers run, so that an Invalidate made inside OnDraw starts a new pending
  // area instead of being lost. erase_ is cleared before OnDraw for the same reason.
  invalid_ = false;
  clip_ = invalidRect_;
  if (erase_) OnEraseBkgnd(dc_.get());
  erase_ = false;
  OnPrepareDC(dc_.get(), nullptr);
  OnDraw(dc_.get());
  // Outside a paint the clip spans the whole store, so OnEraseBkgnd called then fills all of it.
  clip_ = RECT{0, 0, store_->Width(), store_->Height()};
}

void View::UpdateWindow() {
  // Done first because repaint() does nothing for a hidden widget; the store is brought up to date
  // either way.
  PaintPending();
  if (Widget()) Widget()->repaint();
}

void View::ScrollWindow(int dx, int dy, bool invalidate) {
  if (!store_) return;
  plat::CBitmap& bm = *store_;
  const int w = bm.Width(), h = bm.Height();
  // Nothing of the old picture would remain in sight, so there are no pixels to move.
  if (std::abs(dx) >= w || std::abs(dy) >= h) {
    if (invalidate) Invalidate(true);
    return;
  }
  // Four bytes a pixel. With w = 100 and dx = -10, 90 pixels (360 bytes) move from column 10 to
  // column 0. Source and target overlap in the same row when dy is 0, hence memmove.
  const size_t rowBytes = static_cast<size_t>(w - std::abs(dx)) * 4;
  const int srcX = dx < 0 ? -dx : 0, dstX = dx > 0 ? dx : 0;
  auto moveRow = [&](int y) { std::memmove(bm.Row(y + dy) + dstX * 4, bm.Row(y) + srcX * 4, rowBytes); };
  // Moving down starts at the bottom row and moving up at the top one, so a row is read before it
  // is overwritten.
  if (dy > 0)
    for (int y = h - 1 - dy; y >= 0; --y) moveRow(y);
  else
    for (int y = -dy; y < h; ++y) moveRow(y);
  // The pending invalid bounds move with the pixels.
  if (invalid_) invalidRect_ = Intersect(RECT{0, 0, w, h}, RECT{invalidRect_.left + dx, invalidRect_.top + dy, invalidRect_.right + dx, invalidRect_.bottom + dy});
  // The uncovered strips: with w = 100 and dx = -10 it is {90,0,100,h}. A diagonal move adds two,
  // joined into one bounding rectangle.
  if (invalidate) {
    if (dx > 0) AddInvalid(RECT{0, 0, dx, h}, true);
    if (dx < 0) AddInvalid(RECT{w + dx, 0, w, h}, true);
    if (dy > 0) AddInvalid(RECT{0, 0, w, dy}, true);
    if (dy < 0) AddInvalid(RECT{0, h + dy, w, h}, true);
  }
  if (Widget()) Widget()->update();
}

bool View::Paint(QEvent* event) {
  PaintPending();
  if (!store_) return true;
  auto* pe = static_cast<QPaintEvent*>(event);
  const plat::CBitmap& bm = *store_;
  // Wraps the store's memory without a copy. Store and widget pixels match one to one, so the
  // exposed rectangle serves as both source and target.
  const QImage image(bm.Row(0), bm.Width(), bm.Height(), static_cast<qsizetype>(bm.Stride()), QImage::Format_RGB32);
  QPainter painter(Widget());
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect r = pe->rect().intersected(QRect(0, 0, bm.Width(), bm.Height()));
  painter.drawImage(r.topLeft(), image, r);
  return true;
}

void View::FitStore() {
  const RECT c = GetClientRect();
  MakeStore(c.right, c.bottom);
}

void View::Resized() {
  const RECT c = GetClientRect();
  // The store fits the new size before OnSize runs, so a handler may draw at once.
  MakeStore(c.right, c.bottom);
  LayoutScrollBars();
  Invalidate(true);
  OnSize(0, c.right, c.bottom);
}

void View::WindowProc(Message& m) {
  // Activated before the message is handled, so the button handlers already run in the active
  // view.
  if ((m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) && frame_)
    frame_->SetActiveView(this);
  Window::WindowProc(m);
}

// ScrollView

void ScrollView::SetScrollSizes(SIZE total, SIZE page, SIZE line) {
  total_ = total;
  page_ = page;
  line_ = line;
  UpdateBars();
}

POINT ScrollView::GetScrollPosition() const { return POINT{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)}; }

void ScrollView::UpdateBars() {
  if (!IsCreated()) return;
  // Whether a bar shows depends on the client size, which the other bar reduces.
  const RECT outer{0, 0, Widget()->width(), Widget()->height()};
  // With 200x100 outside, bars 16 thick and a total of 250x90, the width needs a horizontal bar;
  // that leaves 84 of height, less than 90, so a vertical one follows. One pass is enough, as a
  // bar added here means the other already shows.
  bool h = total_.cx > outer.right, v = total_.cy > outer.bottom;
  if (h && !v) v = total_.cy > outer.bottom - GetMetrics().hScrollHeight;
  if (v && !h) h = total_.cx > outer.right - GetMetrics().vScrollWidth;
  const POINT before = GetScrollPosition();
  ShowScrollBar(SB_HORZ, h);
  ShowScrollBar(SB_VERT, v);
  FitStore();
  const RECT c = GetClientRect();
  // The range ends at the last pixel and the page is the client size, as Windows scroll bars
  // expect: a total of 250 with a client of 184 gives 0 to 249, and 66 as the last useful
  // position.
  SetScrollRange(SB_HORZ, 0, h ? total_.cx - 1 : 0);
  SetScrollPage(SB_HORZ, h ? c.right : 0);
  SetScrollRange(SB_VERT, 0, v ? total_.cy - 1 : 0);
  SetScrollPage(SB_VERT, v ? c.bottom : 0);
  // Set again under the new limits; a direction without a bar returns to 0. If that moved the
  // position, the store shows the wrong part and is redrawn.
  SetScrollPos(SB_HORZ, h ? before.x : 0);
  SetScrollPos(SB_VERT, v ? before.y : 0);
  const POINT after = GetScrollPosition();
  if (after.x != before.x || after.y != before.y) Invalidate(true);
}

void ScrollView::ScrollToPosition(POINT pt) {
  const POINT before = GetScrollPosition();
  SetScrollPos(SB_HORZ, pt.x);
  SetScrollPos(SB_VERT, pt.y);
  // Read back because the bars may not take the position as given: the pixels must move by what
  // really changed. They move the other way, so going from 0 to 20 scrolls by -20.
  const POINT after = GetScrollPosition();
  if (after.x != before.x || after.y != before.y) ScrollWindow(before.x - after.x, before.y - after.y, true);
}

int ScrollView::Scrolled(int bar, uint32_t code, int pos) const {
  const RECT c = GetClientRect();
  const int client = bar == SB_HORZ ? c.right : c.bottom;
  int page = bar == SB_HORZ ? page_.cx : page_.cy;
  // Without a page size, nine tenths of the client area, divided first: 205 gives 20 * 9 = 180,
  // and a line then defaults to 18.
  if (page <= 0) page = std::max(1, client / 10 * 9);
  int line = bar == SB_HORZ ? line_.cx : line_.cy;
  if (line <= 0) line = std::max(1, page / 10);
  const int cur = GetScrollPos(bar);
  switch (code) {
    case SB_LINEUP: return cur - line;
    case SB_LINEDOWN: return cur + line;
    case SB_PAGEUP: return cur - page;
    case SB_PAGEDOWN: return cur + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return bar == SB_HORZ ? total_.cx : total_.cy;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return pos;
    default: return cur;
  }
}

void ScrollView::OnHScroll(uint32_t code, int pos) {
  if (code == SB_ENDSCROLL) return;
  ScrollToPosition(POINT{Scrolled(SB_HORZ, code, pos), GetScrollPos(SB_VERT)});
}

void ScrollView::OnVScroll(uint32_t code, int pos) {
  if (code == SB_ENDSCROLL) return;
  ScrollToPosition(POINT{GetScrollPos(SB_HORZ), Scrolled(SB_VERT, code, pos)});
}

bool ScrollView::OnMouseWheel(uint32_t, int delta, POINT) {
  // Without a vertical bar the wheel is reported as not handled.
  if (!IsScrollBarShown(SB_VERT)) return false;
  int line = line_.cy > 0 ? line_.cy : std::max(1, GetClientRect().bottom / 100);
  // A wheel notch is 120: with wheelLines 3 and a line of 20, a delta of -120 gives -3 lines and
  // moves the position 60 down.
  const int lines = delta * GetMetrics().wheelLines / 120;
  ScrollToPosition(POINT{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT) - lines * line});
  return true;
}

void ScrollView::OnSize(uint32_t, int, int) { UpdateBars(); }

}  // namespace ui
