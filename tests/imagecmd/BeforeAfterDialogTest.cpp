// The before/after dialog base driven headless: the integer reader, resizing in each zoom state,
// the minimum size and the stored placement, the zoom band, the update protocol, and the selected
// area of the derived dialogs.
#include <QWidget>

#include <climits>

#include "imagecmd/EdgeSharpeningDialog.h"
#include "imagecmd/PreviewPlacement.h"
#include "platform/ui/Placement.h"
#include "tests/imagecmd/BeforeAfterTestSupport.h"

namespace {

using namespace kelda;
using namespace kelda::beforeafter;
using beforeaftertest::Over;
using ui::test::DialogDriver;

constexpr uint32_t kTestTemplate = 9990, kEdit = 7000;

// The integer reader needs a field to read, so one edit joins the common controls. The size of 343
// by 220 dialog units is repeated in the stored placement test and must be changed in both places.
ui::DialogTemplate TestTemplate() {
  ui::DialogTemplate t = CommonTemplate(kTestTemplate, "test", 343, 220, RECT{224, 199, 50, 14}, RECT{286, 199, 50, 14});
  t.controls.push_back({kEdit, ui::ControlKind::Edit, "", RECT{7, 192, 40, 12}});
  return t;
}

// A dialog whose result is a copy of the page, or a failure when asked.
class TestDialog : public CDecreaseColorDialog {
 public:
  // The section name must match the one the placement test writes to the profile; otherwise the
  // dialog would not find the stored rectangle.
  TestDialog() : CDecreaseColorDialog(TestTemplate()) { m_strFrameSection = "Test\\Frame"; }
  bool fail = false;
  int made = 0;
  using CDecreaseColorDialog::ParseIntegerField;

 protected:
  BOOL CreateResultImage() override {
    ++made;
    // The old result is dropped before the failure is decided, so a failed update leaves a null
    // result and not the previous image.
    m_pResultDib.reset();
    if (fail) return FALSE;
    m_pResultDib = m_pSourceDib->Duplicate(nullptr);
    return TRUE;
  }
};

class BeforeAfterDialogTest : public beforeaftertest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    page_ = imagecmdtest::Full(400, 300, [](int x, int y) {
      // Neighbouring pixels differ strongly, which gives sharpening something to change; the test
      // with an area relies on that.
      const unsigned v = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
      return RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    });
  }
  std::unique_ptr<img::CDib> page_;
};

