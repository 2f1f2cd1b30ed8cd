// Leaders placed and edited on a real main view with the harness's mouse: the three clicks of
// each head family, a width change leaving one undo step per figure, the finishing click (a wide
// filled arrow must miss its head too), the shared knee while dragging, the outline head following
// the line after a drag, an undo, a redo and a step back, the step back sequence, and a commit
// through the view.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "edit/VEditLeader.h"
#include "edit/tools/VEditToolLine.h"
#include "platform/ui/Window.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using namespace kelda;

// The tip, knee and end used by every placement. The knee and end share y = 150, so the last
// segment is level while the one from tip to knee slopes: a mixed-up pair of points shows in both
// coordinates.
constexpr POINT P0{60, 50}, P1{200, 150}, P2{320, 150};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Returns null for an edit that is neither of the two classes with a head figure of their own, so
// callers that loop over several types must test the result.
CVEditTool* HeadOf(CVEdit* e) {
  if (auto* a = dynamic_cast<CVEditLeader*>(e)) return a->head;
  if (auto* b = dynamic_cast<CVEditLeader3*>(e)) return b->head;
  return nullptr;
}

// Drives leaders with mouse events on a shown view. Tests name points in image coordinates and the
// helpers convert them to client points when each event is sent.
class LeaderView : public viewtest::ViewFixture {
 protected:
  // The frame options are global, so each test starts from defaults. The page is plain white,
  // which lets the burn-in test take every dark pixel as ink, and zoom 1.0 makes one image pixel
  // one screen pixel.
  void SetUp() override {
    GetFrameOptions() = FrameOptions{};
    AddPage(viewtest::GreyImage(400, 300, [](int, int) { return 255; }));
    Show(kW, kH);
    view->SetZoom(nullptr, 1.0);
  }
  void TearDown() override { GetFrameOptions() = FrameOptions{}; }

  // Type and width are set before the tool switch, so that the edit it creates starts with them.
  // Tool 12 is a toggle: if it is still on, this call switches it off, so a test switches it off
  // before arming again.
  CVEdit* Arm(int type, int pen) {
    GetFrameOptions().leaderType = type;
    view->SetLineWidth(pen);
    view->SwitchEditTool(12);
    return view->GetCurrentEdit();
  }
  void Move(POINT image, uint32_t flags = 0) { h.Mouse(*view, ui::WM_MOUSEMOVE, view->ImageToClient(image), flags); }
  void Click(POINT image) {
    Move(image);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, view->ImageToClient(image), ui::MK_LBUTTON);
    h.Mouse(*view, ui::WM_LBUTTONUP, view->ImageToClient(image));
  }
  // The stop halfway gives two moves with the button held, so a figure that follows in steps must
  // still end up displaced by exactly `to` minus `from`. From (200,150) to (230,110) the stop is
  // at (215,130).
  void Drag(POINT from, POINT to) {
    Move(from);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, view->ImageToClient(from), ui::MK_LBUTTON);
    Move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, ui::MK_LBUTTON);
    Move(to, ui::MK_LBUTTON);
    h.Mouse(*view, ui::WM_LBUTTONUP, view->ImageToClient(to));
  }
  // Takes a leader from phase 0 to a complete but uncommitted shape, with a move before each later
  // click as a real cursor would make. It uses EXPECT because gtest's ASSERT macros cannot be used
  // in a function that returns a value.
  CVEdit* Place(int type, int pen) {
    CVEdit* e = Arm(type, pen);
    if (!e) return nullptr;
    EXPECT_EQ(e->GetCursorId(), 4015);
    Click(P0);
    EXPECT_EQ(e->phase, 1);
    Move(POINT{150, 120});
    Click(P1);
    EXPECT_EQ(e->phase, 2);
    Move(POINT{300, 140});
    Click(P2);
    EXPECT_TRUE(e->HasShape()) << type;
    return e;
  }
  // The edit's own click, to see what it answers.
  BOOL Press(CVEdit* e, POINT image) {
    // The move goes through the view, but the press goes straight to the edit. The view's own
    // click handling is bypassed, so the test can read the answer and the edit's state before any
    // commit.
    Move(image);
    const POINT c = view->ImageToClient(image);
    return e->OnLButtonDown(ui::MK_LBUTTON, c.x, c.y);
  }
  // Pairs with a Press that grabbed a figure: the edit reports IsMoving until this arrives.
  void Release(CVEdit* e, POINT image) {
    const POINT c = view->ImageToClient(image);
    e->OnLButtonUp(0, c.x, c.y);
  }
};

