/*
 * Joins image A to a partner B on a common canvas: A is scaled, turned by a small angle, cut along
 * a join line and copied in row by row. SetJoinGeometry comes first and leaves the clip polygon,
 * the offsets and the angle that the pastes read. The background goes down before a paste, because
 * a paste replaces just the pixels inside A's outline. A paste streams A once from the top through
 * ScaledRows, through a deskew engine if there is a turn, and PutSpan copies the part of a row
 * inside the polygon. CDibWriteBuff holds the canvas rows being changed and needs a final Flush.
 */
#include "imageops/image/Docking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/Dib.h"
#include "image/Dib8Bpp.h"
#include "image/NotSupportedException.h"
#include "imageops/DDegree.h"
#include "imageops/Deskew.h"
#include "imageops/image/AccessScope.h"
#include "platform/core/LineBits.h"

namespace imgops {

namespace {

// Serves as the height of the canvas strip, the engine's linesPerBlock and the row count of the
// block in PasteTurned. The last two must agree, since PutLines is handed up to this many rows at
// once.
constexpr int kStripLines = 512;

int Round(double v) { return int(v + 0.5); }

// Takes the two corners in either order. Points sharing an x or a y give a rectangle of zero width
// or height, which SetJoinGeometry skips.
RECT Spanned(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A read of A begun at once: a paste cannot go on without it.
class ReadScope : public AccessScope {
 public:
  explicit ReadScope(img::CDib* image) : AccessScope(image) {
    if (!Begin()) throw img::CNotSupportedException("the partner image cannot be read");
  }
};

// Positions and count are in pixels, and count must not be negative because it becomes a size_t
// for memcpy. The table is indexed by one byte per pixel, so it may be given for 8-bit images
// only. Depths below a byte other than 1 bit do not work here; CheckDepth keeps them out.
void CopyPixels(BYTE* dst, int64_t dstX, const BYTE* src, int64_t srcX, int64_t count, int bits,
                const BYTE* table) {
  if (bits == 1) {
    for (int64_t i = 0; i < count; ++i) {
      if (plat::BitAt(src, srcX + i)) {
        plat::SetBit(dst, dstX + i);
      } else {
        plat::ClearBit(dst, dstX + i);
      }
    }
    return;
  }
  const int bytes = bits / 8;
  if (table) {
    for (int64_t i = 0; i < count; ++i) dst[dstX + i] = table[src[srcX + i]];
    return;
  }
  std::memcpy(dst + dstX * bytes, src + srcX * bytes, size_t(count * bytes));
}

}  // namespace

// ---- strip buffer ----

CDibWriteBuff::~CDibWriteBuff() = default;

// Sizes the buffer for whole canvas lines but reads nothing; the first SeekRow does that. The
// image pointer is kept, so the canvas must outlive the use of this buffer.
void CDibWriteBuff::Init(img::CDib* image, int stripLines) {
  image_ = image;
  stride_ = image->GetLineStride();
  width_ = image->GetWidth();
  height_ = image->GetHeight();
  stripLines_ = std::max(1, stripLines);
  buffer_.assign(size_t(stripLines_) * size_t(stride_), 0);
  active_ = false;
}

void CDibWriteBuff::ReadStrip(int y) {
  first_ = y;
  // The strip starts at the requested row and is cut at the image's end: with 1200 rows and 512
  // lines, a strip begun at 1000 ends at 1200 and holds 200 rows.
  strip_ = RECT{0, y, width_, std::min(y + stripLines_, height_)};
  const int top = std::max(y, 0);
  if (strip_.bottom > top && image_->GetRect(RECT{0, top, width_, strip_.bottom}, buffer_.data(), nullptr) != 1)
    throw img::CNotSupportedException("the canvas cannot be read");
}

// Puts the whole strip back, untouched rows included, which is why a strip has to be read before
// it is changed.
void CDibWriteBuff::WriteStrip() {
  const int top = std::max<int>(strip_.top, 0);
  if (strip_.bottom > top &&
      image_->PutRect(RECT{0, top, width_, strip_.bottom}, buffer_.data(), nullptr, 0) != 1)
    throw img::CNotSupportedException("the canvas cannot be written");
}

// No write access is opened around the rectangle operations: they work on a closed image.
void CDibWriteBuff::BeginStrip(int y) {
  if (active_) return;
  ReadStrip(y);
  active_ = true;
  row_ = nullptr;
}

// Gives null for a row outside the canvas. A row outside the current strip writes that strip back
// first and then loads one starting at y, so rising rows are cheap while a step back above the
// strip's top reloads it. The pointer holds until the strip moves or is freed.
BYTE* CDibWriteBuff::SeekRow(int y) {
  if (!image_ || y < 0 || y >= height_) return nullptr;
  if (!active_) {
    BeginStrip(y);
  } else if (y < strip_.top || y >= strip_.bottom) {
    WriteStrip();
    ReadStrip(y);
  }
  row_ = buffer_.data() + int64_t(strip_.bottom - 1 - y) * stride_;
  return row_;
}

// Must be called after the last change, as the destructor writes nothing. The strip is marked
// inactive before the write, so a failed write is not repeated by a second Flush.
void CDibWriteBuff::Flush() {
  if (!active_) return;
  active_ = false;
  WriteStrip();
}

// Drops changes that were not flushed. Init must run again before the next SeekRow, since the
// buffer is gone.
void CDibWriteBuff::Free() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  active_ = false;
}

// ---- geometry ----

CDocking::~CDocking() = default;

// An angle of zero bypasses CDDegree, so the corners of an unturned image stay exactly where they
// are.
POINT CDocking::RotatePointInset(POINT centre, POINT point, double angle) const {
  if (angle == 0) return point;
  POINT out{};
  CDDegree().RotatePointInset(out, centre.x, centre.y, point.x, point.y, angle, 2.0);
  return out;
}

// y grows downward, so above means a smaller y. With slope 0.5 and intercept 10 the line is at 20
// for x = 20: y = 19 is above, y = 20 only when inclusive. It reads slope and intercept, which a
// vertical join line does not set.
bool CDocking::IsAbove(double x, double y, bool inclusive) const {
  const double line = joinLine.slope * x + joinLine.intercept;
  return inclusive ? y <= line : y < line;
}

// Solves the line for x at the given y. A horizontal line has no single x there, so the answer is
// false and BuildClipPolygon asks IsAbove instead.
bool CDocking::IsRight(double x, double y, bool inclusive) const {
  double line;
  if (joinLine.vertical) {
    line = joinLine.x;
  } else {
    if (joinLine.slope == 0) return false;
    line = (y - joinLine.intercept) / joinLine.slope;
  }
  return inclusive ? x >= line : x > line;
}

// Sets joinLine, crossings and edgeCrossed from the line through p1 and p2. Edges are numbered 0
// left, 1 bottom, 2 right, 3 top. The range tests take in one end of an edge and leave out the
// other, so a corner belongs to a single edge. The flag is false when the crossing is that corner,
// and the edge is then not marked as crossed.
void CDocking::IntersectJoinLine(const RECT& rect, POINT p1, POINT p2, int side) {
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  struct Candidate {
    POINT point;
    int edge;
    bool flag;
  };
  Candidate found[4];
  int count = 0;
  auto add = [&](int x, int y, int edge, bool flag) { found[count++] = Candidate{POINT{x, y}, edge, flag}; };
  joinLine.vertical = FALSE;
  // Two equal points give no direction, so the side decides: 1 and 3 make the line vertical, the
  // others horizontal.
  if (p1.x == p2.x && (p1.y != p2.y || side == 1 || side == 3)) {
    joinLine.vertical = TRUE;
    joinLine.x = p2.x;
    const int x = p2.x;
    if (L < x && x <= R) add(x, B, 1, x != R);
    if (L <= x && x < R) add(x, T, 3, x != L);
  } else if (p1.x == p2.x) {
    joinLine.slope = 0;
    joinLine.intercept = p2.y;
    const int y = p2.y;
    if (T < y && y <= B) add(L, y, 0, y != B);
    if (T <= y && y < B) add(R, y, 2, y != T);
  } else {
    // For a rectangle 0,0,100,80 and points (0,20) and (100,60), s is 0.4 and c is 20. The left
    // edge is met at y = 20 and the right at y = 60; the bottom would be met at x = 150 and the
    // top left of x = 0, so both are refused.
    const double s = double(p2.y - p1.y) / double(p2.x - p1.x);
    const double c = p1.y - s * p1.x;
    joinLine.slope = s;
    joinLine.intercept = c;
    if (const int y = Round(c + s * L); T < y && y <= B) add(L, y, 0, y != B);
    if (s != 0)
      if (const int x = Round((B - c) / s); L < x && x <= R) add(x, B, 1, x != R);
    if (const int y = Round(c + s * R); T <= y && y < B) add(R, y, 2, y != T);
    if (s != 0)
      if (const int x = Round((T - c) / s); L <= x && x < R) add(x, T, 3, x != L);
  }
  // Each crossing is rounded on its own, so a line through a corner region can cross two edges
  // within a pixel of each other: those are one crossing, the one that adds a point kept.
  crossingCount = 0;
  std::fill(std::begin(edgeCrossed), std::end(edgeCrossed), FALSE);
  bool kept[4] = {false, false, false, false};
  for (int i = 0; i < count; ++i) {
    kept[i] = true;
    for (int j = 0; j < i; ++j) {
      if (!kept[j]) continue;
      if (std::abs(found[i].point.x - found[j].point.x) > 1 || std::abs(found[i].point.y - found[j].point.y) > 1)
        continue;
      if (found[i].flag && !found[j].flag) {
        kept[j] = false;
      } else {
        kept[i] = false;
        break;
      }
    }
  }
  // A straight line enters and leaves a rectangle once, so two crossings are enough.
  for (int i = 0; i < count && crossingCount < 2; ++i) {
    if (!kept[i]) continue;
    crossings[crossingCount++] = Crossing{found[i].point, found[i].edge};
    if (found[i].flag) edgeCrossed[found[i].edge] = TRUE;
  }
}

// Keeps the part of the rectangle on one side of the line: 0 above, 1 right, 2 below, 3 left.
// Without a cut the four corners are taken and joinLine is left as it was. Cutting off one corner
// gives the largest outline, three corners and two crossings, hence the limit of five.
void CDocking::BuildClipPolygon(const RECT& rect, BOOL cut, int side, POINT p1, POINT p2) {
  const POINT corners[4] = {{rect.left, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom},
                            {rect.right, rect.top}};
  clipPoints = 0;
  if (!cut) {
    for (const POINT& c : corners) clipPolygon[clipPoints++] = c;
    return;
  }
  IntersectJoinLine(rect, p1, p2, side);
  const bool horizontal = !joinLine.vertical && joinLine.slope == 0;
  auto onSide = [&](const POINT& p) {
    switch (side) {
      case 0: return IsAbove(p.x, p.y, false);
      // With a horizontal line, right is taken as below and left as above.
      case 1: return horizontal ? !IsAbove(p.x, p.y, true) : IsRight(p.x, p.y, false);
      case 2: return !IsAbove(p.x, p.y, true);
      case 3: return horizontal ? IsAbove(p.x, p.y, false) : !IsRight(p.x, p.y, true);
      default: return false;
    }
  };
  // Corner k is followed by edge k, so the points come out in outline order, which BuildSpans
  // needs to join neighbours. For the line from (0,20) to (100,60) in 0,0,100,80 and side 0 this
  // gives (0,0), (0,20), (100,60), (100,0).
  for (int k = 0; k < 4; ++k) {
    if (onSide(corners[k]) && clipPoints < 5) clipPolygon[clipPoints++] = corners[k];
    if (!edgeCrossed[k]) continue;
    for (int i = 0; i < crossingCount; ++i)
      if (crossings[i].edge == k && clipPoints < 5) clipPolygon[clipPoints++] = crossings[i].point;
  }
}

// Places both images so that a in A and b in B fall on the same canvas point. With a.x = 30, b.x =
// 100 and widths 200 and 150, A starts at 70 and B at 0, and the canvas is 100 + max(170, 50) =
// 270 wide.
int CDocking::CalcCanvas(RECT rectA, RECT rectB, POINT a, POINT b) {
  const int wA = rectA.right - rectA.left, hA = rectA.bottom - rectA.top;
  const int wB = rectB.right - rectB.left, hB = rectB.bottom - rectB.top;
  refA = a;
  refB = b;
  if (b.x < a.x) {
    offsetA.x = 0;
    offsetB.x = a.x - b.x;
  } else {
    offsetA.x = b.x - a.x;
    offsetB.x = 0;
  }
  if (b.y < a.y) {
    offsetA.y = 0;
    offsetB.y = a.y - b.y;
  } else {
    offsetA.y = b.y - a.y;
    offsetB.y = 0;
  }
  canvasRect = RECT{0, 0, std::max(a.x, b.x) + std::max(wA - a.x, wB - b.x),
                    std::max(a.y, b.y) + std::max(hA - a.y, hB - b.y)};
  return 1;
}

// The line points are in A's unscaled pixels and refBPoint is in B's; lineA1 is also the point of
// A that meets refBPoint. A refusal returns midway with some members already changed, so the
// results may be used only after kOk.
int CDocking::SetJoinGeometry(RECT rectA, RECT rectB, POINT lineA1, POINT refBPoint, POINT lineA2, double scale,
                              double angleRadians, BOOL cut, int side, int deskewMode) {
  if (scale > 255) return kScaleTooLarge;
  BuildClipPolygon(rectA, cut, side, lineA1, lineA2);
  scaledRect = RECT{rectA.left, rectA.top, int(rectA.right * scale), int(rectA.bottom * scale)};
  mode = deskewMode;
  const int w = scaledRect.right - scaledRect.left, h = scaledRect.bottom - scaledRect.top;
  if (w < 32 || h < 32) return kTooSmall;
  const CDDegree degrees;
  angleDegrees = degrees.RadToDeg(angleRadians);
  // The turn is limited to 7.1 degrees either way.
  if (angleDegrees * 1000 < -7100 || angleDegrees * 1000 > 7100) return kAngleTooLarge;

  const POINT centre{(scaledRect.left + scaledRect.right) / 2, (scaledRect.top + scaledRect.bottom) / 2};
  const POINT corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  auto bounds = [](const POINT* p, int n) {
    RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < n; ++i) {
      r.left = std::min(r.left, p[i].x);
      r.top = std::min(r.top, p[i].y);
      r.right = std::max(r.right, p[i].x);
      r.bottom = std::max(r.bottom, p[i].y);
    }
    return r;
  };
  // The engine turns by whole-line shifts: a trial set-up tells the angle it really gives.
  POINT turned[4];
  // The trial needs the width of the turned box, so the corners are first turned by the requested
  // angle. These points are overwritten once the real angle is known.
  for (int i = 0; i < 4; ++i) turned[i] = RotatePointInset(centre, corners[i], angleRadians);
  const RECT trialBox = bounds(turned, 4);
  {
    CDeskew trial;
    DeskewParam param;
    param.width = trialBox.right - trialBox.left;
    param.height = trialBox.bottom - trialBox.top;
    param.alignment = 4;
    param.fillValue = 0;
    param.linesPerBlock = kStripLines;
    param.mode = 0;
    const int r = trial.Init(-angleDegrees, &param);
    if (r != CDeskew::kOk && r != CDeskew::kNoShift) return kTurnFailed;
    // The shift across the width gives the angle the geometry must follow, or the clip outline
    // would not match the turned pixels. A shift of 35 over a width of 1000 is atan2(35, 1000),
    // about 2.0045 degrees. The absolute value loses the sign, which is put back from
    // angleRadians.
    const double shift = r == CDeskew::kNoShift ? 0 : std::abs(degrees.ShiftForAngle(-angleDegrees, param.width));
    effectiveAngle = std::atan2(shift, double(param.width));
    if (angleRadians <= 0) effectiveAngle = -effectiveAngle;
  }
  for (int i = 0; i < 4; ++i) degrees.RotatePoint(turned[i], centre.x, centre.y, corners[i].x, corners[i].y,
                                                  effectiveAngle);
  const RECT box = bounds(turned, 4);
  turnedRect = RECT{0, 0, box.right - box.left, box.bottom - box.top};
  // Moves the turned box to 0,0: a box that starts at x = -12 gives an offset of 12.
  turnOffset = POINT{-box.left, -box.top};
  for (int i = 0; i < 4; ++i) {
    const POINT p = RotatePointInset(centre, corners[i], effectiveAngle);
    turnedCorners[i] = POINT{p.x + turnOffset.x, p.y + turnOffset.y};
  }
  // The polygon is scaled and turned about the same centre as the corners but not yet shifted.
  // turnOffset is added further down, after the clip box has been taken from it.
  for (int i = 0; i < clipPoints; ++i) {
    const POINT scaled{int(clipPolygon[i].x * scale), int(clipPolygon[i].y * scale)};
    clipPolygon[i] = RotatePointInset(centre, scaled, effectiveAngle);
  }
  bool any = false;
  RECT clip{0, 0, 0, 0};
  // The clip box is the union of the rectangles between point 0 and the later points. In an
  // unturned rectangle the neighbours of corner 0 span no area and are skipped, and the opposite
  // corner supplies the whole box. Fewer than two points leave nothing to join.
  for (int i = 1; i < clipPoints; ++i) {
    const RECT r = Spanned(clipPolygon[0], clipPolygon[i]);
    if (r.right == r.left || r.bottom == r.top) continue;
    if (!any) {
      clip = r;
      any = true;
    } else {
      clip = RECT{std::min(clip.left, r.left), std::min(clip.top, r.top), std::max(clip.right, r.right),
                  std::max(clip.bottom, r.bottom)};
    }
  }
  if (!any) return kNothingToJoin;
  // The clip box's corner in turned-image coordinates; PutSpan subtracts it to get from a turned
  // row or column to the canvas.
  clipOrigin = POINT{clip.left + turnOffset.x, clip.top + turnOffset.y};
  for (int i = 0; i < clipPoints; ++i) clipPolygon[i] = POINT{clipPolygon[i].x + turnOffset.x, clipPolygon[i].y + turnOffset.y};
  // The reference point goes through the same scale, turn and shift as the pixels and is then made
  // relative to the clip box, because the canvas is laid out for the clipped part and not for the
  // whole turned image.
  POINT a{int(lineA1.x * scale), int(lineA1.y * scale)};
  degrees.RotatePoint(a, centre.x, centre.y, a.x, a.y, effectiveAngle);
  a = POINT{a.x + turnOffset.x - clipOrigin.x, a.y + turnOffset.y - clipOrigin.y};
  CalcCanvas(RECT{0, 0, clip.right - clip.left, clip.bottom - clip.top}, rectB, a, refBPoint);
  return kOk;
}

