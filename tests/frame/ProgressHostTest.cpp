// The progress bar of long operations in the real main frame's status bar.

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

using test::FrameTest;
using test::TestFrame;

// Checks how a progress bar places itself in the first pane of the main frame's status bar and how
// label, range and visibility react to its calls. The fixture creates and shows a real frame, then
// works out from the status bar's font and pane rectangle where the control must sit, and the
// tests compare this with what the bar reports. Further cases cover nested bars, a bar with no
// status bar to live in and a bar that is still in use after its frame is gone.
class ProgressTest : public FrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create("kelda", MainMenu()));
    frame.MainWindow()->resize(900, 600);
    frame.MainWindow()->show();
    h.Pump();
    status = frame.GetMessageBar();
    ASSERT_NE(status, nullptr);
  }
  QProgressBar* Control() const { return status->Bar()->findChild<QProgressBar*>(QStringLiteral("progress1")); }
  // Where the layout must put the control for a label.
  RECT Expected(const std::string& label) const {
    const QFontMetrics fm(status->Bar()->font());
    const RECT pane = status->PaneRect(0);
    RECT r;
    r.left = fm.horizontalAdvance(QString::fromStdString(label)) + 4 * fm.horizontalAdvance(QStringLiteral(" "));
    // A label wider than the pane puts left beyond the pane's right edge; taking the larger value
    // then gives width zero instead of a negative width.
    r.right = std::max(r.left, pane.right);
    // A tenth of the height by whole-number division, taken off at top and bottom: a pane 24 high
    // gives 2, so the control is 20 high.
    const int inset = (pane.bottom - pane.top) / 10;
    r.top = pane.top + inset;
    r.bottom = pane.bottom - inset;
    return r;
  }
  std::string Pane0() const { return status->GetPaneText(0); }
  TestFrame frame;
  ui::StatusBar* status = nullptr;
};

void ExpectRect(const RECT& a, const RECT& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

TEST_F(ProgressTest, LabelInPaneZeroAndTheControlRightOfIt) {
  const std::string idle(plat::LoadText(57345));
  EXPECT_EQ(Pane0(), idle);
  {
    plat::CProgressBar bar("読み込んでいます", 100, 40, true);
    ASSERT_TRUE(bar.IsCreated());
    EXPECT_EQ(Pane0(), "読み込んでいます");
    const RECT pane = status->PaneRect(0);
    EXPECT_GT(pane.right - pane.left, 100);
    ExpectRect(bar.GetLastPlacement(), Expected("読み込んでいます"));
    QProgressBar* control = Control();
    ASSERT_NE(control, nullptr);
    const RECT placed = bar.GetLastPlacement();
    // QRect takes a width and a height where RECT holds edges, hence the subtractions.
    EXPECT_EQ(control->geometry(), QRect(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top));
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->maximum(), 40);
    bar.SetStep(10);
    // StepIt returns the position before the step, so the first call gives 0 while the bar already
    // stands at 10.
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.GetPos(), 10);
  }
  EXPECT_EQ(Pane0(), idle);
}

TEST_F(ProgressTest, LabelWiderThanThePaneGivesWidthZero) {
  const std::string wide(400, 'W');
  plat::CProgressBar bar(wide, 100, 10, false);
  ASSERT_TRUE(bar.IsCreated());
  const RECT r = bar.GetLastPlacement();
  EXPECT_GT(r.left, status->PaneRect(0).right);
  EXPECT_EQ(r.right, r.left);
}

TEST_F(ProgressTest, InnerBarEndShowsTheIdlePromptUntilTheOuterLayout) {
  const std::string idle(plat::LoadText(57345));
  plat::CProgressBar outer("外側", 100, 10, true);
  {
    plat::CProgressBar inner("内側", 100, 10, true);
    EXPECT_EQ(Pane0(), "内側");
  }
  // The end of the inner bar puts back the idle prompt, not the label of the bar around it; the
  // outer label returns only with that bar's next layout.
  EXPECT_EQ(Pane0(), idle);
  outer.RecalcLayout();
  EXPECT_EQ(Pane0(), "外側");
}

TEST_F(ProgressTest, RangeLeavesAHiddenBarHiddenSteppingShowsIt) {
  plat::CProgressBar bar("処理中", 100, 10, true);
  bar.Clear();
  ASSERT_NE(Control(), nullptr);
  EXPECT_FALSE(Control()->isVisible());
  bar.SetText("次のページ");
  // Text set while the bar is hidden is kept but not shown; it reaches the pane at the layout
  // after a step has made the bar visible.
  EXPECT_EQ(Pane0(), std::string(plat::LoadText(57345)));
  bar.SetRange(0, 50, 1);
  EXPECT_FALSE(Control()->isVisible());
  EXPECT_EQ(Control()->maximum(), 50);
  bar.StepIt();
  EXPECT_TRUE(Control()->isVisible());
  bar.RecalcLayout();
  EXPECT_EQ(Pane0(), "次のページ");
}

TEST(ProgressWithoutFrame, EverythingIsHarmless) {
  // Without a host the bar is never created, and each call must still return 0 or do nothing.
  plat::CProgressBar::SetStatusBarHost(nullptr);
  plat::CProgressBar bar("ラベル", 100, 10, true);
  EXPECT_FALSE(bar.IsCreated());
  EXPECT_EQ(bar.StepIt(), 0);
  EXPECT_EQ(bar.OffsetPos(3), 0);
  EXPECT_EQ(bar.SetStep(2), 0);
  bar.SetRange(0, 5, 1);
  bar.SetText(nullptr);
  bar.Clear();
}

TEST_F(FrameTest, BarOutlivesTheFrame) {
  auto frame = std::make_unique<TestFrame>();
  ASSERT_TRUE(frame->Create("kelda", MainMenu()));
  plat::CProgressBar bar("ラベル", 100, 10, true);
  EXPECT_TRUE(bar.IsCreated());
  // The frame and its status bar go first here, so the later calls must not reach for the
  // destroyed control.
  frame.reset();
  bar.StepIt();
  bar.SetText("次");
  bar.Clear();
}

}  // namespace
}  // namespace kelda