TEST_F(LeaderView, ThreeClicksPlaceTheLineAndHeadOfEachPen) {
  // With pen 1 the line runs through all three points; with pen 5 it starts at the knee, because
  // the head draws the shaft. The pen 1 row must come first, as it sets `thinHead` for the
  // comparison in the second row.
  const struct {
    int pen;
    std::vector<POINT> line;
  } table[] = {{1, {P0, P1, P2}}, {5, {P1, P2}}};
  size_t thinHead = 0;
  for (const auto& t : table) {
    CVEdit* e = Place(0, t.pen);
    ASSERT_TRUE(e);
    const std::vector<POINT>& pts = e->shape->GetPoints();
    ASSERT_EQ(pts.size(), t.line.size()) << t.pen;
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(Same(pts[i], t.line[i])) << t.pen << " " << i;
    CVEditTool* head = HeadOf(e);
    EXPECT_TRUE(Same(head->GetStartPoint(), P0));
    EXPECT_TRUE(Same(head->GetCurrentPoint(), P1));
    EXPECT_EQ(head->GetPenWidth(), t.pen);
    // A wide pen's head carries the shaft up to the knee: more outline points.
    if (t.pen == 1) thinHead = head->GetPoints().size();
    else EXPECT_GT(head->GetPoints().size(), thinHead);
    EXPECT_EQ(e->shape->GetUndoCount(), 1);
    EXPECT_EQ(head->GetUndoCount(), 1);
    view->SwitchEditTool(12);  // commits it and switches the tool off
  }
  for (int type : {4, 7, 8}) {
    CVEdit* e = Place(type, 3);
    ASSERT_TRUE(e);
    // These types keep the tip in the line even at pen 3, so the line has three points.
    ASSERT_EQ(e->shape->GetPoints().size(), 3u) << type;
    EXPECT_TRUE(Same(e->shape->GetPoints()[0], P0));
    if (CVEditTool* head = HeadOf(e)) {
      EXPECT_TRUE(Same(head->GetStartPoint(), P0)) << type;
      EXPECT_TRUE(Same(head->GetCurrentPoint(), P1)) << type;
    }
    view->SwitchEditTool(12);
  }
}

TEST_F(LeaderView, AWidthChangeRebuildsTheLineAndLeavesOneUndoStepInEachFigure) {
  // Knee placed, then complete.
  CVEdit* e = Arm(0, 5);
  Click(P0);
  Click(P1);
  // The width changes between the second and third click. Going from 5 to 1 must bring the tip
  // back into the line, so the finished line has three points, not two.
  e->SetLineWidth(1);
  Move(P2);
  Click(P2);
  ASSERT_TRUE(e->HasShape());
  EXPECT_EQ(e->shape->GetPoints().size(), 3u);
  e->ChangeForeground(e->foreValue);
  EXPECT_EQ(e->shape->GetUndoCount(), 2);  // a colour change is a step in both figures
  EXPECT_EQ(HeadOf(e)->GetUndoCount(), 2);
  // Back to a wide pen: the line loses the tip and starts at the knee again. The rebuild also
  // drops the colour step, taking both undo counts from 2 to 1.
  e->SetLineWidth(4);
  ASSERT_EQ(e->shape->GetPoints().size(), 2u);
  EXPECT_TRUE(Same(e->shape->GetPoints()[0], P1));
  EXPECT_EQ(e->shape->GetUndoCount(), 1);
  EXPECT_EQ(HeadOf(e)->GetUndoCount(), 1);
  EXPECT_EQ(HeadOf(e)->GetPenWidth(), 4);
  POINT out[3];
  // The leader still reports tip, knee and end, although its line now holds just the last two.
  ASSERT_EQ(e->GetLeaderPoints(out, 3), 3);
  EXPECT_TRUE(Same(out[0], P0) && Same(out[1], P1) && Same(out[2], P2));
  // With no earlier record in either figure an undo changes nothing.
  EXPECT_FALSE(e->UndoShapeStep());
}

