// The area figures without a window: the span clipper and the pixel blends by their tables, the
// rectangle's drag modes, the ellipse and circle boxes drawn from the centre, their spans and
// distance test, the polygon drawn vertex by vertex with its vertex rule, edge tables and
// vertex editing, and the previews on a small store against references computed here.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "edit/tools/DrawFrame.h"
#include "edit/tools/ShapeFill.h"
#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolRect.h"
#include "image/Dib24Bpp.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CVEditTool;
using kelda::CVEditToolCircle;
using kelda::CVEditToolEllipse;
using kelda::CVEditToolPolygon;
using kelda::CVEditToolRect;

// An operation with the fill options the figures read.
class AreaEdit : public shapetest::TestEdit {
 public:
  using viewtest::StubEdit::StubEdit;
  BOOL IsGradient() const override { return gradientOn; }
  BOOL IsGradientReversed() const override { return reversedOn; }
  BOOL HasFrame() const override { return frameOn; }
  // These start FALSE, so a figure made in a plain test reads no gradient and no frame; the
  // preview tests switch them through Options.
  BOOL gradientOn = FALSE, reversedOn = FALSE, frameOn = FALSE;
};

// The crossings as the consumers read them: in pairs, a last unpaired value dropped.
std::vector<int> Spans(CVEditTool& shape, int row, int left, int right) {
  // GetSpans can return nothing as well as an empty list. Both become an empty vector here, so a
  // test that cares about a refused request calls GetSpans directly instead of this helper.
  auto s = shape.GetSpans(row, left, right);
  std::vector<int> v = s ? *s : std::vector<int>{};
  // ClipSpans can leave an odd count: {-5, 20} clipped to 0..100 gives {0, 20, 100}, which is read
  // as the single span [0, 20).
  if (v.size() % 2) v.pop_back();
  return v;
}

// Crossings before the left bound move up to it and those past the right bound move down to it, so
// pairs stay pairs: 150 in the first case becomes 100. When all crossings lie right of the range
// the list comes back empty, not as a zero-width span at the bound.
TEST(SpanClipping, TrimsTheCrossingsToTheColumns) {
  const struct {
    std::vector<int> in;
    int left, right;
    std::vector<int> out;
  } cases[] = {
      {{10, 20, 30, 150}, 0, 100, {10, 20, 30, 100}},
      {{-5, 20}, 0, 100, {0, 20, 100}},
      {{}, 0, 100, {}},
      {{-5, 0}, 0, 100, {0, 0}},        // the last crossing equals left: [left, left]
      {{0}, 0, 100, {0, 100}},          // one crossing equal to left: the right bound appended
      {{120, 130}, 0, 100, {}},
      {{10, 100}, 0, 100, {10, 100}},   // equal to right: unchanged
  };
  for (const auto& c : cases) {
    // ClipSpans edits the vector it is given, so the case's own input is copied first.
    std::vector<int> x = c.in;
    CVEditTool::ClipSpans(x, c.left, c.right);
    EXPECT_EQ(x, c.out) << c.in.size();
  }
}

TEST(PixelBlends, FormulasClampAndInvert) {
  // The blends are plain arithmetic on the bytes passed in; a tool with no operation behind it is
  // enough, and the preview tests use such a tool as their reference.
  CVEditTool tool;
  const BYTE colour[3] = {0, 128, 255};
  // Truncation goes towards zero, which matters for the sign. In the 0.5 case the last channel is
  // 50 - 255 = -205, halved to -102.5 and cut to -102, giving 152; rounding down would give 153.
  // Darkening 100 by 128 takes off (1 - 128/255) * 100 = 49.8, cut to 49, leaving 51.
  const struct {
    int kind;  // 0 blend, 1 blend negative, 2 darken, 3 darken negative
    BYTE in[3];
    float amount;
    BYTE out[3];
  } cases[] = {
      {0, {200, 100, 50}, 0.0f, {200, 100, 50}},
      {0, {200, 100, 50}, 1.0f, {0, 128, 255}},
      {0, {200, 100, 50}, 0.5f, {100, 114, 152}},  // 200 - 100, 100 - trunc(-14), 50 - trunc(-102.5)
      {0, {200, 100, 50}, 2.0f, {0, 156, 255}},    // clamped: -200 -> 0, 460 -> 255
      {1, {200, 100, 50}, 1.0f, {255, 127, 0}},    // 255 - colour
      {1, {200, 100, 50}, 0.0f, {200, 100, 50}},
      {2, {200, 100, 50}, 1.0f, {0, 51, 50}},      // p - trunc((1 - c/255) * p)
      {2, {200, 100, 50}, 0.0f, {200, 100, 50}},
      {3, {200, 100, 50}, 1.0f, {255, 177, 50}},   // on 255 - p: 55 -> 0, 155 -> 78, 205 -> 205
  };
  for (const auto& c : cases) {
    // The blend functions write their result into the pixel itself, so each case works on a fresh
    // copy.
    BYTE p[3] = {c.in[0], c.in[1], c.in[2]};
    switch (c.kind) {
      case 0: tool.BlendPixel(p, colour, c.amount); break;
      case 1: tool.BlendPixelNegative(p, colour, c.amount); break;
      case 2: tool.DarkenPixel(p, colour, c.amount); break;
      default: tool.DarkenPixelNegative(p, colour, c.amount); break;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], c.out[i]) << c.kind << " channel " << i << " amount " << c.amount;
  }
}

