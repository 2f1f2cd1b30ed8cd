/*
 * Drives the palette colour tool with a fake page view: a test puts a small palette into the tool,
 * attaches the view, sends mouse, key and command input, and checks what reached the view. State
 * flows the other way too, as the tool fills its transparency controls from the view's fields when
 * it is attached or told to update. The sort order is kept in a profile file in the fixture's own
 * folder. A view must be attached before a click can report an index, and a view that is destroyed
 * must leave the tool with none.
 */
#include "imagecmd/SelectColorToolDialog.h"

#include <gtest/gtest.h>

#include "app/AppProfile.h"
#include "platform/core/Profile.h"
#include "platform/ui/test/Harness.h"
#include "tests/imagecmd/FakeToolView.h"
#include "tests/platform/ProfileTestSupport.h"

namespace kelda {
namespace {

using namespace palettetool;
using imagecmdtest::FakeView;

RGBQUAD Q(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

class SelectColorToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<plat::Profile>(folder_.path() / "profile.ini");
    SetAppProfile(profile_.get());
    ASSERT_TRUE(tool_.Create());
  }
  void TearDown() override {
    // The window goes while the profile is still installed; the application's pointer is then
    // cleared because profile_ is freed with the fixture.
    tool_.DestroyWindow();
    SetAppProfile(nullptr);
  }
  // Palette, count and kind are set before SetView, so the tool has them when it attaches. Entries
  // past the new count keep their old values.
  void Attach(FakeView& view, std::vector<RGBQUAD> entries, int kind) {
    tool_.m_nColors = static_cast<int>(entries.size());
    std::copy(entries.begin(), entries.end(), tool_.m_palette.begin());
    tool_.m_nImageKind = kind;
    ASSERT_TRUE(tool_.SetView(&view, TRUE));
  }
  // The grid has 16 cells to a row inside a one-pixel border. With a width of 162, cx is (162 - 2)
  // / 16 = 10, and position 1 gives left + 1 + 10 + 5 + 2 = left + 18.
  POINT Centre(int pos) {
    const RECT f = tool_.ItemRect(kGrid);
    const int cx = (f.right - f.left - 2) / 16, cy = (f.bottom - f.top - 2) / 16;
    return POINT{f.left + 1 + (pos % 16) * cx + cx / 2 + 2, f.top + 1 + (pos / 16) * cy + cy / 2 + 2};
  }
  void KeyDown(uint32_t key) {
    ui::Message m;
    m.message = ui::WM_KEYDOWN;
    m.key = key;
    ui::DeliverInput(tool_, m);
  }
  void KeyUp(uint32_t key) {
    ui::Message m;
    m.message = ui::WM_KEYUP;
    m.key = key;
    ui::DeliverInput(tool_, m);
  }

  // Declared first, so the harness is built before the tool and outlives it.
  ui::test::Harness h;
  profiletest::Folder folder_;
  std::unique_ptr<plat::Profile> profile_;
  CSelectColorToolDialog tool_;
};

TEST_F(SelectColorToolTest, BilevelPageShowsTwoCellsNoSortListAndHandsTheIndexToTheView) {
  profile_->WriteInt("Tool", "Palette Sort Order", 1);
  FakeView view;
  Attach(view, {Q(0, 0, 0), Q(255, 255, 255)}, 0);
  EXPECT_FALSE(tool_.IsItemVisible(kOrderList));
  EXPECT_FALSE(tool_.IsItemVisible(kOrderLabel));
  EXPECT_EQ(tool_.m_order[0], 0);  // index order on a bilevel page
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, Centre(1), ui::MK_LBUTTON);
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, Centre(9), ui::MK_LBUTTON);  // outside the cells: index again
  EXPECT_EQ(view.colors, (std::vector<int>{1, 1}));
  EXPECT_EQ(tool_.GetItemText(kIndexText), "1");
  h.Mouse(tool_, ui::WM_LBUTTONDBLCLK, Centre(0), ui::MK_LBUTTON);
  EXPECT_EQ(h.Beeps(), 1);

  // A grey page shows the list, sorted by the stored order; a change is stored at once.
  FakeView grey;
  Attach(grey, {Q(10, 10, 10), Q(200, 200, 200), Q(90, 90, 90)}, 1);
  EXPECT_TRUE(tool_.IsItemVisible(kOrderList));
  // m_order maps a grid position to a palette index: of the greys 10, 200 and 90, stored order 1
  // puts the brightest, index 1, first.
  EXPECT_EQ(tool_.m_order[0], 1);
  tool_.SetItemSel(kOrderList, 0);
  tool_.OnCommand(kOrderList, ui::CBN_SELCHANGE);
  EXPECT_EQ(profile_->GetInt("Tool", "Palette Sort Order", -1), 0);
}

TEST_F(SelectColorToolTest, ToleranceEditAndSliderReachTheView) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"300", 255}, {"abc", 0}, {"42", 42}, {"7x", 7}};
  // Digits are read up to the first other character and capped at the limit: "300" gives 255, "7x"
  // gives 7, and no digits at all give 0.
  for (const Case& c : cases) EXPECT_EQ(toolwindow::ParseLeadingValue(c.text, 255), c.value) << c.text;

  FakeView view;
  // Set before attaching, because the tool copies the view's state into its controls at that
  // point.
  view.on = TRUE, view.value = 12;
  Attach(view, {Q(0, 0, 0), Q(9, 9, 9), Q(255, 255, 255)}, 2);
  EXPECT_EQ(tool_.GetItemText(kTolerance), "12");
  EXPECT_EQ(tool_.GetItemPos(kToleranceSlider), 12);
  EXPECT_TRUE(tool_.IsItemChecked(kTransparent));
  // As typed: the edit reports its change.
  tool_.SetItemText(kTolerance, "300");
  ASSERT_FALSE(view.values.empty());
  EXPECT_EQ(view.values.back(), 255);
  tool_.SetItemText(kTolerance, "abc");
  EXPECT_EQ(view.values.back(), 0);
  tool_.SetItemPos(kToleranceSlider, 80);
  tool_.OnHScrollItem(kToleranceSlider, ui::SB_THUMBPOSITION, 80);
  EXPECT_EQ(view.values.back(), 80);
}

