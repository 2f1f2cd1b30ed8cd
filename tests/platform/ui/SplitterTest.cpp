// The static splitter's share of a window among its panes: ideal sizes while they fit, the last
// taking the rest; in a window too small for all of them the first panes keep their ideals as
// long as the last keeps a third.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"

namespace {

struct Case {
  const char* name;
  bool share;
  int width;       // the splitter's
  int firstWidth;  // the first pane's, -1: about two thirds of the room
};

TEST(SplitterTest, FirstPaneKeepsItsIdealAsLongAsTheLastKeepsAThird) {
  ui::test::Harness h;
  const Case cases[] = {
      {"room for both ideals", true, 1300, 350},
      {"short of the last's ideal", true, 600, 350},
      {"too short for the first's ideal", true, 400, -1},
      {"without sharing the first keeps its ideal", false, 400, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, c.width, 300}, ui::WS_VISIBLE, 0));
    ui::Splitter splitter;
    ASSERT_TRUE(splitter.CreateStatic(parent, 1, 2));
    ui::Window panes[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(panes[i].Create(&splitter, RECT{0, 0, 50, 50}, ui::WS_VISIBLE, 0xE900u + i));
      splitter.SetPane(0, i, panes[i]);
    }
    splitter.SetShareWhenShort(c.share);
    splitter.SetColumnInfo(0, 350, 10);
    splitter.SetColumnInfo(1, 800, 10);
    splitter.RecalcLayout();
    h.Pump();
    const RECT a = panes[0].GetWindowRect(), b = panes[1].GetWindowRect();
    const int first = a.right - a.left, last = b.right - b.left, bar = b.left - a.right;
    const int room = c.width - bar;
    EXPECT_EQ(first + last, room);
    if (c.firstWidth >= 0) {
      EXPECT_EQ(first, c.firstWidth);
    } else {
      EXPECT_NEAR(first, room * 2 / 3, 1);
    }
    if (c.share) {
      EXPECT_GE(last, room / 3);
    }
  }
}

}  // namespace