TEST(GradientTable, NormalReversedSaturatedAndFlat) {
  using kelda::shapefill::GradientTable;
  // The arguments are frame width, gradient width, flat inner band, transparency in percent and
  // direction. The table holds one entry per pixel of depth from the edge, 2 + 10 = 12 here. An
  // entry of -1 marks a frame pixel; the rest are blend amounts starting at 1 - 20/100 = 0.8 and
  // falling by 0.8 / 10 = 0.08 a pixel, so the last one is 0.08, not 0.
  const std::vector<float> normal = GradientTable(2, 10, 0, 20, false);
  ASSERT_EQ(normal.size(), 12u);
  EXPECT_EQ(normal[0], -1.0f);
  EXPECT_EQ(normal[1], -1.0f);
  for (int i = 2; i < 12; ++i) EXPECT_NEAR(normal[i], 0.8f - 0.08f * (i - 2), 1e-5) << i;
  // Reversed, the amounts climb from 0 to 0.72 at the last entry; the full 0.8 belongs to the area
  // beyond the table, which the renderer fills itself.
  const std::vector<float> reversed = GradientTable(2, 10, 0, 20, true);
  for (int i = 2; i < 12; ++i) EXPECT_NEAR(reversed[i], 0.08f * (i - 2), 1e-5) << i;
  // At 100 percent transparency the base amount is 0, so nothing but frame marks and zeros can
  // appear in either direction.
  for (bool rev : {false, true})
    for (float v : GradientTable(2, 10, 3, 100, rev)) EXPECT_TRUE(v == -1.0f || v == 0.0f);
  // A band not wider than the inner band: the base amount throughout.
  for (float v : GradientTable(0, 4, 4, 30, false)) EXPECT_NEAR(v, 0.7f, 1e-6);
  // Inner band first: full (normal) or 0 (reversed).
  EXPECT_NEAR(GradientTable(1, 6, 2, 40, false)[2], 0.6f, 1e-6);
  // Index 2 is the second pixel of the two-pixel flat band, after one frame entry, so the ramp has
  // not begun: 1 - 40/100 = 0.6 in the normal direction and still 0 in the reversed one.
  EXPECT_EQ(GradientTable(1, 6, 2, 40, true)[2], 0.0f);
}