// Finds for each turned row the columns from spanLeft up to, but not including, spanRight that lie
// inside the polygon; -1 means none. Two ends per row are enough because a rectangle cut by one
// line is convex.
void CDocking::BuildSpans() {
  const int rows = std::max(0, turnedRect.bottom - turnedRect.top);
  spanLeft.assign(size_t(rows), -1);
  spanRight.assign(size_t(rows), -1);
  for (int i = 0; i < rows; ++i) {
    std::optional<int> left, right;
    for (int j = 0; j < clipPoints; ++j) {
      POINT up = clipPolygon[j], low = clipPolygon[(j + 1) % clipPoints];
      if (low.y < up.y) std::swap(up, low);
      // Both ends of an edge count, so a row through a vertex meets two edges at the same x. For
      // (0,0), (0,20), (100,60), (100,0), row 20 finds 0, 0 and 100; the equal pair is widened by
      // the third value to 0..100.
      if (i < up.y || i > low.y) continue;
      int x;
      // The end tests also catch horizontal edges, which would otherwise divide by zero below.
      if (i == up.y) {
        x = up.x;
      } else if (i == low.y) {
        x = low.x;
      } else {
        // The product is taken in 64 bits. Row 40 on the edge from (0,20) to (100,60) gives 100 *
        // 20 / 40 + 0 = 50.
        x = int(int64_t(low.x - up.x) * (i - up.y) / (low.y - up.y) + up.x);
      }
      if (!left) {
        left = x;
      } else if (!right) {
        right = x;
        if (*right < *left) std::swap(*left, *right);
      } else if (*left == *right) {
        if (x < *left) {
          left = x;
        } else {
          right = x;
        }
      }
    }
    if (left && right && *left != *right) {
      spanLeft[size_t(i)] = *left;
      spanRight[size_t(i)] = *right;
    }
  }
}

