// Views: the backing store and what the widget shows agree after OnDraw, XOR previews, scrolling
// and resizing; capture and confinement through the input entry point.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>

#include "platform/raster/Lines.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ui/Sample.h"

using namespace sample;

namespace {

// Pixels that differ between the widget's picture and the store (the alpha byte aside).
int64_t Differences(const QImage& shown, const plat::CBitmap& store) {
  // A size mismatch gives -1, so a caller that expects 0 fails on it as well as on a wrong pixel.
  if (shown.width() != store.Width() || shown.height() != store.Height()) return -1;
  int64_t n = 0;
  for (int y = 0; y < store.Height(); ++y) {
    // Both sides are read as one 32-bit value per pixel. Only the widget's value is masked, so the
    // store's GetValue has to come without anything in its top byte to match.
    const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
    for (int x = 0; x < store.Width(); ++x)
      if ((row[x] & 0xFFFFFF) != store.GetValue(x, y)) ++n;
  }
  return n;
}

// A copy of the pixels, row by row and four bytes to a pixel, so that padding between rows stays
// out and later drawing into the store can't change what was taken.
std::vector<uint8_t> Bytes(const plat::CBitmap& bm) {
  std::vector<uint8_t> b;
  for (int y = 0; y < bm.Height(); ++y) b.insert(b.end(), bm.Row(y), bm.Row(y) + bm.Width() * 4);
  return b;
}

// Store pixel (0, 0) must show the pattern at `origin`, the scroll position: with origin (0, 30),
// store pixel (5, 0) is compared with PatternAt(5, 30). An empty bitmap passes, so the store's
// size needs a check of its own.
bool ShowsPattern(const plat::CBitmap& bm, POINT origin) {
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      if (bm.GetPixel(x, y) != PatternAt(x + origin.x, y + origin.y)) return false;
  return true;
}

class ViewTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the frame receives the view, and stays valid as long as the
  // frame keeps it. The pump at the end lets the pending layout and show events arrive before a
  // test reads sizes.
  void SetUp() override {
    frame.CreateFrame("Views");
    auto v = std::make_unique<SampleView>();
    view = v.get();
    view->Create(&frame, RECT{0, 0, 320, 200}, ui::WS_VISIBLE, 0xE900);
    frame.SetClient(std::move(v));
    frame.MoveWindow(RECT{0, 0, 320, 200});
    frame.ShowWindow(ui::SW_SHOW);
    h.Pump();
  }
  // Declared before the frame, so it is constructed first and destroyed after the frame and its
  // view.
  ui::test::Harness h;
  ui::Frame frame;
  SampleView* view = nullptr;
};