// Base for the figure tests: one operation that holds one shape at a time, on the fixture's view
// and document. Shapes are built through Make so that the operation and the test see the same
// object.
class AreaShapes : public shapetest::ShapeFixture {
 protected:
  template <class Shape>
  Shape* Make() {
    // The previous figure is destroyed here, so a pointer from an earlier Make or Polygon call
    // must not be used after the next one.
    delete edit.shape;
    auto* s = new Shape(&edit);
    edit.shape = s;
    return s;
  }
  // A closed polygon as the double click leaves it.
  CVEditToolPolygon* Polygon(std::vector<POINT> vertices) {
    auto* p = Make<CVEditToolPolygon>();
    // The stored list repeats the first vertex at its end, so a polygon of n corners has n + 1
    // points. The list passed in must not be empty.
    vertices.push_back(vertices.front());
    // The box spans the vertices themselves: its right and bottom are the largest coordinates, not
    // one past them.
    RECT box{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
    for (POINT v : vertices)
      box = RECT{std::min(box.left, v.x), std::min(box.top, v.y), std::max(box.right, v.x), std::max(box.bottom, v.y)};
    p->SetPoints(vertices);
    p->SetBoundRect(box);
    p->SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
    p->SetComplete(TRUE);
    return p;
  }
  AreaEdit edit{&view};
};

// The codes choose which sides follow the mouse. 15 to 18 are the corners, clockwise from the top
// left; 19 and 20 move the left and right edge, 21 and 22 the top and bottom. An edge code ignores
// the other coordinate: code 19 dragged to (0, 0) changes left and keeps top at 20.
TEST_F(AreaShapes, RectangleDragModesNormaliseTheBox) {
  auto* r = Make<CVEditToolRect>();
  const struct {
    int mode;
    POINT to;
    RECT box;
  } cases[] = {
      {15, {5, 6}, {5, 6, 50, 60}},   {16, {70, 5}, {10, 5, 70, 60}}, {17, {80, 90}, {10, 20, 80, 90}},
      {18, {5, 70}, {5, 20, 50, 70}}, {19, {0, 0}, {0, 20, 50, 60}},  {20, {99, 0}, {10, 20, 99, 60}},
      {21, {0, 1}, {10, 1, 50, 60}},  {22, {0, 99}, {10, 20, 50, 99}},
      {15, {70, 80}, {50, 60, 70, 80}},  // the top-left corner past the bottom-right one
      {14, {0, 0}, {10, 20, 50, 60}},    // no such mode: nothing changes
  };
  for (const auto& c : cases) {
    // DragTo changes both the points and the box, so both are set back before each case; otherwise
    // a case would start from the result of the one before.
    r->SetPoints(std::vector<POINT>{{10, 20}, {50, 60}});
    r->SetBoundRect(RECT{10, 20, 50, 60});
    r->SetHitCode(c.mode);
    // The view is not scrolled, zoom 1: client points are image points.
    r->DragTo(0, c.to.x, c.to.y);
    const RECT b = r->GetBoundRect();
    EXPECT_EQ(b.left, c.box.left) << c.mode;
    EXPECT_EQ(b.top, c.box.top) << c.mode;
    EXPECT_EQ(b.right, c.box.right) << c.mode;
    EXPECT_EQ(b.bottom, c.box.bottom) << c.mode;
  }
  // The points keep the dragged values.
  r->SetPoints(std::vector<POINT>{{10, 20}, {50, 60}});
  r->SetHitCode(15);
  r->DragTo(0, 70, 80);
  // The box is sorted but the points are not: point 0 is now at 70 while point 1 stays at 50. Code
  // that reads the points cannot assume that the first is the top-left corner.
  EXPECT_EQ(r->GetPoints()[0].x, 70);
  EXPECT_EQ(r->GetPoints()[1].x, 50);
}

TEST_F(AreaShapes, RectangleSpansAndDistance) {
  auto* r = Make<CVEditToolRect>();
  r->SetPoints(std::vector<POINT>{{10, 20}, {50, 60}});
  r->SetBoundRect(RECT{10, 20, 50, 60});
  r->SetPrevRect(POINT{10, 20}, POINT{50, 60});
  // Rectangle spans are half open in both directions: columns 10 to 49 and rows 20 to 59 belong to
  // the figure, and row 60, equal to the box's bottom, does not.
  EXPECT_EQ(Spans(*r, 20, 0, kPageW), (std::vector<int>{10, 50}));
  EXPECT_EQ(Spans(*r, 59, 30, 40), (std::vector<int>{30, 40}));
  EXPECT_TRUE(Spans(*r, 60, 0, kPageW).empty());
  EXPECT_TRUE(Spans(*r, 19, 0, kPageW).empty());
  // These requests are refused with no result rather than an empty list: a left bound below 0, a
  // right bound past the page, a column range that misses the figure, and a row past the page's
  // end.
  EXPECT_FALSE(r->GetSpans(30, -1, 100));
  EXPECT_FALSE(r->GetSpans(30, 0, kPageW + 1));
  EXPECT_FALSE(r->GetSpans(30, 60, 80));
  EXPECT_FALSE(r->GetSpans(kPageH, 0, kPageW));
  // The limit is exclusive: with 3, the distances 0, 1 and 2 are near, which makes an outline
  // three pixels wide. No rectangle is passed, and the answers below fit the shape's own box.
  ASSERT_TRUE(r->PrepareDistanceTest(3, nullptr, nullptr));
  double d2 = -1;
  // The value handed back is the squared distance, so the pixel two columns inside the right edge
  // gives 4.
  EXPECT_TRUE(r->IsNearOutline(10, 40, &d2));
  EXPECT_EQ(d2, 0);
  EXPECT_TRUE(r->IsNearOutline(47, 40, &d2));  // right - x - 1 = 2
  EXPECT_EQ(d2, 4);
  EXPECT_FALSE(r->IsNearOutline(13, 40, nullptr));  // distance 3: filled
  EXPECT_EQ(r->GetDefaultCursorId(), 4016);
}

TEST_F(AreaShapes, EllipseAndCircleBoxesFromTheCentre) {
  auto* e = Make<CVEditToolEllipse>();
  RECT box;
  // The second point may lie on either side of the centre, since its offsets count without their
  // sign: half width 10 and half height 5 both times.
  for (POINT corner : {POINT{110, 105}, POINT{90, 105}}) {
    e->MakeNormalizedRect(&box, POINT{100, 100}, corner);
    EXPECT_EQ(box.left, 90);
    EXPECT_EQ(box.top, 95);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 105);
  }
  auto* c = Make<CVEditToolCircle>();
  // The circle takes the larger of the two offsets as its radius: (3, 10), (10, 3) and (-3, -10)
  // all give 10.
  for (POINT corner : {POINT{103, 110}, POINT{110, 103}, POINT{97, 90}}) {
    c->MakeNormalizedRect(&box, POINT{100, 100}, corner);
    EXPECT_EQ(box.left, 90);
    EXPECT_EQ(box.top, 90);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 110);
  }
  EXPECT_EQ(c->GetDefaultCursorId(), 4018);
  // Resizing keeps the centre: an edge handle of the ellipse moves one axis, of the circle both.
  for (bool circle : {false, true}) {
    CVEditTool* s = circle ? static_cast<CVEditTool*>(Make<CVEditToolCircle>()) : Make<CVEditToolEllipse>();
    // For these figures point 0 is the centre and point 1 a corner of the box, unlike the
    // rectangle with its two corners.
    s->SetPoints(std::vector<POINT>{{100, 100}, {110, 105}});
    s->SetHitCode(20);  // right edge
    // For the ellipse the horizontal offset becomes 30 and y is ignored, giving 70 to 130 with the
    // height kept. The circle does look at y on this edge handle: max(30, 40) makes the radius 40,
    // hence 60 to 140.
    s->DragTo(0, 130, 140);
    const RECT b = s->GetBoundRect();
    if (circle) {
      EXPECT_EQ(b.left, 60);
      EXPECT_EQ(b.top, 60);
      EXPECT_EQ(b.right, 140);
    } else {
      EXPECT_EQ(b.left, 70);
      EXPECT_EQ(b.top, 95);
      EXPECT_EQ(b.right, 130);
      EXPECT_EQ(b.bottom, 105);
    }
  }
  EXPECT_EQ(e->NeedsMask(), TRUE);
}

