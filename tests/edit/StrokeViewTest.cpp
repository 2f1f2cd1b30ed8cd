// Strokes and lines on a real main view in the window harness, against references computed here:
// an opaque stroke's sweep at three zooms on a 1-bit and a colour page, a self-crossing
// translucent stroke that blends each pixel once, key colour, a mirrored page, the polyline's
// rubber band drawn twice, Shift snapping of a dragged vertex, a click away committing; and a
// test leader operation drawing the nine leader types, saved as PNG.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/tools/ArrowGeometry.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolArrowHead1.h"
#include "edit/tools/VEditToolArrowHead2.h"
#include "edit/tools/VEditToolArrowLine.h"
#include "edit/tools/VEditToolBrush.h"
#include "edit/tools/VEditToolLine.h"
#include "image/Dib24Bpp.h"
#include "platform/ui/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/edit/ShapeTestSupport.h"

namespace {

using kelda::CVEditToolBrush;
using kelda::CVEditToolLine;

struct P {
  double x, y;
};

// The convex hull of points (monotone chain), counter-clockwise in y-down coordinates reversed.
std::vector<P> Hull(std::vector<P> pts) {
  std::sort(pts.begin(), pts.end(), [](P a, P b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<P> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Signed distance of a point to a convex polygon's boundary: positive inside.
double Inside(const std::vector<P>& hull, P p) {
  double d = 1e9;
  for (size_t i = 0; i < hull.size(); ++i) {
    const P a = hull[i], b = hull[(i + 1) % hull.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0) continue;
    d = std::min(d, ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len);
  }
  return d;
}

class StrokeView : public viewtest::ViewFixture {
 protected:
  QImage Grab() const { return shapetest::Grab(*view); }
  void Repaint() {
    view->InvalidateRect(nullptr);
    view->UpdateWindow();
  }
  // Strokes the image points with the mouse: press at the first, moves, release at the last.
  void Stroke(CVEditToolBrush* brush, const std::vector<POINT>& pts) {
    const POINT a = view->ImageToClient(pts.front());
    EXPECT_FALSE(brush->OnLButtonDown(0, a.x, a.y));
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
      const POINT c = view->ImageToClient(pts[i]);
      brush->OnMouseMove(0, c.x, c.y);
    }
    const POINT z = view->ImageToClient(pts.back());
    EXPECT_TRUE(brush->OnLButtonUp(0, z.x, z.y));
  }
  // The hulls of the client pen squares of each segment of the stroke.
  std::vector<std::vector<P>> Sweeps(const kelda::CVEditTool& shape, int width) const {
    std::vector<std::vector<P>> out;
    const std::vector<POINT>& pts = shape.GetPoints();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      std::vector<P> corners;
      for (POINT q : {pts[i], pts[i + 1]}) {
        const RECT s = CVEditToolBrush::PenSquare(q, width);
        POINT a{s.left, s.top}, b{s.right, s.bottom};
        view->ImageToClientRect(&a, &b);
        for (P c : {P{double(a.x), double(a.y)}, P{double(b.x), double(a.y)}, P{double(b.x), double(b.y)},
                    P{double(a.x), double(b.y)}})
          corners.push_back(c);
      }
      out.push_back(Hull(corners));
    }
    return out;
  }
  // Every pixel well inside a sweep is `color`, every pixel well outside all of them unchanged.
  void ExpectSweeps(const QImage& before, const QImage& after, const std::vector<std::vector<P>>& sweeps,
                    COLORREF color, const std::string& what) {
    int wrongInside = 0, wrongOutside = 0, inside = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        double best = -1e9;
        for (const auto& s : sweeps) best = std::max(best, Inside(s, P{x + 0.5, y + 0.5}));
        const QRgb c = after.pixel(x, y);
        if (best > 1.0) {
          ++inside;
          wrongInside += c != qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
        } else if (best < -1.0) {
          wrongOutside += c != before.pixel(x, y);
        }
      }
    EXPECT_GT(inside, 0) << what;
    EXPECT_EQ(wrongInside, 0) << what;
    EXPECT_EQ(wrongOutside, 0) << what;
  }
};

TEST_F(StrokeView, AnOpaqueStrokeSweepsItsPenSquaresAtEveryZoom) {
  AddPage(apptest::Mono(300, 200, 0x00));
  AddPage(viewtest::GreyImage(300, 200, [](int x, int y) { return viewtest::ChartValue(x, y); }));
  Show(kW, kH);
  for (int page : {0, 1}) {
    ASSERT_TRUE(doc.GoToPage(page));
    for (double zoom : {1.0, 1.0 / 3, 2.0}) {
      view->SetZoom(nullptr, zoom);
      Repaint();
      const QImage before = Grab();
      viewtest::StubEdit edit(view.get());
      edit.foreColor = RGB(255, 0, 0);
      auto* brush = new CVEditToolBrush(&edit);
      edit.shape = brush;
      view->SetLineWidth(6);
      Stroke(brush, {{20, 30}, {80, 30}, {140, 90}, {140, 150}, {60, 120}});
      const std::string what = "page " + std::to_string(page) + " zoom " + std::to_string(zoom);
      const QImage after = Grab();
      ExpectSweeps(before, after, Sweeps(*brush, 6), edit.foreColor, what);
      // Drawn whole again over a fresh picture: the same pixels.
      Repaint();
      brush->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, FALSE);
      EXPECT_TRUE(Grab() == after) << what;
    }
  }
}