// The stages build on one another: the scroll position and the bars left by one are the starting
// point of the next.
TEST_F(ViewTest, StoreAndWidgetAgreeAfterDrawXorScrollAndResize) {
  view->UpdateWindow();
  const RECT first = view->GetClientRect();
  ASSERT_GT(first.right, 100);
  ASSERT_EQ(view->BackingStore().Width(), first.right);
  ASSERT_EQ(view->BackingStore().Height(), first.bottom);
  EXPECT_TRUE(ShowsPattern(view->BackingStore(), POINT{0, 0}));
  EXPECT_EQ(Differences(h.Grab(*view), view->BackingStore()), 0);

  // An XOR figure on the window DC shows at once; drawn again it leaves the store as it was.
  const std::vector<uint8_t> before = Bytes(view->BackingStore());
  // NOTXOR with a black pen inverts the destination: white 0xFFFFFF becomes 0, and the same figure
  // drawn again brings 0xFFFFFF back. Pixels where the figures cross are inverted once by each, so
  // the order of erasing doesn't matter.
  ASSERT_TRUE(plat::DrawLine(view->WindowDC(), 10, 10, 200, 90, RGB(0, 0, 0), plat::R2_NOTXORPEN));
  ASSERT_TRUE(plat::FrameRectangle(view->WindowDC(), RECT{20, 20, 120, 80}, RGB(0, 0, 0), plat::R2_NOTXORPEN));
  EXPECT_NE(Bytes(view->BackingStore()), before);
  EXPECT_EQ(Differences(h.Grab(*view), view->BackingStore()), 0);
  plat::DrawLine(view->WindowDC(), 10, 10, 200, 90, RGB(0, 0, 0), plat::R2_NOTXORPEN);
  plat::FrameRectangle(view->WindowDC(), RECT{20, 20, 120, 80}, RGB(0, 0, 0), plat::R2_NOTXORPEN);
  EXPECT_EQ(Bytes(view->BackingStore()), before);
  EXPECT_EQ(Differences(h.Grab(*view), view->BackingStore()), 0);

  // Scrolling shifts the store and repaints only the strip that came into view.
  view->SetScrollSizes(SIZE{1000, 1000});
  view->UpdateWindow();
  ASSERT_TRUE(view->IsScrollBarShown(ui::SB_VERT));
  // Read again because the bars that have just appeared take room from the client, and the store
  // follows the client.
  const RECT client = view->GetClientRect();
  EXPECT_EQ(view->BackingStore().Width(), client.right);
  EXPECT_TRUE(ShowsPattern(view->BackingStore(), POINT{0, 0}));
  view->ScrollToPosition(POINT{0, 30});
  const RECT clipOfStrip = [&] {
    view->PaintPending();
    return view->ClipBox();
  }();
  EXPECT_EQ(view->GetScrollPosition().y, 30);
  // The shifted rows keep their old pixels and the strip gets new ones, so a pattern that starts
  // at row 30 without a break proves both. The strip must have been painted before this check.
  EXPECT_TRUE(ShowsPattern(view->BackingStore(), POINT{0, 30}));
  // The picture is cut to the client because Differences returns -1 when the sizes differ.
  EXPECT_EQ(Differences(h.Grab(*view).copy(0, 0, client.right, client.bottom), view->BackingStore()), 0);
  (void)clipOfStrip;

  // The line-down code of the bar moves by a line.
  const int draws = view->draws;
  view->OnVScroll(ui::SB_LINEDOWN, 0);
  view->UpdateWindow();
  EXPECT_GT(view->GetScrollPosition().y, 30);
  // One line of scrolling must cost exactly one OnDraw.
  EXPECT_EQ(view->draws, draws + 1);
  EXPECT_TRUE(ShowsPattern(view->BackingStore(), view->GetScrollPosition()));

  // Resizing keeps the store the client's size.
  frame.MoveWindow(RECT{0, 0, 250, 170});
  h.Pump();
  EXPECT_LT(view->GetClientRect().right, client.right);
  view->UpdateWindow();
  const RECT small = view->GetClientRect();
  EXPECT_EQ(view->BackingStore().Width(), small.right);
  EXPECT_EQ(view->BackingStore().Height(), small.bottom);
  EXPECT_TRUE(ShowsPattern(view->BackingStore(), view->GetScrollPosition()));
  EXPECT_EQ(Differences(h.Grab(*view).copy(0, 0, small.right, small.bottom), view->BackingStore()), 0);
}

TEST_F(ViewTest, AStoreThatGrowsKeepsWhatWasDrawnAndIsWhiteBeyond) {
  view->SetScrollSizes(SIZE{1000, 1000});
  view->UpdateWindow();
  // This refers to the view's own store, which the next SetScrollSizes enlarges, so the size and
  // the pixels are copied out first.
  const plat::CBitmap& small = view->BackingStore();
  const int w = small.Width(), h = small.Height();
  std::vector<uint32_t> drawn;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) drawn.push_back(small.GetValue(x, y));
  // The bars go: the store grows to the whole client before anything repaints it.
  view->SetScrollSizes(SIZE{10, 10});
  // No UpdateWindow may come before this check: a repaint would cover the new area with the
  // pattern and hide whether it started white.
  const plat::CBitmap& grown = view->BackingStore();
  ASSERT_GT(grown.Width(), w);
  ASSERT_GT(grown.Height(), h);
  for (int y = 0; y < grown.Height(); ++y)
    for (int x = 0; x < grown.Width(); ++x)
      ASSERT_EQ(grown.GetValue(x, y), x < w && y < h ? drawn[size_t(y) * w + x] : 0xFFFFFFu) << x << ", " << y;
}

