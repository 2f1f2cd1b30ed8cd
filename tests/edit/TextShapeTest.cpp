// The text figure without a view: the direction angle, the box of every reverse and side on
// oblique, horizontal and vertical lines with its margin and next origin, the overhang margin, the
// cursors of a steep text, the resize drags with their limits and modifiers, moving and undoing,
// and stepping back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "edit/tools/VEditToolText.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CVEditToolText;

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

std::string Show(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

TEST(TextShape, LineAngles) {
  EXPECT_EQ(CVEditToolText::GetLineAngle10(0, 0, 10, 0), 3600);
  EXPECT_EQ(CVEditToolText::GetLineAngle10(0, 0, 0, -10), 900);
  EXPECT_EQ(CVEditToolText::GetLineAngle10(0, 0, -10, 0), 1800);
  EXPECT_EQ(CVEditToolText::GetLineAngle10(0, 0, 0, 10), 2700);
  EXPECT_EQ(CVEditToolText::GetLineAngle10(0, 0, 10, -10), 450);
  EXPECT_EQ(CVEditToolText::GetLineAngle10(5, 5, 5, 5), 0);
}

TEST(TextShape, BoxOfEveryReverseAndSide) {
  // a = 50, b = 10 without margin; the oblique line (10, 20): M 22, L 44, N 8, O 4.
  const struct {
    POINT p2, anchor;
    int reverse, side;
    POINT c[4];
    POINT next;
  } cases[] = {
      {{10, 20}, {500, 500}, 0, 1, {{500, 500}, {522, 544}, {514, 548}, {492, 504}}, {522, 544}},
      {{10, 20}, {500, 500}, 0, 0, {{508, 496}, {530, 540}, {522, 544}, {500, 500}}, {522, 544}},
      {{10, 20}, {500, 500}, 1, 1, {{522, 544}, {500, 500}, {508, 496}, {530, 540}}, {522, 544}},
      {{10, 20}, {500, 500}, 1, 0, {{514, 548}, {492, 504}, {500, 500}, {522, 544}}, {522, 544}},
      // Horizontal, to the right and to the left.
      {{10, 0}, {100, 100}, 0, 1, {{100, 100}, {150, 100}, {150, 110}, {100, 110}}, {150, 100}},
      {{10, 0}, {100, 100}, 0, 0, {{100, 90}, {150, 90}, {150, 100}, {100, 100}}, {150, 100}},
      {{-10, 0}, {100, 100}, 0, 1, {{100, 100}, {50, 100}, {50, 90}, {100, 90}}, {50, 100}},
      {{-10, 0}, {100, 100}, 0, 0, {{100, 110}, {50, 110}, {50, 100}, {100, 100}}, {50, 100}},
      // Vertical, downwards and upwards.
      {{0, 10}, {100, 100}, 0, 1, {{100, 100}, {100, 150}, {90, 150}, {90, 100}}, {100, 150}},
      {{0, 10}, {100, 100}, 0, 0, {{110, 100}, {110, 150}, {100, 150}, {100, 100}}, {100, 150}},
      {{0, -10}, {100, 100}, 0, 1, {{100, 100}, {100, 50}, {110, 50}, {110, 100}}, {100, 50}},
      {{0, -10}, {100, 100}, 0, 0, {{90, 100}, {90, 50}, {100, 50}, {100, 100}}, {100, 50}},
      // Reversed on the axes: the oblique rows at 0 and 90 degrees, turned like the font.
      {{10, 0}, {100, 100}, 1, 1, {{150, 100}, {100, 100}, {100, 90}, {150, 90}}, {150, 100}},
      {{10, 0}, {100, 100}, 1, 0, {{150, 110}, {100, 110}, {100, 100}, {150, 100}}, {150, 100}},
      {{0, 10}, {100, 100}, 1, 1, {{100, 150}, {100, 100}, {110, 100}, {110, 150}}, {100, 150}},
      {{0, 10}, {100, 100}, 1, 0, {{90, 150}, {90, 100}, {100, 100}, {100, 150}}, {100, 150}},
      // Two equal points read to the right.
      {{0, 0}, {100, 100}, 0, 1, {{100, 100}, {150, 100}, {150, 110}, {100, 110}}, {150, 100}},
  };
  for (const auto& t : cases) {
    CVEditToolText text;
    text.SetText("abcde");
    text.CalcTextFrame(POINT{0, 0}, t.p2, t.anchor, 50, 10, t.side, t.reverse, FALSE, FALSE, 0);
    const std::string where = Show(t.p2) + " reverse " + std::to_string(t.reverse) + " side " + std::to_string(t.side);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(text.GetCorners()[i], t.c[i])) << where << " c" << i << Show(text.GetCorners()[i]);
    EXPECT_TRUE(Same(text.GetNextOrigin(), t.next)) << where << Show(text.GetNextOrigin());
  }
}

