// Tracker frames drawn on memory surfaces through a real view: the hit order of the handles and
// edges, the frames that never resize, vertex handles of closed polylines, the nearest-segment
// search at its tolerance and past coinciding points, the text box's midpoints and anchor circle,
// and the reversible drawing that leaves the surface byte for byte after a second Draw.

#include <memory>
#include <vector>

#include "edit/tools/DrawFrame.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CDrawFrame;
using kelda::CDrawLineFrame;
using kelda::CDrawPasteFrame;
using kelda::CDrawPolyFrame;
using kelda::CDrawTextFrame;
using kelda::CVEditTool;
using shapetest::Surface;

class FrameTest : public shapetest::ShapeFixture {
 protected:
  // A shape whose tracker is `frame`, drawn once at zoom 1 over the whole page.
  CVEditTool& Tool(std::unique_ptr<CDrawFrame> frame) {
    frame->Draw(surface.dc.get(), &page, &one, 0, FALSE);
    tool.SetTracker(std::move(frame));
    return tool;
  }
  const RECT page{0, 0, kPageW, kPageH};
  const double one = 1.0;
  Surface surface{kPageW, kPageH};
  CVEditTool tool;
};

TEST_F(FrameTest, HandleSquaresGrowWithThePenWidth) {
  const struct {
    int width;
    RECT square;
  } cases[] = {{1, {10, 20, 11, 21}}, {2, {10, 20, 12, 22}}, {3, {9, 19, 12, 22}}, {4, {9, 19, 13, 23}}};
  for (const auto& c : cases) {
    const RECT r = CDrawFrame::HandleSquare(POINT{10, 20}, c.width);
    EXPECT_EQ(r.left, c.square.left) << c.width;
    EXPECT_EQ(r.top, c.square.top) << c.width;
    EXPECT_EQ(r.right, c.square.right) << c.width;
    EXPECT_EQ(r.bottom, c.square.bottom) << c.width;
  }
}

// Rectangle (100, 100)-(300, 200), pen width 4: corner hit squares reach 11 pixels out.
struct HitCase {
  int x, y, code, bodyOnly, paste;
};
constexpr HitCase kHits[] = {
    {100, 100, 3, 1, 1}, {300, 100, 4, 0, 0}, {300, 200, 5, 0, 0}, {100, 200, 6, 0, 0},
    {90, 90, 3, 0, 0},   {200, 92, 9, 0, 0},  {200, 210, 10, 0, 0}, {92, 150, 7, 0, 0},
    {310, 150, 8, 0, 0}, {200, 150, 1, 1, 1}, {200, 110, 9, 1, 1},  {500, 150, 0, 0, 0},
    {50, 50, 0, 0, 0},
};

TEST_F(FrameTest, RectangleFrameHitsInTheirOrder) {
  auto frame = std::make_unique<CDrawFrame>(&view);
  frame->SetRect(300, 200, 100, 100);
  CVEditTool& t = Tool(std::move(frame));
  for (const HitCase& c : kHits) {
    EXPECT_EQ(t.HitTest(c.x, c.y, FALSE), c.code) << c.x << "," << c.y;
    EXPECT_EQ(t.HitTest(c.x, c.y, TRUE), c.bodyOnly) << c.x << "," << c.y;
    EXPECT_EQ(t.GetHitCode(), c.bodyOnly);
  }
}

TEST_F(FrameTest, PasteFrameIsOnlyMoved) {
  auto frame = std::make_unique<CDrawPasteFrame>(&view);
  frame->SetRect(100, 100, 300, 200);
  CVEditTool& t = Tool(std::move(frame));
  for (const HitCase& c : kHits) EXPECT_EQ(t.HitTest(c.x, c.y, FALSE), c.paste) << c.x << "," << c.y;
}

TEST_F(FrameTest, NoTrackerOrNoDrawGivesNoHit) {
  EXPECT_EQ(tool.HitTest(200, 150, FALSE), 0);
  EXPECT_EQ(tool.HitTest(200, 150, TRUE), 0);
  // A frame not yet drawn has no handles: every test answers no hit.
  auto frame = std::make_unique<CDrawTextFrame>(&view);
  const std::vector<POINT> box{{100, 100}, {300, 100}, {300, 200}, {100, 200}};
  frame->SetPointArray(box, 4);
  tool.SetTracker(std::move(frame));
  for (const HitCase& c : kHits) EXPECT_EQ(tool.HitTest(c.x, c.y, FALSE), 0);
}

