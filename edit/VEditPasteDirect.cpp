/*
 * Builds and draws a paste that stays tied to the view its area came from. Taking the source runs
 * the base class's steps, which call back into this class to build the clip, mask, background
 * image and outside map. A processed image of the same depth may then replace the clip, while the
 * mask and maps made from the first one stay in use. Preview drawing cuts the clip to what the
 * pane or a given area shows and hands it to the base's opaque drawing, so the source must be set
 * first.
 */
#include "edit/VEditPasteDirect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/AccessGuard.h"
#include "image/Dib.h"
#include "image/Tile.h"

namespace kelda {

CVEditPasteDirect::CVEditPasteDirect(CQUILLARNView* owner) : CVEditPaste(owner) {}

CVEditPasteDirect::~CVEditPasteDirect() = default;

void CVEditPasteDirect::SetClipImage(std::unique_ptr<img::CDib> image) {
  // A refused image is deleted on return, since the caller has already given it up.
  if (!image || !clip || image->GetBitCount() != clip->GetBitCount()) return;
  // Band rows unpacked from the old clip must not outlive it.
  EndStripBand();
  clip = std::move(image);
}

// Narrows the clip's rectangle in page coordinates, then derives two rectangles from it: the
// target in the pane and the matching part of the clip.
void CVEditPasteDirect::DrawOnPreView(IPreviewPane* pane, const RECT* area) {
  PageState page;
  if (!pane || !clip || !shape || !view || !ReadPage(&page)) return;
  RECT bound;
  GetBoundingRect(&bound);
  RECT r = bound;
  const auto meet = [](RECT& a, const RECT& b) {
    a = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  };
  const RECT image{0, 0, page.width, page.height};
  if (area) {
    meet(r, *area);
    meet(r, image);
  } else {
    if (r.bottom < 1 || r.right < 1 || r.top >= page.height || r.left >= page.width) return;
    meet(r, image);
    RECT visible = pane->GetPaneClientRect();
    pane->AddPaneScrollPosition(visible);
    POINT corners[2] = {{visible.left, visible.top}, {visible.right, visible.bottom}};
    pane->PaneZoomedToImage(corners, 2);
    // One more pixel on the right and bottom keeps those the pane's edge cuts through: a corner at
    // 99 gives an exclusive limit of 100.
    meet(r, RECT{corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1});
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  pane->PaneImageRectToClient(a, b);
  // Zoomed out far enough, the part can shrink to less than one screen pixel.
  if (b.x - a.x < 1 || b.y - a.y < 1) return;
  // Clip coordinates start at the shape's corner: with the shape at 100 and the visible part from
  // 130, drawing starts at clip column 30.
  const RECT src{r.left - bound.left, r.top - bound.top, r.right - bound.left, r.bottom - bound.top};
  plat::HDC dc = pane->GetPaneDC();
  if (!dc) return;
  // Gives the context back however the drawing is left, also by an exception.
  struct Release {
    IPreviewPane* pane;
    plat::HDC dc;
    ~Release() { pane->ReleasePaneDC(dc); }
  } release{pane, dc};
  UpdateDrawColors(TRUE);
  // No state is turned: the region is drawn as it was taken.
  DrawOpaque(dc, src, RECT{a.x, a.y, b.x, b.y}, page.bitCount, false, false);
}

BOOL CVEditPasteDirect::SetSource(const RECT& bound, const RECT& update, const std::vector<POINT>& points,
                                  std::unique_ptr<img::CDib> area) {
  // The direct paste stays bound to the view that selected its area.
  CQUILLARNView* owner = view;
  // The base clears the view when it succeeds, so it is put back afterwards.
  const BOOL built = CVEditPaste::SetSource(bound, update, points, std::move(area));
  view = owner;
  // The base drops only the clip and mask on failure; the background image is this class's own to
  // drop.
  if (!built) backgroundImage.reset();
  return built;
}

// Unlike the base's version it keeps the background image and makes the outside map here, because
// this paste is drawn without being cloned. Memory exceptions pass to SetSource.
void CVEditPasteDirect::BuildSource(std::unique_ptr<img::CDib> area) {
  const bool needsMask = shape && shape->NeedsMask();
  // Read before the move, which leaves `area` null.
  const int bits = area->GetBitCount();
  clip = std::move(area);
  const auto clear = [](BYTE* b, size_t n) { std::memset(b, 0, n); };
  if (bits < 2) {
    if (needsMask) {
      mask = RasteriseShape(*clip, 0xFFFFFFFFu, clear);
      clip->Paste(POINT{0, 0}, *mask, nullptr, backValue == 0 ? 1 : 8);
    }
  } else {
    if (needsMask) {
      const int w = clip->GetWidth();
      const size_t rowBytes = static_cast<size_t>(GetRowBytes(w));
      std::vector<BYTE> backRow;
      if (bits == 24) {
        const COLORREF c = clip->ValueToColor(backValue);
        const BYTE pixel[3] = {BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF)};
        backRow.assign(rowBytes, 0);
        for (int x = 0; x < w; ++x) std::memcpy(&backRow[3 * static_cast<size_t>(x)], pixel, 3);
      }
      mask = RasteriseShape(*clip, 0xFFFFFFFFu, clear);
      backgroundImage = RasteriseShape(*clip, 0u, [&](BYTE* b, size_t n) {
        if (backRow.empty()) {
          std::memset(b, backValue & 0xFF, n);
          return;
        }
        // One prepared row is repeated through the strip; n is a whole number of rows.
        for (size_t at = 0; at + rowBytes <= n; at += rowBytes) std::memcpy(b + at, backRow.data(), rowBytes);
      });
      // Clears the outside, then adds the background there; the inside is unchanged by both.
      clip->Paste(POINT{0, 0}, *mask, nullptr, 1);
      clip->Paste(POINT{0, 0}, *backgroundImage, nullptr, 2);
    }
    clip->SetForeValue(foreValue);
    clip->SetBackValue(backValue);
  }
  if (bits == 8 && needsMask) {
    // 1 outside the shape, 0 inside: the opaque drawing's outside map.
    const int w = clip->GetWidth(), h = clip->GetHeight();
    std::unique_ptr<img::CDib> outside = clip->CreateCompatible(w, h, 0, 0, 0, 0);
    std::unique_ptr<img::CTile> tile = shape->CreateTile();
    if (!outside || !tile) throw std::bad_alloc();
    img::CAccessGuard endOutside(*outside, 0);
    if (!mask->BeginAccess(0, 0)) throw std::bad_alloc();
    img::CAccessGuard endMask(*mask, 1);
    const size_t rowBytes = static_cast<size_t>(GetRowBytes(w));
    std::vector<BYTE> rowMask(rowBytes), row(rowBytes);
    for (int y = 0; y < h; ++y) {
      if (mask->ReadLines(rowMask.data(), 1) != 1) throw std::bad_alloc();
      std::fill(row.begin(), row.end(), BYTE{0});
      // Only the w pixel bytes become 1, the row's padding stays 0. With mask 00 FF FF 00 the next
      // step leaves 1 0 0 1.
      std::memset(row.data(), 1, static_cast<size_t>(w));
      tile->AndNotLine(row.data(), rowMask.data(), w);
      if (outside->WriteLines(row.data(), 1) != 1) throw std::bad_alloc();
    }
    outside->EndAccess(1);
    // Kept only once every row is written, so a failure leaves no partly filled map.
    outsideMap = std::move(outside);
  }
  // Must follow the steps above, which put the background value outside the shape. On 1 bit with
  // background 1 the outside was just set to 1 and now returns to 0, the value DrawOpaque leaves
  // out. An 8-bit clip keeps its background, as its outside map does that work.
  if (bits != 8 && needsMask && clip->GetBackValue() != 0) {
    clip->Paste(POINT{0, 0}, *mask, nullptr, 1);
    clip->SetBackValue(0);
  }
}

}  // namespace kelda
