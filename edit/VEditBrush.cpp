#include "edit/VEditBrush.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/tools/VEditToolBrush.h"
#include "image/Dib.h"

namespace kelda {

namespace {

// Capability bits of the edit pane: line width, transparency.
constexpr int kCapLineWidth = 0x010;
constexpr int kCapTransparency = 0x020;
constexpr int64_t kStripBytes = 65535;

bool Overlaps(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The x range an edge from a to b contributes to row y, or false.
bool EdgeRange(POINT a, POINT b, int y, int* lo, int* hi) {
  if (a.x > b.x) std::swap(a, b);
  const int64_t xa = a.x, ya = a.y, xb = b.x, yb = b.y;
  if (y < std::min(ya, yb) || y > std::max(ya, yb)) return false;
  if (ya == yb) {
    *lo = static_cast<int>(xa), *hi = static_cast<int>(xb);
    return true;
  }
  if (xa == xb) {
    *lo = *hi = static_cast<int>(xb);
    return true;
  }
  const int64_t ddx = xb - xa, ddy = yb - ya;
  const int64_t x0 = ((y - yb) * ddx + ddy * xb) / ddy;
  const int64_t next = ddy < 0 ? y - 1 : y + 1;
  int64_t x1 = ((next - yb) * ddx + ddy * xb) / ddy;
  if (x1 > x0) --x1;
  const bool in0 = x0 >= xa && x0 <= xb, in1 = x1 >= xa && x1 <= xb;
  int64_t l, h;
  if (in0 && in1) {
    l = std::min(x0, x1), h = std::max(x0, x1);
  } else if (in0) {
    if (x1 > xb) l = x0, h = xb;
    else l = xa, h = x0;
  } else if (in1) {
    if (x0 > xb) l = x1, h = xb;
    else l = xa, h = x1;
  } else {
    return false;
  }
  *lo = static_cast<int>(l), *hi = static_cast<int>(h);
  return true;
}

// Whether the pen squares on rows ya and yb, and so the band joining them, stay clear of the rows
// [top, bottom): the cheap test that passes over most of a long stroke's points for one strip.
bool RowsMiss(LONG ya, LONG yb, int width, LONG top, LONG bottom) {
  const LONG back = width < 2 ? 0 : (width - 1) / 2, side = width < 2 ? 1 : width;
  return std::max(ya, yb) - back + side <= top || std::min(ya, yb) - back >= bottom;
}

}  // namespace

CVEditBrush::CVEditBrush(CQUILLARNView* owner) : CVEdit(owner) {
  progressTextId = 1520;
  failureMessageId = 1155;
  capabilities = kCapLineWidth;
  PageState page;
  if (ReadPage(&page) && page.bitCount > 1) capabilities |= kCapTransparency;
}

CVEditBrush::~CVEditBrush() = default;

void CVEditBrush::SetTransparent(BOOL on, int mode) {
  transparent = on;
  fillMode = mode;
}

BOOL CVEditBrush::ClipToImage() {
  if (!shape || shape->GetPoints().empty()) return FALSE;
  PageState page;
  RECT bound;
  GetBoundingRect(&bound);
  const RECT image = ReadPage(&page) ? RECT{0, 0, page.width, page.dib->GetHeight()} : RECT{0, 0, 0, 0};
  if (!Overlaps(bound, image)) {
    shape->Reset();
    return FALSE;
  }
  shape->SetDrawing(FALSE);
  shape->SetComplete(FALSE);
  shape->SetDrawn(TRUE);
  return TRUE;
}

CVEditBrush* CVEditBrush::MakeNext(CQUILLARNView* owner) const { return new (std::nothrow) CVEditBrush(owner); }

CVEdit* CVEditBrush::CreateNext(CQUILLARNView* owner) {
  std::unique_ptr<CVEditBrush> next(MakeNext(owner ? owner : view));
  if (!next) return nullptr;
  // The view's transparency as it stands; without a view the next stroke keeps this one's.
  if (IEditSite* site = next->Site()) {
    next->SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    next->transparencyValue = site->GetTransparencyValue();
  } else {
    next->SetTransparent(transparent, fillMode);
    next->transparencyValue = transparencyValue;
  }
  next->editKind = editKind;
  if (!CreateShape(next.get())) return nullptr;
  return next.release();
}

BOOL CVEditBrush::CreateShape(CVEdit* target) {
  if (!target) target = this;
  auto* stroke = new (std::nothrow) CVEditToolBrush(target);
  if (!stroke) return FALSE;
  delete target->shape;
  target->shape = stroke;
  return TRUE;
}

BOOL CVEditBrush::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  RECT bound;
  GetBoundingRect(&bound);
  if (!image || !Overlaps(bound, strip)) return TRUE;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  UpdateRenderColors();
  return RenderStroke(rows, strip, ColorToPixelValue(image, foreColor), ColorToPixelValue(image, backColor),
                      palette.data(), nullptr);
}

BOOL CVEditBrush::GetStripReach(RECT band, RECT* reach) const {
  const CVEditTool* figure = shape;
  if (!figure) return FALSE;
  const std::vector<POINT>& points = figure->GetPoints();
  const int width = figure->GetPenWidth();
  // As RenderStroke takes part: a square with the one before it, over the rows of both.
  RECT cover{0, 0, 0, 0};
  bool any = false;
  for (size_t j = 0; j < points.size(); ++j) {
    if (RowsMiss(points[j > 0 ? j - 1 : j].y, points[j].y, width, band.top, band.bottom)) continue;
    RECT both = CVEditToolBrush::PenSquare(points[j], width);
    if (j > 0) {
      const RECT before = CVEditToolBrush::PenSquare(points[j - 1], width);
      both.left = std::min(both.left, before.left), both.right = std::max(both.right, before.right);
      both.top = std::min(both.top, before.top), both.bottom = std::max(both.bottom, before.bottom);
    }
    if (!any) cover = both;
    cover.left = std::min(cover.left, both.left), cover.right = std::max(cover.right, both.right);
    cover.top = std::min(cover.top, both.top), cover.bottom = std::max(cover.bottom, both.bottom);
    any = true;
  }
  if (!any) return FALSE;
  // Burnt on the twin columns while the page's mirror differs from the stroke's.
  PageState page;
  if (ReadPage(&page) && (page.mirror ? 1 : 0) != (mirrorState ? 1 : 0)) {
    const LONG left = page.width - cover.right;
    cover.right = page.width - cover.left;
    cover.left = left;
  }
  *reach = RECT{std::max(band.left, cover.left), std::max(band.top, cover.top), std::min(band.right, cover.right),
                std::min(band.bottom, cover.bottom)};
  return reach->left < reach->right && reach->top < reach->bottom;
}

BOOL CVEditBrush::RenderImage(img::CDib* image, const RECT* given) {
  if (!image) return TRUE;
  RECT area = given ? *given : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  RECT bound;
  GetBoundingRect(&bound);
  if (!Overlaps(bound, area)) return TRUE;
  UpdateRenderColors();
  const int fore = ColorToPixelValue(image, foreColor), back = ColorToPixelValue(image, backColor);
  const int64_t stride = GetRowBytes(area.right - area.left);
  const int height = area.bottom - area.top;
  int rows = stride > 0 ? static_cast<int>(kStripBytes / stride) : 1;
  rows = std::max(1, std::min(rows, height));
  std::vector<BYTE> buffer(static_cast<size_t>(rows * stride));
  // Each strip is read out and written back whole: the image's rectangle access knows how it
  // presents its pixels. The tiles stay unpacked while the strips go out and back.
  img::CDib::TileHold hold(*image, RECT{0, 0, area.right - area.left, area.bottom - area.top});
  for (int top = area.top; top < area.bottom; top += rows) {
    const int bottom = std::min(top + rows, static_cast<int>(area.bottom));
    const RECT local{0, top - area.top, area.right - area.left, bottom - area.top};
    if (!image->GetShownRect(local, buffer.data(), nullptr)) throw std::bad_alloc();
    RenderStrokes(buffer.data(), RECT{area.left, top, area.right, bottom}, fore, back, palette.data());
    if (!image->PutRect(local, buffer.data(), nullptr, 0)) throw std::bad_alloc();
  }
  hold.Release();
  return TRUE;
}

void CVEditBrush::InsertInterval(std::vector<POINT>& list, int start, int end) {
  // POINT x: first pixel, y: last pixel.
  auto first = std::lower_bound(list.begin(), list.end(), start,
                                [](const POINT& iv, int s) { return static_cast<int64_t>(iv.y) + 1 < s; });
  auto last = first;
  while (last != list.end() && last->x <= static_cast<int64_t>(end) + 1) {
    start = std::min(start, static_cast<int>(last->x));
    end = std::max(end, static_cast<int>(last->y));
    ++last;
  }
  first = list.erase(first, last);
  list.insert(first, POINT{start, end});
}

BOOL CVEditBrush::RenderStroke(BYTE* rows, RECT strip, int fore, int back, const RGBQUAD* palette,
                               CVEditToolBrush* stroke) {
  CVEditTool* figure = stroke ? stroke : shape;
  if (!figure || !rows) return TRUE;
  const std::vector<POINT>& points = figure->GetPoints();
  if (points.empty()) return TRUE;
  const int width = figure->GetPenWidth();
  const RECT bound = figure->GetBoundRect();
  const RECT meet{std::max(bound.left, strip.left), std::max(bound.top, strip.top), std::min(bound.right, strip.right),
                  std::min(bound.bottom, strip.bottom)};
  if (meet.left >= meet.right || meet.top >= meet.bottom) return TRUE;
  PageState page;
  const BOOL haveState = ReadPage(&page);
  const bool mirror = haveState && (page.mirror ? 1 : 0) != (mirrorState ? 1 : 0);
  const int pageWidth = haveState ? page.width : 0;
  const int stripWidth = strip.right - strip.left;
  const int64_t rowBytes = GetRowBytes(stripWidth);

  // The runs are found where the stroke was drawn and mirrored as a whole while the flags differ,
  // so that the stroke lands exactly on the twin columns x -> W - 1 - x.
  const RECT drawn = mirror ? RECT{pageWidth - strip.right, strip.top, pageWidth - strip.left, strip.bottom} : strip;
  // The pieces that reach the strip's rows, by their first row; a sweep down the rows keeps those
  // the row lies in. Only the union of a row's intervals is painted, so pieces may be joined or
  // left out wherever the union stays the same:
  // - successive squares on the same rows that meet or touch are one rectangle (a level stroke
  //   of dense points is a handful of them instead of thousands of squares);
  // - on the rows both its squares cover, a band joining squares that meet lies inside them, so a
  //   band reaches only the rows above and below those.
  struct Piece {
    LONG top, bottom;
    RECT before, after;  // a rectangle's columns in `after`; a band's two squares
    bool band, opposite;
  };
  std::vector<Piece> pieces;
  auto reaches = [&](LONG top, LONG bottom) { return bottom > meet.top && top < meet.bottom; };
  auto addBand = [&](LONG top, LONG bottom, const RECT& si, const RECT& sj, bool opposite) {
    if (top < bottom && reaches(top, bottom)) pieces.push_back(Piece{top, bottom, si, sj, true, opposite});
  };
  bool pending = false;
  Piece square{};
  for (size_t j = 0; j < points.size(); ++j) {
    if (RowsMiss(points[j > 0 ? j - 1 : j].y, points[j].y, width, meet.top, meet.bottom)) continue;
    const RECT sj = CVEditToolBrush::PenSquare(points[j], width);
    if (j > 0 && (points[j].x != points[j - 1].x || points[j].y != points[j - 1].y)) {
      const RECT si = CVEditToolBrush::PenSquare(points[j - 1], width);
      const RECT both{std::min(si.left, sj.left), std::min(si.top, sj.top), std::max(si.right, sj.right),
                      std::max(si.bottom, sj.bottom)};
      if (Overlaps(both, drawn) && reaches(both.top, both.bottom)) {
        const int dx = points[j].x - points[j - 1].x, dy = points[j].y - points[j - 1].y;
        const bool opposite = (dx < 0 && dy > 0) || (dx > 0 && dy < 0);
        const LONG innerTop = std::max(si.top, sj.top), innerBottom = std::min(si.bottom, sj.bottom);
        if (si.left <= sj.right && sj.left <= si.right && innerTop < innerBottom) {
          addBand(both.top, innerTop, si, sj, opposite);
          addBand(innerBottom, both.bottom, si, sj, opposite);
        } else {
          addBand(both.top, both.bottom, si, sj, opposite);
        }
      }
    }
    if (!reaches(sj.top, sj.bottom) || sj.left > drawn.right - 1 || sj.right - 1 < 0) continue;
    if (pending && square.top == sj.top && square.bottom == sj.bottom && sj.left <= square.after.right &&
        square.after.left <= sj.right) {
      square.after.left = std::min(square.after.left, sj.left);
      square.after.right = std::max(square.after.right, sj.right);
      continue;
    }
    if (pending) pieces.push_back(square);
    square = Piece{sj.top, sj.bottom, RECT{}, sj, false, false};
    pending = true;
  }
  if (pending) pieces.push_back(square);
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.top < b.top; });

  std::vector<const Piece*> active;
  std::vector<POINT> list;
  size_t next = 0;
  for (int y = meet.top; y < meet.bottom; ++y) {
    while (next < pieces.size() && pieces[next].top <= y) active.push_back(&pieces[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Piece* p) { return p->bottom <= y; }),
                 active.end());
    // The row's pixel intervals, merged where they overlap or touch; successive pieces mostly
    // meet, so a run is kept and only a piece beside it goes into the list.
    list.clear();
    int runLo = 0, runHi = -1;
    bool run = false;
    auto add = [&](int lo, int hi) {
      if (run && static_cast<int64_t>(lo) <= static_cast<int64_t>(runHi) + 1 &&
          static_cast<int64_t>(hi) + 1 >= static_cast<int64_t>(runLo)) {
        runLo = std::min(runLo, lo), runHi = std::max(runHi, hi);
        return;
      }
      if (run) InsertInterval(list, runLo, runHi);
      runLo = lo, runHi = hi, run = true;
    };
    for (const Piece* piece : active) {
      if (!piece->band) {
        add(piece->after.left, piece->after.right - 1);
        continue;
      }
      const bool opposite = piece->opposite;
      auto cornerA = [&](const RECT& r) { return opposite ? POINT{r.left, r.top} : POINT{r.left, r.bottom - 1}; };
      auto cornerB = [&](const RECT& r) {
        return opposite ? POINT{r.right - 1, r.bottom - 1} : POINT{r.right - 1, r.top};
      };
      const RECT& a = piece->before;
      const RECT& b = piece->after;
      const POINT edges[4][2] = {
          {cornerA(a), cornerA(b)}, {cornerA(b), cornerB(b)}, {cornerB(a), cornerB(b)}, {cornerA(a), cornerB(a)}};
      int lo = 0, hi = -1;
      bool any = false;
      for (const auto& e : edges) {
        int l, h;
        if (!EdgeRange(e[0], e[1], y, &l, &h)) continue;
        lo = any ? std::min(lo, l) : l;
        hi = any ? std::max(hi, h) : h;
        any = true;
      }
      if (any) add(lo, hi);
    }
    if (run) InsertInterval(list, runLo, runHi);
    BYTE* row = rows + (strip.bottom - y - 1) * rowBytes;
    for (const POINT& iv : list) {
      const int s0 = mirror ? pageWidth - 1 - iv.y : iv.x, s1 = mirror ? pageWidth - 1 - iv.x : iv.y;
      const int x0 = std::max(s0 - strip.left, 0);
      const int x1 = std::min(s1 - strip.left, stripWidth - 1);
      // Without the page state FillSpan would paint nothing either.
      if (haveState && x1 >= 0 && x0 < stripWidth && x0 <= x1) FillSpanOn(page, x0, x1, row, strip, fore, back, palette);
    }
  }
  return TRUE;
}