TEST_F(FrameTest, ClosedPolylineGetsOneHandleOnItsFirstPoint) {
  auto frame = std::make_unique<CDrawLineFrame>(&view);
  const std::vector<POINT> pts{{50, 50}, {150, 50}, {150, 150}, {50, 50}};
  frame->SetPointArray(pts, 4);
  frame->Draw(surface.dc.get(), &page, &one, 0, FALSE);
  EXPECT_EQ(frame->GetHandles().size(), 3u);
  EXPECT_EQ(frame->HitVertex(50, 50), 0);
  EXPECT_EQ(frame->HitVertex(150, 148), 2);
  EXPECT_EQ(frame->HitVertex(100, 100), -1);
  EXPECT_FALSE(frame->HitCorner0(50, 50));
  // Only the first vertex with the flag.
  frame->Draw(surface.dc.get(), &page, &one, 0, TRUE);
  EXPECT_EQ(frame->GetHandles().size(), 1u);
  // The segment test answers only once enabled.
  EXPECT_EQ(frame->HitSegment(100, 52), -1);
  frame->options = 1;
  EXPECT_EQ(frame->HitSegment(100, 52), 0);
  EXPECT_EQ(frame->HitSegment(148, 100), 1);
  // The polygon's test needs no option.
  CDrawPolyFrame poly(&view);
  poly.SetPointArray(pts, 4);
  poly.Draw(surface.dc.get(), &page, &one, 0, FALSE);
  EXPECT_EQ(poly.HitSegment(100, 98), 2);
  EXPECT_TRUE(poly.HitBody(100, 100));
}

TEST_F(FrameTest, NearestSegmentAtTheToleranceAndPastEqualPoints) {
  CDrawLineFrame frame(&view);
  frame.clientPoints = {{0, 0}, {100, 0}};
  ASSERT_TRUE(frame.BuildSegmentTables(40));
  EXPECT_EQ(frame.FindNearestSegment(50, 39), 0);
  EXPECT_EQ(frame.FindNearestSegment(50, 40), -1);  // exactly the tolerance
  EXPECT_EQ(frame.FindNearestSegment(140, 0), -1);  // the end point at the tolerance

  // Two image points that fall together at a small zoom: segment numbers stay the client points'.
  frame.clientPoints = {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {0, 100}};
  ASSERT_TRUE(frame.BuildSegmentTables(40));
  EXPECT_EQ(frame.GetSegmentCount(), 4);
  const struct {
    int x, y, segment;
  } cases[] = {{50, 3, 1}, {97, 50, 2}, {50, 96, 3}, {4, 60, 4}, {60, 60, -1}};
  for (const auto& c : cases) EXPECT_EQ(frame.FindNearestSegment(c.x, c.y), c.segment) << c.x << "," << c.y;

  // A sloped segment: the perpendicular foot inside the segment decides.
  frame.clientPoints = {{0, 0}, {100, 100}};
  ASSERT_TRUE(frame.BuildSegmentTables(10));
  EXPECT_EQ(frame.FindNearestSegment(56, 44), 0);  // 8.49 away
  EXPECT_EQ(frame.FindNearestSegment(58, 42), -1);  // 11.3 away

  // Out of memory: the search answers -1.
  CDrawLineFrame::failTableAllocation = true;
  EXPECT_FALSE(frame.BuildSegmentTables(40));
  CDrawLineFrame::failTableAllocation = false;
  EXPECT_EQ(frame.FindNearestSegment(50, 50), -1);
}

TEST_F(FrameTest, LineBodyUsesTheLineThroughTheSegment) {
  CDrawLineFrame frame(&view);
  const std::vector<POINT> pts{{100, 100}, {200, 150}};
  frame.SetPointArray(pts, 2);
  frame.Draw(surface.dc.get(), &page, &one, 0, FALSE);
  EXPECT_TRUE(frame.HitBody(150, 125));
  EXPECT_TRUE(frame.HitBody(120, 145));   // 35 below the line, within the body
  EXPECT_FALSE(frame.HitBody(300, 125));  // outside the body rectangle
}