TEST(TextShape, MarginSidesAndExtraAdvance) {
  CVEditToolText text;
  text.SetText("abcde");
  // One character of 50 (h = 150 / 13 = 11): the margin faces against the direction.
  const struct {
    POINT p2;
    RECT r;
  } cases[] = {{{10, 0}, {89, 100, 161, 110}},   // right: the left edge
               {{-10, 0}, {39, 90, 111, 100}},   // left: the right edge
               {{0, 10}, {90, 89, 100, 161}},    // down: the top edge
               {{0, -10}, {100, 39, 110, 111}},  // up: the bottom edge
               // oblique (10, 20), m = 61: M 27, L 54; corners span 492..527 x 500..558
               {{10, 20}, {481, 489, 527, 558}}};
  for (const auto& c : cases) {
    const POINT anchor = c.p2.x == 10 && c.p2.y == 20 ? POINT{500, 500} : POINT{100, 100};
    const RECT r = text.CalcTextFrame(POINT{0, 0}, c.p2, anchor, 50, 10, TRUE, FALSE, FALSE, TRUE, 0);
    EXPECT_EQ(r.left, c.r.left) << Show(c.p2);
    EXPECT_EQ(r.top, c.r.top) << Show(c.p2);
    EXPECT_EQ(r.right, c.r.right) << Show(c.p2);
    EXPECT_EQ(r.bottom, c.r.bottom) << Show(c.p2);
  }
  // The extra advance moves only the next origin: 55 along (10, 20) is (24, 49).
  text.CalcTextFrame(POINT{0, 0}, POINT{10, 20}, POINT{500, 500}, 50, 10, TRUE, FALSE, FALSE, FALSE, 5.0);
  EXPECT_TRUE(Same(text.GetNextOrigin(), POINT{524, 549})) << Show(text.GetNextOrigin());
  EXPECT_TRUE(Same(text.GetCorners()[1], POINT{522, 544}));
}

TEST(TextShape, OneCharacterWholeIsItsCharacterBox) {
  CVEditToolText text;
  text.SetText("W");
  for (BOOL italic : {FALSE, TRUE}) {
    text.SetStyle(FALSE, italic, FALSE, FALSE);
    const RECT whole = text.CalcTextFrame(POINT{0, 0}, POINT{30, -17}, POINT{200, 200}, 41, 23, TRUE, FALSE, TRUE, TRUE, 0);
    POINT wc[4];
    for (int i = 0; i < 4; ++i) wc[i] = text.GetCorners()[i];
    const RECT one = text.CalcTextFrame(POINT{0, 0}, POINT{30, -17}, POINT{200, 200}, 41, 23, TRUE, FALSE, FALSE, TRUE, 0);
    EXPECT_EQ(whole.left, one.left);
    EXPECT_EQ(whole.top, one.top);
    EXPECT_EQ(whole.right, one.right);
    EXPECT_EQ(whole.bottom, one.bottom);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(wc[i], text.GetCorners()[i]));
  }
}