TEST_F(AreaShapes, EllipseSpansAndDistance) {
  auto* e = Make<CVEditToolEllipse>();
  // The spans are computed from the previous rectangle, so setting it alone is enough here; points
  // and bound rectangle are left untouched.
  e->SetPrevRect(POINT{80, 90}, POINT{100, 110});  // half width 10, centre (90, 100)
  EXPECT_EQ(Spans(*e, 100, 0, kPageW), (std::vector<int>{80, 100}));
  EXPECT_EQ(Spans(*e, 90, 0, kPageW), (std::vector<int>{90, 91}));  // top row: half width 0
  EXPECT_EQ(Spans(*e, 100, 85, 95), (std::vector<int>{85, 95}));
  EXPECT_FALSE(e->GetSpans(100, -1, 50));
  EXPECT_FALSE(e->GetSpans(100, 0, kPageW + 1));
  EXPECT_FALSE(e->GetSpans(-1, 0, kPageW));
  EXPECT_FALSE(e->GetSpans(kPageH, 0, kPageW));
  // Row 110 is the box's bottom and lies outside the figure, as with the rectangle.
  EXPECT_FALSE(e->GetSpans(110, 0, kPageW));
  // A box one pixel high: its row at the full width, no division by zero.
  e->SetPrevRect(POINT{10, 50}, POINT{31, 51});
  // The width 21 halves to 10 with the remainder dropped and the centre falls on 20, so the span
  // ends at 30 and not at the box's right, 31.
  EXPECT_EQ(Spans(*e, 50, 0, kPageW), (std::vector<int>{10, 30}));
  // A circle of radius 20 about (100, 100).
  auto* c = Make<CVEditToolCircle>();
  const RECT circle{80, 80, 120, 120};
  // A limit far above the radius makes even the centre count as near, which exposes the distance
  // itself: 20 from the outline, 400 squared.
  ASSERT_TRUE(c->PrepareDistanceTest(1000, &circle, nullptr));
  double d2 = 0;
  ASSERT_TRUE(c->IsNearOutline(100, 100, &d2));
  EXPECT_DOUBLE_EQ(d2, 400);
  ASSERT_TRUE(c->PrepareDistanceTest(5, &circle, nullptr));
  EXPECT_FALSE(c->IsNearOutline(100, 100, nullptr));
  // The point is 17 from the centre and so 3 inside the outline, within the limit of 5. Both sides
  // of the outline are measured, as the next point, 10 outside, is refused for being too far.
  EXPECT_TRUE(c->IsNearOutline(100, 83, &d2));
  EXPECT_DOUBLE_EQ(d2, 9);
  EXPECT_FALSE(c->IsNearOutline(100, 70, nullptr));  // 10 outside
}

TEST_F(AreaShapes, EllipsePasteProtocol) {
  auto* e = Make<CVEditToolEllipse>();
  e->SetPoints(std::vector<POINT>{{100, 100}, {110, 105}});
  const RECT outer{50, 60, 250, 260}, inner{90, 95, 110, 105};
  // Everything becomes relative to the outer rectangle's top-left corner (50, 60): the bound
  // rectangle turns into the outer one at the origin, 200 wide, and the previous rectangle into
  // the inner one at 90 - 50 = 40 and 95 - 60 = 35.
  e->MakeRelative(&outer, &inner, nullptr, nullptr);
  EXPECT_EQ(e->GetBoundRect().right, 200);
  EXPECT_EQ(e->GetPrevRect().left, 40);
  EXPECT_EQ(e->GetPrevRect().top, 35);
  EXPECT_EQ(e->GetPoints()[1].x, 60);
  // The twin: the inner rectangle mirrored inside the outer one.
  EXPECT_EQ(e->GetPrevTwin().left, 140);
  EXPECT_EQ(e->GetPrevTwin().right, 160);
  EXPECT_EQ(e->SetImageRect(5, 7, SIZE{0, 0}), 2);
  EXPECT_EQ(e->GetBoundRect().left, 5);
  EXPECT_EQ(e->GetPrevRect().left, 45);
  // After the paste steps the points are the corners of the inner box, no longer centre and
  // corner: the top 35 moved by 7 gives 42, while the old centre would have given 40 + 7 = 47.
  EXPECT_EQ(e->GetPoints()[0].y, 42);
  AreaEdit other(&view);
  other.shape = new CVEditToolEllipse(&other);
  e->CopyShapeTo(nullptr, nullptr, &other);
  EXPECT_EQ(other.shape->GetPrevRect().left, 45);
  // Undo records: a paste restores its box from the points as they stand, others from the centre.
  kelda::CVEditToolUndoData record;
  record.points = {{100, 100}, {110, 105}};
  // Read as centre and corner, the record gives 100 - 10 = 90 for the left side.
  e->RestoreUndo(record);
  EXPECT_EQ(e->GetBoundRect().left, 90);
  // With this kind the same two points are taken as the box's corners, so left is 100. Mixing up
  // the two readings would shift and resize a pasted ellipse on undo.
  edit.editKind = 3;
  e->RestoreUndo(record);
  EXPECT_EQ(e->GetBoundRect().left, 100);
  record.points = {{1, 1}};
  // A record with fewer than two points is ignored and the box stays as it was.
  e->RestoreUndo(record);
  EXPECT_EQ(e->GetBoundRect().left, 100);
}