// ---- canvas lines and pastes ----

void CDocking::FillLine(BYTE* line, int bits, int64_t bytes) const {
  // A negative fill value sets all bits at these depths. The 4-bit value is doubled into both
  // halves of the byte, 3 becoming 0x33. At 24 bits the high byte goes first, and a remainder of
  // fewer than three bytes keeps what the caller put there.
  switch (bits) {
    case 1: std::memset(line, fillValue ? 0xFF : 0x00, size_t(bytes)); break;
    case 4: std::memset(line, fillValue < 0 ? 0xFF : ((fillValue & 0xF) << 4 | (fillValue & 0xF)), size_t(bytes)); break;
    case 8: std::memset(line, fillValue < 0 ? 0xFF : (fillValue & 0xFF), size_t(bytes)); break;
    default:
      for (int64_t i = 0; i + 3 <= bytes; i += 3) {
        line[i] = BYTE(fillValue >> 16);
        line[i + 1] = BYTE(fillValue >> 8);
        line[i + 2] = BYTE(fillValue);
      }
      break;
  }
}

void CDocking::WriteBackgroundLines(img::CDib* canvas, int, int count, plat::CProgressBar* progress) {
  std::vector<BYTE> line(size_t(canvas->GetLineStride()), 0);
  FillLine(line.data(), canvas->GetBitCount(), int64_t(line.size()));
  for (int i = 0; i < count; ++i) {
    if (canvas->WriteLines(line.data(), 1) != 1) throw img::CNotSupportedException("the canvas refused a line");
    if (progress && i % 10 == 0) progress->OffsetPos(10);
  }
}