TEST_F(LeaderView, AClickBesideFinishesAndAWideFilledArrowMustMissItsHeadToo) {
  CVEdit* thin = Place(0, 1);
  ASSERT_TRUE(thin);
  // A TRUE answer means the click hit nothing and finished the leader. Afterwards it counts as
  // drawn and no longer as having an open shape.
  EXPECT_TRUE(Press(thin, POINT{380, 280}));
  EXPECT_TRUE(thin->IsDrawn());
  EXPECT_FALSE(thin->HasShape());
  view->SwitchEditTool(12);

  CVEdit* wide = Place(0, 5);
  ASSERT_TRUE(wide);
  // The tip is the head's alone: grabbed, not finished.
  EXPECT_FALSE(Press(wide, P0));
  EXPECT_TRUE(wide->IsMoving());
  // Released where it was pressed, so the grab ends without displacing the leader.
  Release(wide, P0);
  EXPECT_FALSE(wide->IsMoving());
  EXPECT_TRUE(Press(wide, POINT{380, 280}));
  EXPECT_TRUE(wide->IsDrawn());
}

TEST_F(LeaderView, TheKneeIsSharedAndMovingEitherFigureMovesBoth) {
  for (int pen : {1, 5}) {
    CVEdit* e = Place(0, pen);
    ASSERT_TRUE(e);
    CVEditTool* head = HeadOf(e);
    const POINT knee{230, 110};
    Drag(P1, knee);
    EXPECT_FALSE(e->IsMoving()) << pen;
    EXPECT_TRUE(Same(head->GetCurrentPoint(), knee)) << pen;
    // The knee is point 1 of the thin pen's three-point line and point 0 of the wide pen's
    // two-point line.
    EXPECT_TRUE(Same(e->shape->GetPoints()[pen == 1 ? 1 : 0], knee)) << pen;
    // Equal undo positions keep the figures in step, so that one undo can take both back together.
    EXPECT_EQ(head->GetUndoPosition(), e->shape->GetUndoPosition()) << pen;
    // The line grabbed on its last segment moves both figures.
    const POINT mid{(knee.x + P2.x) / 2, (knee.y + P2.y) / 2};
    // The grab point is (275,130), halfway between the moved knee (230,110) and the end. The shift
    // of (10,20) must reach the tip, which goes from (60,50) to (70,70), though the tip was not
    // grabbed.
    Drag(mid, POINT{mid.x + 10, mid.y + 20});
    EXPECT_TRUE(Same(head->GetStartPoint(), POINT{P0.x + 10, P0.y + 20})) << pen;
    EXPECT_TRUE(Same(e->shape->GetPoints().back(), POINT{P2.x + 10, P2.y + 20})) << pen;
    view->SwitchEditTool(12);
  }
  // The wide head grabbed inside its triangle takes the line along.
  CVEdit* e = Place(0, 5);
  CVEditTool* head = HeadOf(e);
  // A third of the arrow length, as a fraction of the distance from tip to knee (about 172
  // pixels). Stepping that fraction along the axis from the tip lands within the triangle.
  const double len = head->GetArrowLength() / 3.0 / std::hypot(P1.x - P0.x, P1.y - P0.y);
  const POINT inside{P0.x + LONG((P1.x - P0.x) * len), P0.y + LONG((P1.y - P0.y) * len)};
  Drag(inside, POINT{inside.x - 20, inside.y + 5});
  EXPECT_TRUE(Same(head->GetStartPoint(), POINT{P0.x - 20, P0.y + 5}));
  EXPECT_TRUE(Same(e->shape->GetPoints()[0], POINT{P1.x - 20, P1.y + 5}));
  EXPECT_TRUE(Same(e->shape->GetPoints()[1], POINT{P2.x - 20, P2.y + 5}));
}