void CVEditBrush::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  if (shape && (IsDrawn() || IsStarted())) shape->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
}

BOOL CVEditBrush::OnLButtonUp(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  const BOOL result = shape->OnLButtonUp(flags, x, y);
  // The stroke shape finishes a stroke as drawn rather than complete.
  CQUILLARNDoc* doc = view ? view->GetDocument() : nullptr;
  if ((shape->IsComplete() || shape->IsDrawn()) && doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
  return result;
}

BOOL CVEditBrush::OnMouseMove(unsigned flags, int x, int y) { return shape ? shape->OnMouseMove(flags, x, y) : FALSE; }

BOOL CVEditBrush::OnLButtonDown(unsigned flags, int x, int y) {
  return shape ? shape->OnLButtonDown(flags, x, y) : FALSE;
}

BOOL CVEditBrush::OnLButtonDblClk(unsigned, int, int) { return FALSE; }

CVEditRubout::CVEditRubout(CQUILLARNView* owner) : CVEditBrush(owner) {
  progressTextId = 1517;
  failureMessageId = 1150;
  capabilities &= ~kCapTransparency;
}

void CVEditRubout::UpdateRenderColors() {
  PageState page;
  if (!ReadPage(&page)) return;
  const COLORREF flip = page.bitCount != 8 && (page.negative ? 1 : 0) != (negativeState ? 1 : 0) ? 0xFFFFFF : 0;
  foreColor = backColor = page.dib->ValueToColor(backValue) ^ flip;
}

CVEditBrush* CVEditRubout::MakeNext(CQUILLARNView* owner) const { return new (std::nothrow) CVEditRubout(owner); }

}  // namespace kelda