// Picks source rows by nearest neighbour in one forward pass, with whole numbers only. From 4 rows
// to 2 it gives source rows 0 and 2; from 2 to 4 it gives 0, 0, 1, 1. A must be open for reading,
// and the scaled height must be above zero or the loop in Next would not end; SetJoinGeometry
// requires at least 32.
class CDocking::ScaledRows {
 public:
  ScaledRows(img::CDib* a, int scaledWidth, int scaledHeight)
      : a_(a),
        width_(scaledWidth),
        remaining_(scaledHeight),
        sourceHeight_(a->GetHeight()),
        scaledHeight_(scaledHeight),
        accumulator_(a->GetHeight()),
        source_(size_t(a->GetLineStride()), 0),
        row_(size_t(a->LineStrideFor(scaledWidth)) + 4, 0) {
    // Unless the image shrinks, the first Next reads nothing, since the accumulator does not
    // exceed the scaled height, so row 0 has to be loaded here.
    if (scaledHeight_ >= sourceHeight_) ReadLine();
  }
  bool Remaining() const { return remaining_ > 0; }
  // The next scaled row, at the scaled width.
  const BYTE* Next() {
    while (accumulator_ > scaledHeight_) {
      ReadLine();
      accumulator_ -= scaledHeight_;
    }
    accumulator_ += sourceHeight_;
    --remaining_;
    a_->ResampleLineNearest(row_.data(), source_.data(), width_, a_->GetWidth());
    return row_.data();
  }

