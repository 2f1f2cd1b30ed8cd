// The text figure's geometry: the direction angle, the measurement of the text in its font, the
// turned box with its overhang margin and the next character's origin, and the drags that move,
// turn and resize the box through the font's two scale factors.

#include <algorithm>
#include <cmath>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolText.h"

namespace kelda {
namespace {

// The angles of the shapes take pi as this.
constexpr double kPi = 3.141592;

// The corners may come in any order; a turned box yields its upright enclosing rectangle.
RECT BoxOf(const POINT* c) {
  RECT r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i) {
    r.left = std::min(r.left, c[i].x);
    r.top = std::min(r.top, c[i].y);
    r.right = std::max(r.right, c[i].x);
    r.bottom = std::max(r.bottom, c[i].y);
  }
  return r;
}

POINT Plus(POINT a, POINT b) { return POINT{a.x + b.x, a.y + b.y}; }
POINT Minus(POINT a, POINT b) { return POINT{a.x - b.x, a.y - b.y}; }

}  // namespace

// The absolute differences give an angle of 0 to 900 within one quadrant, and the signs then
// choose the quadrant. As y grows downwards, a positive dy means down.
int CVEditToolText::GetLineAngle10(int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int r = static_cast<int>(std::atan2(std::abs(static_cast<double>(dy)), std::abs(static_cast<double>(dx))) *
                                 180.0 / kPi * 10.0);
  // For example (0, 5) gives 1800 + 900 = 2700, (5, 5) gives 3600 - 450 = 3150, (-5, -5) gives
  // 1800 - 450 = 1350, and (5, -5) falls through to 450.
  if (dx <= 0 && dy > 0) return 1800 + r;
  if (dx > 0 && dy >= 0) return 3600 - r;
  if (dx < 0 && dy <= 0) return 1800 - r;
  return r;
}

int CVEditToolText::OverhangMargin(int a, int b, BOOL whole) const {
  (void)b;  // the thickness counts only off the NT line, and the view's NT flag is always set
  const int length = plat::CountedLength(text_);
  // The average advance, rounded up; the length test also keeps an empty text from dividing by
  // zero. With a = 100 and three characters it is 34, which makes a margin of 7 upright and 23
  // italic.
  const int perCharacter = whole && length > 1 ? (a + length - 1) / length : a;
  return italic_ ? (5 * perCharacter) / 13 + 10 : (3 * perCharacter) / 13;
}