TEST_F(FrameTest, TextFrameMidpointsAndCircle) {
  auto frame = std::make_unique<CDrawTextFrame>(&view);
  const std::vector<POINT> box{{100, 100}, {200, 100}, {200, 150}, {100, 150}};
  frame->SetPointArray(box, 4);
  frame->SetAnchor(120, 130);
  frame->Draw(surface.dc.get(), &page, &one, 0, FALSE);
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  EXPECT_EQ(centre(frame->leftEdge).x, 100);
  EXPECT_EQ(centre(frame->leftEdge).y, 125);
  EXPECT_EQ(centre(frame->rightEdge).x, 200);
  EXPECT_EQ(centre(frame->topEdge).x, 150);
  EXPECT_EQ(centre(frame->bottomEdge).y, 150);
  EXPECT_EQ(centre(frame->inner).x, 240);  // 40 beyond corner 2
  EXPECT_EQ(centre(frame->inner).y, 150);
  CVEditTool& t = Tool(std::move(frame));
  EXPECT_EQ(t.HitTest(240, 150, FALSE), 2);
  EXPECT_EQ(t.HitTest(150, 102, FALSE), 9);
  EXPECT_EQ(t.HitTest(102, 125, FALSE), 7);
  EXPECT_EQ(t.HitTest(150, 130, FALSE), 1);
  // Anchor mode puts the circle on the anchor.
  t.GetTracker()->Draw(surface.dc.get(), &page, &one, 0, TRUE);
  EXPECT_EQ(t.HitTest(120, 130, FALSE), 2);
  // A rotated box: the midpoint moves along the side.
  EXPECT_EQ(CDrawTextFrame::Midpoint(POINT{0, 0}, POINT{60, -80}).x, 30);
  EXPECT_EQ(CDrawTextFrame::Midpoint(POINT{0, 0}, POINT{60, -80}).y, -40);
}

TEST_F(FrameTest, EveryFrameDrawnTwiceLeavesTheSurface) {
  const double zooms[] = {1.0 / 16, 0.5, 1.0, 3.0, 4.0};
  const std::vector<POINT> box{{20, 20}, {90, 25}, {85, 70}, {15, 60}, {20, 20}};
  for (double zoom : zooms) {
    std::vector<std::unique_ptr<CDrawFrame>> frames;
    frames.push_back(std::make_unique<CDrawFrame>(&view));
    frames.push_back(std::make_unique<CDrawPasteFrame>(&view));
    frames.push_back(std::make_unique<CDrawLineFrame>(&view));
    frames.push_back(std::make_unique<CDrawPolyFrame>(&view));
    frames.push_back(std::make_unique<CDrawTextFrame>(&view));
    for (auto& f : frames) {
      f->SetRect(20, 20, 90, 70);
      f->SetPointArray(box, dynamic_cast<CDrawTextFrame*>(f.get()) ? 4 : 5);
      f->SetPenWidth(3);
      Surface s(kPageW, kPageH);
      const std::vector<uint8_t> before = s.Bytes();
      // An image area shifted off the origin, part of the figure outside it.
      const RECT area{10, 10, 100, 80};
      f->Draw(s.dc.get(), &area, &zoom, 0x04, FALSE);
      EXPECT_NE(s.Bytes(), before) << zoom;
      f->Draw(s.dc.get(), &area, &zoom, 0x04, FALSE);
      EXPECT_EQ(s.Bytes(), before) << zoom;
    }
  }
}

TEST_F(FrameTest, RectangleFramePixelsAgainstItsSides) {
  // At zoom 2 the rectangle (20, 10)-(60, 40) lies at client (40, 20)-(120, 80); red on white.
  const double two = 2.0;
  CDrawFrame frame(&view);
  frame.SetRect(20, 10, 60, 40);
  frame.SetPenWidth(1);
  frame.Draw(surface.dc.get(), &page, &two, 0, FALSE);
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  for (int x = 50; x < 110; x += 7) {
    EXPECT_EQ(surface.At(x, 20), red) << x;
    EXPECT_EQ(surface.At(x, 80), red) << x;
    EXPECT_EQ(surface.At(x, 50), white) << x;
  }
  for (int y = 30; y < 70; y += 7) {
    EXPECT_EQ(surface.At(40, y), red) << y;
    EXPECT_EQ(surface.At(120, y), red) << y;
  }
  EXPECT_EQ(surface.At(30, 50), white);
  EXPECT_EQ(surface.At(130, 50), white);
}

}  // namespace