 private:
  void ReadLine() {
    if (read_ >= sourceHeight_) return;  // the last line serves the rest
    if (a_->ReadLines(source_.data(), 1) != 1) throw img::CNotSupportedException("short read of the partner image");
    ++read_;
  }

  img::CDib* a_;
  int width_;
  int remaining_;
  int64_t sourceHeight_;
  int64_t scaledHeight_;
  // Grows by the source height per row given out and falls by the scaled height per source row
  // read; the excess tells when the next source row is due.
  int64_t accumulator_;
  int read_ = 0;
  std::vector<BYTE> source_;
  std::vector<BYTE> row_;
};

// Copies the inside part of one turned row to the canvas. With clipOrigin.y = 120 and offsetA.y =
// 40, turned row 120 lands on canvas row 40. Rows without a span or off the canvas are skipped
// before SeekRow, so they load no strip.
void CDocking::PutSpan(CDibWriteBuff& out, img::CDib* canvas, int row, const BYTE* line, int lineWidth,
                       const BYTE* table, int bits) {
  if (row < 0 || row >= int(spanLeft.size()) || spanLeft[size_t(row)] < 0) return;
  const int y = row + offsetA.y - clipOrigin.y;
  if (y < 0 || y >= canvas->GetHeight()) return;
  int from = spanLeft[size_t(row)], to = spanRight[size_t(row)];
  int x = offsetA.x - clipOrigin.x + from;
  // Neither side of the span may reach outside the canvas or the line it comes from.
  if (x < 0) {
    // The source start moves along with the target: x = -5 and from = 10 become x = 0 and from =
    // 15, keeping the pixels aligned.
    from -= x;
    x = 0;
  }
  if (from < 0) {
    x -= from;
    from = 0;
  }
  to = std::min({to, lineWidth, from + (canvas->GetWidth() - x)});
  if (to <= from) return;
  BYTE* target = out.SeekRow(y);
  if (!target) return;
  CopyPixels(target, x, line, from, to - from, bits, table);
}