TEST_F(StrokeView, ATranslucentStrokeBlendsEachPixelOnceAndKeyColourOnlyNearTheBackground) {
  AddPage(viewtest::GreyImage(300, 200, [](int x, int) { return x < 100 ? 200 : x < 130 ? 210 : x < 160 ? 211 : 120; }));
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  Repaint();
  const QImage before = Grab();
  viewtest::StubEdit edit(view.get());
  edit.foreColor = RGB(0, 0, 0);
  edit.backColor = RGB(200, 200, 200);
  edit.transparent = 1;
  edit.fillMode = 2;
  edit.transparencyValue = 50;
  auto* brush = new CVEditToolBrush(&edit);
  edit.shape = brush;
  view->SetLineWidth(7);
  // An X and a loop back over itself, in small steps.
  std::vector<POINT> pts;
  for (int i = 0; i <= 40; ++i) pts.push_back(POINT{40 + 5 * i, 20 + 4 * i});
  for (int i = 0; i <= 40; ++i) pts.push_back(POINT{240 - 5 * i, 20 + 4 * i});
  for (int i = 0; i <= 20; ++i) pts.push_back(POINT{40 + 5 * i, 180 - 8 * i});
  Stroke(brush, pts);
  auto blend = [](int p) { return p - static_cast<int>((p - 0) * 0.5); };
  auto check = [&](const QImage& after, const std::string& what) {
    int changed = 0, wrong = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        const QRgb b = before.pixel(x, y), a = after.pixel(x, y);
        if (a == b) continue;
        ++changed;
        const int want = blend(qRed(b));
        wrong += qRed(a) != want || qGreen(a) != want || qBlue(a) != want;
      }
    EXPECT_GT(changed, 1000) << what;
    EXPECT_EQ(wrong, 0) << what;
    // The crossing is painted, once.
    const POINT c = view->ImageToClient(POINT{140, 100});
    EXPECT_EQ(qRed(after.pixel(c.x, c.y)), blend(qRed(before.pixel(c.x, c.y)))) << what;
  };
  check(Grab(), "stroked");
  Repaint();
  brush->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, FALSE);
  check(Grab(), "redrawn");

  // Key colour with tolerance 10: only pixels within 10 of the background take the drawing colour.
  Repaint();
  edit.fillMode = 1;
  edit.transparencyValue = 10;
  brush->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, FALSE);
  const QImage keyed = Grab();
  int changed = 0;
  for (int y = 0; y < keyed.height(); ++y)
    for (int x = 0; x < keyed.width(); ++x) {
      if (keyed.pixel(x, y) == before.pixel(x, y)) continue;
      ++changed;
      const int was = qRed(before.pixel(x, y));
      EXPECT_LE(std::abs(was - 200), 10) << x << "," << y;
      EXPECT_EQ(keyed.pixel(x, y), qRgb(0, 0, 0));
    }
  EXPECT_GT(changed, 500);
  const POINT p210 = view->ImageToClient(POINT{115, 20 + 4 * 15});
  EXPECT_EQ(keyed.pixel(p210.x, p210.y), qRgb(0, 0, 0));
}

