#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/ProgressBar.h"

using namespace plat;

namespace {

struct FakeControl : IProgressControl {
  int lower = 0, upper = 100, step = 10, pos = 0;
  bool visible = false;
  std::vector<RECT> moves;
  std::function<void()> erase;

  void SetRange32(int lo, int hi) override { lower = lo, upper = hi; }
  int SetStep(int s) override { return std::exchange(step, s); }
  int DeltaPos(int d) override { return std::exchange(pos, pos + d); }
  int GetPos() const override { return pos; }
  int StepIt() override { return std::exchange(pos, pos + step); }
  void SetVisible(bool v) override { visible = v; }
  bool IsVisible() const override { return visible; }
  void MoveTo(const RECT& r) override { moves.push_back(r); }
};

// A status bar whose font is 6 pixels per character, pane 0 from x 2 to 302, y 0 to 20.
struct FakeStatusBar : IStatusBarHost {
  std::string text;
  int updates = 0;
  bool refuseControls = false;
  std::vector<FakeControl*> controls;

  void SetText(const std::string& t) override { text = t; }
  void UpdateNow() override { ++updates; }
  int TextWidth(const std::string& t) override { return 6 * static_cast<int>(t.size()); }
  RECT PaneRect(int) override { return RECT{2, 0, 302, 20}; }
  std::unique_ptr<IProgressControl> CreateProgressControl(int id, bool, std::function<void()> onErase) override {
    EXPECT_EQ(id, 1);
    if (refuseControls) return nullptr;
    auto c = std::make_unique<FakeControl>();
    c->erase = std::move(onErase);
    controls.push_back(c.get());
    return c;
  }
  std::string LoadString(unsigned id) override { return id == 57345 ? "idle" : ""; }
};

class ProgressBarTest : public testing::Test {
 protected:
  void SetUp() override { CProgressBar::SetStatusBarHost(&bar); }
  void TearDown() override { CProgressBar::SetStatusBarHost(nullptr); }
  FakeStatusBar bar;
};

}  // namespace

TEST(ProgressBarNoHost, EveryOperationIsHarmless) {
  CProgressBar::SetStatusBarHost(nullptr);
  CProgressBar p("Reading", 100, 500, false);
  EXPECT_FALSE(p.IsCreated());
  p.SetRange(0, 10, 1);
  EXPECT_EQ(p.OffsetPos(5), 0);
  EXPECT_EQ(p.StepIt(), 0);
  EXPECT_EQ(p.SetStep(3), 0);
  EXPECT_EQ(p.GetPos(), 0);
  p.SetText(nullptr);
  p.Clear();
  CProgressBar empty;
  EXPECT_EQ(empty.StepIt(), 0);
}

TEST_F(ProgressBarTest, CreatesWithRangeStepAndLabel) {
  CProgressBar p("Saving", 100, 640, true);
  ASSERT_TRUE(p.IsCreated());
  FakeControl& c = *bar.controls.at(0);
  EXPECT_EQ(c.lower, 0);
  EXPECT_EQ(c.upper, 640);
  EXPECT_EQ(c.step, 1);
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(bar.text, "Saving");
  EXPECT_GE(bar.updates, 1);
  EXPECT_EQ(p.OffsetPos(10), 0);
  EXPECT_EQ(p.StepIt(), 10);
  EXPECT_EQ(p.SetStep(7), 1);
  EXPECT_EQ(p.StepIt(), 11);
  EXPECT_EQ(p.GetPos(), 18);
}

TEST_F(ProgressBarTest, LayoutFillsPaneRightOfLabel) {
  struct Case {
    std::string label;
    int percent;
    RECT expect;
  } cases[] = {
      {"abcd", 100, RECT{48, 2, 302, 18}},   // 4 x 6 + 4 blanks x 6 = 48
      {"abcd", 50, RECT{48, 2, 175, 18}},    // (302 - 48) x 50 / 100 = 127
      {std::string(60, 'x'), 100, RECT{384, 2, 384, 18}},  // wider than the pane: zero width
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label.size());
    CProgressBar p(k.label, k.percent, 10, false);
    const RECT& r = bar.controls.back()->moves.at(0);
    EXPECT_EQ(r.left, k.expect.left);
    EXPECT_EQ(r.top, k.expect.top);
    EXPECT_EQ(r.right, k.expect.right);
    EXPECT_EQ(r.bottom, k.expect.bottom);
    p.RecalcLayout();
    EXPECT_EQ(bar.controls.back()->moves.size(), 1u) << "an unchanged place is not moved again";
  }
}

TEST_F(ProgressBarTest, HiddenBarKeepsLabelUntilShown) {
  CProgressBar p("one", 100, 10, false);
  FakeControl& c = *bar.controls.at(0);
  p.Clear();
  EXPECT_FALSE(c.visible);
  EXPECT_EQ(bar.text, "idle");
  p.SetText("two");
  EXPECT_EQ(bar.text, "idle");
  EXPECT_EQ(p.GetLabel(), "two");
  p.SetRange(0, 20, 1);
  EXPECT_FALSE(c.visible) << "SetRange does not show the bar";
  p.OffsetPos(1);
  EXPECT_TRUE(c.visible);
  c.erase();  // the next layout pass writes the label back
  EXPECT_EQ(bar.text, "two");
}

TEST_F(ProgressBarTest, NestedBarsRestoreIdlePrompt) {
  CProgressBar outer("outer", 100, 10, false);
  {
    CProgressBar inner("inner", 100, 10, false);
    EXPECT_EQ(bar.text, "inner");
  }
  EXPECT_EQ(bar.text, "idle");
  outer.RecalcLayout();
  EXPECT_EQ(bar.text, "outer");
}

TEST_F(ProgressBarTest, RefusedControlOrVanishedHostIsHarmless) {
  bar.refuseControls = true;
  CProgressBar p("x", 100, 10, false);
  EXPECT_FALSE(p.IsCreated());
  EXPECT_EQ(p.StepIt(), 0);
  bar.refuseControls = false;
  {
    CProgressBar q("y", 100, 10, false);
    CProgressBar::SetStatusBarHost(nullptr);  // the frame goes first
    EXPECT_EQ(q.StepIt(), 0);
    bar.text = "unchanged";
  }
  EXPECT_EQ(bar.text, "unchanged");
}

// An operation steps once a row; the control moves at once, then at most every 50 ms of the
// clock, and whenever the position reaches the end of the range. Position and results are the
// bar's own at every step.
TEST_F(ProgressBarTest, ControlMovesByTimeNotByStep) {
  ManualClock clock;
  ScopedClock useClock(clock);
  CProgressBar p("Reading", 100, 1000, false);
  FakeControl& c = *bar.controls.at(0);
  std::vector<int> moves;
  int last = c.pos;
  auto record = [&] {
    if (c.pos != last) moves.push_back(c.pos);
    last = c.pos;
  };
  for (int i = 0; i < 999; ++i) {
    ASSERT_EQ(p.StepIt(), i);
    record();
    if (i == 499) clock.Advance(49);  // not yet
    if (i == 599) clock.Advance(1);   // 50 ms since the first move
  }
  EXPECT_EQ(p.GetPos(), 999);
  EXPECT_EQ(moves, (std::vector<int>{1, 601}));
  EXPECT_EQ(p.OffsetPos(5), 999);  // clamped to the range, and the end is always shown
  record();
  EXPECT_EQ(p.GetPos(), 1000);
  EXPECT_EQ(moves, (std::vector<int>{1, 601, 1000}));
  // A new range keeps the bar's position within it.
  p.SetRange(0, 200, 10);
  EXPECT_EQ(p.GetPos(), 200);
}