int CDocking::CheckDepth(img::CDib* canvas, bool mono) {
  const int bits = canvas->GetBitCount();
  if (mono ? bits != 1 : (bits != 8 && bits != 24))
    throw img::CNotSupportedException("the join does not take images of this depth");
  return bits;
}

// A's values through the canvas's palette: a table of 256 entries, since it is read by A's pixels.
const BYTE* CDocking::PasteTable(img::CDib* a, img::CDib* canvas, std::array<BYTE, 256>& table) {
  // Null means that the values are copied unchanged. Otherwise the pointer refers to the caller's
  // array, which must live as long as the paste.
  auto* grey = dynamic_cast<img::CDib8Bpp*>(canvas);
  if (!grey || canvas->GetBitCount() != 8 || !a->GetHeader()) return nullptr;
  table = grey->MakePasteTable(*a->GetHeader());
  return table.data();
}

// What every paste holds while it runs: A open for reading, the strip buffer on the canvas, the
// spans, the palette table and A's scaled rows.
struct CDocking::PasteState {
  PasteState(CDocking& engine, img::CDib* a, img::CDib* canvas)
      : read(a),
        table(PasteTable(a, canvas, storage)),
        rows(a, engine.scaledRect.right - engine.scaledRect.left, engine.scaledRect.bottom - engine.scaledRect.top) {
    out.Init(canvas, kStripLines);
    engine.BuildSpans();
  }
  // The member order matters: A is opened before ScaledRows may read its first line, and storage
  // is initialised before PasteTable fills it, since a later initialisation would zero the table.
  ReadScope read;
  std::array<BYTE, 256> storage{};
  const BYTE* table;
  CDibWriteBuff out;
  ScaledRows rows;
};