TEST_F(StrokeView, OnAMirroredPageTheStrokeLiesAtWidthMinusX) {
  AddPage(viewtest::GreyImage(300, 200, [](int, int) { return 200; }));
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  Repaint();
  viewtest::StubEdit edit(view.get());
  edit.foreColor = RGB(0, 0, 255);
  auto* brush = new CVEditToolBrush(&edit);
  edit.shape = brush;
  view->SetLineWidth(4);
  Stroke(brush, {{20, 50}, {60, 50}, {60, 52}});
  // The figure was made on the page as it is; now the page is taken as mirrored.
  edit.mirrorState = 1;
  Repaint();
  brush->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, FALSE);
  const QImage shown = Grab();
  auto at = [&](int x, int y) {
    const POINT c = view->ImageToClient(POINT{x, y});
    return shown.pixel(c.x, c.y);
  };
  EXPECT_EQ(at(300 - 40, 50), qRgb(0, 0, 255));
  EXPECT_EQ(at(40, 50), qRgb(200, 200, 200));
  EXPECT_EQ(brush->GetBoundRect().left, 300 - 63);  // the twin of the pen squares 19 .. 63
}

TEST_F(StrokeView, APolylineRubberBandShiftSnapAndACommittingClick) {
  AddPage(viewtest::GreyImage(400, 300, [](int x, int y) { return viewtest::ChartValue(x, y); }));
  Show(kW, kH);
  view->SetZoom(nullptr, 1.0);
  Repaint();
  const QImage before = Grab();
  viewtest::StubEdit edit(view.get());
  edit.foreColor = RGB(0, 128, 0);
  auto* line = new CVEditToolLine(&edit);
  edit.shape = line;
  line->SetPenWidth(3);
  const POINT A = view->ImageToClient(POINT{50, 50}), B = view->ImageToClient(POINT{200, 80}),
              C = view->ImageToClient(POINT{260, 200});
  line->OnLButtonDown(0, A.x, A.y);
  line->OnMouseMove(0, B.x, B.y);
  line->OnLButtonDown(0, B.x, B.y);
  line->OnMouseMove(0, C.x, C.y);
  // The band is on the picture; drawn once more it is gone, byte for byte.
  EXPECT_FALSE(Grab() == before);
  line->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, TRUE);
  EXPECT_TRUE(Grab() == before);
  line->RenderShape(view->WindowDC(), nullptr, nullptr, -1, TRUE, TRUE);
  line->OnLButtonDown(0, C.x, C.y);
  line->OnLButtonDblClk(0, C.x, C.y);
  ASSERT_TRUE(line->IsComplete());
  ASSERT_EQ(line->GetPoints().size(), 3u);

  // Vertex 2 grabbed and dragged with Shift: it snaps to the horizontal through vertex 1.
  line->OnMouseMove(0, C.x, C.y);
  EXPECT_EQ(line->GetHitCode(), kelda::kHitVertex);
  EXPECT_EQ(line->GetVertexIndex(), 2);
  EXPECT_EQ(line->GetCursorId(), 4040);
  EXPECT_FALSE(line->OnLButtonDown(CVEditToolLine::kSnap, C.x, C.y));
  EXPECT_TRUE(line->IsMoving());
  ui::Message shift;
  shift.message = ui::WM_MOUSEMOVE;
  shift.flags = ui::MK_SHIFT;
  shift.pt = POINT{kW - 2, kH - 2};
  ui::DeliverInput(*view, shift);
  const POINT D = view->ImageToClient(POINT{330, 90});
  EXPECT_TRUE(line->OnMouseMove(CVEditToolLine::kSnap, D.x, D.y));
  EXPECT_EQ(line->GetPoints()[2].x, 330);
  EXPECT_EQ(line->GetPoints()[2].y, 80);
  ui::ResetKeyState();
  line->OnLButtonUp(0, D.x, D.y);
  EXPECT_FALSE(line->IsMoving());
  EXPECT_EQ(line->GetUndoCount(), 2);

  // A click on the segment grabs the line; a click away commits and changes nothing.
  const POINT mid = view->ImageToClient(POINT{125, 65});
  line->OnMouseMove(0, mid.x, mid.y);
  EXPECT_EQ(line->GetHitCode(), kelda::kHitSegment);
  EXPECT_EQ(line->GetSegmentIndex(), 0);
  const std::vector<POINT> kept = line->GetPoints();
  const POINT away = view->ImageToClient(POINT{390, 290});
  line->OnMouseMove(0, away.x, away.y);
  EXPECT_EQ(line->GetHitCode(), kelda::kHitNone);
  EXPECT_TRUE(line->OnLButtonDown(0, away.x, away.y));
  ASSERT_EQ(line->GetPoints().size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(line->GetPoints()[i].x, kept[i].x);
  EXPECT_TRUE(line->IsComplete());
}

