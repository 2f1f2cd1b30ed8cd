// The layout of a text along a polyline: the size chosen to fit, the characters placed from the
// start, from the end, centred or spread along the segments with the advance carried round the
// corners, and the base polygons stretched and joined over the bends.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/VEditPolyText.h"
#include "edit/tools/VEditToolLine.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolText.h"
#include "platform/fonts/Fonts.h"
#include "platform/raster/Text.h"

namespace kelda {
namespace {

// The start and end vertex a text figure's base polygon may reach to (-1: none).
struct LineRay {
  int start;
  int end;
};

// The differences are widened to 64 bits before they are multiplied: points 50,000 pixels apart
// already give 2,500,000,000, more than a 32-bit int holds. Callers compare these squares directly
// and take a root only where they need a length.
int64_t Square(POINT a, POINT b) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  return dx * dx + dy * dy;
}

// Horizontal plus vertical distance, without a root; BuildBasePolygon only asks which of two
// distances is larger.
int Manhattan(POINT a, POINT b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

POINT Plus(POINT a, POINT d) { return POINT{a.x + d.x, a.y + d.y}; }
POINT Minus(POINT a, POINT b) { return POINT{a.x - b.x, a.y - b.y}; }

// Characters measured with one font on the view's context (or a memory one without a window).
class Measure {
 public:
  Measure(IEditSite* site, int height, int width, int escapement, BOOL bold, BOOL italic, BYTE charSet,
          const std::string& face)
      : font_(plat::CreateFont(height, width, escapement, 0, bold ? 700 : 400, italic, 0, 0, charSet, 0, 0,
                               plat::PROOF_QUALITY, 0, face.c_str())) {
    // The site's context is borrowed and stays the site's; only the memory context made in its
    // place is owned and freed with this object.
    dc_ = site ? site->GetEditDC() : nullptr;
    if (!dc_) {
      own_.reset(plat::CreateCompatibleDC(nullptr));
      dc_ = own_.get();
    }
  }
  // Either creation can come back null, so LayoutText asks this before the first Of and turns a
  // failure into std::bad_alloc.
  bool Ok() const { return font_ && dc_; }
  SIZE Of(const char* bytes, size_t n) {
    SIZE s{0, 0};
    // The previous font goes back after each measurement: the context may be the view's own, and
    // font_ must not be deleted while it is still selected there.
    plat::HFONT was = plat::SelectObject(dc_, font_.get());
    plat::GetTextExtentPoint32(dc_, bytes, static_cast<int>(n), &s);
    plat::SelectObject(dc_, was);
    return s;
  }

 private:
  plat::UniqueFont font_;
  plat::UniqueDC own_;
  plat::HDC dc_ = nullptr;
};

// The characters of a text in order (from the start, or from the end).
class Characters {
 public:
  // Only a reference to the text is kept, so the string must outlive this object. Next may be
  // called only while Left is true; on an empty range the backward branch would step below zero.
  Characters(const std::string& text, bool fromEnd) : text_(text), fromEnd_(fromEnd), end_(text.size()) {}
  bool Left() const { return begin_ < end_; }
  // The next character's bytes.
  std::string Next() {
    if (!fromEnd_) {
      const size_t n = plat::Utf8SequenceLength(text_, begin_);
      std::string c = text_.substr(begin_, n);
      begin_ += n;
      return c;
    }
    // Walks back over continuation bytes to the lead byte, so that a character is never split.
    // With a one-byte, a two-byte and a one-byte character (4 bytes), the first call returns byte
    // 3, the second steps from byte 2 back to byte 1 and returns both.
    size_t start = end_ - 1;
    while (start > begin_ && CVEditPolyText::GetByteType(text_, start) == 2) --start;
    std::string c = text_.substr(start, end_ - start);
    end_ = start;
    return c;
  }

 private:
  const std::string& text_;
  bool fromEnd_;
  size_t begin_ = 0;
  size_t end_;
};

}  // namespace

// Returns 0 for a single-byte character, 1 for the first byte of a longer one and 2 for a byte
// inside one; an index past the end gives 0. It decodes from the start of the string each time, so
// the cost grows with the length of the text.
int CVEditPolyText::GetByteType(const std::string& s, size_t index) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = plat::Utf8SequenceLength(s, i);
    if (index == i) return n > 1 ? 1 : 0;
    if (index < i + n) return 2;
    i += n;
  }
  return 0;
}