TEST_F(AreaShapes, PolygonDrawnVertexByVertex) {
  // Beeps are compared with the count at the start, so earlier ones do not matter.
  const int beeps = h.Beeps();
  auto* p = Make<CVEditToolPolygon>();
  p->OnLButtonDown(0, 10, 10);
  EXPECT_TRUE(p->IsDrawing());
  // A double click right after the first click beeps and keeps drawing.
  p->OnLButtonDown(0, 10, 10);
  // The double click follows a second button press at the same spot. That press fixes no new
  // vertex, so the list still holds the first vertex and the one that moves with the mouse, too
  // few for a polygon.
  p->OnLButtonDblClk(0, 10, 10);
  EXPECT_EQ(h.Beeps(), beeps + 1);
  EXPECT_TRUE(p->IsDrawing());
  EXPECT_EQ(p->GetPoints().size(), 2u);
  p->OnMouseMove(0, 40, 10);
  p->OnLButtonDown(0, 40, 10);
  p->OnMouseMove(0, 40, 50);
  p->OnLButtonDown(0, 40, 50);
  // The closing double click adds no second copy of (40, 50); it ends the drawing and appends the
  // first vertex, which gives four points for three corners.
  p->OnLButtonDblClk(0, 40, 50);
  ASSERT_TRUE(p->IsComplete());
  const std::vector<POINT> expected{{10, 10}, {40, 10}, {40, 50}, {10, 10}};
  ASSERT_EQ(p->GetPoints().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p->GetPoints()[i].x, expected[i].x) << i;
    EXPECT_EQ(p->GetPoints()[i].y, expected[i].y) << i;
  }
  EXPECT_TRUE(dynamic_cast<kelda::CDrawPolyFrame*>(p->GetTracker()));
  EXPECT_EQ(p->GetUndoCount(), 1);
  // The step-back walk: active -> drawing with the last vertex moving -> one vertex fewer.
  EXPECT_EQ(p->StepBack(), 1);
  EXPECT_TRUE(p->IsDrawing());
  EXPECT_EQ(p->GetPoints().size(), 3u);
  EXPECT_EQ(p->GetLastFixed(), 1);
  EXPECT_EQ(p->StepBack(), 1);
  EXPECT_EQ(p->GetPoints().size(), 2u);
  EXPECT_EQ(p->GetLastFixed(), 0);
  EXPECT_EQ(p->StepBack(), 1);
  EXPECT_FALSE(p->IsDrawing());
  EXPECT_TRUE(p->GetPoints().empty());
  EXPECT_EQ(p->StepBack(), -1);
}

TEST_F(AreaShapes, PolygonVertexRuleSpans) {
  auto* square = Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  // Unlike the rectangle, the polygon includes its right and bottom edges: corners at 10 and 20
  // cover columns 10 to 20, so the span ends at 21, and row 20 is still filled.
  EXPECT_EQ(Spans(*square, 15, 0, kPageW), (std::vector<int>{10, 21}));
  EXPECT_EQ(Spans(*square, 10, 0, kPageW), (std::vector<int>{10, 21}));
  EXPECT_EQ(Spans(*square, 20, 0, kPageW), (std::vector<int>{10, 21}));
  EXPECT_TRUE(Spans(*square, 21, 0, kPageW).empty());
  EXPECT_EQ(Spans(*square, 15, 0, 15), (std::vector<int>{10, 15}));  // an end at right stays
  auto* diamond = Polygon({{10, 5}, {15, 10}, {10, 15}, {5, 10}});
  // A row that touches a single vertex still yields one pixel, so the tip of the figure does not
  // vanish.
  EXPECT_EQ(Spans(*diamond, 5, 0, kPageW), (std::vector<int>{10, 11}));
  EXPECT_EQ(Spans(*diamond, 10, 0, kPageW), (std::vector<int>{5, 16}));
  EXPECT_FALSE(diamond->GetSpans(10, -1, 10));
  // On a page mirrored since the polygon was drawn, x becomes width - x - 1.
  square = Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  // The flag is changed after the polygon was made, so the two disagree. Columns 10 to 20 map to
  // width - 11 down to width - 21; the order swaps, and the end is again one past the last column.
  doc.GetPage(0).m_bMirror = TRUE;
  EXPECT_EQ(Spans(*square, 15, 0, kPageW), (std::vector<int>{kPageW - 21, kPageW - 11 + 1}));
  doc.GetPage(0).m_bMirror = FALSE;
}

TEST_F(AreaShapes, PolygonEdgeTables) {
  auto* p = Make<CVEditToolPolygon>();
  const std::vector<POINT> edge{{0, 0}, {10, 0}};
  // Two points make one edge. The list is passed in directly, so the shape itself needs no points.
  ASSERT_TRUE(p->PrepareDistanceTest(2, nullptr, &edge));
  EXPECT_EQ(p->GetEdgeCount(), 1);
  double d2 = 0;
  EXPECT_TRUE(p->IsNearOutline(5, 1, &d2));
  EXPECT_EQ(d2, 1);
  EXPECT_FALSE(p->IsNearOutline(5, 3, nullptr));
  // The point lies 2 beyond the end of the edge, equal to the limit, and so is not near.
  EXPECT_FALSE(p->IsNearOutline(12, 0, nullptr));
  // A sloped edge: the perpendicular within the edge, the nearer end beyond it.
  const std::vector<POINT> slope{{0, 0}, {10, 10}};
  ASSERT_TRUE(p->PrepareDistanceTest(5, nullptr, &slope));
  // The line y = x passes (0, 2) at a distance of the square root of 2, hence 2 when squared. For
  // (12, 12) the nearest point is the end (10, 10), which gives 4 + 4 = 8.
  EXPECT_TRUE(p->IsNearOutline(0, 2, &d2));
  EXPECT_NEAR(d2, 2.0, 1e-9);
  EXPECT_TRUE(p->IsNearOutline(12, 12, &d2));
  EXPECT_NEAR(d2, 8.0, 1e-9);
  p->FreeEdgeTables();
  EXPECT_EQ(p->GetEdgeCount(), 0);
  // Freeing twice in a row has to be harmless.
  p->FreeEdgeTables();
  // The switch is static and shared by all polygons, so it must be turned off again or later tests
  // would fail to build their tables.
  CVEditToolPolygon::failTableAllocation = true;
  EXPECT_FALSE(p->PrepareDistanceTest(2, nullptr, &edge));
  CVEditToolPolygon::failTableAllocation = false;
  // The point lies on the edge, but with no tables built the test must answer no rather than read
  // them.
  EXPECT_FALSE(p->IsNearOutline(5, 0, nullptr));
}