TEST_F(LeaderView, AnOutlineHeadFollowsTheLineThroughDragUndoRedoAndStepBack) {
  CVEdit* e = Place(4, 3);
  ASSERT_TRUE(e);
  CVEditTool* head = HeadOf(e);
  // Fetches the line's points anew on each call, since drags and undo steps change them. A failed
  // ASSERT here leaves the lambda, not the test.
  auto follows = [&](const char* what) {
    const std::vector<POINT>& pts = e->shape->GetPoints();
    ASSERT_GE(pts.size(), 2u) << what;
    EXPECT_TRUE(Same(head->GetStartPoint(), pts[0])) << what;
    EXPECT_TRUE(Same(head->GetCurrentPoint(), pts[1])) << what;
  };
  Drag(P0, POINT{40, 90});
  follows("drag");
  EXPECT_TRUE(Same(e->shape->GetPoints()[0], POINT{40, 90}));
  EXPECT_TRUE(e->UndoShapeStep());
  follows("undo");
  EXPECT_TRUE(Same(e->shape->GetPoints()[0], P0));
  EXPECT_TRUE(e->RedoShapeStep());
  follows("redo");
  EXPECT_TRUE(Same(e->shape->GetPoints()[0], POINT{40, 90}));
  // Gives the step back a cursor position away from the leader, so the reopened point has
  // somewhere new to go.
  Move(POINT{250, 60});
  EXPECT_EQ(e->StepBack(), 2);  // the end follows the cursor again
  EXPECT_EQ(e->StepBack(), 2);  // the knee follows the cursor again
  follows("step back");
}

TEST_F(LeaderView, StepBackGoesEndKneeNothingAndReopensAFinishedLeader) {
  const struct {
    int type, pen;
  } table[] = {{0, 1}, {0, 5}, {1, 3}, {4, 3}, {7, 3}, {8, 3}};
  for (const auto& t : table) {
    CVEdit* e = Place(t.type, t.pen);
    ASSERT_TRUE(e);
    Move(POINT{250, 250});
    // StepBack answers 2 while a point is given back to the cursor, 1 when the tip is dropped or a
    // finished leader is reopened, and -1 when nothing is left. The phase runs 2, 1, 0 alongside.
    EXPECT_EQ(e->StepBack(), 2) << t.type;
    EXPECT_FALSE(e->HasShape());
    EXPECT_EQ(e->phase, 2);
    EXPECT_EQ(e->StepBack(), 2) << t.type;
    EXPECT_EQ(e->phase, 1);
    EXPECT_EQ(e->StepBack(), 1) << t.type;
    EXPECT_EQ(e->phase, 0);
    EXPECT_FALSE(e->IsStarted()) << t.type;
    EXPECT_EQ(e->StepBack(), -1) << t.type;
    // Placed again from nothing, finished, then reopened.
    Click(P0);
    Click(P1);
    Click(P2);
    ASSERT_TRUE(e->HasShape()) << t.type;
    // Finished directly on the edit, without a commit through the view, so the same object can be
    // reopened with its three points intact.
    e->Finish();
    EXPECT_TRUE(e->IsDrawn());
    EXPECT_EQ(e->StepBack(), 1) << t.type;
    EXPECT_TRUE(e->HasShape()) << t.type;
    EXPECT_FALSE(e->IsDrawn());
    POINT out[3];
    EXPECT_EQ(e->GetLeaderPoints(out, 3), 3) << t.type;
    view->SwitchEditTool(12);
  }
}