// Seen along p1 to p2, side puts the box on the right hand and its absence on the left; reverse
// swaps the two and turns the text round. From c[0] to c[1] the edge runs with the line, or
// against it when reversed, and c[2] and c[3] lie the thickness b away. ResizeTo and DragTo index
// the corners by this order.
RECT CVEditToolText::CalcTextFrame(POINT p1, POINT p2, POINT anchor, int a, int b, BOOL side, BOOL reverse,
                                   BOOL whole, BOOL margin, double extra) {
  const int h = margin ? OverhangMargin(a, b, whole) : 0;
  const int m = a + h;
  const int dx = p2.x - p1.x, dy = p2.y - p1.y;
  POINT* c = corners_;
  RECT r{0, 0, 0, 0};
  // A reversed text turns on every line: the axis-parallel ones take the oblique rows at 0 and 90
  // degrees, so that the box covers what the turned font draws.
  if ((dx != 0 && dy != 0) || reverse) {
    // Equal points have no direction and are treated as pointing right, in line with angle 0 from
    // GetLineAngle10.
    const double theta = dx == 0 && dy == 0 ? 0.0 : std::atan2(std::abs(dy), std::abs(dx));
    const int sx = dx > 0 || (dx == 0 && dy == 0) ? 1 : -1, sy = dy > 0 ? 1 : -1;
    // A is the step along the text and U the step across it, each part cut to whole pixels. At 45
    // degrees down to the right, m = 100 and b = 20 give A = (70, 70) and U = (14, -14).
    const int M = static_cast<int>(m * std::cos(theta)), L = static_cast<int>(m * std::sin(theta));
    const int N = static_cast<int>(b * std::sin(theta)), O = static_cast<int>(b * std::cos(theta));
    const POINT A{sx * M, sy * L};
    const POINT U{sy * N, -sx * O};
    const POINT mU{-U.x, -U.y};
    if (!reverse && side) {
      c[0] = anchor, c[1] = Plus(anchor, A), c[2] = Plus(Plus(anchor, A), mU), c[3] = Plus(anchor, mU);
    } else if (!reverse) {
      c[0] = Plus(anchor, U), c[1] = Plus(Plus(anchor, A), U), c[2] = Plus(anchor, A), c[3] = anchor;
    } else if (side) {
      c[0] = Plus(anchor, A), c[1] = anchor, c[2] = Plus(anchor, U), c[3] = Plus(Plus(anchor, A), U);
    } else {
      c[0] = Plus(Plus(anchor, A), mU), c[1] = Plus(anchor, mU), c[2] = anchor, c[3] = Plus(anchor, A);
    }
    if (!whole) {
      // The next character starts after the bare advance plus extra; the margin h widens the box
      // but never the spacing.
      const double f = a + extra;
      nextOrigin_ = POINT{anchor.x + sx * static_cast<int>(f * std::cos(theta)),
                          anchor.y + sy * static_cast<int>(f * std::sin(theta))};
    }
    r = BoxOf(c);
    // The corners already hold the margin past the end of the text. The returned rectangle also
    // gets it before the start, on the side the line comes from.
    if (dx != 0 && dy != 0) {
      if (dx > 0) r.left -= h; else r.right += h;
      if (dy > 0) r.top -= h; else r.bottom += h;
    } else if (dy == 0) {
      if (dx >= 0) r.left -= h; else r.right += h;
    } else {
      if (dy > 0) r.top -= h; else r.bottom += h;
    }
    return r;
  }
  const int e = static_cast<int>(extra);
  if (dy == 0) {
    if (dx >= 0) {
      const int left = anchor.x, right = anchor.x + m;
      // Running right, side hangs the text below the anchor and otherwise it stands above. With a
      // = 12, h = 2 and extra = 3 the box ends at anchor.x + 14 while the next origin is anchor.x
      // + 15.
      const int top = side ? anchor.y : anchor.y - b, bottom = side ? anchor.y + b : anchor.y;
      c[0] = {left, top}, c[1] = {right, top}, c[2] = {right, bottom}, c[3] = {left, bottom};
      if (!whole) nextOrigin_ = POINT{anchor.x + a + e, anchor.y};
      r = RECT{left - h, top, right, bottom};
    } else {
      const int left = anchor.x - m, right = anchor.x;
      // Running left the text is upside down, so above and below change places against the branch
      // before.
      const int top = side ? anchor.y - b : anchor.y, bottom = side ? anchor.y : anchor.y + b;
      c[0] = {right, bottom}, c[1] = {left, bottom}, c[2] = {left, top}, c[3] = {right, top};
      if (!whole) nextOrigin_ = POINT{anchor.x - e - a, anchor.y};
      r = RECT{left, top, right + h, bottom};
    }
    return r;
  }
  if (dy > 0) {
    const int top = anchor.y, bottom = anchor.y + m;
    // Running down, the right hand of the line is the left of the screen, so side moves the box to
    // smaller x; running up it is the other way round.
    const int left = side ? anchor.x - b : anchor.x, right = side ? anchor.x : anchor.x + b;
    c[0] = {right, top}, c[1] = {right, bottom}, c[2] = {left, bottom}, c[3] = {left, top};
    if (!whole) nextOrigin_ = POINT{anchor.x, anchor.y + a + e};
    return RECT{left, top - h, right, bottom};
  }
  const int top = anchor.y - m, bottom = anchor.y;
  const int left = side ? anchor.x : anchor.x - b, right = side ? anchor.x + b : anchor.x;
  c[0] = {left, bottom}, c[1] = {left, top}, c[2] = {right, top}, c[3] = {right, bottom};
  if (!whole) nextOrigin_ = POINT{anchor.x, anchor.y - e - a};
  return RECT{left, top, right, bottom + h};
}

// The caller owns the returned font and has to delete it; MeasureText holds it in a UniqueFont.
plat::HFONT CVEditToolText::MakeFont(int height, int width, int escapement, DWORD quality) const {
  return plat::CreateFont(height, width, escapement, 0, bold_ ? plat::FW_BOLD : plat::FW_NORMAL, italic_,
                          underline_, strikeOut_, charSet_, 0, 0, quality, 0, face_.c_str());
}

BOOL CVEditToolText::MeasureText(plat::HDC dc, int x1, int y1, int x2, int y2, SIZE* size) {
  if (!size) return FALSE;
  *size = SIZE{0, 0};
  // The scaled sizes are cut to whole numbers, so a height of 40 at scale 1.27 asks for 50. Small
  // scale changes may therefore leave the measured size as it was.
  plat::UniqueFont font(MakeFont(static_cast<int>(fontHeight_ * heightScale_),
                                 static_cast<int>(fontWidth_ * widthScale_), GetLineAngle10(x1, y1, x2, y2),
                                 plat::PROOF_QUALITY));
  if (!font) return FALSE;
  plat::UniqueDC own;
  // Without a context a memory context is made for this one measurement and released on return.
  if (!dc) {
    own.reset(plat::CreateCompatibleDC(nullptr));
    dc = own.get();
  }
  if (!dc) return FALSE;
  *size = SumOfCharacters(dc, font.get());
  return TRUE;
}