TEST_F(SelectColorToolTest, TransparencyControlsFollowTheViewsState) {
  FakeView view;
  view.on = TRUE, view.value = 5;
  Attach(view, {Q(0, 0, 0), Q(255, 255, 255)}, 2);
  // The edit is usable when the view is usable and on, with no tool step or zoom drag, and with no
  // shape in progress unless it is complete. Otherwise it holds three blanks, and a blocked check
  // box shows unchecked even though the view is on.
  struct Case {
    const char* what;
    BOOL inProgress, complete, busy, zoom, usable, on;
    bool checkEnabled, checked, editEnabled;
    const char* text;
  } cases[] = {
      {"free, on", FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, true, true, true, "5"},
      {"free, off", FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, true, false, false, "   "},
      {"not usable", FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, false, false, false, "   "},
      {"shape being drawn", TRUE, FALSE, FALSE, FALSE, TRUE, TRUE, false, false, false, "   "},
      {"shape complete", TRUE, TRUE, FALSE, FALSE, TRUE, TRUE, true, true, true, "5"},
      {"tool step", FALSE, FALSE, TRUE, FALSE, TRUE, TRUE, false, false, false, "   "},
      {"zoom drag", FALSE, FALSE, FALSE, TRUE, TRUE, TRUE, false, false, false, "   "},
  };
  // The rows share one tool, so "shape complete" also proves that the text 5 returns after the row
  // before blanked it.
  for (const Case& c : cases) {
    view.inProgress = c.inProgress, view.complete = c.complete, view.busy = c.busy, view.zoomDrag = c.zoom;
    view.usable = c.usable, view.on = c.on;
    tool_.UpdateTransparencyControls();
    EXPECT_EQ(tool_.IsItemEnabled(kTransparent), c.checkEnabled) << c.what;
    EXPECT_EQ(tool_.IsItemChecked(kTransparent) != 0, c.checked) << c.what;
    EXPECT_EQ(tool_.IsItemEnabled(kTolerance), c.editEnabled) << c.what;
    EXPECT_EQ(tool_.IsItemEnabled(kToleranceSlider), c.editEnabled) << c.what;
    EXPECT_EQ(tool_.GetItemText(kTolerance), c.text) << c.what;
    EXPECT_TRUE(tool_.IsItemVisible(kToleranceSlider)) << c.what;
  }
  // Checking the box while the view is translucent switches it to transparent.
  view.inProgress = FALSE, view.usable = TRUE, view.on = FALSE, view.mode = 2;
  tool_.UpdateTransparencyControls();
  tool_.CheckItem(kTransparent, 1);
  tool_.OnCommand(kTransparent, ui::BN_CLICKED);
  EXPECT_TRUE(view.on);
  EXPECT_EQ(view.mode, 1);
}

TEST_F(SelectColorToolTest, ModifiedKeysGoToTheViewAndAltMnemonicsStayInTheTool) {
  FakeView view;
  view.on = FALSE;
  Attach(view, {Q(0, 0, 0), Q(255, 255, 255)}, 2);
  KeyDown(ui::VK_CONTROL);
  KeyDown('Z');
  KeyUp(ui::VK_CONTROL);
  KeyDown('Z');  // plain: the tool's own
  // Pumped before the check, so that keys posted on their way to the view have arrived.
  h.Pump();
  EXPECT_EQ(view.keys, (std::vector<uint32_t>{ui::VK_CONTROL, 'Z'}));
  view.keys.clear();
  KeyDown(ui::VK_MENU);
  KeyDown('T');
  KeyUp(ui::VK_MENU);
  h.Pump();
  EXPECT_TRUE(view.on);  // Alt+T is the transparent box's
  // Alt itself is passed on, but T is used up as the mnemonic and must not reach the view.
  EXPECT_EQ(view.keys, (std::vector<uint32_t>{ui::VK_MENU}));
}

TEST_F(SelectColorToolTest, AViewThatGoesLeavesNoPointerAndDetachingKeepsAnother) {
  FakeView other;
  {
    // This view dies at the end of the block while still attached, which is what must clear the
    // tool's pointer.
    FakeView view;
    Attach(view, {Q(0, 0, 0), Q(255, 255, 255)}, 2);
    EXPECT_TRUE(tool_.SetView(&other, FALSE));  // not the attached one: nothing changes
    EXPECT_EQ(tool_.GetView(), &view);
  }
  EXPECT_EQ(tool_.GetView(), nullptr);
  h.Mouse(tool_, ui::WM_LBUTTONDOWN, Centre(1), ui::MK_LBUTTON);  // no view to tell
  tool_.UpdateTransparencyControls();
  EXPECT_TRUE(tool_.SetView(&other, TRUE));
  // SetView's result tells whether a view is still attached: TRUE above, where another view was
  // named, FALSE here.
  EXPECT_FALSE(tool_.SetView(&other, FALSE));
  EXPECT_EQ(other.GetWatcher(), nullptr);
}

}  // namespace
}  // namespace kelda