TEST_F(LeaderView, CommittedLinesAndLeadersShowWhereTheyBurn) {
  const struct {
    int kind, type;
  } table[] = {{12, 0}, {12, 4}, {12, 8}, {7, 0}};
  for (const auto& t : table) {
    CVEdit* e = nullptr;
    if (t.kind == 12) {
      e = Place(t.type, 1);
    } else {
      view->SetLineWidth(1);
      view->SwitchEditTool(7);
      e = view->GetCurrentEdit();
      Click(P0);
      Click(P1);
    }
    ASSERT_TRUE(e && e->HasShape());
    // Choosing the active tool again switches it off, which commits the shape.
    view->SwitchEditTool(t.kind);  // committed
    ASSERT_TRUE(e->IsDrawn());
    view->InvalidateRect(nullptr);
    view->UpdateWindow();
    const QImage shown = h.Grab(*view);
    // Burns into a copy, leaving the page's own pixels white.
    auto burnt = doc.GetPage(0).m_pDib->Duplicate(nullptr);
    ASSERT_TRUE(e->RenderImage(burnt.get(), nullptr));
    std::vector<BYTE> rows(size_t(burnt->GetLineStride()) * 300);
    ASSERT_TRUE(burnt->GetRect(RECT{0, 0, 400, 300}, rows.data(), nullptr));
    const POINT o = view->ImageToClient(POINT{0, 0});
    auto burned = [&](int x, int y) {
      // The rows come bottom-up, one byte per pixel: image row 10 is read from row 289 of the
      // buffer.
      return x >= 0 && y >= 0 && x < 400 && y < 300 && rows[size_t(299 - y) * burnt->GetLineStride() + x] < 128;
    };
    auto seen = [&](int x, int y) { return qGray(shown.pixel(o.x + x, o.y + y)) < 128; };
    auto near = [](auto&& has, int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (has(x + dx, y + dy)) return true;
      return false;
    };
    // The preview's lines step differently from the burnt ones: within a pixel of each other.
    int ink = 0, apart = 0;
    // The outermost pixels are skipped so that the neighbours probed stay within 0 to 399 and 0 to
    // 299; `seen` has no bounds check of its own.
    for (int y = 1; y < 299; ++y)
      for (int x = 1; x < 399; ++x) {
        ink += burned(x, y);
        // Counts mismatches both ways: burnt ink with no screen ink within a pixel, and screen ink
        // with no burnt ink within a pixel.
        apart += (burned(x, y) && !near(seen, x, y)) || (seen(x, y) && !near(burned, x, y));
      }
    // Without this floor, two blank images would agree perfectly and pass.
    EXPECT_GT(ink, 100) << t.kind << " " << t.type;
    EXPECT_EQ(apart, 0) << t.kind << " " << t.type;
    // A fresh white page for the next row, so that this figure's ink is not counted again.
    doc.DeleteContents();
    AddPage(viewtest::GreyImage(400, 300, [](int, int) { return 255; }));
  }
}

TEST_F(LeaderView, AClickBesideThroughTheViewCommitsAndStartsTheNextLeader) {
  CVEdit* first = Place(7, 2);
  ASSERT_TRUE(first);
  // A complete leader is still pending: the page counts as edited once the click beside it
  // commits.
  EXPECT_FALSE(doc.IsAnyPageEdited());
  Click(POINT{390, 290});
  EXPECT_TRUE(doc.IsAnyPageEdited());
  CVEdit* next = view->GetCurrentEdit();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first);
  // Compares the exact dynamic type, so a base or derived leader class would fail: the next leader
  // keeps the type chosen in the options.
  EXPECT_EQ(typeid(*next), typeid(CVEditLeader6));
  // The click that committed is the next leader's tip.
  EXPECT_EQ(next->phase, 1);
}

}  // namespace
