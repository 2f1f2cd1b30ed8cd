// The shape base without any editing operation of its own: drag modes and cursors of the hit
// codes, angle snapping at and between its bounds, millimetres at a resolution, the figure's
// undo history with its drop-the-oldest rule, and mirroring with the rectangle twins.

#include <memory>
#include <vector>

#include "edit/tools/DrawFrame.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CVEditTool;

TEST(ShapeBase, DragModesAndCursorsOfEveryHitCode) {
  CVEditTool tool;
  // Code: drag mode, cursor while active.
  const struct {
    int code, mode, cursor;
  } cases[] = {{0, 0, 4023},     {1, 13, 4002},  {2, 14, 4010},  {3, 15, 4040},  {4, 16, 4039},
               {5, 17, 4040},    {6, 18, 4039},  {7, 19, 4037},  {8, 20, 4037},  {9, 21, 4038},
               {10, 22, 4038},   {11, 23, 4040}, {12, 13, 4036}, {24, 0, 4023}};
  for (const auto& c : cases) {
    tool.SetComplete(FALSE);
    tool.SetHitCode(c.code);
    EXPECT_EQ(tool.GetCursorId(), 4023) << c.code;
    tool.SetComplete(TRUE);
    EXPECT_EQ(tool.GetCursorId(), c.cursor) << c.code;
    EXPECT_EQ(tool.BeginDrag(0, 0), c.mode) << c.code;
    EXPECT_EQ(tool.GetHitCode(), c.mode) << c.code;
    // The drag modes keep their cursors: 13 moves, 14 to 23 resize as their handle.
    if (c.mode) EXPECT_EQ(tool.GetCursorId(), c.code == 12 ? 4002 : c.cursor) << c.code;
  }
}

TEST(ShapeBase, SnapAngle) {
  const POINT s{100, 100};
  const struct {
    POINT in, out;
  } cases[] = {
      {{100, 180}, {100, 180}},  // straight down stays vertical
      {{103, 180}, {100, 180}},  // near vertical
      {{200, 136}, {200, 100}},  // 20 degrees below the horizontal: horizontal
      {{200, 158}, {179, 179}},  // 30 degrees: the projection onto the diagonal
      {{0, 158}, {21, 179}},     // down-left diagonal
      {{158, 0}, {179, 21}},     // up-right: 60 degrees is on the diagonal side
      {{0, 100}, {0, 100}},      // exactly on the bound at pi: unchanged
      {{0, 101}, {0, 100}},      // just inside the left sector
      {{100, 100}, {100, 100}},
  };
  for (const auto& c : cases) {
    const POINT p = CVEditTool::SnapAngle(c.in, s);
    EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
  }
}

TEST(ShapeBase, MillimetresToPixels) {
  EXPECT_EQ(CVEditTool::MmToPixels(10, 400), 157);
  EXPECT_EQ(CVEditTool::MmToPixels(25.4, 200), 200);
  EXPECT_EQ(CVEditTool::MmToPixels(0, 400), 0);
}

class ShapeUndo : public shapetest::ShapeFixture {
 protected:
  ShapeUndo() {
    edit.shape = new CVEditTool(&edit);
    tool = edit.shape;
  }
  ~ShapeUndo() override { CVEditTool::failAppendAbove = -1; }
  void Figure(int x) {
    std::vector<POINT> pts{{x, 10}, {x + 20, 30}};
    tool->SetPoints(pts);
  }
  shapetest::TestEdit edit{&view};
  CVEditTool* tool = nullptr;
};

TEST_F(ShapeUndo, UndoFromTheFirstRecordRemovesTheFigureAndRedoBringsItBack) {
  tool->AddPoint(10, 10, FALSE);
  tool->AddPoint(30, 40, FALSE);
  tool->SetComplete(TRUE);
  edit.foreValue = 7;
  tool->RecordUndo();
  EXPECT_EQ(tool->GetUndoPosition(), 0);
  EXPECT_FALSE(tool->Undo());
  EXPECT_FALSE(tool->IsComplete());
  EXPECT_FALSE(tool->IsDrawing());
  EXPECT_EQ(tool->GetUndoPosition(), -1);
  EXPECT_FALSE(tool->Undo());
  edit.foreValue = 0;
  EXPECT_TRUE(tool->Redo());
  EXPECT_TRUE(tool->IsComplete());
  EXPECT_EQ(edit.foreValue, 7);
  EXPECT_EQ(tool->GetBoundRect().right, 30);
  EXPECT_EQ(tool->GetBoundRect().bottom, 40);
  EXPECT_FALSE(tool->Redo());

  // A new record after an undo drops the steps that could be redone.
  Figure(50);
  tool->RecordUndo();
  Figure(60);
  tool->RecordUndo();
  EXPECT_TRUE(tool->Undo());
  EXPECT_EQ(tool->GetPoints()[0].x, 50);
  Figure(70);
  tool->RecordUndo();
  EXPECT_EQ(tool->GetUndoCount(), 3);
  EXPECT_FALSE(tool->CanRedo());
}