// The lists own their figures through raw pointers, so each figure is deleted before its list is
// emptied. LayoutText calls this first, which keeps repeated layouts from piling up, and again
// when it fails.
void CVEditPolyText::ClearLayout() {
  for (CVEditToolText* t : runs_) delete t;
  for (CVEditToolPolygon* p : bases_) delete p;
  runs_.clear();
  bases_.clear();
}

// Rebuilds runs_ and bases_ from the polyline and the text settings. Both branches below push
// exactly one entry to rays for each figure pushed to runs_, because the base polygons later look
// up the ray by the run's index. Without a polyline the layout is left empty and that counts as
// success.
BOOL CVEditPolyText::LayoutText() {
  ClearLayout();
  CVEditToolLine* line = Polyline();
  if (!line) return TRUE;
  const std::vector<POINT> P = line->GetPoints();
  const int n = static_cast<int>(P.size());
  double L = 0;
  for (int i = 0; i + 1 < n; ++i) L += std::sqrt(static_cast<double>(Square(P[i], P[i + 1])));
  IEditSite* site = Site();
  std::vector<LineRay> rays;
  const BOOL side = IsTextBelowOrLeft();
  const bool right = IsRightAligned();
  try {
    if (autoSize) {
      // Sizes are tried upwards in whole millimetres and the last one whose summed character
      // widths still fit is kept. If the text first exceeds the line at 9, the size becomes 8; if
      // it never does, 52 stays.
      int size = 52;
      for (int k = 1; k <= 52; ++k) {
        const int h = line->PageMmToPixels(k), w = static_cast<int>(h * widthRatio);
        Measure m(site, h, w, 0, bold, italic, charSet, faceName);
        if (!m.Ok()) throw std::bad_alloc();
        int64_t length = 0;
        for (Characters c(text, false); c.Left();) {
          const std::string ch = c.Next();
          length += m.Of(ch.data(), ch.size()).cx;
        }
        if (static_cast<int64_t>(std::trunc(L)) < length) {
          size = k - 1;
          break;
        }
      }
      // The fitted size replaces the operation's own size settings, and all measuring and placing
      // below uses it.
      cellHeight = line->PageMmToPixels(size);
      charWidth = static_cast<int>(cellHeight * widthRatio);
    }
    // A figure of the layout with the settings, at `start` along the segment a -> b (reversed:
    // read from b to a).
    auto place = [&](CVEditToolText* t, const std::string& chars, POINT start, POINT a, POINT b, bool reversed) {
      t->SetFontSize(cellHeight, charWidth);
      t->SetFaceName(faceName);
      t->SetText(chars);
      t->SetStyle(bold, italic, FALSE, FALSE);
      t->SetPlacement(side, reversed);
      t->SetCharSet(charSet);
      // The run's start is kept apart from the segment's first point, since the two differ as soon
      // as an offset was carried in from an earlier segment or from centring.
      CVEditToolUndoTextData record;
      record.points = {start, b};
      record.mirrorState = mirrorState;
      record.ownerMirror = mirrorState;
      record.foreValue = foreValue;
      record.backValue = backValue;
      record.p1 = a;
      record.p2 = b;
      t->RestoreUndo(record);
    };
    // A fitted text is spread along the line too, whatever its alignment says.
    const bool justified = autoSize || alignment == 2;
    if (!justified) {
      double offset = 0;
      if (IsCentred()) {
        Measure m(site, cellHeight, charWidth, 0, bold, italic, charSet, faceName);
        if (!m.Ok()) throw std::bad_alloc();
        double fitting = 0, length = 0;
        // Only the characters that fit count towards the centring. With a line of 100 and four
        // characters of 30, the sums are 30, 60, 90 and 120; fitting stops at 90 and the text
        // starts at offset 5.
        for (Characters c(text, false); c.Left();) {
          const std::string ch = c.Next();
          length += m.Of(ch.data(), ch.size()).cx;
          if (length > L) break;
          fitting = length;
        }
        offset = (L - fitting) * 0.5;
      }
      // Right-aligned text is laid backwards: the last character first, from the last vertex
      // towards the first. From here on, offset is the distance from a at which the next run
      // starts on its segment.
      Characters chars(text, right);
      bool firstRun = true;
      for (int k = 0; k + 1 < n && chars.Left(); ++k) {
        const int i = right ? n - 1 - k : k;
        const POINT a = P[i], b = right ? P[i - 1] : P[i + 1];
        const int64_t segment2 = Square(a, b);
        // Repeated vertices give a segment without direction; it is passed over with the offset
        // unchanged.
        if (segment2 == 0) continue;
        const double segment = std::sqrt(static_cast<double>(segment2));
        const double theta = std::atan2(double(b.y - a.y), double(b.x - a.x));
        const POINT start{a.x + static_cast<int>(std::cos(theta) * offset), a.y + static_cast<int>(std::sin(theta) * offset)};
        // The start falls at or beyond the segment's end, so the segment takes no text and its
        // length is used up from the offset: offset 30 on a segment of 20 leaves 10 for the next
        // one.
        if (Square(a, start) >= segment2) {
          offset -= segment;
          continue;
        }
        std::unique_ptr<CVEditToolText> S(new CVEditToolText(this));
        // The walk goes from a to b, but right-aligned text is read from b to a, so the font's
        // angle is taken in the reading direction.
        const int escapement = right ? CVEditToolText::GetLineAngle10(b.x, b.y, a.x, a.y)
                                     : CVEditToolText::GetLineAngle10(a.x, a.y, b.x, b.y);
        Measure m(site, cellHeight, charWidth, escapement, bold, italic, charSet, faceName);
        if (!m.Ok()) throw std::bad_alloc();
        S->SetText(text);
        POINT origin = start;
        std::string run;
        while (chars.Left()) {
          const std::string ch = chars.Next();
          const SIZE e = m.Of(ch.data(), ch.size());
          S->CalcTextFrame(a, b, origin, e.cx, e.cy, side, right, FALSE, TRUE, 0.0);
          origin = S->GetNextOrigin();
          // Characters are appended in the order they are placed, so a right-aligned run holds
          // them back to front; place is told of it through its reversed argument.
          run += ch;
          // A character that starts on the segment stays on it even when it hangs over the corner,
          // and the overhang moves the next run along. On a segment of 50 with characters of 20,
          // the origins are 20, 40 and 60: three characters are placed and 10 is carried.
          if (Square(a, origin) >= segment2) {
            offset = std::sqrt(static_cast<double>(Square(a, origin))) - segment;
            break;
          }
        }
        if (run.empty()) continue;
        place(S.get(), run, start, a, b, right);
        runs_.push_back(S.release());
        if (right) rays.push_back({i - 1, i});
        else if (IsCentred() && firstRun) rays.push_back({-1, i + 1});
        else rays.push_back({i, i + 1});
        firstRun = false;
      }
    } else {
      // m is the number of characters to place and fitting the sum of their widths; the rest of
      // the line is shared out between them. When a whole text of five characters takes 80 of a
      // line of 100, the gap is 20 / 4 = 5.
      int m = 0;
      double fitting = 0;
      {
        Measure measure(site, cellHeight, charWidth, 0, bold, italic, charSet, faceName);
        if (!measure.Ok()) throw std::bad_alloc();
        double length = 0;
        bool stopped = false;
        for (Characters c(text, false); c.Left();) {
          const std::string ch = c.Next();
          length += measure.Of(ch.data(), ch.size()).cx;
          if (length > L) {
            stopped = true;
            break;
          }
          fitting = length;
          ++m;
        }
        if (stopped) --m;
      }
      // One character or none: no gap to spread (never a division by zero).
      const double gap = m > 1 ? (L - fitting) / (m - 1) : 0.0;
      // A scratch figure that only works out where each character ends; the figures that are kept
      // are made one per character below.
      CVEditToolText temp(this);
      temp.SetText(text);
      Characters chars(text, false);
      double offset = 0;
      int placed = 0;
      for (int i = 0; i + 1 < n && chars.Left() && placed < m; ++i) {
        const POINT a = P[i], b = P[i + 1];
        const int64_t segment2 = Square(a, b);
        if (segment2 == 0) continue;
        const double segment = std::sqrt(static_cast<double>(segment2));
        const double theta = std::atan2(double(b.y - a.y), double(b.x - a.x));
        POINT start{a.x + static_cast<int>(std::cos(theta) * offset), a.y + static_cast<int>(std::sin(theta) * offset)};
        Measure font(site, cellHeight, charWidth, CVEditToolText::GetLineAngle10(a.x, a.y, b.x, b.y), bold, FALSE,
                     charSet, faceName);
        if (!font.Ok()) throw std::bad_alloc();
        if (Square(a, start) >= segment2) {
          // The segment takes no character: a filler carries the base along it.
          offset -= segment;
          // The filler needs its own ray as well, or the rays of all later characters would be off
          // by one.
          rays.push_back({i, i + 1});
          const SIZE e = font.Of("A", 1);
          std::unique_ptr<CVEditToolText> filler(new CVEditToolText(this));
          filler->SetText("A");
          // The frame starts at the segment's first vertex, not at the carried offset, and is as
          // wide as the segment is long, with the height of an ordinary character.
          filler->CalcTextFrame(a, b, a, static_cast<int>(segment), e.cy, side, FALSE, FALSE, FALSE, 0.0);
          runs_.push_back(filler.release());
          continue;
        }
        // Only the first character on a segment may reach back to the segment's start vertex and
        // only the one that crosses its end may reach on to the end vertex; those between get -1
        // on both sides. A single character filling the segment gets both.
        int v = i;
        while (placed < m && chars.Left()) {
          const std::string ch = chars.Next();
          const SIZE e = font.Of(ch.data(), ch.size());
          temp.CalcTextFrame(a, b, start, e.cx, e.cy, side, FALSE, FALSE, TRUE, gap);
          // The origin is saved before it moves on: the kept figure belongs at the old one, while
          // start already includes the advance and the gap.
          const POINT previous = start;
          start = temp.GetNextOrigin();
          std::unique_ptr<CVEditToolText> G(new CVEditToolText(this));
          place(G.get(), ch, previous, a, b, false);
          runs_.push_back(G.release());
          ++placed;
          if (Square(a, start) >= segment2) {
            offset = std::sqrt(static_cast<double>(Square(a, start))) - segment;
            rays.push_back({v, i + 1});
            break;
          }
          rays.push_back({v, -1});
          v = -1;
        }
      }
    }
    if (baseFill) {
      const int count = static_cast<int>(runs_.size());
      for (int k = 0; k < count; ++k) {
        std::unique_ptr<CVEditToolPolygon> polygon(new CVEditToolPolygon(this));
        const LineRay& r = rays[static_cast<size_t>(k)];
        CVEditToolText* neighbour = nullptr;
        int s = -1, e = -1;
        // Unjustified runs stretch only towards the corner they were heading for, which is the
        // start of the reading direction when right-aligned and its end otherwise. A single run is
        // not stretched, so its base ends with its text.
        if (!justified) {
          if (right) s = count >= 2 ? r.start : -1;
          else e = count >= 2 ? r.end : -1;
        } else {
          // A character that does not reach a vertex has its base drawn up to the next character,
          // which covers the gap between them.
          if (k + 1 < count && r.end == -1) neighbour = runs_[static_cast<size_t>(k + 1)];
          // The outer ends of the first and last figure stay unstretched, so the base begins and
          // ends with the text.
          s = k > 0 ? r.start : -1;
          e = k + 1 < count ? r.end : -1;
        }
        BuildBasePolygon(runs_[static_cast<size_t>(k)], neighbour, polygon.get(), s, e);
        bases_.push_back(polygon.release());
      }
      // Joining compares each polygon with the one after it, so all of them must exist first.
      JoinBasePolygons();
    }
  } catch (const std::bad_alloc&) {
    // A half-built layout is dropped whole, and the exception does not leave this method.
    ClearLayout();
    return FALSE;
  }
  return TRUE;
}