TEST_F(AreaShapes, PolygonVertexEditing) {
  auto* p = Polygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
  p->CreateDrawFrame();
  // Deleting vertex 0 moves the closing copy to the new first vertex.
  p->SetHitCode(kelda::kHitVertex);
  EXPECT_TRUE(p->CanDeleteVertex());
  // The vertex index comes from a hit test; the frame's handles exist after a draw.
  plat::UniqueBitmap bm(plat::CreateBitmap(kPageW, kPageH, 1, 32, nullptr));
  plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
  plat::SelectObject(dc.get(), bm.get());
  const RECT area{0, 0, kPageW, kPageH};
  const double zoom = 1.0;
  p->GetTracker()->Draw(dc.get(), &area, &zoom, 0, FALSE);
  // The hit test also records which vertex was hit; DeleteVertex relies on that index, so the
  // order draw, hit test, delete has to be kept.
  ASSERT_EQ(p->HitTest(10, 10, FALSE), kelda::kHitVertex);
  EXPECT_EQ(p->GetVertexIndex(), 0);
  // What remains is (50, 10), (50, 50), (10, 50) and the closing copy of (50, 10). Without
  // renewing that copy the outline would still end at the deleted corner.
  p->DeleteVertex();
  ASSERT_EQ(p->GetPoints().size(), 4u);
  EXPECT_EQ(p->GetPoints()[0].x, 50);
  EXPECT_EQ(p->GetPoints()[3].x, 50);
  EXPECT_EQ(p->GetPoints()[3].y, 10);
  EXPECT_EQ(p->GetBoundRect().left, 10);
  // Three vertices left: no more deleting.
  p->DeleteVertex();
  EXPECT_EQ(p->GetPoints().size(), 4u);
  // Dragging vertex 0 drags the closing copy with it.
  p->SetHitCode(kelda::kDragVertex);
  p->DragTo(0, 70, 5);
  EXPECT_EQ(p->GetPoints()[3].x, 70);
  EXPECT_EQ(p->GetBoundRect().right, 70);
  EXPECT_EQ(p->GetBoundRect().top, 5);
  // Inserting on a hit segment.
  p->GetTracker()->Draw(dc.get(), &area, &zoom, 0, FALSE);
  ASSERT_EQ(p->HitTest(50, 30, FALSE), kelda::kHitSegment);
  // The insert uses the segment found by the hit test and then clears the index to -1, so another
  // insert needs another hit.
  p->InsertVertex(50, 30);
  EXPECT_EQ(p->GetPoints().size(), 5u);
  EXPECT_EQ(p->GetSegmentIndex(), -1);
}

// ---- previews on a small store ----

struct Rgb {
  BYTE b, g, r;
};

// Renders a figure onto a small bitmap filled with a known pattern and compares the pixels with a
// reference worked out in the test. The usual order is to make the figure, set Options, fill the
// surface and render.
class AreaPreview : public AreaShapes {
 protected:
  static constexpr int kW = 64, kH = 48;
  // A store of a pattern of colours.
  static COLORREF Pattern(int x, int y) { return RGB((x * 7) & 255, (y * 11) & 255, ((x + y) * 5) & 255); }
  void Fill(shapetest::Surface& s) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) s.bitmap->SetPixel(x, y, Pattern(x, y));
  }
  void Render(CVEditTool& shape, shapetest::Surface& s, double zoom, BOOL feedback = FALSE) {
    // The area is given in image units, so it shrinks as the zoom grows: 32 by 24 at zoom 2 and
    // 128 by 96 at zoom 0.5 both cover the whole surface.
    const RECT area{0, 0, static_cast<LONG>(kW / zoom), static_cast<LONG>(kH / zoom)};
    shape.RenderShape(s.dc.get(), &area, &zoom, -1, FALSE, feedback);
  }
  // Call this after the figure is made, since the pen width goes to the operation's current shape.
  // It also resets the transparency switch and the three colours, so a test that wants other
  // values sets them afterwards.
  void Options(int fillMode, int t, int pen, int gw, int gs, bool gradient, bool reversed, bool frame) {
    edit.capabilities = 0x200;
    edit.transparent = 1;
    edit.fillMode = fillMode;
    edit.transparencyValue = t;
    edit.gradientWidth = gw;
    edit.gradientFlatWidth = gs;
    edit.gradientOn = gradient;
    edit.reversedOn = reversed;
    edit.frameOn = frame;
    edit.foreColor = RGB(255, 0, 0);
    edit.frameColor = RGB(0, 0, 255);
    edit.backColor = RGB(0, 0, 0);
    edit.shape->SetPenWidth(pen);
  }
  CVEditToolRect* Rect(RECT r) {
    auto* s = Make<CVEditToolRect>();
    s->SetPoints(std::vector<POINT>{{r.left, r.top}, {r.right, r.bottom}});
    s->SetBoundRect(r);
    s->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    return s;
  }
  // The blend functions work on blue, green, red bytes, while RGB takes red first; Bytes and Color
  // convert between the two orders.
  static void Bytes(COLORREF c, BYTE out[3]) { out[0] = GetBValue(c), out[1] = GetGValue(c), out[2] = GetRValue(c); }
  static COLORREF Color(const BYTE p[3]) { return RGB(p[2], p[1], p[0]); }
};