// A leader as an operation draws one: a line, and at its first point the head of its type.
class TestLeader {
 public:
  TestLeader(kelda::CQUILLARNView* view, int type) : edit_(view), kind_(kelda::LeaderHeadOfType(type)) {
    edit_.foreColor = RGB(0, 0, 0);
    edit_.capabilities |= 0x200;
    line_ = new CVEditToolLine(&edit_);
    edit_.shape = line_;
    line_->SetPenWidth(view->GetLineWidth());
    switch (kind_.kind) {
      case kelda::LeaderHeadKind::kOutline: {
        auto head = std::make_unique<kelda::CVEditToolArrowHead1>(&edit_);
        head->SetStyle(kind_.style);
        head_ = std::move(head);
        break;
      }
      case kelda::LeaderHeadKind::kFilledArrow:
        head_ = std::make_unique<kelda::CVEditToolArrowLine>(&edit_);
        break;
      case kelda::LeaderHeadKind::kFilledDiamond:
        head_ = std::make_unique<kelda::CVEditToolArrowLine2>(&edit_);
        break;
      case kelda::LeaderHeadKind::kCircle:
        head_ = std::make_unique<kelda::CVEditToolArrowHead2>(&edit_);
        break;
      case kelda::LeaderHeadKind::kNone:
        break;
    }
    if (head_) head_->SetPenWidth(view->GetLineWidth());
  }
  // Clicks at the tip, then at each further point; the double click at the last.
  void Draw(const std::vector<POINT>& clicks) {
    for (size_t i = 0; i < clicks.size(); ++i) {
      const POINT c = clicks[i];
      edit_.phase = i == 0 ? 0 : 1;
      line_->OnLButtonDown(i == 0 ? 0 : 1, c.x, c.y);
      if (head_ && i <= 1) head_->OnLButtonDown(i == 0 ? 0 : 1, c.x, c.y);
      if (i + 1 < clicks.size()) {
        const POINT n = clicks[i + 1];
        line_->OnMouseMove(1, n.x, n.y);
        if (head_ && i == 0) head_->OnMouseMove(1, n.x, n.y);
      }
    }
    const POINT last = clicks.back();
    line_->OnLButtonDblClk(0, last.x, last.y);
    if (head_) {
      edit_.phase = 2;
      head_->OnLButtonDown(1, clicks[1].x, clicks[1].y);
      const POINT tip = line_->GetPoints()[0], second = line_->GetPoints()[1];
      head_->SetLine(tip.x, tip.y, second.x, second.y);
    }
  }
  // Burnt onto the view as the operation would commit it: the filled and round heads draw
  // themselves once more as they finish.
  void Commit(kelda::CQUILLARNView* view) {
    plat::HDC dc = view->WindowDC();
    line_->Deactivate();
    line_->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
    if (!head_) return;
    if (kind_.kind == kelda::LeaderHeadKind::kOutline)
      head_->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
    else
      head_->Deactivate();
  }
  kelda::CVEditToolLine* Line() { return line_; }
  kelda::CVEditTool* Head() { return head_.get(); }