int CDocking::PasteTurned(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress, bool mono) {
  const int bits = CheckDepth(canvas, mono);
  std::unique_ptr<CDeskew> engine = mono ? std::make_unique<CDeskew>() : canvas->CreateDeskewEngine();
  if (!engine) throw img::CNotSupportedException("no deskew engine for the canvas");
  const int turnedWidth = turnedRect.right - turnedRect.left;
  const int turnedHeight = turnedRect.bottom - turnedRect.top;
  img::CBmpHeader* header = canvas->GetHeader();
  DeskewParam param;
  param.width = turnedWidth;
  param.height = turnedHeight;
  param.alignment = 4;
  param.fillValue = a->GetBackValue();
  param.linesPerBlock = kStripLines;
  param.mode = mono ? 0 : mode;
  param.palette = header ? header->GetPalette() : nullptr;
  param.paletteEntries = header ? header->GetColorCount() : 0;
  const int set = engine->Init(-angleDegrees, &param);
  // Done before PasteState is built, so that A is not opened a second time by PasteUnturned.
  if (set == CDeskew::kNoShift) {
    engine.reset();
    return PasteUnturned(a, canvas, progress, mono);
  }
  if (set != CDeskew::kOk) throw img::CNotSupportedException("the turn cannot be set up");

  PasteState state(*this, a, canvas);
  const int scaledWidth = scaledRect.right - scaledRect.left;
  const int64_t stride = engine->GetLineStride();
  std::vector<BYTE> block(size_t(stride) * kStripLines, 0);
  int finished = 0;
  // Rows are numbered by how many have come out, so the engine need not return as many lines as it
  // was given in a block. Its output is bottom-up, hence the reversed index.
  auto drain = [&] {
    const int count = engine->GetOutputLineCount();
    const BYTE* lines = engine->GetOutputLines();
    for (int k = 0; k < count; ++k) {
      PutSpan(state.out, canvas, finished, lines + int64_t(count - 1 - k) * stride, turnedWidth, state.table, bits);
      if (++finished % 10 == 0 && progress) progress->OffsetPos(10);
    }
  };
  for (int start = 0; start < turnedHeight; start += kStripLines) {
    const int n = std::min(kStripLines, turnedHeight - start);
    for (int k = 0; k < n; ++k) {
      const int j = start + k;
      // The block is bottom-up within its n rows, n being smaller in the last one: 1200 rows go in
      // as 512, 512 and 176.
      BYTE* line = block.data() + int64_t(n - 1 - k) * stride;
      FillLine(line, bits, stride);
      // A's rows start at turnOffset.y and column turnOffset.x; the background around them leaves
      // room for the corners to turn into. No table is passed here because PutSpan applies it on
      // the way out, and the values must be mapped once.
      if (j >= turnOffset.y && state.rows.Remaining()) {
        const int room = std::max(0, std::min(scaledWidth, turnedWidth - turnOffset.x));
        CopyPixels(line, turnOffset.x, state.rows.Next(), 0, room, bits, nullptr);
      }
    }
    if (engine->PutLines(block.data(), n) != CDeskew::kOk) throw img::CNotSupportedException("the turn failed");
    drain();
  }
  state.out.Flush();
  return 0;
}