TEST_F(AreaPreview, RectangleGradientAgainstTheTable) {
  for (bool reversed : {false, true})
    for (double zoom : {1.0, 2.0, 0.5}) {
      auto* r = Rect(RECT{4, 4, 28, 20});
      Options(2, 20, 1, 4, 1, true, reversed, false);
      shapetest::Surface s(kW, kH);
      Fill(s);
      Render(*r, s, zoom);
      // The widths scale with the zoom and are cut to whole pixels, but never below 1: at zoom 0.5
      // they are 1, 2 and 1, at zoom 2 they are 2, 8 and 2.
      const int pw = std::max(1, static_cast<int>(zoom)), gw = std::max(1, static_cast<int>(4 * zoom)), gs = std::max(1, static_cast<int>(1 * zoom));
      const std::vector<float> table = kelda::shapefill::GradientTable(pw, gw, gs, 20, reversed);
      const int l = static_cast<int>(4 * zoom), t = static_cast<int>(4 * zoom);
      const int rr = static_cast<int>(28 * zoom), b = static_cast<int>(20 * zoom);
      CVEditTool blender;
      // Red, the fill colour from Options, in blue, green, red order.
      const BYTE fore[3] = {0, 0, 255};
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          BYTE want[3];
          Bytes(Pattern(x, y), want);
          if (x >= l && x < rr && y >= t && y < b) {
            // The depth is measured to the nearest edge, 0 on the outermost pixel, and serves
            // directly as the index into the table.
            const int d = std::min({x - l, rr - 1 - x, y - t, b - 1 - y});
            if (d < pw + gw) {
              // A negative entry takes the frame colour unblended, even though the frame option is
              // off in this test.
              if (table[d] < 0) Bytes(RGB(0, 0, 255), want);
              else blender.BlendPixel(want, fore, table[d]);
            } else if (reversed) {
              // Past the table a reversed gradient keeps its full amount, 1 - 20/100 = 0.8, while
              // a normal one leaves the store as it was.
              blender.BlendPixel(want, fore, 0.8f);
            }
          }
          ASSERT_EQ(s.At(x, y), Color(want)) << x << "," << y << " zoom " << zoom << " reversed " << reversed;
        }
    }
}

TEST_F(AreaPreview, RectangleFrameOfThreePixelsAndKeyColour) {
  auto* r = Rect(RECT{10, 10, 30, 30});
  Options(2, 0, 3, 0, 0, false, false, true);
  // This has to follow Options, which turns transparency on.
  edit.transparent = 0;  // opaque: frame and fill
  shapetest::Surface s(kW, kH);
  Fill(s);
  Render(*r, s, 1.0);
  // The frame lies inside the box: columns 10 to 12 on the left and 27 to 29 on the right, with
  // fill from 13 to 26.
  for (int x = 10; x < 13; ++x) EXPECT_EQ(s.At(x, 20), RGB(0, 0, 255)) << x;
  EXPECT_EQ(s.At(13, 20), RGB(255, 0, 0));
  EXPECT_EQ(s.At(26, 20), RGB(255, 0, 0));
  EXPECT_EQ(s.At(27, 20), RGB(0, 0, 255));
  EXPECT_EQ(s.At(9, 20), Pattern(9, 20));
  // Key colour with tolerance 0: only pixels equal to the background colour are filled.
  Options(1, 0, 0, 0, 0, false, false, false);
  edit.backColor = Pattern(15, 15);
  shapetest::Surface k(kW, kH);
  Fill(k);
  Render(*r, k, 1.0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
      // Other pixels in the box may happen to share the key colour, so the reference compares
      // colours instead of expecting one pixel to change.
      const COLORREF want = inside && Pattern(x, y) == Pattern(15, 15) ? RGB(255, 0, 0) : Pattern(x, y);
      ASSERT_EQ(k.At(x, y), want) << x << "," << y;
    }
}

TEST_F(AreaPreview, CompositeAreaModesThroughTheMask) {
  // The ellipse's masked path: transparent, no frame, no gradient.
  for (int mode : {1, 2, 3})
    for (int t : {0, 6, 100}) {
      auto* e = Make<CVEditToolEllipse>();
      e->SetPoints(std::vector<POINT>{{30, 24}, {50, 40}});
      e->SetBoundRect(RECT{10, 8, 50, 40});
      e->SetPrevRect(POINT{10, 8}, POINT{50, 40});
      Options(mode, t, 0, 0, 0, false, false, false);
      // The key is the colour at the ellipse's centre, so at least that pixel matches in mode 1
      // even with tolerance 0.
      edit.backColor = Pattern(30, 24);
      shapetest::Surface s(kW, kH);
      Fill(s);
      Render(*e, s, 1.0);
      CVEditTool blender;
      const BYTE fore[3] = {0, 0, 255};
      BYTE key[3];
      Bytes(edit.backColor, key);
      for (int y = 0; y < kH; ++y) {
        // The mask is the view's filled ellipse, which leaves out the one-pixel tips.
        const std::vector<int> spans = Spans(*e, y, 0, kPageW);
        for (int x = 0; x < kW; ++x) {
          const bool inside = spans.size() == 2 && spans[1] - spans[0] > 1 && x >= spans[0] && x < spans[1];
          BYTE want[3];
          Bytes(Pattern(x, y), want);
          if (inside) {
            if (mode == 1) {
              bool near = true;
              // In mode 1 the value t is a tolerance for each colour channel, and a difference
              // equal to it still matches.
              for (int i = 0; i < 3; ++i) near = near && std::abs(want[i] - key[i]) <= t;
              if (near) Bytes(RGB(255, 0, 0), want);
            } else {
              // In modes 2 and 3 the same value is a percentage: 0 gives the full amount, 6 gives
              // 0.94, and 100 leaves the pixels unchanged.
              const float amount = t < 100 ? 1.0f - t / 100.0f : 0.0f;
              if (mode == 2) blender.BlendPixel(want, fore, amount);
              else blender.DarkenPixel(want, fore, amount);
            }
          }
          ASSERT_EQ(s.At(x, y), Color(want)) << x << "," << y << " mode " << mode << " t " << t;
        }
      }
      if (mode == 2 && t == 0) EXPECT_EQ(s.At(30, 24), RGB(255, 0, 0));
    }
}