TEST_F(BeforeAfterDialogTest, IntegerReader) {
  struct Case {
    const char* text;
    // TRUE lets a lone "-" fail without a message, as it may be the start of a negative number.
    // With FALSE the same text is reported.
    BOOL loneMinus;
    // Equal bounds of 0 and 0 mean no range check. That is why -2147483648 is accepted with them,
    // and why 99999999999, too large for an int, gets the plain integer message there but the
    // range message with 0 to 255.
    int min, max;
    BOOL ok;
    int value;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {"12a", FALSE, 0, 255, FALSE, 0, "整数を入力してください。"},
      {"300", FALSE, 0, 255, FALSE, 0, "0 から 255 までの整数を入力してください。"},
      {"-", TRUE, -10, 10, FALSE, 0, nullptr},
      {"-", FALSE, -10, 10, FALSE, 0, "整数を入力してください。"},
      {"99999999999", FALSE, 0, 255, FALSE, 0, "0 から 255 までの整数を入力してください。"},
      {"99999999999", FALSE, 0, 0, FALSE, 0, "整数を入力してください。"},
      {"-2147483648", FALSE, 0, 0, TRUE, INT_MIN, nullptr},
      {"", FALSE, 0, 255, FALSE, 0, "整数を入力してください。"},
      {"x", FALSE, 0, 0, FALSE, 0, "整数を入力してください。"},
      {" \t42 ", FALSE, 0, 255, TRUE, 42, nullptr},
      {"-5", FALSE, -10, 10, TRUE, -5, nullptr},
      {"0", FALSE, 0, 255, TRUE, 0, nullptr},
  };
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    for (const Case& c : cases) {
      // Prompts of the previous case are cleared first; otherwise a case that expects silence
      // would see them.
      h.Prompts().Clear();
      d.SetText(kEdit, c.text);
      int value = 0;
      EXPECT_EQ(dlg.ParseIntegerField(kEdit, value, c.loneMinus, c.min, c.max), c.ok) << c.text;
      // The value is checked on success alone; what a failed read leaves in it is not fixed by
      // this test.
      if (c.ok) EXPECT_EQ(value, c.value) << c.text;
      if (c.message) EXPECT_EQ(LastPrompt(), c.message) << c.text;
      else EXPECT_TRUE(h.Prompts().empty()) << c.text;
      if (c.message && *c.text) EXPECT_EQ(d.Focused(), kEdit) << c.text;
    }
    int unused = 0;
    EXPECT_FALSE(dlg.ParseIntegerField(4242, unused, FALSE, 0, 0));
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(BeforeAfterDialogTest, ResizingRefitsInFitModeAndKeepsTheZoomOtherwise) {
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    CImagePreView& before = *dlg.BeforeView();
    const RECT window = dlg.GetWindowRect();
    const int fitZoom = before.m_nZoom;
    // Each size is counted from the window as it opened, not from the last one. The calls with
    // 200, 300 and 200 therefore enlarge it twice and then shrink it by 100. Pump lets the resize
    // be handled before anything is checked.
    auto grow = [&](int by) {
      dlg.MoveWindow(RECT{window.left, window.top, window.right + by, window.bottom + by});
      h.Pump();
    };
    grow(200);
    EXPECT_GT(before.m_nZoom, fitZoom);
    EXPECT_EQ(dlg.AfterView()->m_nZoom, before.m_nZoom);
    // 1:1, scrolled to the far corner: a larger pane keeps the zoom and clamps the scroll.
    d.Click(kNormal);
    EXPECT_FALSE(d.Enabled(kNormal));
    // More than the 400 x 300 page can scroll at 1:1, so the scroll stops at the far corner.
    SIZE far{1000, 1000};
    before.ScrollBy(far);
    const POINT scrolled = before.m_ptScroll;
    grow(300);
    EXPECT_EQ(before.m_nZoom, CImagePreView::kUnitZoom);
    const RECT c = before.GetClientRect();
    // At 1:1 the largest scroll is the page width less the pane width, and never below 0: a pane
    // 250 wide allows 150, one 450 wide allows 0.
    EXPECT_LE(before.m_ptScroll.x, std::max(0, 400 - int(c.right)));
    // The taller pane shows more rows from the bottom up, so the old offset would run past the end
    // of the page and has to drop.
    EXPECT_LT(before.m_ptScroll.y, scrolled.y);
    // A band zoom from fit mode leaves fit mode on: the next resize refits.
    d.Click(kFit);
    // Both points are computed before the button goes down, at the fitted zoom. They span 50 image
    // pixels each way, much less than the page, so the band zooms in.
    const POINT a = Over(dlg, kBeforePane, 10, 10), b = Over(dlg, kBeforePane, 60, 60);
    h.Mouse(dlg, ui::WM_RBUTTONDOWN, a, ui::MK_RBUTTON);
    h.Mouse(dlg, ui::WM_MOUSEMOVE, b, ui::MK_RBUTTON);
    h.Mouse(dlg, ui::WM_RBUTTONUP, b);
    EXPECT_TRUE(dlg.IsFitMode());
    const int banded = before.m_nZoom;
    grow(200);
    // Had the band ended fit mode, the resize would have kept the band's zoom and this would fail.
    EXPECT_LT(before.m_nZoom, banded);
    EXPECT_TRUE(dlg.IsFitMode());
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(BeforeAfterDialogTest, NeverSmallerThanItOpened) {
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    const RECT opened = dlg.GetClientRect();
    EXPECT_EQ(dlg.Widget()->minimumWidth(), opened.right);
    EXPECT_EQ(dlg.Widget()->minimumHeight(), opened.bottom);
    ui::MinMaxInfo info;
    dlg.OnGetMinMaxInfo(info);
    const ui::Metrics& m = ui::GetMetrics();
    // The limit applies to the whole window, so the client size gains a frame on both sides, and
    // the height gains the caption as well.
    EXPECT_EQ(info.minTrackSize.x, opened.right + 2 * m.sizeFrameWidth);
    EXPECT_EQ(info.minTrackSize.y, opened.bottom + 2 * m.sizeFrameHeight + m.captionHeight);
    const RECT w = dlg.GetWindowRect();
    // A window of 50 by 40 is asked for, far below the minimum; the client area must still be at
    // least as wide as it opened.
    dlg.MoveWindow(RECT{w.left, w.top, w.left + 50, w.top + 40});
    h.Pump();
    EXPECT_GE(dlg.GetClientRect().right, opened.right);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(BeforeAfterDialogTest, StoredPlacementsAreLimitedToTheScreenAndWidenedToTheTemplate) {
  const ui::Metrics& m = ui::GetMetrics();
  const SIZE client{500, 400};
  // The client size is the minimum, while stored rectangles are those of windows, so the frame and
  // caption are added before the two can be compared.
  const int frameW = 2 * m.sizeFrameWidth, frameH = 2 * m.sizeFrameHeight + m.captionHeight;
  struct Case {
    RECT stored, expected;
  };
  const int W = m.screenWidth, H = m.screenHeight;
  // Two rows traced: a right edge at W + 600 overflows by 600, so left goes from W - 100 to W -
  // 700 and the width stays 700. A bottom at H + 590 overflows by 590, so top goes from H - 10 to
  // H - 600 and the height stays 600.
  const Case cases[] = {
      // Narrower and lower than the template: widened and made taller.
      {RECT{10, 20, 60, 70}, RECT{10, 20, 10 + 500 + frameW, 20 + 400 + frameH}},
      // Wider than the screen: moved to 0 and limited.
      {RECT{100, 0, W + 400, 500}, RECT{0, 0, W, 500}},
      // Off the right edge: moved back by the overflow.
      {RECT{W - 100, 0, W + 600, 500}, RECT{W - 700, 0, W, 500}},
      // Above and left of the screen: moved onto it, keeping its size.
      {RECT{-50, -30, 650, 570}, RECT{0, 0, 700, 600}},
      {RECT{0, H - 10, 700, H + 590}, RECT{0, H - 600, 700, H}},
  };
  for (const Case& c : cases) {
    const RECT r = FitStoredPlacement(c.stored, client);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // The dialog restores its own section, and Cancel writes it back.
  profile_->WriteInt("Test\\Frame", "Left", 30);
  profile_->WriteInt("Test\\Frame", "Top", 40);
  profile_->WriteInt("Test\\Frame", "Right", 80);
  profile_->WriteInt("Test\\Frame", "Bottom", 90);
  profile_->WriteInt("Test\\Frame", "ShowCmd", 1);
  // Created after the profile is filled, so that the stored 50 by 50 window is there to be read,
  // whether at construction or on opening.
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  RECT opened{}, restored{};
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    // Taken while the window is open, and compared with the template size once DoModal has
    // returned.
    restored = dlg.GetClientRect();
    opened = ui::DialogUnitsToPixels(RECT{0, 0, 343, 220});
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_GE(restored.right, opened.right - opened.left);
  EXPECT_NE(profile_->GetInt("Test\\Frame", "Right", -9999), 80);
}

TEST_F(BeforeAfterDialogTest, TheBandAndEscape) {
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    // The fitted zoom is the value that each abandoned band below must leave in place.
    const int fit = dlg.BeforeView()->m_nZoom;
    // Outside both panes a right press starts nothing.
    h.Mouse(dlg, ui::WM_RBUTTONDOWN, POINT{2, 2}, ui::MK_RBUTTON);
    h.Mouse(dlg, ui::WM_RBUTTONUP, POINT{40, 40});
    EXPECT_EQ(dlg.BeforeView()->m_nZoom, fit);
    EXPECT_EQ(ui::Window::GetCapture(), nullptr);
    // Over the after pane: Esc ends the band, the dialog stays; a second Esc closes it.
    h.Mouse(dlg, ui::WM_RBUTTONDOWN, Over(dlg, kAfterPane, 20, 20), ui::MK_RBUTTON);
    EXPECT_EQ(ui::Window::GetCapture(), &dlg);
    h.Mouse(dlg, ui::WM_MOUSEMOVE, Over(dlg, kAfterPane, 90, 90), ui::MK_RBUTTON);
    h.Key(dlg, ui::VK_ESCAPE);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(ui::Window::GetCapture(), nullptr);
    // The button is still down when Esc ends the band, so its release arrives later. It must find
    // no band to zoom to.
    h.Mouse(dlg, ui::WM_RBUTTONUP, Over(dlg, kAfterPane, 90, 90));
    EXPECT_EQ(dlg.BeforeView()->m_nZoom, fit);
    h.Key(dlg, ui::VK_ESCAPE);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

TEST_F(BeforeAfterDialogTest, PanningCarriesWhatIsSmallerThanAPixel) {
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    // Going to 1:1 first makes the zoom after one step known, whatever the fitted zoom was.
    d.Click(kNormal);
    d.Click(kZoomIn);  // two screen pixels per image pixel
    CImagePreView& before = *dlg.BeforeView();
    const POINT start = before.m_ptScroll;
    // Dragging from the middle of what is shown leaves room to scroll in both directions.
    const POINT centre = before.GetCenterImagePoint();
    POINT p = Over(dlg, kBeforePane, centre.x, centre.y);
    h.Mouse(dlg, ui::WM_LBUTTONDOWN, p, ui::MK_LBUTTON);
    p.x -= 1;
    h.Mouse(dlg, ui::WM_MOUSEMOVE, p, ui::MK_LBUTTON);
    // One screen pixel is half an image pixel here: nothing moves yet, but the half is kept. The
    // next one makes a whole image pixel, and the scroll advances by its two screen pixels. If the
    // rest were thrown away, a slow drag would never move the picture.
    EXPECT_EQ(before.m_ptScroll.x, start.x);
    p.x -= 1;
    h.Mouse(dlg, ui::WM_MOUSEMOVE, p, ui::MK_LBUTTON);
    EXPECT_EQ(before.m_ptScroll.x, start.x + 2);
    EXPECT_EQ(dlg.AfterView()->m_ptScroll.x, before.m_ptScroll.x);
    h.Mouse(dlg, ui::WM_LBUTTONUP, p);
    EXPECT_EQ(ui::Window::GetCapture(), nullptr);
    d.Click(ui::IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(BeforeAfterDialogTest, AFailedUpdateKeepsTheDialogAndShowsThePage) {
  TestDialog dlg;
  dlg.m_pSourceDib = page_.get();
  h.OnModal(kTestTemplate, [&](DialogDriver& d) {
    d.Click(kPreview);
    ASSERT_NE(dlg.m_pResultDib, nullptr);
    EXPECT_EQ(dlg.AfterView()->m_pImage, dlg.m_pResultDib.get());
    dlg.fail = true;
    d.Click(kPreview);
    EXPECT_EQ(LastPrompt(), "8ビット カラー化に失敗しました。");
    // CreateResultImage has already freed the earlier result, so the view must fall back to the
    // page or it would point at a deleted image.
    EXPECT_EQ(dlg.AfterView()->m_pImage, page_.get());
    d.Click(ui::IDOK);
    // There is still no result and the update still fails, so OK may not close the dialog with
    // nothing to hand over.
    EXPECT_TRUE(d.IsOpen());
    dlg.fail = false;
    d.Click(kPreview);
    EXPECT_EQ(dlg.AfterView()->m_pImage, dlg.m_pResultDib.get());
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_NE(dlg.m_pResultDib, nullptr);
  // The result outlives the window, but the view is detached when the dialog closes and no longer
  // refers to an image.
  EXPECT_FALSE(dlg.BeforeView()->IsAttached());
}

TEST_F(BeforeAfterDialogTest, AnAreaAtACornerStillZoomsAndTheRestStaysThePage) {
  imagecmdtest::RectArea area(RECT{380, 280, 400, 300});
  CEdgeSharpeningDialog dlg;
  dlg.m_pSourceDib = page_.get();
  dlg.m_pArea = &area;
  h.OnModal(sharpening::kTemplate, [&](DialogDriver& d) {
    // Above 10000, which is 1:1, because the 20 x 20 area is fitted to the pane and not the whole
    // page.
    EXPECT_GT(dlg.BeforeView()->m_nZoom, 10000);
    EXPECT_EQ(dlg.AfterView()->m_nZoom, dlg.BeforeView()->m_nZoom);
    ASSERT_NE(dlg.m_pAreaImage, nullptr);
    EXPECT_EQ(dlg.m_pAreaImage->GetWidth(), 20);
    d.SetText(sharpening::kThreshold, "10");
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), ui::IDOK);
  ASSERT_NE(dlg.m_pResultDib, nullptr);
  const std::vector<COLORREF> before = imagecmdtest::Pixels(*page_), after = imagecmdtest::Pixels(*dlg.m_pResultDib);
  // The sizes must agree before the loop uses one index for both vectors.
  ASSERT_EQ(before.size(), after.size());
  // The threshold may leave single pixels alone, so one changed pixel in the area is enough,
  // whereas outside it each pixel must be equal.
  bool insideChanged = false;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const size_t i = size_t(y) * 400 + size_t(x);
      // The area reaches the right and bottom edges of the page, so its left and top bounds are
      // enough to tell inside from outside.
      if (x >= 380 && y >= 280) insideChanged |= before[i] != after[i];
      else ASSERT_EQ(before[i], after[i]) << x << "," << y;
    }
  EXPECT_TRUE(insideChanged);
}

}  // namespace