namespace {

// Both rectangles of a polygon: the box of its points (their pixels included), clipped to the page.
void BoundPolygon(CVEditToolPolygon* polygon, int pageWidth, int pageHeight) {
  const std::vector<POINT>& pts = polygon->GetPoints();
  if (pts.empty()) return;
  // Right and bottom lie one past the last pixel: a lone point (10, 20) gives 10, 20, 11, 21. A
  // page size of 0 means no page, and then nothing is clipped.
  RECT r{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (const POINT& p : pts)
    r = RECT{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x + 1), std::max(r.bottom, p.y + 1)};
  if (pageWidth > 0 && pageHeight > 0)
    r = RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, pageWidth),
             std::min<LONG>(r.bottom, pageHeight)};
  polygon->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  polygon->SetBoundRect(r);
}

}  // namespace

// Builds the closed base polygon of one figure from its four corners. The polyline must exist
// here, which LayoutText has checked; s and e are vertex indexes, and -1 leaves that end as it is.
void CVEditPolyText::BuildBasePolygon(CVEditToolText* t, CVEditToolText* neighbour, CVEditToolPolygon* polygon, int s,
                                      int e) {
  if (!t || !polygon) return;
  const std::vector<POINT>& P = Polyline()->GetPoints();
  const POINT* c = t->GetCorners();
  const bool belowOrLeft = IsTextBelowOrLeft();
  // Corners 0 and 1 form one long edge and 3 and 2 the other; the side the text stands on decides
  // which of them lies along the polyline.
  const POINT lineStart = belowOrLeft ? c[0] : c[3], lineEnd = belowOrLeft ? c[1] : c[2];
  const int edge = Manhattan(lineStart, lineEnd);
  POINT V1{0, 0}, V2{0, 0}, off1{0, 0}, off2{0, 0};
  // A vertex is taken only if it lies farther from the opposite end than the present corner does,
  // so the base can grow but not shrink. For an edge from (10, 0) to (40, 0), vertex (0, 0) is 40
  // away against 30 and is taken, with an offset of (-10, 0); vertex (15, 0) is 25 away and is
  // ignored.
  if (s >= 0 && s < static_cast<int>(P.size()) && Manhattan(P[s], lineEnd) > edge) {
    V1 = P[s];
    off1 = Minus(V1, lineStart);
  } else {
    s = -1;
  }
  if (e >= 0 && e < static_cast<int>(P.size()) && Manhattan(P[e], lineStart) > edge) {
    V2 = P[e];
    off2 = Minus(V2, lineEnd);
  } else {
    e = -1;
  }
  POINT c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
  if (belowOrLeft) {
    // The corner on the line moves onto the vertex, and the one across from it by the same offset,
    // so the end of the base keeps its slant.
    if (s >= 0) c0 = V1, c3 = Plus(c3, off1);
    if (e >= 0) c1 = V2, c2 = Plus(c2, off2);
  } else {
    if (s >= 0) c0 = Plus(c0, off1), c3 = V1;
    if (e >= 0) c1 = Plus(c1, off2), c2 = V2;
  }
  if (neighbour) {
    const POINT* nc = neighbour->GetCorners();
    // The far side is the neighbour's leading edge, its corners 0 and 3, in place of this figure's
    // own corners 1 and 2.
    polygon->SetPoints(std::vector<POINT>{c0, nc[0], nc[3], c3, c0});
  } else {
    polygon->SetPoints(std::vector<POINT>{c0, c1, c2, c3, c0});
  }
  PageState page;
  const bool havePage = ReadPage(&page);
  BoundPolygon(polygon, havePage ? page.width : 0, havePage ? page.height : 0);
  if (havePage && (t->GetTextMirror() ? 1 : 0) != (page.mirror ? 1 : 0)) polygon->UpdateMirroredRects();
}