TEST(TextShape, OverhangMargin) {
  CVEditToolText text;
  text.SetText("abcdefghij");
  text.SetStyle(FALSE, TRUE, FALSE, FALSE);
  EXPECT_EQ(text.OverhangMargin(300, 40, TRUE), 21);
  text.SetStyle(FALSE, FALSE, FALSE, FALSE);
  EXPECT_EQ(text.OverhangMargin(300, 40, TRUE), 6);
  // Per character ceil(a / L); a double-byte character counts two.
  text.SetText("\xE6\x97\xA5\xE6\x9C\xAC");  // two characters, four counted
  EXPECT_EQ(text.OverhangMargin(101, 40, TRUE), 3 * 26 / 13);
}

TEST(TextShape, CursorsOfASteepText) {
  CVEditToolText text;
  text.SetDirection(POINT{100, 200}, POINT{100, 100});  // 90 degrees
  text.SetComplete(TRUE);
  const struct {
    int mode, cursor;
  } cases[] = {{13, 4002}, {14, 4009}, {2, 4010}, {15, 4039}, {16, 4040}, {17, 4039}, {18, 4040}, {19, 4038},
               {20, 4038}, {21, 4037}, {22, 4037}, {12, 4023}, {0, 4023},  {24, 4023}};
  for (const auto& c : cases) {
    text.SetHitCode(c.mode);
    EXPECT_EQ(text.GetCursorId(), c.cursor) << c.mode;
  }
  text.SetDirection(POINT{100, 100}, POINT{200, 100});
  text.SetHitCode(21);
  EXPECT_EQ(text.GetCursorId(), 4038);
  text.SetHitCode(0);
  EXPECT_EQ(text.GetDefaultCursorId(), 4011);
  text.SetComplete(FALSE);
  EXPECT_EQ(text.GetCursorId(), 4023);
}

// A placed horizontal text without a view: its font measured, its box framed.
class PlacedText : public ::testing::Test {
 protected:
  void Place(const std::string& s, int height, int width, BOOL side = FALSE) {
    holder = std::make_unique<CVEditToolText>();
    CVEditToolText& text = *holder;
    text.SetText(s);
    text.SetFaceName("DejaVu Sans");
    text.SetFontSize(height, width);
    text.SetPlacement(side, FALSE);
    const POINT a{1000, 1000}, b{1400, 1000};
    text.SetPoints({a, b});
    text.SetDirection(a, b);
    SIZE size{};
    ASSERT_TRUE(text.MeasureText(nullptr, a.x, a.y, b.x, b.y, &size));
    ASSERT_GT(size.cx, 0);
    text.SetPlaced(size.cy, size.cx);
    const RECT r = text.CalcTextFrame(a, b, a, size.cx, size.cy, side, FALSE, TRUE, TRUE, 0);
    text.SetBoundRect(r);
    text.SetComplete(TRUE);
  }
  void Drag(int mode, unsigned flags, POINT to) {
    holder->SetHitCode(mode);
    holder->DragTo(flags, to.x, to.y);
  }
  int FontH() const { return static_cast<int>(holder->GetFontHeight() * holder->GetHeightScale() + 1e-9); }
  double FontW() const { return holder->GetFontWidth() * holder->GetWidthScale(); }
  std::unique_ptr<CVEditToolText> holder;
  CVEditToolText& text() { return *holder; }
};

TEST_F(PlacedText, ResizeLimits) {
  Place("ABCDE", 100, 50);
  Drag(17, 0, POINT{900000, 900000});  // c2 far beyond the image
  EXPECT_EQ(FontH(), 6000);
  EXPECT_NEAR(FontW(), 3000, 1e-6);
  // Narrow characters: the whole text reaches its limit first.
  Place("llllllllllllllllllll", 100, 50);
  Drag(17, 0, POINT{900000, 900000});
  EXPECT_NEAR(20 * FontW(), 32767, 1e-6);
  // c2 onto the fixed corner c0: the least sizes.
  Place("ABCDEFGHIJ", 100, 50);
  Drag(17, 0, text().GetCorners()[0]);
  EXPECT_EQ(FontH(), 10);
  EXPECT_NEAR(FontW(), 10, 1e-6);
}

