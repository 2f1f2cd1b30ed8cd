// Burning a committed paste into the page: inside the selection shape the page takes the clip's
// pixels, outside it (and outside the clip's rectangle) the page keeps its own; a transparent
// paste also keeps the page wherever the clip holds the background value exactly. One row
// combination serves both entry points: a strip is combined in place, an image is combined in
// bands read out of it and put back, so that both give the same bytes.
//
// A page mirrored or negated after the paste was finished is followed by turning the clip, twin
// and mask the same way for the call; they are turned back however the call ends.

#include <algorithm>
#include <new>
#include <vector>

#include "edit/VEditPaste.h"
#include "image/AccessGuard.h"
#include "image/Dib.h"
#include "image/Tile.h"

namespace kelda {

namespace {

bool Meet(const RECT& a, const RECT& b, RECT* out) {
  const RECT m{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (m.left >= m.right || m.top >= m.bottom) return false;
  *out = m;
  return true;
}

// Turns the images' mirror and negative states for one call and back (mirror first, then
// negative) however the call is left.
class StateFlips {
 public:
  StateFlips(std::initializer_list<img::CDib*> images, bool mirror, bool negative)
      : mirror_(mirror), negative_(negative) {
    for (img::CDib* dib : images)
      if (dib) images_.push_back(dib);
    for (img::CDib* dib : images_) {
      if (mirror_) dib->ToggleMirror();
      if (negative_) dib->ToggleNegative();
    }
  }
  ~StateFlips() {
    for (img::CDib* dib : images_)
      if (mirror_) dib->ToggleMirror();
    for (img::CDib* dib : images_)
      if (negative_) dib->ToggleNegative();
  }
  StateFlips(const StateFlips&) = delete;
  StateFlips& operator=(const StateFlips&) = delete;

 private:
  std::vector<img::CDib*> images_;
  bool mirror_, negative_;
};

// A part of an image read one row at a time, top row first, each row the caller's to change
// until the next: straight out of the image's tiles (each tile row's tiles loaded once, plain ones
// read in place, tiles a caller holds read as they are), or, for an image whose reads turn its
// columns, out of a cut-out copy, which presents the rows as the image does.
class RowReader {
 public:
  RowReader(img::CDib& image, const RECT& part) {
    if (image.ReadsMirrored()) {
      copy_ = image.Crop(part, nullptr);
      if (!copy_ || !copy_->BeginAccess(0, 0)) throw std::bad_alloc();
      guard_ = std::make_unique<img::CAccessGuard>(*copy_, 1);
      row_.assign(static_cast<size_t>(image.LineStrideFor(part.right - part.left)) + 4, 0);
    } else {
      cursor_ = std::make_unique<img::CDib::RowCursor>(image, part);
    }
  }
  BYTE* Next() {
    if (cursor_) return cursor_->Next();
    if (copy_->ReadLines(row_.data(), 1) != 1) throw std::bad_alloc();
    return row_.data();
  }

 private:
  std::unique_ptr<img::CDib::RowCursor> cursor_;
  std::unique_ptr<img::CDib> copy_;
  std::unique_ptr<img::CAccessGuard> guard_;
  std::vector<BYTE> row_;
};

// How a call combines the rows: P the page row, S the source row, M the mask row (null without a
// mask); S may be changed.
struct RowRule {
  bool transparent;
  int bits;
  bool negated;
  bool keyZero;
  uint32_t key;
};

void CombineRow(img::CTile& tile, const RowRule& rule, BYTE* p, BYTE* s, const BYTE* m, int n) {
  if (!rule.transparent) {
    if (!m) {
      std::copy(s, s + tile.GetLineBytes(n), p);
    } else if (rule.bits == 8 || rule.negated) {
      // Inside: the clip's pixel; outside: the page's. A negated call reads the mask inverted.
      if (rule.bits == 8) {
        tile.AndLine(s, m, n);
        tile.AndNotLine(p, m, n);
      } else {
        tile.AndLine(p, m, n);
        tile.AndNotLine(s, m, n);
      }
      tile.OrLine(p, s, n);
    } else {
      tile.OrLine(p, m, n);
      tile.OrNotLine(s, m, n);
      tile.AndLine(p, s, n);
    }
  } else if (rule.bits == 1) {
    // Only the set bits go in for background 0, only the clear bits otherwise.
    if (!rule.negated && !rule.keyZero) {
      if (m) tile.OrNotLine(s, m, n);
      tile.AndLine(p, s, n);
    } else if (!rule.negated) {
      tile.OrLine(p, s, n);
    } else if (rule.keyZero) {
      tile.AndLine(p, s, n);
    } else {
      if (m) tile.AndNotLine(s, m, n);
      tile.OrLine(p, s, n);
    }
  } else {
    tile.CombineMasked(p, s, n, rule.key);
  }
}

}  // namespace

struct CVEditPaste::BandHold {
  img::CDib* source = nullptr;
  int top = 0, bottom = 0;
  std::unique_ptr<img::CDib::TileHold> sourceTiles, maskTiles;
};

bool CVEditPaste::HoldBandRows(img::CDib& source, const RECT& rows) {
  if (source.ReadsMirrored() || (mask && mask->ReadsMirrored())) return false;
  if (bandHold_ && bandHold_->source == &source && rows.top >= bandHold_->top && rows.bottom <= bandHold_->bottom)
    return true;
  bandHold_.reset();
  auto hold = std::make_shared<BandHold>();
  hold->source = &source;
  hold->top = rows.top;
  // A band is at most this many rows from its first strip on.
  hold->bottom = std::min(rows.top + 512, source.GetHeight());
  const RECT part{0, hold->top, source.GetWidth(), std::max<int>(hold->bottom, rows.bottom)};
  hold->bottom = part.bottom;
  hold->sourceTiles = std::make_unique<img::CDib::TileHold>(source, part);
  if (mask) hold->maskTiles = std::make_unique<img::CDib::TileHold>(*mask, part);
  bandHold_ = std::move(hold);
  return true;
}

void CVEditPaste::EndStripBand() { bandHold_.reset(); }

img::CDib* CVEditPaste::SourceImage(int pageBits) const {
  if (pageBits == 8 && twin && (negativeState ? 1 : 0) != (twinNegative ? 1 : 0)) return twin.get();
  return clip.get();
}

BOOL CVEditPaste::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  (void)image;
  UpdateRenderColors();
  if (rows) RenderInto(rows, nullptr, strip, strip.bottom - strip.top);
  return TRUE;
}

BOOL CVEditPaste::RenderImage(img::CDib* image, const RECT* given) {
  UpdateRenderColors();
  if (!image) return TRUE;
  RECT area = given ? *given : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  RenderInto(nullptr, image, area, 0);
  return TRUE;
}

void CVEditPaste::RenderInto(BYTE* rows, img::CDib* target, RECT origin, int stripHeight) {
  if (!clip || !shape) return;
  RECT bound, meet;
  GetBoundingRect(&bound);
  if (!Meet(origin, bound, &meet)) return;
  PageState page;
  if (!ReadPage(&page)) return;
  const int bits = page.bitCount;

  if (target) {
    // The target's pixels under the paste, in bands of at most 65,535 bytes, each combined as a
    // strip and put back.
    const RECT local{meet.left - origin.left, meet.top - origin.top, meet.right - origin.left, meet.bottom - origin.top};
    const int w = local.right - local.left;
    const int64_t rowBytes = target->LineStrideFor(w);
    int band = rowBytes > 0 ? static_cast<int>(0xFFFF / rowBytes) : 1;
    band = std::max(1, std::min<int>(band, local.bottom - local.top));
    std::vector<BYTE> buffer(static_cast<size_t>(rowBytes * band));
    for (int top = local.top; top < local.bottom; top += band) {
      const int count = std::min<int>(band, local.bottom - top);
      const RECT part{local.left, top, local.right, top + count};
      if (!target->GetShownRect(part, buffer.data(), nullptr)) throw std::bad_alloc();
      RenderInto(buffer.data(), nullptr,
                 RECT{part.left + origin.left, part.top + origin.top, part.right + origin.left, part.bottom + origin.top},
                 count);
      if (!target->PutRect(part, buffer.data(), nullptr, 0)) throw std::bad_alloc();
    }
    return;
  }

  const RECT src{meet.left - bound.left, meet.top - bound.top, meet.right - bound.left, meet.bottom - bound.top};
  const RECT dst{meet.left - origin.left, meet.top - origin.top, meet.right - origin.left, meet.bottom - origin.top};
  const bool negated = (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  StateFlips flips({clip.get(), twin.get(), mask.get()}, (page.mirror ? 1 : 0) != (mirrorState ? 1 : 0), negated);

  std::unique_ptr<img::CTile> tile = shape->CreateTile();
  if (!tile) throw std::bad_alloc();
  img::CDib& sourceImage = *SourceImage(bits);
  // Where the rows take the mask, a mask part known to be all set is no mask (every combination
  // then gives what it gives without one), and one known to be all clear leaves the page alone.
  // Only a call that reads the mask as stored may take it so.
  const bool rowsUseMask = !transparent || (bits == 1 && backValue != 0);
  const int maskValue = mask && rowsUseMask && !negated ? mask->PackedUniformValueIn(src) : -1;
  if (maskValue == 0 && !failRendering) return;
  img::CDib* maskImage = maskValue == 1 ? nullptr : mask.get();
  // Wide strips shorter than a tile read their rows out of tiles held for the whole band; the
  // others (a tile's own rows, narrow strips of many rows) load each tile row's tiles once anyway.
  if (rows && stripHeight < img::CDib::kTileSize && origin.right - origin.left > img::CDib::kTileSize)
    HoldBandRows(sourceImage, src);
  RowReader source(sourceImage, src);
  std::unique_ptr<RowReader> maskRows;
  if (maskImage) maskRows = std::make_unique<RowReader>(*maskImage, src);
  if (failRendering) throw std::bad_alloc();

  const int n = dst.right - dst.left;
  const int rowStride = GetRowBytes(origin.right - origin.left);
  std::vector<BYTE> p(static_cast<size_t>(GetRowBytes(n)) + 4, 0);
  const RowRule rule{transparent != 0, bits, negated, backValue == 0,
                     static_cast<uint32_t>(ColorToPixelValue(page.dib, backColor))};
  for (int y = dst.top; y < dst.bottom; ++y) {
    BYTE* row = rows + static_cast<int64_t>(stripHeight - 1 - y) * rowStride;
    BYTE* s = source.Next();
    BYTE* m = maskRows ? maskRows->Next() : nullptr;
    tile->GetBits(p.data(), row, dst.left, dst.right);
    CombineRow(*tile, rule, p.data(), s, m, n);
    tile->PutBits(row, dst.left, dst.right, p.data());
  }
}

CVEdit::PackedBurn CVEditPaste::BurnPackedTile(img::CDib& image, img::CTile& tile, RECT at) {
  UpdateRenderColors();
  if (!clip || !shape) return PackedBurn::kUnchanged;
  RECT bound, meet;
  GetBoundingRect(&bound);
  if (!Meet(at, bound, &meet)) return PackedBurn::kUnchanged;
  PageState page;
  if (!ReadPage(&page)) return PackedBurn::kUnchanged;
  // Only a call that turns nothing sees the clip and mask as stored.
  if (page.bitCount != 1 || (page.negative ? 1 : 0) != (negativeState ? 1 : 0) ||
      (page.mirror ? 1 : 0) != (mirrorState ? 1 : 0) || failRendering)
    return PackedBurn::kNeedsPixels;
  (void)image;
  const RECT src{meet.left - bound.left, meet.top - bound.top, meet.right - bound.left, meet.bottom - bound.top};
  const int pageValue = tile.PackedUniformValue();
  const int clipValue = clip->PackedUniformValueIn(src);
  const int maskValue = mask ? mask->PackedUniformValueIn(src) : 1;
  // The combination of every value the three parts may hold, each pixel on its own: a part known
  // uniform holds its value, any other both.
  const RowRule rule{transparent != 0, 1, false, backValue == 0, 0};
  bool keepsPage = true, takesClip = true;
  int constant = -2;
  for (int pv = 0; pv < 2; ++pv)
    for (int sv = 0; sv < 2; ++sv)
      for (int mv = 0; mv < 2; ++mv) {
        if ((pageValue >= 0 && pv != pageValue) || (clipValue >= 0 && sv != clipValue) ||
            (maskValue >= 0 && mv != maskValue))
          continue;
        BYTE p = pv ? 0xFF : 0x00, s = sv ? 0xFF : 0x00;
        const BYTE m = mv ? 0xFF : 0x00;
        CombineRow(tile, rule, &p, &s, mask ? &m : nullptr, 8);
        const int result = p == 0xFF ? 1 : p == 0x00 ? 0 : -1;
        keepsPage = keepsPage && result == pv;
        takesClip = takesClip && result == sv;
        constant = constant == -2 || constant == result ? result : -1;
      }
  if (keepsPage) return PackedBurn::kUnchanged;
  // Only a tile the clip covers whole takes a value everywhere.
  const bool covers = meet.left == at.left && meet.top == at.top && meet.right == at.right && meet.bottom == at.bottom;
  if (covers && constant >= 0 && tile.SetPackedUniform(constant)) return PackedBurn::kDone;
  // A clip tile lying exactly on the page tile goes over as it is packed.
  if (covers && takesClip && clip->ShowsStoredPixels()) {
    const POINT index = clip->GetTileIndexAt(POINT{src.left, src.top});
    const img::CTile* from = clip->GetTile(index.x, index.y);
    if (from && from->GetRect().left == src.left && from->GetRect().top == src.top &&
        from->GetRect().right == src.right && from->GetRect().bottom == src.bottom && tile.CopyBlockOf(*from))
      return PackedBurn::kDone;
  }
  return PackedBurn::kNeedsPixels;
}

}  // namespace kelda