TEST_F(AreaPreview, CompositeAreaLeavesTheMaskAsItWas) {
  auto* r = Rect(RECT{0, 0, 16, 8});
  Options(2, 50, 0, 0, 0, false, false, false);
  shapetest::Surface s(16, 8);
  plat::UniqueDC maskDC(plat::CreateCompatibleDC(nullptr));
  plat::UniqueBitmap mask(plat::CreateBitmap(16, 8, 1, 1, nullptr));
  plat::SelectObject(maskDC.get(), mask.get());
  // Set mask bits select the pixels to composite, so row 3 alone should change.
  for (int x = 0; x < 16; ++x) mask->SetValue(x, 3, 0xFFFFFF);
  const std::vector<BYTE> before(mask->Row(0), mask->Row(0) + mask->Stride() * 8);
  r->CompositeArea(s.dc.get(), maskDC.get(), 0, 0, 16, 8, 2, FALSE);
  // The compositing may use the mask while it works but has to leave its bytes as they were.
  EXPECT_EQ(std::vector<BYTE>(mask->Row(0), mask->Row(0) + mask->Stride() * 8), before);
  // Half red over white: green and blue are 255 - trunc(127.5) = 128, and red stays 255.
  EXPECT_EQ(s.At(5, 3), RGB(255, 128, 128));
  EXPECT_EQ(s.At(5, 2), RGB(255, 255, 255));
}

TEST_F(AreaPreview, NegativePageInvertsTheColoursAndTheBlend) {
  auto* r = Rect(RECT{0, 0, 20, 20});
  Options(2, 50, 0, 0, 0, false, false, false);
  doc.GetPage(0).m_bNegative = TRUE;  // the operation was made on a positive page
  shapetest::Surface s(kW, kH);
  Fill(s);
  Render(*r, s, 1.0);
  doc.GetPage(0).m_bNegative = FALSE;
  CVEditTool blender;
  const BYTE inverted[3] = {255, 255, 0};  // red inverted, blue green red order
  BYTE want[3];
  Bytes(Pattern(7, 9), want);
  // At full amount the negative blend ends at 255 minus the colour it is given, so handing it the
  // inverted red leads back to red on the page.
  blender.BlendPixelNegative(want, inverted, 0.5f);
  EXPECT_EQ(s.At(7, 9), Color(want));
}

TEST_F(AreaPreview, EveryXorFormDrawnTwiceLeavesTheStore) {
  std::vector<std::function<CVEditTool*()>> figures = {
      [&] { return Rect(RECT{5, 6, 40, 30}); },
      [&] {
        auto* e = Make<CVEditToolEllipse>();
        e->SetPoints(std::vector<POINT>{{30, 20}, {45, 35}});
        e->SetBoundRect(RECT{15, 5, 45, 35});
        e->SetPrevRect(POINT{15, 5}, POINT{45, 35});
        return e;
      },
      [&] { return Polygon({{3, 3}, {50, 10}, {20, 40}, {40, 5}}); },
  };
  // The last figure crosses itself, so its outline meets some pixels more than once, and the
  // drawing has to be reversible there too.
  for (auto& make : figures)
    for (double zoom : {0.5, 1.0, 2.0}) {
      CVEditTool* shape = make();
      Options(2, 30, 2, 3, 0, true, false, true);
      shape->SetDrawing(TRUE);  // a figure started: the rubber band is reversible
      shapetest::Surface s(kW, kH);
      Fill(s);
      const std::vector<uint8_t> before = s.Bytes();
      Render(*shape, s, zoom, TRUE);
      // Without this check a render that draws nothing would pass the comparison after the second
      // pass.
      EXPECT_NE(s.Bytes(), before) << zoom;
      Render(*shape, s, zoom, TRUE);
      EXPECT_EQ(s.Bytes(), before) << zoom;
      const RECT area{0, 0, static_cast<LONG>(kW / zoom), static_cast<LONG>(kH / zoom)};
      // The outline call is a separate drawing path and has to undo itself in the same way,
      // starting from the restored store.
      for (int twice = 0; twice < 2; ++twice) shape->DrawShapeOutline(s.dc.get(), &area, &zoom, FALSE, TRUE);
      EXPECT_EQ(s.Bytes(), before) << zoom;
    }
}

TEST_F(AreaPreview, PolygonFrameUsesTheMask) {
  auto* p = Polygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}});
  Options(2, 0, 2, 0, 0, false, false, true);
  shapetest::Surface s(kW, kH);
  Fill(s);
  Render(*p, s, 1.0);
  // The two-pixel frame lies inside the polygon's edge, on columns 10 and 11. Column 12 is already
  // fill, pure red because a transparency of 0 blends at the full amount, and the columns outside
  // keep the pattern.
  EXPECT_EQ(s.At(10, 20), RGB(0, 0, 255));
  EXPECT_EQ(s.At(11, 20), RGB(0, 0, 255));
  EXPECT_EQ(s.At(12, 20), RGB(255, 0, 0));
  EXPECT_EQ(s.At(9, 20), Pattern(9, 20));
  EXPECT_EQ(s.At(45, 20), Pattern(45, 20));
}

}  // namespace