// Uses the scaled row number directly as a turned row, without turnOffset, which fits a geometry
// whose effective angle is zero.
int CDocking::PasteUnturned(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress, bool mono) {
  const int bits = CheckDepth(canvas, mono);
  PasteState state(*this, a, canvas);
  const int scaledWidth = scaledRect.right - scaledRect.left;
  const int scaledHeight = scaledRect.bottom - scaledRect.top;
  for (int i = 0; i < scaledHeight; ++i) {
    PutSpan(state.out, canvas, i, state.rows.Next(), scaledWidth, state.table, bits);
    if ((i + 1) % 10 == 0 && progress) progress->OffsetPos(10);
  }
  state.out.Flush();
  return 0;
}

int CDocking::PasteRotated(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) {
  return PasteTurned(a, canvas, progress, false);
}

int CDocking::PasteStraight(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) {
  return PasteUnturned(a, canvas, progress, false);
}

// The mono forms demand a 1-bit canvas, and the turn uses the plain CDeskew with mode 0, as the
// trial in SetJoinGeometry does.
int CDockingMono::PasteRotated(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) {
  return PasteTurned(a, canvas, progress, true);
}

int CDockingMono::PasteStraight(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) {
  return PasteUnturned(a, canvas, progress, true);
}

}  // namespace imgops