// Closes the wedge that opens on the outer side of a bend between two neighbouring bases. Only the
// earlier polygon of a pair is changed, and it is not read again afterwards, so each comparison
// sees the corners as BuildBasePolygon left them.
void CVEditPolyText::JoinBasePolygons() {
  const bool right = IsRightAligned(), belowOrLeft = IsTextBelowOrLeft();
  PageState page;
  const bool havePage = ReadPage(&page);
  const int count = static_cast<int>(std::min(runs_.size(), bases_.size()));
  for (int k = 0; k + 1 < count; ++k) {
    CVEditToolPolygon* A = bases_[static_cast<size_t>(k)];
    CVEditToolPolygon* B = bases_[static_cast<size_t>(k + 1)];
    if (A->GetPoints().size() < 4 || B->GetPoints().size() < 4) continue;
    const std::vector<POINT> a = A->GetPoints(), b = B->GetPoints();
    const POINT A0 = a[0], A1 = a[1], A2 = a[2], A3 = a[3], B0 = b[0], B1 = b[1], B2 = b[2], B3 = b[3];
    const bool bLeft = B1.x < B0.x, bRight = B0.x < B1.x;
    const bool aLeft = A1.x < A0.x;
    bool join = false;
    std::vector<POINT> changed;
    // Each alignment and side has its own test for an outward bend and its own corner to replace.
    // Here, with A0 (0, 0), A1 (50, 0), A2 (50, 10), A3 (0, 10) and a next base running down from
    // B0 (60, 10), B3 (50, 10) to B1 (60, 60), A1.x is less than B0.x, so they join and A gains
    // the triangle (50, 0), (60, 10), (50, 10).
    if (!right && !belowOrLeft) {
      join = aLeft ? (bLeft && B0.x < A1.x) || (bRight && A1.y < A0.y && B0.y < A1.y)
                   : (!bLeft ? (A1.x < B0.x || (!bRight && A0.y < A1.y && A1.y < B0.y)) : (A0.y < A1.y && A1.y < B0.y));
      changed = {A0, A1, B0, B3, A3, A0};
    } else if (!right && belowOrLeft) {
      join = aLeft ? (bLeft && B3.x < A2.x) || (bRight && A0.y < A1.y && A2.y < B3.y)
                   : (!bLeft ? (A2.x < B3.x || (!bRight && A1.y < A0.y && B3.y < A2.y)) : (A1.y < A0.y && B3.y < A2.y));
      changed = {A0, B0, B3, A2, A3, A0};
    } else if (right && belowOrLeft) {
      join = aLeft ? (bLeft && A3.x < B2.x) || (bRight && A1.y < A0.y && A3.y < B2.y)
                   : (!bLeft ? (B2.x < A3.x || (!bRight && A0.y < A1.y && B2.y < A3.y)) : (A0.y < A1.y && B2.y < A3.y));
      changed = {B1, A1, A2, A3, B2, B1};
    } else {
      join = aLeft ? (bLeft && A0.x < B1.x) || (bRight && A0.y < A1.y && B1.y < A0.y)
                   : (!bLeft ? (B1.x < A0.x || (!bRight && A1.y < A0.y && A0.y < B1.y)) : (A1.y < A0.y && A0.y < B1.y));
      changed = {A0, A1, A2, B2, B1, A0};
    }
    if (!join) continue;
    const RECT before = A->GetBoundField();
    A->SetPoints(changed);
    BoundPolygon(A, havePage ? page.width : 0, havePage ? page.height : 0);
    // The rectangles grow: they keep what they held.
    RECT r = A->GetBoundField();
    r = RECT{std::min(r.left, before.left), std::min(r.top, before.top), std::max(r.right, before.right),
             std::max(r.bottom, before.bottom)};
    A->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    A->SetBoundRect(r);
  }
}

}  // namespace kelda