TEST_F(ShapeUndo, FailingAppendDropsTheOldest) {
  CVEditTool::failAppendAbove = 2;
  for (int x : {10, 20, 30, 40}) {
    Figure(x);
    tool->RecordUndo();
  }
  ASSERT_EQ(tool->GetUndoCount(), 2);
  EXPECT_EQ(tool->GetUndoPosition(), 1);
  EXPECT_EQ(tool->GetUndoRecord(0)->points[0].x, 30);
  EXPECT_EQ(tool->GetUndoRecord(1)->points[0].x, 40);
  // With nothing left to drop, the history is cleared and the new record discarded.
  CVEditTool::failAppendAbove = 0;
  tool->ClearUndo();
  Figure(50);
  tool->RecordUndo();
  EXPECT_EQ(tool->GetUndoCount(), 0);
  EXPECT_EQ(tool->GetUndoPosition(), -1);
  EXPECT_EQ(tool->GetPoints()[0].x, 50);  // the figure itself is unaffected
}

TEST_F(ShapeUndo, MirrorTwinsAndExchange) {
  tool->AddPoint(10, 5, FALSE);
  tool->AddPoint(30, 20, FALSE);
  tool->SetLinePoints(POINT{10, 5}, POINT{30, 20});
  EXPECT_EQ(tool->GetBoundTwin().left, kPageW - 30);
  EXPECT_EQ(tool->GetBoundTwin().right, kPageW - 10);
  EXPECT_EQ(tool->GetBoundRect().left, 10);
  // The page is mirrored: the figure's rectangle is the twin until it is rebound.
  doc.GetPage(0).m_bMirror = TRUE;
  EXPECT_EQ(tool->GetBoundRect().left, kPageW - 30);
  EXPECT_EQ(tool->GetBoundRect().right, kPageW - 10);
  tool->Mirror();
  EXPECT_EQ(tool->GetBoundField().left, kPageW - 30);
  EXPECT_EQ(tool->GetBoundTwin().left, 10);
  EXPECT_EQ(tool->GetPoints()[0].x, kPageW - 10);
  EXPECT_EQ(tool->GetStartPoint().x, kPageW - 10);
  EXPECT_EQ(tool->GetCurrentPoint().x, kPageW - 30);
  edit.mirrorState = 1;
  EXPECT_EQ(tool->GetBoundRect().left, kPageW - 30);

  // Undo rebinds a record made on the unmirrored page to the mirrored one.
  edit.mirrorState = 0;
  doc.GetPage(0).m_bMirror = FALSE;
  tool->Mirror();
  tool->RecordUndo();
  tool->RecordUndo();
  doc.GetPage(0).m_bMirror = TRUE;
  EXPECT_TRUE(tool->Undo());
  EXPECT_EQ(edit.mirrorState, 1);
  EXPECT_EQ(tool->GetPoints()[0].x, kPageW - 10);
  EXPECT_EQ(tool->GetBoundRect().left, kPageW - 30);
}

TEST_F(ShapeUndo, ResetAndTheTrackerFrame) {
  tool->AddPoint(10, 10, FALSE);
  tool->AddPoint(40, 30, TRUE);
  EXPECT_EQ(tool->GetPoints().size(), 3u);
  EXPECT_EQ(tool->GetLastFixed(), 0);
  tool->CreateDrawFrame();
  ASSERT_NE(tool->GetTracker(), nullptr);
  EXPECT_EQ(tool->GetTracker()->color, RGB(255, 0, 0));
  EXPECT_EQ(tool->GetTracker()->GetPoints()[2].x, 40);
  tool->SetComplete(TRUE);
  tool->Reset();
  EXPECT_EQ(tool->GetTracker(), nullptr);
  EXPECT_TRUE(tool->GetPoints().empty());
  EXPECT_FALSE(tool->IsComplete());
  EXPECT_EQ(tool->GetLastFixed(), -1);
  // The page image is 8 bits: an 8-bit tile.
  EXPECT_NE(tool->CreateTile(), nullptr);
}

}  // namespace