SIZE CVEditToolText::SumOfCharacters(plat::HDC dc, plat::HFONT font) const {
  SIZE size{0, 0};
  plat::HFONT old = plat::SelectObject(dc, font);
  // Steps by whole UTF-8 sequences, so a character of several bytes is measured as one. An empty
  // text gives 0 by 0.
  for (size_t i = 0; i < text_.size();) {
    const size_t n = plat::Utf8SequenceLength(text_, i);
    SIZE one{0, 0};
    plat::GetTextExtentPoint32(dc, text_.data() + i, static_cast<int>(n), &one);
    size.cx += one.cx;
    size.cy = one.cy;
    i += n;
  }
  plat::SelectObject(dc, old);
  return size;
}

void CVEditToolText::LimitScales() {
  if (fontHeight_ > 0) {
    // The scale is corrected, not the font size: a height of 40 at scale 0.1 would be 4, so the
    // scale is raised to 0.25.
    if (fontHeight_ * heightScale_ < 10) heightScale_ = 10.0 / fontHeight_;
    if (fontHeight_ * heightScale_ > 6000) heightScale_ = 6000.0 / fontHeight_;
  }
  // A font whose width the mapper chooses (0) has no width limits: its scale does not act.
  if (fontWidth_ > 0) {
    if (fontWidth_ * widthScale_ < 10) widthScale_ = 10.0 / fontWidth_;
    if (fontWidth_ * widthScale_ > 3000) widthScale_ = 3000.0 / fontWidth_;
    const int length = plat::CountedLength(text_);
    // Applied last, so it wins over the limits above and can take the width below 10 for a very
    // long text. With 100 counted bytes, width 20 and scale 20 the total of 40000 is too large,
    // and the scale drops to about 16.38.
    if (length * widthScale_ * fontWidth_ > 32767) widthScale_ = 32767.0 / length / fontWidth_;
  }
}

// Splits the mouse's distance from the fixed corner into a part along the text and a part across
// it, and turns these into scales against the placed size. The mode must be 15 to 22, as it
// indexes the table unchecked.
void CVEditToolText::ResizeTo(int mode, unsigned flags, POINT p) {
  // Fixed corner, length-axis corner, changes height, changes width.
  static constexpr struct {
    int fixed, axis;
    bool height, width;
  } kTable[8] = {{2, 3, true, true},  {3, 2, true, true},  {0, 1, true, true}, {1, 0, true, true},
                 {1, 0, false, true}, {3, 2, false, true}, {3, 2, true, false}, {1, 0, true, false}};
  const auto& row = kTable[mode - 15];
  const POINT f = corners_[row.fixed];
  const POINT ax = corners_[row.axis];
  // The third corner next to the fixed one: the thickness axis points towards it.
  const POINT th = corners_[(row.axis == (row.fixed + 1) % 4) ? (row.fixed + 3) % 4 : (row.fixed + 1) % 4];
  const double e = std::clamp<double>(p.x - f.x, -32767, 32767), c = std::clamp<double>(p.y - f.y, -32767, 32767);
  double ux = ax.x - f.x, uy = ax.y - f.y;
  double length = std::hypot(ux, uy);
  if (length == 0) {
    // An empty box: the direction of the text gives the axis.
    const double angle = GetLineAngle10(p1_.x, p1_.y, p2_.x, p2_.y) / 10.0 * kPi / 180.0;
    // The angle counts counter-clockwise while y grows downwards, hence the negative sine.
    ux = std::cos(angle), uy = -std::sin(angle), length = 1;
    if (row.axis < row.fixed && row.fixed != 3) ux = -ux, uy = -uy;
  }
  ux /= length, uy /= length;
  double tx = -uy, ty = ux;
  // Of the two perpendiculars, the one pointing into the box is kept, so that a drag outwards
  // counts as positive on either side of the line.
  if (tx * (th.x - f.x) + ty * (th.y - f.y) < 0) tx = -tx, ty = -ty;
  // Dragging past the fixed corner counts as 0 and does not flip the text; the limits then raise
  // the scale to the smallest font allowed.
  const double along = std::max(0.0, e * ux + c * uy);
  const double across = std::max(0.0, e * tx + c * ty);
  const double h0 = placedHeight_, w0 = placedWidth_;
  // CalcTextFrame adds the margin to the advance, so it is taken off the dragged box length before
  // the width scale is computed.
  auto marginOf = [&](double n) { return OverhangMargin(static_cast<int>(n), 0, TRUE); };
  auto limitHeight = [&] {
    if (fontHeight_ > 0) {
      if (fontHeight_ * heightScale_ < 10) heightScale_ = 10.0 / fontHeight_;
      if (fontHeight_ * heightScale_ > 6000) heightScale_ = 6000.0 / fontHeight_;
    }
  };
  auto limitWidth = [&] {
    // LimitScales corrects both scales; the height is put back so that a change of width cannot
    // alter it.
    const double keep = heightScale_;
    LimitScales();
    heightScale_ = keep;
  };
  const bool corner = mode >= 15 && mode <= 18;
  // The height leads and the width follows from the kept aspect. With h0 = 40, w0 = 200, aspect 5
  // and across = 80 the height scale is 2 and the box length 400; for ten upright ASCII characters
  // the margin is 9, so the width scale is 391 / 200 = 1.955.
  if (corner && (flags & kShift)) {
    if (h0 > 0) heightScale_ = across / h0;
    limitHeight();
    const double n = h0 * heightScale_ * aspect_;
    if (w0 > 0) widthScale_ = (n - marginOf(n)) / w0;
    limitWidth();
  } else if (corner && (flags & kControl)) {
    // Here the length leads and the height follows from the width scale after its limits, so the
    // aspect is kept even when the width was cut.
    const double n = along;
    if (w0 > 0 && h0 > 0 && aspect_ > 0) {
      widthScale_ = (n - marginOf(n)) / w0;
      limitWidth();
      heightScale_ = w0 * widthScale_ / aspect_ / h0;
      limitHeight();
    }
  } else {
    if (row.height) {
      if (h0 > 0) heightScale_ = across / h0;
      limitHeight();
    }
    if (row.width) {
      if (w0 > 0) widthScale_ = (along - marginOf(along)) / w0;
      limitWidth();
    }
    // A free resize sets a new aspect, which later drags with Shift or Control then keep.
    if (h0 > 0 && heightScale_ > 0) aspect_ = (w0 * widthScale_) / (h0 * heightScale_);
  }
}

