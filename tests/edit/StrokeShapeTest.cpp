// The stroke, the polyline and the leader heads without a window: pen squares, the stroke and
// click-by-click protocols, vertex editing and its bounds, the head geometry in every direction,
// the filled arrow's shaft, the two-click protocol with the leader sizes of the settings, and the
// leader types.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/ViewHost.h"
#include "edit/tools/ArrowGeometry.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolArrowHead1.h"
#include "edit/tools/VEditToolArrowHead2.h"
#include "edit/tools/VEditToolArrowLine.h"
#include "edit/tools/VEditToolBrush.h"
#include "edit/tools/VEditToolLine.h"
#include "platform/core/StringTable.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CVEditToolArrowHead1;
using kelda::CVEditToolBrush;
using kelda::CVEditToolLine;

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const std::vector<POINT>& pts) {
  std::string s;
  for (POINT p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

std::vector<POINT> Relative(const std::vector<POINT>& pts, POINT tip) {
  std::vector<POINT> out;
  for (POINT p : pts) out.push_back(POINT{p.x - tip.x, p.y - tip.y});
  return out;
}

TEST(StrokeShape, PenSquaresOfTheFirstWidths) {
  const POINT p{10, 20};
  const struct {
    int width;
    RECT square;
  } cases[] = {{0, {10, 20, 11, 21}}, {1, {10, 20, 11, 21}}, {2, {10, 20, 12, 22}}, {3, {9, 19, 12, 22}},
               {4, {9, 19, 13, 23}}};
  CVEditToolBrush brush;
  for (const auto& c : cases) {
    RECT r{-1, -1, -1, -1};
    brush.GetPenRect(&r, p, c.width);
    EXPECT_TRUE(r == c.square) << c.width;
  }
  // The base leaves the rectangle as it is.
  kelda::CVEditTool base;
  RECT r{1, 2, 3, 4};
  base.GetPenRect(&r, p, 3);
  EXPECT_TRUE(r == (RECT{1, 2, 3, 4}));
  EXPECT_EQ(brush.GetStrokeDirection(0, 0), nullptr);
  EXPECT_EQ(brush.GetDefaultCursorId(), 4013);
  EXPECT_EQ(brush.GetOutlineRop(TRUE), plat::R2_COPYPEN);
}

class Shapes : public shapetest::ShapeFixture {
 protected:
  shapetest::TestEdit edit{&view};
};

TEST_F(Shapes, AClickWithoutMovementIsOnePenSquareAndAStrokeOutsideIsDropped) {
  view.SetLineWidth(3);
  auto* brush = new CVEditToolBrush(&edit);
  edit.shape = brush;
  EXPECT_FALSE(brush->OnLButtonDown(0, 50, 60));
  EXPECT_TRUE(brush->IsMoving());
  EXPECT_EQ(brush->GetPenWidth(), 3);
  EXPECT_FALSE(brush->OnLButtonDown(0, 70, 60));  // ignored while stroking
  EXPECT_TRUE(brush->OnLButtonUp(0, 50, 60));
  EXPECT_FALSE(brush->IsMoving());
  EXPECT_TRUE(brush->IsDrawn());
  EXPECT_EQ(brush->GetPoints().size(), 3u);
  EXPECT_TRUE(brush->GetBoundRect() == (RECT{49, 59, 52, 62}));
  EXPECT_EQ(brush->GetPoint(1).x, 50);
  EXPECT_EQ(brush->GetPoint(3).x, 0);  // past the end
  EXPECT_FALSE(brush->OnLButtonUp(0, 50, 60));  // no press
  EXPECT_FALSE(brush->OnMouseMove(0, 50, 60));

  // A stroke that grows the bounds: each point's pen square; clipped to the image on release.
  EXPECT_FALSE(brush->OnLButtonDown(0, 1, 1));
  brush->OnMouseMove(0, 20, 5);
  EXPECT_TRUE(brush->OnLButtonUp(0, 20, 8));
  EXPECT_TRUE(brush->GetBoundRect() == (RECT{0, 0, 22, 10}));

  // Wholly outside the image: dropped, reported as not drawn.
  EXPECT_FALSE(brush->OnLButtonDown(0, -40, -40));
  brush->OnMouseMove(0, -10, -30);
  EXPECT_FALSE(brush->OnLButtonUp(0, -5, -20));
  EXPECT_TRUE(brush->GetPoints().empty());
  EXPECT_FALSE(brush->IsDrawn());
  EXPECT_FALSE(brush->IsMoving());
  EXPECT_FALSE(view.IsCursorClipped());
}

// A line whose last hit can be set as a tracker hit would set it.
class TestLine : public CVEditToolLine {
 public:
  using CVEditToolLine::CVEditToolLine;
  void Hit(int vertex, int segment) { vertexIndex_ = vertex, segmentIndex_ = segment; }
};

TEST_F(Shapes, ClicksAndADoubleClickGiveTheVertices) {
  const POINT A{10, 10}, B{60, 20}, C{90, 70};
  // Every click is a button-down and -up; the double click's own button-down comes first.
  for (const bool atB : {false, true}) {
    auto* line = new TestLine(&edit);
    delete edit.shape;
    edit.shape = line;
    const POINT end = atB ? B : C;
    EXPECT_FALSE(line->OnLButtonDown(0, A.x, A.y));
    EXPECT_TRUE(line->IsDrawing());
    line->OnLButtonUp(0, A.x, A.y);
    line->OnMouseMove(0, B.x, B.y);
    EXPECT_FALSE(line->OnLButtonDown(0, B.x, B.y));
    line->OnMouseMove(0, end.x, end.y);
    EXPECT_FALSE(line->OnLButtonDown(0, end.x, end.y));
    EXPECT_FALSE(line->OnLButtonDblClk(0, end.x, end.y));
    const std::vector<POINT> want = {A, B, end};
    EXPECT_EQ(Str(line->GetPoints()), Str(want));
    EXPECT_TRUE(line->IsComplete());
    EXPECT_FALSE(line->IsDrawing());
    EXPECT_EQ(line->GetUndoCount(), 1);
    ASSERT_NE(dynamic_cast<kelda::CDrawLineFrame*>(line->GetTracker()), nullptr);
    EXPECT_EQ(line->GetTracker()->options & 1, 1);
    EXPECT_EQ(line->GetDefaultCursorId(), 4014);
  }
}

TEST_F(Shapes, VertexEditingAndItsBounds) {
  auto* line = new TestLine(&edit);
  edit.shape = line;
  line->SetPenWidth(5);
  line->OnLButtonDown(0, 10, 10);
  line->OnMouseMove(0, 50, 10);
  line->OnLButtonDown(0, 50, 10);
  line->OnLButtonDblClk(0, 50, 10);
  ASSERT_EQ(line->GetPoints().size(), 2u);
  // Two vertices: nothing to delete.
  line->Hit(1, -1);
  line->SetHitCode(kelda::kHitVertex);
  EXPECT_FALSE(line->CanDeleteVertex());
  EXPECT_TRUE(line->DeleteVertex());
  EXPECT_EQ(line->GetPoints().size(), 2u);
  // Inserted on segment 0: the bounds hug the vertices, no pen margin.
  line->Hit(-1, 0);
  EXPECT_TRUE(line->InsertVertex(30, 40));
  EXPECT_EQ(Str(line->GetPoints()), "(10,10)(30,40)(50,10)");
  EXPECT_TRUE(line->GetBoundRect() == (RECT{10, 10, 50, 40}));
  EXPECT_EQ(line->GetUndoCount(), 2);
  // The next vertex drag restores the margin of the pen squares.
  line->Hit(1, -1);
  line->SetHitCode(kelda::kDragVertex);
  line->DragTo(0, 30, 44);
  EXPECT_TRUE(line->GetBoundRect() == (RECT{8, 8, 53, 47}));
  // Three vertices: one can go, leaving two, with bare bounds again.
  line->SetHitCode(kelda::kHitVertex);
  EXPECT_TRUE(line->CanDeleteVertex());
  EXPECT_TRUE(line->DeleteVertex());
  EXPECT_EQ(Str(line->GetPoints()), "(10,10)(50,10)");
  EXPECT_TRUE(line->GetBoundRect() == (RECT{10, 10, 50, 10}));
  // A pen width change restores the margin too.
  line->SetPenWidth(3);
  EXPECT_TRUE(line->GetBoundRect() == (RECT{9, 9, 52, 12}));
  // A move shifts every vertex.
  line->SetHitCode(kelda::kDragMove);
  line->BeginDrag(0, 0);
  line->SetHitCode(kelda::kDragMove);
  line->DragTo(0, 5, 7);
  EXPECT_EQ(Str(line->GetPoints()), "(15,17)(55,17)");
}

TEST(LeaderHeads, TheExampleHeadsRelativeToTheTip) {
  const POINT tip{100, 100};
  const struct {
    int style;
    const char* want;
  } cases[] = {{2, "(10,-5)(0,0)(10,5)"},
               {3, "(10,5)(0,0)"},
               {4, "(10,-5)(0,0)"},
               {0, "(5,-5)(0,0)(5,5)(10,0)(5,-5)"},
               {1, "(10,-5)(0,0)(10,5)(10,-5)"}};
  for (const auto& c : cases) {
    CVEditToolArrowHead1 head;
    EXPECT_EQ(head.GetStyle(), 2);
    head.SetStyle(c.style);
    head.SetHeadSize(10, 10);
    head.SetLine(tip.x, tip.y, tip.x + 100, tip.y);
    EXPECT_EQ(Str(Relative(head.GetPoints(), tip)), c.want) << c.style;
  }
}

TEST(LeaderHeads, DirectionsAndTheZeroLengthLine) {
  const POINT tip{100, 100};
  const struct {
    POINT second;
    const char* want;  // barb A, barb B, back point, relative to the tip
  } cases[] = {
      {{100, 100}, "(-5,10)(5,10)(0,20)"},   // zero length: points up
      {{100, 180}, "(-5,10)(5,10)(0,20)"},   // second point below
      {{100, 20}, "(-5,-10)(5,-10)(0,-20)"}, // above
      {{180, 100}, "(10,-5)(10,5)(20,0)"},   // right
      {{20, 100}, "(-10,-5)(-10,5)(-20,0)"}, // left
  };
  for (const auto& c : cases) {
    const kelda::ArrowHeadPoints h = kelda::ComputeArrowHead(tip, c.second, 10, 10, false);
    EXPECT_EQ(Str(Relative({h.barbA, h.barbB, h.back}, tip)), c.want) << Str({c.second});
  }
  // Sloped at 45 degrees down-right: the axis is the diagonal, barbs at +-26.6 degrees of it
  // at the side length sqrt(125) (offsets 10.6 and 3.5, truncated toward zero).
  const kelda::ArrowHeadPoints d = kelda::ComputeArrowHead(tip, POINT{200, 200}, 10, 10, false);
  EXPECT_EQ(Str(Relative({d.barbA, d.barbB, d.back}, tip)), "(10,3)(3,10)(14,14)");
  // Up-left mirrors it through the tip.
  const kelda::ArrowHeadPoints u = kelda::ComputeArrowHead(tip, POINT{0, 0}, 10, 10, false);
  EXPECT_EQ(Str(Relative({u.barbA, u.barbB, u.back}, tip)), "(-3,-10)(-10,-3)(-14,-14)");
  // A head of no width is a line: both barbs on the axis at the reach.
  const kelda::ArrowHeadPoints z = kelda::ComputeArrowHead(tip, POINT{200, 200}, 10, 0, false);
  EXPECT_EQ(Str(Relative({z.barbA, z.barbB}, tip)), "(7,7)(7,7)");
}

TEST(LeaderHeads, TheShaftOfAFilledArrowInEveryDirection) {
  const POINT tip{200, 200};
  // Pen 1: only the triangle.
  EXPECT_EQ(Str(Relative(kelda::FilledArrowOutline(tip, POINT{300, 260}, 10, 10, 1, false), tip)),
            "(0,0)(11,0)(6,9)(0,0)");
  // Pen 5, long lines: the shaft runs to the far side of the second point's pen square, through
  // the corners of the table's row.
  const struct {
    POINT second;
    POINT corners[3];  // relative to the second point's pen square
  } rows[] = {
      {{300, 260}, {{1, -1}, {1, 1}, {-1, 1}}},    // down-right: top-right, bottom-right, bottom-left
      {{300, 140}, {{-1, -1}, {1, -1}, {1, 1}}},   // up-right: top-left, top-right, bottom-right
      {{100, 260}, {{-1, -1}, {-1, 1}, {1, 1}}},   // down-left: top-left, bottom-left, bottom-right
      {{100, 140}, {{1, -1}, {-1, -1}, {-1, 1}}},  // up-left: top-right, top-left, bottom-left
  };
  for (const auto& row : rows) {
    const std::vector<POINT> o = kelda::FilledArrowOutline(tip, row.second, 10, 10, 5, false);
    const kelda::ArrowHeadPoints h = kelda::ComputeArrowHead(tip, row.second, 10, 10, false);
    const RECT sq = CVEditToolBrush::PenSquare(row.second, 5);
    ASSERT_EQ(o.size(), 9u) << Str({row.second});
    EXPECT_EQ(Str({o[0], o[1], o[7], o[8]}), Str({tip, h.barbA, h.barbB, tip}));
    for (int i = 0; i < 3; ++i) {
      const POINT want{row.corners[i].x > 0 ? sq.right : sq.left, row.corners[i].y > 0 ? sq.bottom : sq.top};
      EXPECT_EQ(Str({o[3 + static_cast<size_t>(i)]}), Str({want})) << Str({row.second}) << i;
    }
    // The meeting points lie on the head's base, within a pixel of the line from barb to barb.
    for (POINT m : {o[2], o[6]}) {
      const double cross = double(h.barbB.x - h.barbA.x) * (m.y - h.barbA.y) - double(h.barbB.y - h.barbA.y) * (m.x - h.barbA.x);
      const double len = std::hypot(h.barbB.x - h.barbA.x, h.barbB.y - h.barbA.y);
      EXPECT_LE(std::abs(cross) / len, 1.5) << Str({row.second});
    }
  }
  // Horizontal and vertical: the shaft rectangle from the base.
  EXPECT_EQ(Str(Relative(kelda::FilledArrowOutline(tip, POINT{300, 200}, 10, 10, 5, false), tip)),
            "(0,0)(10,-5)(10,-2)(103,-2)(103,3)(10,3)(10,5)(0,0)");
  EXPECT_EQ(Str(Relative(kelda::FilledArrowOutline(tip, POINT{200, 100}, 10, 10, 5, false), tip)),
            "(0,0)(-5,-10)(-2,-10)(-2,-102)(3,-102)(3,-10)(5,-10)(0,0)");
  // A second point inside the head adds no shaft.
  EXPECT_EQ(kelda::FilledArrowOutline(tip, POINT{204, 203}, 10, 10, 5, false).size(), 4u);
  // The filled diamond: tip, barb, back point, barb without a shaft.
  EXPECT_EQ(Str(Relative(kelda::FilledArrowOutline(tip, POINT{300, 200}, 10, 10, 1, true), tip)),
            "(0,0)(5,-5)(10,0)(5,5)(0,0)");
}

TEST(LeaderHeads, TypesNamesAndHeads) {
  kelda::RegisterKeldaStrings();
  const char* names[] = {"塗り潰し矢印", "塗り潰し四角", "四角", "閉矢印", "開矢印", "右開矢印", "左開矢印", "丸", "なし"};
  const int styles[] = {0, 1, 2, 4, 3};
  for (int type = 0; type <= 8; ++type) {
    const kelda::LeaderHead head = kelda::LeaderHeadOfType(type);
    EXPECT_EQ(head.nameId, 828 + type);
    EXPECT_EQ(plat::LoadText(static_cast<uint32_t>(head.nameId)), names[type]) << type;
    if (type >= 2 && type <= 6) {
      // Types 2 to 6 differ only in the style of the outline head.
      EXPECT_EQ(head.kind, kelda::LeaderHeadKind::kOutline) << type;
      EXPECT_EQ(head.style, styles[type - 2]) << type;
    }
  }
  EXPECT_EQ(kelda::LeaderHeadOfType(0).kind, kelda::LeaderHeadKind::kFilledArrow);
  EXPECT_EQ(kelda::LeaderHeadOfType(1).kind, kelda::LeaderHeadKind::kFilledDiamond);
  EXPECT_EQ(kelda::LeaderHeadOfType(7).kind, kelda::LeaderHeadKind::kCircle);
  EXPECT_EQ(kelda::LeaderHeadOfType(8).kind, kelda::LeaderHeadKind::kNone);
  EXPECT_EQ(kelda::LeaderHeadOfType(42).kind, kelda::LeaderHeadKind::kNone);
}

class LeaderSizes : public viewtest::RecordingHost {
 public:
  int GetLeaderHeightMm() const override { return 20; }
  int GetLeaderWidthMm() const override { return 5; }
};

TEST_F(Shapes, TheTwoClickProtocolTakesTheLeaderSizes) {
  LeaderSizes host;
  auto* head = new CVEditToolArrowHead1(&edit);
  edit.shape = head;
  head->SetStyle(CVEditToolArrowHead1::kOpenV);
  // Stage 0: the tip; the sizes at 400 dpi: 20 mm 314 pixels, 5 mm 78.
  edit.phase = 0;
  EXPECT_FALSE(head->OnLButtonDown(0, 100, 100));
  EXPECT_TRUE(head->IsDrawing());
  EXPECT_EQ(head->GetArrowLength(), 314);
  EXPECT_EQ(head->GetArrowWidth(), 78);
  EXPECT_EQ(head->GetPoint(0).x, 100);
  // Stage 1: the second point follows, the head is rebuilt (pointing left of a line to the right).
  edit.phase = 1;
  head->OnMouseMove(1, 300, 100);
  EXPECT_EQ(head->GetCurrentPoint().x, 300);
  EXPECT_EQ(Str(Relative(head->GetPoints(), POINT{100, 100})), "(314,-39)(0,0)(314,39)");
  EXPECT_FALSE(head->OnLButtonDown(1, 320, 100));
  EXPECT_EQ(head->GetPoint(1).x, 320);
  EXPECT_EQ(head->GetPoint(2).x, 0);
  // Stage 2: active with one arrow record holding the two points and no outline.
  edit.phase = 2;
  EXPECT_FALSE(head->OnLButtonDown(1, 320, 100));
  EXPECT_TRUE(head->IsComplete());
  EXPECT_FALSE(head->IsDrawing());
  ASSERT_EQ(head->GetUndoCount(), 1);
  const kelda::CVEditToolUndoData* r = head->GetUndoRecord(0);
  EXPECT_TRUE(r->points.empty());
  EXPECT_EQ(r->startPoint.x, 100);
  EXPECT_EQ(r->currentPoint.x, 320);
  EXPECT_TRUE(r->boundRect == (RECT{0, 0, 0, 0}));
  EXPECT_EQ(head->GetDefaultCursorId(), 4015);
  EXPECT_FALSE(head->OnLButtonUp(0, 0, 0));
  EXPECT_FALSE(head->OnLButtonDownPlace(0, 0, 0, SIZE{1, 1}));
  // A pen width change rebuilds the head around the same points.
  head->SetPenWidth(3);
  EXPECT_EQ(head->GetPoints().size(), 3u);
  EXPECT_TRUE(head->GetBoundRect() == (RECT{99, 60, 417, 142}));
}

TEST(LeaderHeads, TheFilledHeadsAreTheArrowOutlines) {
  const POINT tip{100, 100};
  const struct {
    POINT second;
    int pen;
  } cases[] = {{{300, 220}, 1}, {{300, 220}, 5}, {{20, 30}, 5}, {{300, 100}, 5}, {{100, 20}, 3}, {{100, 100}, 1}};
  for (const auto& c : cases)
    for (bool diamond : {false, true}) {
      std::unique_ptr<kelda::CVEditToolArrowLine> head;
      if (diamond)
        head = std::make_unique<kelda::CVEditToolArrowLine2>();
      else
        head = std::make_unique<kelda::CVEditToolArrowLine>();
      EXPECT_EQ(head->GetStyle(), 4);
      EXPECT_FALSE(head->NeedsMask());
      head->SetHeadSize(10, 10);
      head->SetPenWidth(c.pen);
      head->SetLine(tip.x, tip.y, c.second.x, c.second.y);
      const std::vector<POINT> want = kelda::FilledArrowOutline(tip, c.second, 10, 10, c.pen, diamond);
      EXPECT_EQ(Str(head->GetPoints()), Str(want)) << c.second.x << "," << c.second.y << " pen " << c.pen;
      // Closed on the tip; the bounds hold every vertex.
      EXPECT_EQ(head->GetLastFixed(), 0);
      const RECT b = head->GetBoundRect();
      for (POINT p : head->GetPoints()) EXPECT_TRUE(p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom);
      RECT square{0, 0, 0, 0};
      head->GetPenRect(&square, tip, 4);
      EXPECT_TRUE(square == CVEditToolBrush::PenSquare(tip, 4));
    }
  // Pen 1: the triangle only; pen 5 on a long line: the shaft to the far side of the second square.
  kelda::CVEditToolArrowLine thin, wide;
  thin.SetHeadSize(10, 10);
  thin.SetLine(100, 100, 300, 100);
  EXPECT_EQ(Str(Relative(thin.GetPoints(), tip)), "(0,0)(10,-5)(10,5)(0,0)");
  wide.SetHeadSize(10, 10);
  wide.SetPenWidth(5);
  wide.SetLine(100, 100, 300, 100);
  EXPECT_EQ(wide.GetBoundRect().right, CVEditToolBrush::PenSquare(POINT{300, 100}, 5).right);
}

TEST(LeaderHeads, TheRoundHeadIsACircleOnTheTip) {
  kelda::CVEditToolArrowHead2 head;
  EXPECT_TRUE(head.NeedsMask());
  head.SetHeadSize(11, 4);
  head.SetLine(100, 80, 400, 300);
  EXPECT_EQ(Str(head.GetPoints()), "(100,80)(100,75)");
  EXPECT_TRUE(head.GetBoundRect() == (RECT{95, 75, 105, 85}));
  EXPECT_TRUE(head.GetPrevRect() == (RECT{95, 75, 105, 85}));
  // Its undo records are the arrow's, which its restore ignores.
  head.SetLinePoints(POINT{100, 80}, POINT{400, 300});
  head.RecordUndo();
  ASSERT_EQ(head.GetUndoCount(), 1);
  EXPECT_TRUE(head.GetUndoRecord(0)->points.empty());
  EXPECT_EQ(head.GetUndoRecord(0)->currentPoint.x, 400);
  head.RestoreUndo(*head.GetUndoRecord(0));
  EXPECT_EQ(Str(head.GetPoints()), "(100,80)(100,75)");
}

TEST_F(Shapes, AFilledArrowFollowsTheTwoClicksAndOnlyAWidePenGetsATracker) {
  for (int pen : {1, 5}) {
    auto* head = new kelda::CVEditToolArrowLine(&edit);
    edit.shape = head;
    head->SetPenWidth(pen);
    edit.phase = 0;
    const POINT a = view.ImageToClient(POINT{100, 100});
    const POINT b = view.ImageToClient(POINT{300, 200});
    EXPECT_FALSE(head->OnLButtonDown(0, a.x, a.y));
    EXPECT_TRUE(head->IsDrawing());
    edit.phase = 1;
    head->OnMouseMove(1, b.x, b.y);
    EXPECT_EQ(head->GetCurrentPoint().x, 300);
    EXPECT_FALSE(head->OnLButtonDown(1, b.x, b.y));
    edit.phase = 2;
    EXPECT_FALSE(head->OnLButtonDown(1, b.x, b.y));
    EXPECT_TRUE(head->IsComplete());
    ASSERT_EQ(head->GetUndoCount(), 1);
    EXPECT_TRUE(head->GetUndoRecord(0)->points.empty());
    EXPECT_EQ(head->GetDefaultCursorId(), 4015);
    const int length = head->GetArrowLength(), width = head->GetArrowWidth();
    EXPECT_EQ(Str(head->GetPoints()), Str(kelda::FilledArrowOutline(POINT{100, 100}, POINT{300, 200}, length, width,
                                                                     pen, false)));
    if (pen == 1) {
      // No tracker: nothing to grab, and a click on the head commits it.
      EXPECT_EQ(head->GetTracker(), nullptr);
      EXPECT_EQ(head->HitTest(a.x, a.y, FALSE), kelda::kHitNone);
      EXPECT_TRUE(head->OnLButtonDown(1, a.x, a.y));
    } else {
      auto* frame = dynamic_cast<kelda::CDrawLineFrame*>(head->GetTracker());
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(Str(frame->GetPoints()), "(100,100)(300,200)");
      EXPECT_EQ(frame->penWidth, 5);
      // Moved whole, then undone back to where it was.
      head->SetHitCode(kelda::kHitBody);
      EXPECT_EQ(head->BeginDrag(a.x, a.y), kelda::kDragMove);
      const POINT to = view.ImageToClient(POINT{130, 90});
      const POINT moved = view.ClientToImage(to.x, to.y), from = view.ClientToImage(a.x, a.y);
      head->DragTo(0, to.x, to.y);
      EXPECT_EQ(head->GetStartPoint().x, 100 + moved.x - from.x);
      EXPECT_EQ(head->GetCurrentPoint().y, 200 + moved.y - from.y);
      EXPECT_EQ(Str(frame->GetPoints()), Str(std::vector<POINT>{head->GetStartPoint(), head->GetCurrentPoint()}));
      EXPECT_EQ(head->GetPoints().front().x, head->GetStartPoint().x);
      head->RecordUndo();
      EXPECT_TRUE(head->Undo());
      EXPECT_EQ(head->GetStartPoint().x, 100);
      EXPECT_EQ(head->GetPoints().front().x, 100);
      EXPECT_EQ(Str(frame->GetPoints()), "(100,100)(300,200)");
      // A one-pixel pen drops the tracker.
      head->SetPenWidth(1);
      EXPECT_EQ(head->GetTracker(), nullptr);
      EXPECT_EQ(head->GetPoints().size(), 4u);
    }
    // Finished: drawn once more, one record, no longer active.
    head->Deactivate();
    EXPECT_FALSE(head->IsComplete());
    EXPECT_TRUE(head->IsDrawn());
    EXPECT_EQ(head->GetUndoCount(), 1);
    edit.shape = nullptr;
    delete head;
  }
}

}  // namespace