TEST_F(PlacedText, ShiftCountsAcrossAndCtrlAlong) {
  Place("Proportion", 80, 40, TRUE);  // side 1: c0 the anchor, the box below
  const POINT c0 = text().GetCorners()[0];
  const double aspect = text().GetAspect();
  // Corner c2 (fixed c0): along is x, across is y.
  auto scalesAfter = [&](unsigned flags, POINT to) {
    Place("Proportion", 80, 40, TRUE);
    Drag(17, flags, to);
    return std::pair{text().GetHeightScale(), text().GetWidthScale()};
  };
  const auto s1 = scalesAfter(CVEditToolText::kShift, POINT{c0.x + 300, c0.y + 120});
  const auto s2 = scalesAfter(CVEditToolText::kShift, POINT{c0.x + 900, c0.y + 120});
  EXPECT_DOUBLE_EQ(s1.first, s2.first);
  EXPECT_DOUBLE_EQ(s1.second, s2.second);
  EXPECT_NEAR(s1.first, 120.0 / text().GetPlacedHeight(), 1e-9);
  EXPECT_DOUBLE_EQ(text().GetAspect(), aspect);
  const auto c1 = scalesAfter(CVEditToolText::kControl, POINT{c0.x + 600, c0.y + 50});
  const auto c2 = scalesAfter(CVEditToolText::kControl, POINT{c0.x + 600, c0.y + 400});
  EXPECT_DOUBLE_EQ(c1.first, c2.first);
  EXPECT_DOUBLE_EQ(c1.second, c2.second);
  EXPECT_NE(c1.second, s1.second);
}

TEST_F(PlacedText, TopEdgeKeepsTheBottomLeftCorner) {
  Place("Edge", 60, 30);  // side 0, reverse 0: c3 is the anchor
  const POINT c3 = text().GetCorners()[3];
  const double widthScale = text().GetWidthScale();
  Drag(21, 0, POINT{c3.x + 40, c3.y - 150});
  EXPECT_TRUE(Same(text().GetCorners()[3], c3)) << Show(text().GetCorners()[3]);
  EXPECT_NEAR(text().GetHeightScale(), 150.0 / text().GetPlacedHeight(), 1e-9);
  EXPECT_DOUBLE_EQ(text().GetWidthScale(), widthScale);
  EXPECT_GT(text().GetCorners()[3].y - text().GetCorners()[0].y, 140);
}

TEST_F(PlacedText, UndoAfterAMove) {
  Place("Moved", 40, 0);
  text().RecordUndo();
  const std::vector<POINT> before = text().GetPoints();
  Drag(13, 0, POINT{30, 20});  // from the drag origin (0, 0)
  EXPECT_TRUE(Same(text().GetPoints()[0], POINT{before[0].x + 30, before[0].y + 20}));
  EXPECT_TRUE(Same(text().GetP2(), POINT{before[1].x + 30, before[1].y + 20}));
  text().RecordUndo();
  EXPECT_EQ(text().GetUndoPosition(), 1);
  ASSERT_TRUE(text().Undo());
  EXPECT_TRUE(Same(text().GetPoints()[0], before[0]));
  EXPECT_TRUE(Same(text().GetP1(), before[0]));
  EXPECT_TRUE(Same(text().GetP2(), before[1]));
  EXPECT_EQ(text().GetUndoPosition(), 0);
  // The corners follow: the anchor is c3 again.
  EXPECT_TRUE(Same(text().GetCorners()[3], before[0]));
}

TEST_F(PlacedText, StepBack) {
  Place("Gone", 40, 0);
  EXPECT_EQ(text().StepBack(), -1);
  EXPECT_FALSE(text().IsComplete());
  Place("Again", 40, 0);
  text().Deactivate();
  EXPECT_TRUE(text().IsDrawn());
  EXPECT_EQ(text().StepBack(), 1);
  EXPECT_TRUE(text().IsComplete());
  EXPECT_FALSE(text().IsDrawn());
}

}  // namespace