 private:
  viewtest::StubEdit edit_;
  kelda::LeaderHead kind_;
  kelda::CVEditToolLine* line_ = nullptr;
  std::unique_ptr<kelda::CVEditTool> head_;
};

TEST_F(StrokeView, NineLeaderTypesOnAWhitePageAtHalfSize) {
  AddPage(viewtest::GreyImage(1200, 900, [](int, int) { return 255; }));
  Show(kW, kH);
  view->SetZoom(nullptr, 0.5);
  view->SetLineWidth(5);
  Repaint();
  const QImage blank = Grab();
  // For the filled and round heads: a point on the axis a quarter of the head length from the tip,
  // inside each of them.
  std::vector<std::pair<int, POINT>> insideHeads;
  for (int type = 0; type <= 8; ++type) {
    TestLeader leader(view.get(), type);
    const int cx = 150 + (type % 3) * 380, cy = 120 + (type / 3) * 280;
    std::vector<POINT> clicks;
    for (POINT q : {POINT{cx, cy}, POINT{cx + 160, cy + 110}, POINT{cx + 260, cy + 110}})
      clicks.push_back(view->ImageToClient(q));
    leader.Draw(clicks);
    ASSERT_TRUE(leader.Line()->IsComplete()) << type;
    leader.Commit(view.get());
    const kelda::LeaderHeadKind kind = kelda::LeaderHeadOfType(type).kind;
    if (kind == kelda::LeaderHeadKind::kFilledArrow || kind == kelda::LeaderHeadKind::kFilledDiamond ||
        kind == kelda::LeaderHeadKind::kCircle) {
      kelda::CVEditTool* head = leader.Head();
      EXPECT_TRUE(head->IsDrawn()) << type;
      EXPECT_FALSE(head->IsComplete()) << type;
      const double quarter = head->GetArrowLength() / 4.0 / std::hypot(160.0, 110.0);
      const POINT inside{static_cast<LONG>(cx + 160 * quarter), static_cast<LONG>(cy + 110 * quarter)};
      insideHeads.emplace_back(type, view->ImageToClient(inside));
    }
  }
  const QImage shown = Grab();
  ASSERT_EQ(insideHeads.size(), 3u);
  for (const auto& [type, c] : insideHeads) EXPECT_EQ(shown.pixel(c.x, c.y), qRgb(0, 0, 0)) << type;
  const std::string file = ::testing::TempDir() + "leader_types.png";
  EXPECT_TRUE(shown.save(QString::fromStdString(file)));
  // Every leader left ink near its tip (a head, or the line's end for type 8).
  for (int type = 0; type <= 8; ++type) {
    const int cx = 150 + (type % 3) * 380, cy = 120 + (type / 3) * 280;
    const POINT c = view->ImageToClient(POINT{cx, cy});
    int ink = 0;
    for (int y = c.y - 12; y <= c.y + 12; ++y)
      for (int x = c.x - 12; x <= c.x + 12; ++x) ink += shown.pixel(x, y) != blank.pixel(x, y);
    EXPECT_GT(ink, 5) << type << " " << file;
  }
}

}  // namespace
