#include "edit/tools/ArrowGeometry.h"

#include <cmath>
#include <cstdlib>

#include "edit/tools/VEditToolBrush.h"

namespace kelda {
namespace {

constexpr double kPi = 3.141592;

POINT Offset(POINT tip, double distance, double angle) {
  return POINT{tip.x + static_cast<int>(distance * std::cos(angle)), tip.y + static_cast<int>(distance * std::sin(angle))};
}

// Where the line through p1 and p2 meets the line through q1 and q2, truncated toward zero; p2
// when they do not meet.
POINT Meet(POINT p1, POINT p2, POINT q1, POINT q2) {
  const double a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = a1 * p1.x + b1 * p1.y;
  const double a2 = q2.y - q1.y, b2 = q1.x - q2.x, c2 = a2 * q1.x + b2 * q1.y;
  const double det = a1 * b2 - a2 * b1;
  if (det == 0) return p2;
  return POINT{static_cast<int>((b2 * c1 - b1 * c2) / det), static_cast<int>((a1 * c2 - a2 * c1) / det)};
}

POINT TopLeft(const RECT& r) { return POINT{r.left, r.top}; }
POINT TopRight(const RECT& r) { return POINT{r.right, r.top}; }
POINT BottomRight(const RECT& r) { return POINT{r.right, r.bottom}; }
POINT BottomLeft(const RECT& r) { return POINT{r.left, r.bottom}; }

// The shaft of a sloped arrow, by the direction from the tip to the second point: whether it
// reaches beyond the head's base, the corner through which each shaft edge runs and the far
// corners of the second square in order.
struct ShaftRule {
  bool (*reaches)(const ArrowHeadPoints&, const RECT&);
  POINT (*edge1)(const RECT&);
  POINT (*corners[3])(const RECT&);
  POINT (*edge2)(const RECT&);
};

const ShaftRule kDownRight{[](const ArrowHeadPoints& h, const RECT& s) { return h.barbA.x < s.right || h.barbB.y < s.top; },
                          TopRight, {TopRight, BottomRight, BottomLeft}, BottomLeft};
const ShaftRule kUpRight{[](const ArrowHeadPoints& h, const RECT& s) { return h.barbB.x < s.right || s.bottom < h.barbA.y; },
                        TopLeft, {TopLeft, TopRight, BottomRight}, BottomRight};
const ShaftRule kDownLeft{[](const ArrowHeadPoints& h, const RECT& s) { return s.left < h.barbA.x || h.barbB.y < s.top; },
                         TopLeft, {TopLeft, BottomLeft, BottomRight}, BottomRight};
const ShaftRule kUpLeft{[](const ArrowHeadPoints& h, const RECT& s) { return s.left < h.barbB.x || s.bottom < h.barbA.y; },
                       TopRight, {TopRight, TopLeft, BottomLeft}, BottomLeft};

}  // namespace

ArrowHeadPoints ComputeArrowHead(POINT tip, POINT second, int length, int width, bool diamond) {
  const double e = width / 2.0;
  const double r = diamond ? length / 2.0 : length;
  const double g = std::atan2(e, r);
  // A head of no width makes e / sin(g) a 0/0: its barbs lie on the axis at the reach.
  const double l = e == 0 ? r : e / std::sin(g);
  const int dx = tip.x - second.x, dy = tip.y - second.y;
  ArrowHeadPoints head;
  if (dx != 0 && dy != 0) {
    const double a = std::atan2(std::abs(dy), std::abs(dx));
    double theta;
    if (dx < 0 && dy < 0) {
      theta = a;  // down-right
    } else if (dx > 0 && dy < 0) {
      theta = kPi - a;  // down-left
    } else if (dx > 0) {
      theta = kPi + a;  // up-left
    } else {
      theta = -a;  // up-right
    }
    const POINT p = Offset(tip, l, theta + g);
    const POINT q = Offset(tip, l, theta - g);
    head.barbA = p.y <= q.y ? p : q;
    head.barbB = p.y <= q.y ? q : p;
    head.back = Offset(tip, 2 * r, theta);
    return head;
  }
  const int R = static_cast<int>(r), E = static_cast<int>(e);
  if (dy == 0 && dx != 0) {
    const int side = dx < 0 ? 1 : -1;
    head.barbA = POINT{tip.x + side * R, tip.y - E};
    head.barbB = POINT{tip.x + side * R, tip.y + E};
    head.back = POINT{tip.x + side * 2 * R, tip.y};
    return head;
  }
  const int side = dy <= 0 ? 1 : -1;
  head.barbA = POINT{tip.x - E, tip.y + side * R};
  head.barbB = POINT{tip.x + E, tip.y + side * R};
  head.back = POINT{tip.x, tip.y + side * 2 * R};
  return head;
}

namespace {

// Positive when the barb lies on the left of the direction from the second point to the tip; a
// zero-length line points up.
long long LeftSide(POINT barb, POINT tip, POINT second) {
  long long dx = tip.x - second.x, dy = tip.y - second.y;
  if (dx == 0 && dy == 0) dy = -1;
  return (barb.x - tip.x) * dy - (barb.y - tip.y) * dx;
}

}  // namespace

POINT LeftBarb(const ArrowHeadPoints& head, POINT tip, POINT second) {
  return LeftSide(head.barbA, tip, second) > 0 ? head.barbA : head.barbB;
}

POINT RightBarb(const ArrowHeadPoints& head, POINT tip, POINT second) {
  return LeftSide(head.barbA, tip, second) > 0 ? head.barbB : head.barbA;
}

std::vector<POINT> FilledArrowOutline(POINT tip, POINT second, int length, int width, int penWidth, bool diamond) {
  const ArrowHeadPoints h = ComputeArrowHead(tip, second, length, width, diamond);
  const RECT near = CVEditToolBrush::PenSquare(tip, penWidth);
  const RECT far = CVEditToolBrush::PenSquare(second, penWidth);
  const bool thin = penWidth < 2;
  const int dx = tip.x - second.x, dy = tip.y - second.y;
  std::vector<POINT> out{tip, h.barbA};
  auto close = [&] {
    out.push_back(h.barbB);
    out.push_back(tip);
    return out;
  };
  if (dx != 0 && dy != 0) {
    const ShaftRule& rule = dx < 0 ? (dy < 0 ? kDownRight : kUpRight) : (dy < 0 ? kDownLeft : kUpLeft);
    if (thin || !rule.reaches(h, far)) {
      if (diamond) out.push_back(h.back);
      return close();
    }
    // The shaft's edges meet the base line (a diamond's two rear sides).
    const POINT e1a = rule.edge1(near), e1b = rule.edge1(far);
    const POINT e2a = rule.edge2(near), e2b = rule.edge2(far);
    out.push_back(diamond ? Meet(h.barbA, h.back, e1a, e1b) : Meet(h.barbA, h.barbB, e1a, e1b));
    for (auto corner : rule.corners) out.push_back(corner(far));
    out.push_back(diamond ? Meet(h.back, h.barbB, e2a, e2b) : Meet(h.barbA, h.barbB, e2a, e2b));
    return close();
  }
  // Horizontal and vertical lines: the shaft is the rectangle from the base (a diamond's back
  // point) to the far side of the second square.
  const POINT base = diamond ? h.back : POINT{h.barbA.x, h.barbA.y};
  std::vector<POINT> shaft;
  if (dy == 0 && dx != 0) {
    const bool right = dx < 0;
    const int farX = right ? far.right : far.left;
    if (!thin && (right ? farX > base.x : farX < base.x)) {
      if (diamond) {
        const POINT t1{farX, far.top}, b1{farX, far.bottom};
        shaft = {Meet(h.barbA, h.back, POINT{tip.x, far.top}, t1), t1, b1, Meet(h.back, h.barbB, POINT{tip.x, far.bottom}, b1)};
      } else {
        shaft = {POINT{base.x, far.top}, POINT{farX, far.top}, POINT{farX, far.bottom}, POINT{base.x, far.bottom}};
      }
    }
  } else {
    const bool below = dy <= 0;
    const int farY = below ? far.bottom : far.top;
    if (!thin && (below ? farY > base.y : farY < base.y)) {
      if (diamond) {
        const POINT l1{far.left, farY}, r1{far.right, farY};
        shaft = {Meet(h.barbA, h.back, POINT{far.left, tip.y}, l1), l1, r1, Meet(h.back, h.barbB, POINT{far.right, tip.y}, r1)};
      } else {
        shaft = {POINT{far.left, base.y}, POINT{far.left, farY}, POINT{far.right, farY}, POINT{far.right, base.y}};
      }
    }
  }
  if (shaft.empty()) {
    if (diamond) out.push_back(h.back);
  } else {
    out.insert(out.end(), shaft.begin(), shaft.end());
  }
  return close();
}

LeaderHead LeaderHeadOfType(int type) {
  static constexpr LeaderHead kTypes[] = {
      {LeaderHeadKind::kFilledArrow, 0, 828, 3002}, {LeaderHeadKind::kFilledDiamond, 0, 829, 3008},
      {LeaderHeadKind::kOutline, 0, 830, 3009},     {LeaderHeadKind::kOutline, 1, 831, 3010},
      {LeaderHeadKind::kOutline, 2, 832, 3004},     {LeaderHeadKind::kOutline, 4, 833, 3005},
      {LeaderHeadKind::kOutline, 3, 834, 3006},     {LeaderHeadKind::kCircle, 0, 835, 3007},
      {LeaderHeadKind::kNone, 0, 836, 3003}};
  if (type < 0 || type > 8) return kTypes[8];
  return kTypes[type];
}

}  // namespace kelda
