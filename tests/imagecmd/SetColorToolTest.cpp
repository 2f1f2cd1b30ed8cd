/*
 * Checks the colour tool that stays open beside a page: colours picked in it go straight to the
 * attached view, and its transparency controls follow that view's state. The first test clicks a
 * basic colour, opens the right half and drags over the field, counting the values the view
 * receives at press, move and release. The second changes the fake view's fields by hand, so it
 * has to call UpdateTransparencyControls before reading the controls.
 */
#include "imagecmd/SetColorToolDialog.h"

#include <gtest/gtest.h>

#include "platform/ui/test/Harness.h"
#include "tests/imagecmd/FakeToolView.h"

namespace kelda {
namespace {

using namespace colortool;
using imagecmdtest::FakeView;

class SetColorToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tool_.Create()); }
  void TearDown() override { tool_.DestroyWindow(); }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // RGB(255, 0, 0) is 255 as a COLORREF, so the view should receive 256; black gives 1.
  int Value(COLORREF c) const { return int(c) + 1; }  // the fake page's value of a colour

  ui::test::Harness h;
  CSetColorToolDialog tool_;
};

TEST_F(SetColorToolTest, ColoursReachTheViewAtOnceAndADragOnlyAtItsEnds) {
  FakeView view;
  tool_.m_crColor = RGB(0, 0, 0);
  ASSERT_TRUE(tool_.SetView(&view, TRUE));
  EXPECT_FALSE(tool_.IsItemVisible(setcolor::kField));
  // Drops whatever attaching passed on, so that the values checked next come from the click.
  view.colors.clear();
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, Centre(tool_.BasicGrid().ColorRect(8)), ui::MK_LBUTTON);
  ASSERT_FALSE(view.colors.empty());
  EXPECT_EQ(view.colors.back(), Value(RGB(255, 0, 0))) << "also collapsed";

  tool_.OnCommand(setcolor::kMakeColor, ui::BN_CLICKED);
  ASSERT_TRUE(tool_.IsItemVisible(setcolor::kField));
  const RECT field = tool_.FieldRect();
  const setcolor::Tables& t = tool_.GetTables();
  view.colors.clear();
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, POINT{field.left + 40, field.top + 30}, ui::MK_LBUTTON);
  ASSERT_FALSE(view.colors.empty()) << "the press passes the colour under it";
  EXPECT_EQ(tool_.m_nHue, t.columnToHue[40]);
  EXPECT_EQ(view.colors.back(), Value(tool_.m_crColor));
  // A press may pass more than one value, so the test compares growth from here instead of a fixed
  // count.
  const size_t afterPress = view.colors.size();
  h.Mouse(tool_, ui::WM_MOUSEMOVE, POINT{field.left + 90, field.top + 60}, ui::MK_LBUTTON);
  EXPECT_EQ(view.colors.size(), afterPress) << "moves pass nothing";
  // The release point differs from the last move, so the hue of column 100 proves that the release
  // itself is read, not the position at column 90.
  h.Mouse(tool_, ui::WM_LBUTTONUP, POINT{field.left + 100, field.top + 70}, 0);
  EXPECT_GT(view.colors.size(), afterPress);
  EXPECT_EQ(view.colors.back(), Value(tool_.m_crColor));
  EXPECT_EQ(tool_.m_nHue, t.columnToHue[100]);

  // A drag released outside the field passes nothing more.
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, POINT{field.left + 10, field.top + 10}, ui::MK_LBUTTON);
  const size_t pressed = view.colors.size();
  const COLORREF atPress = tool_.m_crColor;
  ui::ClipCursor(nullptr);  // the confinement would keep the pointer in the field
  h.Mouse(tool_, ui::WM_LBUTTONUP, POINT{field.right + 30, field.top + 10}, 0);
  // The release lies 30 pixels right of the field: it neither reports nor changes the colour, and
  // the one taken at the press stays.
  EXPECT_EQ(view.colors.size(), pressed);
  EXPECT_EQ(tool_.m_crColor, atPress);
}

TEST_F(SetColorToolTest, TransparencyGroupsFollowTheViewsModeAndTools) {
  FakeView view;
  view.usable = TRUE, view.translucent = FALSE;  // a 24-bit page with the line tool
  view.on = TRUE, view.mode = 1, view.value = 30;
  ASSERT_TRUE(tool_.SetView(&view, TRUE));
  EXPECT_TRUE(tool_.IsItemEnabled(kTransparent));
  EXPECT_TRUE(tool_.IsItemChecked(kTransparent));
  EXPECT_TRUE(tool_.IsItemEnabled(kTolerance));
  EXPECT_EQ(tool_.GetItemText(kTolerance), "30");
  for (uint32_t id : {kTranslucent, kStandard, kKeepDark, kOpacity, kOpacitySlider})
    EXPECT_FALSE(tool_.IsItemEnabled(id)) << id;

  // The brush on a 24-bit page: "透明" while in mode 1 switches to standard translucency.
  view.translucent = TRUE, view.on = FALSE;
  tool_.UpdateTransparencyControls();
  tool_.CheckItem(kTranslucent, 1);
  // Mode 1 belongs to the other group, so the click has to turn the view on and also move it to
  // mode 2. The tolerance edit is then disabled, as the two groups exclude each other.
  tool_.OnCommand(kTranslucent, ui::BN_CLICKED);
  EXPECT_TRUE(view.on);
  EXPECT_EQ(view.mode, 2);
  EXPECT_TRUE(tool_.IsItemEnabled(kOpacity));
  EXPECT_TRUE(tool_.IsItemEnabled(kStandard));
  EXPECT_EQ(tool_.IsItemChecked(kStandard), 1);
  EXPECT_FALSE(tool_.IsItemEnabled(kTolerance));
  tool_.SetItemText(kOpacity, "150");
  ASSERT_FALSE(view.values.empty());
  // Opacity is capped at 100, so the typed 150 arrives as 100.
  EXPECT_EQ(view.values.back(), 100);
  tool_.OnCommand(kKeepDark, ui::BN_CLICKED);
  EXPECT_EQ(view.mode, 3);
  // "透過" while translucent gives mode 1.
  tool_.CheckItem(kTransparent, 1);
  tool_.OnCommand(kTransparent, ui::BN_CLICKED);
  EXPECT_EQ(view.mode, 1);

  // Blocked: a shape being drawn, a tool step, a zoom drag or no view at all.
  for (int blocker = 0; blocker < 3; ++blocker) {
    // One blocker is set at a time. The view is still usable, on and in mode 1 from the steps
    // above, so the blocker alone disables the controls. complete stays FALSE because a finished
    // shape does not block.
    view.inProgress = blocker == 0, view.complete = FALSE, view.busy = blocker == 1, view.zoomDrag = blocker == 2;
    tool_.UpdateTransparencyControls();
    for (uint32_t id : {kTransparent, kTranslucent, kStandard, kKeepDark, kTolerance, kToleranceSlider, kOpacity,
                        kOpacitySlider})
      EXPECT_FALSE(tool_.IsItemEnabled(id)) << blocker << " " << id;
    EXPECT_EQ(tool_.GetItemText(kTolerance), "   ");
  }
}

}  // namespace
}  // namespace kelda