void CVEditToolText::DragTo(unsigned flags, int x, int y) {
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  POINT p = ToImage(x, y);
  // Brings the mouse into the text's own mirror state, in which points, corners and dragOrigin_
  // are kept.
  if (textMirror_ != OwnerMirror()) p.x = PageWidth() - p.x;
  const int mode = GetHitCode();
  // Has to match the fixed column of the table in ResizeTo, or the box would be held at a
  // different corner from the one it was measured against.
  static constexpr int kFixedOf[8] = {2, 3, 0, 1, 1, 3, 3, 1};
  static constexpr bool kShiftOf[8] = {true, false, true, true, true, false, false, true};
  const bool resize = mode >= 15 && mode <= 22;
  // Read before CalcTextFrame below overwrites corners_.
  const POINT fixedBefore = resize ? corners_[kFixedOf[mode - 15]] : POINT{0, 0};
  if (mode == kDragMove) {
    const POINT d = Minus(p, dragOrigin_);
    pts[0] = Plus(pts[0], d), pts[1] = Plus(pts[1], d);
    p1_ = Plus(p1_, d), p2_ = Plus(p2_, d);
    // Each step is measured from the previous one, so the origin moves along with the text.
    dragOrigin_ = p;
  } else if (mode == 14) {
    const POINT q = (flags & kShift) ? SnapAngle(p, pts[0]) : p;
    pts[1] = q;
    p2_ = q;
  } else if (resize) {
    ResizeTo(mode, flags, p);
  }
  SetPoints(pts);
  SIZE size{0, 0};
  MeasureText(ViewDC(), pts[0].x, pts[0].y, pts[1].x, pts[1].y, &size);
  RECT r = CalcTextFrame(pts[0], pts[1], pts[0], size.cx, size.cy, side_, reverse_, TRUE, TRUE, 0);
  // The frame is always laid from the anchor, so a new size can move the corner that should stand
  // still. If it went from (300, 200) to (320, 200), points, corners and rectangle all shift by
  // (-20, 0). Corner 3 is exempt, being the anchor itself for a text with neither side nor
  // reverse.
  if (resize && kShiftOf[mode - 15]) {
    const POINT d = Minus(fixedBefore, corners_[kFixedOf[mode - 15]]);
    pts[0] = Plus(pts[0], d), pts[1] = Plus(pts[1], d);
    p1_ = Plus(p1_, d), p2_ = Plus(p2_, d);
    r = RECT{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
    for (POINT& c : corners_) c = Plus(c, d);
    SetPoints(pts);
  }
  SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  SetBoundRect(r);
  if (CDrawFrame* t = GetTracker()) {
    t->SetPoints(corners_, 4);
    t->SetAnchor(p.x, p.y);
    // Corners and p were both handed over in the text's mirror state, so the tracker is mirrored
    // only after it has received them.
    if (PageMirror() != textMirror_) t->Mirror();
  }
}

}  // namespace kelda