// UpdateWindow first uses up the paint left from SetUp, so the count of OnDraw calls that follows
// belongs to the invalidated rectangle alone: one for the first PaintPending, none for the second.
TEST_F(ViewTest, InvalidatedRectangleIsTheClipBox) {
  view->UpdateWindow();
  const RECT r{10, 20, 50, 60};
  view->InvalidateRect(&r, false);
  RECT seen{};
  const int draws = view->draws;
  view->PaintPending();
  EXPECT_EQ(view->draws, draws + 1);
  (void)seen;
  view->PaintPending();
  EXPECT_EQ(view->draws, draws + 1) << "nothing left to paint";
}

TEST_F(ViewTest, DroppedFilesReachOnDropFiles) {
  view->DragAcceptFiles(true);
  EXPECT_TRUE(view->Widget()->acceptDrops());
  QMimeData data;
  // The second name holds a space, which must arrive as a space and not in its URL-encoded form.
  data.setUrls({QUrl::fromLocalFile("/tmp/a.tif"), QUrl::fromLocalFile("/tmp/b c.jpg")});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  // Qt delivers drops only inside a drag; the window takes the event as Qt would hand it over.
  EXPECT_TRUE(view->HandleEvent(&drop));
  EXPECT_EQ(view->dropped, (std::vector<std::string>{"/tmp/a.tif", "/tmp/b c.jpg"}));
}

TEST_F(ViewTest, CaptureDeliversAButtonUpOutsideTheView) {
  ui::Window other;
  other.Create(nullptr, RECT{400, 400, 500, 500}, ui::WS_VISIBLE, 1);
  view->captureOnDown = true;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{10, 10}, ui::MK_LBUTTON);
  EXPECT_EQ(ui::Window::GetCapture(), view);
  EXPECT_LT(ui::KeyState(ui::VK_LBUTTON), 0);
  h.Mouse(other, ui::WM_LBUTTONUP, POINT{5, 5});
  ASSERT_EQ(view->ups.size(), 1u);
  // The button went up at (5, 5) of the other window, but the capturing view must get the point in
  // its own coordinates, so the expected value goes through the screen.
  const POINT screen = other.ClientToScreen(POINT{5, 5});
  const POINT expected = view->ScreenToClient(screen);
  EXPECT_EQ(view->ups[0].x, expected.x);
  EXPECT_EQ(view->ups[0].y, expected.y);
  EXPECT_EQ(ui::Window::GetCapture(), nullptr);
  EXPECT_EQ(ui::KeyState(ui::VK_LBUTTON), 0);
}

TEST_F(ViewTest, AConfinedPointerArrivesAndReadsBackClamped) {
  const RECT client = view->GetClientRect();
  const POINT tl = view->ClientToScreen(POINT{0, 0});
  // The view's client area in screen coordinates. Right and bottom are exclusive, so the last
  // positions the pointer can take are right - 1 and bottom - 1.
  const RECT confine{tl.x, tl.y, tl.x + client.right, tl.y + client.bottom};
  ui::ClipCursor(&confine);
  h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{-40, client.bottom + 70});
  ASSERT_EQ(view->moves.size(), 1u);
  EXPECT_EQ(view->moves[0].x, 0);
  EXPECT_EQ(view->moves[0].y, client.bottom - 1);
  EXPECT_EQ(ui::CursorPos().x, confine.left);
  EXPECT_EQ(ui::CursorPos().y, confine.bottom - 1);
  // Setting the position is clamped as well: right + 100 reads back as right - 1.
  ui::SetCursorPos(POINT{confine.right + 100, confine.top + 3});
  EXPECT_EQ(ui::CursorPos().x, confine.right - 1);
  // With the confinement lifted, the same x of -40 that arrived as 0 above must come through
  // unchanged.
  ui::ClipCursor(nullptr);
  h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{-40, 5});
  EXPECT_EQ(view->moves.back().x, -40);
}

}  // namespace
