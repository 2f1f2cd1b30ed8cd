// The paste's images: the clipboard paste's clip and mask built from a copied area, and a clone's
// copies for a view, mapped to the page palette on 8-bit pages. Images are built strip by strip in
// buffers of at most 65,535 bytes (one row when a row is longer), 8-bit clones one row at a time.

#include <algorithm>
#include <functional>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEditPaste.h"
#include "image/AccessGuard.h"
#include "image/Dib.h"
#include "image/Tile.h"

namespace kelda {

namespace {

// Gives the number of rows one strip buffer holds: as many as fit in 65,535 bytes, but at least
// one and not more than the image has. With 1,000 bytes a row that is 65 rows, or 40 when the
// image is 40 high; a row of 70,000 bytes divides to 0 and is raised to 1. RasteriseShape steps by
// this number, so a 0 would keep its loop from ending.
int RowsPerStrip(int rowBytes, int height) {
  int rows = rowBytes > 0 ? 0xFFFF / rowBytes : 1;
  if (rows < 1) rows = 1;
  return std::min(rows, std::max(height, 1));
}

// A null image gives null, because a paste may lack a mask, twin or outside map. A failed
// duplicate throws instead, so the caller can't mistake it for an image that was absent.
std::unique_ptr<img::CDib> Copy(img::CDib* dib) {
  if (!dib) return nullptr;
  std::unique_ptr<img::CDib> copy = dib->Duplicate(nullptr);
  if (!copy) throw std::bad_alloc();
  return copy;
}

// Turns a page image's negative state for a while, and back however the scope is left.
class NegativeFlip {
 public:
  // The page's own image is turned, not a copy, so the scope should stay as short as the work that
  // needs it.
  explicit NegativeFlip(img::CDib& dib) : dib_(dib) { dib_.ToggleNegative(); }
  ~NegativeFlip() { dib_.ToggleNegative(); }
  NegativeFlip(const NegativeFlip&) = delete;
  NegativeFlip& operator=(const NegativeFlip&) = delete;

 private:
  img::CDib& dib_;
};

// Replaces each 8-bit index in place by its table entry. A null table leaves the row unchanged.
void ApplyRemap(BYTE* row, int width, const int* remap) {
  if (!remap) return;
  for (int i = 0; i < width; ++i) row[i] = static_cast<BYTE>(remap[row[i]] & 0xFF);
}

}  // namespace

BOOL CVEditPaste::SetSource(const RECT& bound, const RECT& update, const std::vector<POINT>& points,
                            std::unique_ptr<img::CDib> area) {
  if (shape) shape->MakeRelative(&bound, &update, &points, nullptr);
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && doc->HasCurrentDib()) {
    const CPageInfo& record = doc->GetPage(doc->GetCurrentPage());
    resolution = record.m_nResolution;
    fileType = record.m_nFileType;
  }
  // An area without pixels is refused like one that cannot be copied.
  if (!area || area->GetWidth() < 1 || area->GetHeight() < 1 || area->GetBitCount() == 0) return FALSE;
  // The held band rows belong to the old clip and mask, so they go before BuildSource replaces
  // them.
  EndStripBand();
  try {
    BuildSource(std::move(area));
    // Thrown after the images are made, so that the handler is tried with a clip and mask to drop.
    if (failSourceImages) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    // BuildSource sets the clip before it makes the mask, so a failure can leave the one without
    // the other; both are dropped.
    clip.reset();
    mask.reset();
    return FALSE;
  }
  // Only success detaches the operation; the FALSE returns above leave the view set.
  view = nullptr;
  return TRUE;
}

// Works down the image in strips: `base` fills the buffer, the shape is drawn over it in `fill`,
// and the rows are appended to the new image. With 1,000 bytes a row and a height of 150 the
// strips are rows 0-64, 65-129 and 130-149. Running out of memory is thrown, never returned as
// null.
std::unique_ptr<img::CDib> CVEditPaste::RasteriseShape(img::CDib& like, uint32_t fill,
                                                       const std::function<void(BYTE*, size_t)>& base) {
  const int w = like.GetWidth(), h = like.GetHeight();
  const int rowBytes = GetRowBytes(w);
  const int rows = RowsPerStrip(rowBytes, h);
  std::vector<BYTE> buffer(static_cast<size_t>(rowBytes) * rows);
  std::unique_ptr<img::CDib> out = like.CreateCompatible(w, h, 0, 0, 0, 0);
  if (!out) throw std::bad_alloc();
  // Ends the access if a strip throws; the normal way out ends it with 1 below, which must come
  // before the image is used.
  img::CAccessGuard end(*out, 0);
  for (int top = 0; top < h; top += rows) {
    const int count = std::min(rows, h - top);
    // Every strip needs its base again, since the buffer still holds the previous strip with the
    // shape drawn in it.
    base(buffer.data(), static_cast<size_t>(rowBytes) * count);
    RenderMaskedStrip(buffer.data(), nullptr, RECT{0, top, w, top + count}, RECT{0, 0, w, count},
                      static_cast<int>(fill), 0, 0, 0, nullptr, 0, nullptr);
    if (out->WriteLines(buffer.data(), count) != count) throw std::bad_alloc();
  }
  out->EndAccess(1);
  return out;
}

void CVEditPaste::BuildSource(std::unique_ptr<img::CDib> area) {
  const bool needsMask = shape && shape->NeedsMask();
  clip = std::move(area);
  if (clip->GetBitCount() < 2) {
    // Background value 0 needs only an AND with the mask, which clears the outside; value 1 needs
    // the other paste mode, which sets it.
    if (needsMask) {
      mask = RasteriseShape(*clip, 0xFFFFFFFFu, [](BYTE* b, size_t n) { std::memset(b, 0, n); });
      // Outside the shape the clip takes the background value.
      clip->Paste(POINT{0, 0}, *mask, nullptr, backValue == 0 ? 1 : 8);
    }
    clip->SetBackValue(backValue);
    return;
  }
  if (needsMask) {
    const int w = clip->GetWidth();
    const int rowBytes = GetRowBytes(w);
    std::vector<BYTE> backRows;
    if (clip->GetBitCount() == 24) {
      const COLORREF c = clip->ValueToColor(backValue);
      // A COLORREF keeps red in its low byte, while the pixels are stored blue, green, red: pure
      // red, 0x0000FF, becomes the bytes 00 00 FF.
      const BYTE pixel[3] = {BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF)};
      // Sized by the same RowsPerStrip call as RasteriseShape's buffer, so its copy of n bytes
      // never reads past the end. Bytes after the last pixel of a row stay 0.
      backRows.assign(static_cast<size_t>(rowBytes) * RowsPerStrip(rowBytes, clip->GetHeight()), 0);
      for (size_t r = 0; r < backRows.size() / rowBytes; ++r)
        for (int x = 0; x < w; ++x) std::memcpy(&backRows[r * rowBytes + 3 * static_cast<size_t>(x)], pixel, 3);
    }
    mask = RasteriseShape(*clip, 0xFFFFFFFFu, [](BYTE* b, size_t n) { std::memset(b, 0, n); });
    // The reverse of the mask: 0 inside the shape, the background value outside.
    std::unique_ptr<img::CDib> background = RasteriseShape(*clip, 0u, [&](BYTE* b, size_t n) {
      if (backRows.empty()) std::memset(b, backValue & 0xFF, n);
      else std::memcpy(b, backRows.data(), n);
    });
    // The AND clears the outside, then the OR puts the background there. On 8 bits with background
    // 5, a pixel 9 inside gives (9 & 255) | 0 = 9, and outside (9 & 0) | 5 = 5. Without the AND
    // first, the old pixel would mix into the background.
    clip->Paste(POINT{0, 0}, *mask, nullptr, 1);
    clip->Paste(POINT{0, 0}, *background, nullptr, 2);
  }
  clip->SetForeValue(foreValue);
  clip->SetBackValue(backValue);
}

std::unique_ptr<CVEditPaste> CVEditPaste::NewClone(CQUILLARNView* owner) const {
  return std::unique_ptr<CVEditPaste>(new (std::nothrow) CVEditPaste(owner));
}

// Builds the clone in a unique_ptr that is released only at the end, so each early return or
// memory exception deletes the unfinished clone. The page's depth, the mask and an existing twin
// decide how the images are made.
CVEditPaste* CVEditPaste::CloneForView(CQUILLARNView* owner, BOOL transparentPaste) {
  if (!owner) owner = view;
  if (!owner || !clip) return nullptr;
  try {
    std::unique_ptr<CVEditPaste> next = NewClone(owner);
    if (!next) return nullptr;
    next->shapeKind = shapeKind;
    next->editKind = editKind;
    next->SetTransparent(transparentPaste, 1);
    if (!CreateShape(next.get())) return nullptr;
    PageState page;
    CQUILLARNDoc* doc = owner->GetEditDocument();
    if (!next->ReadPage(&page) || !doc) return nullptr;
    // The clone takes the document's current colours as values of this page's image, not the
    // values the clip was copied with.
    next->SetForegroundValue(page.dib->ColorToValue(doc->GetForegroundColor()));
    next->SetBackgroundValue(page.dib->ColorToValue(doc->GetBackgroundColor()));
    next->resolution = resolution;
    next->fileType = fileType;
    if (!next->documentType_) next->documentType_ = documentType_;
    const bool needsMask = mask != nullptr;
    const int w = clip->GetWidth(), h = clip->GetHeight();

    // A twin means this paste is itself a mapped clone, so its images are copied without a second
    // remap. The state they were mapped for must go with them.
    if (page.bitCount == 8 && twin) {
      next->clip = Copy(clip.get());
      next->twin = Copy(twin.get());
      next->mask = Copy(mask.get());
      next->outsideMap = Copy(outsideMap.get());
      next->twinNegative = twinNegative;
    } else if (page.bitCount == 8 && needsMask) {
      img::CDib& dib = *page.dib;
      const img::CBmpHeader* header = clip->GetHeader();
      const RGBQUAD* entries = header ? header->GetPalette() : nullptr;
      const int count = header ? std::min(header->GetColorCount(), 256) : 0;
      std::unique_ptr<int[]> remapNormal = dib.GetPaletteRemap(entries, count);
      std::unique_ptr<int[]> remapInverse;
      {
        // The second table is made while the page is negated. The scope ends before the images are
        // created, so the page is back in its own state by then, also after an exception.
        NegativeFlip flip(dib);
        if (failInverseRemap) throw std::bad_alloc();
        remapInverse = dib.GetPaletteRemap(entries, count);
      }
      std::unique_ptr<img::CDib> normal = dib.CreateCompatible(w, h, 0, 0, 0, 0);
      std::unique_ptr<img::CDib> inverse = dib.CreateCompatible(w, h, 0, 1, 0, 0);
      std::unique_ptr<img::CDib> outside = transparentPaste ? nullptr : dib.CreateCompatible(w, h, 0, 0, 0, 0);
      if (!normal || !inverse || (!transparentPaste && !outside)) throw std::bad_alloc();
      // The guards are declared after the images, so on an exception they end the accesses before
      // the images are deleted.
      img::CAccessGuard endNormal(*normal, 0), endInverse(*inverse, 0);
      std::unique_ptr<img::CAccessGuard> endOutside;
      if (outside) endOutside = std::make_unique<img::CAccessGuard>(*outside, 0);
      if (!clip->BeginAccess(0, 0)) throw std::bad_alloc();
      img::CAccessGuard endClip(*clip, 1);
      if (!mask->BeginAccess(0, 0)) throw std::bad_alloc();
      img::CAccessGuard endMask(*mask, 1);
      std::unique_ptr<img::CTile> tile = next->shape->CreateTile();
      if (!tile) throw std::bad_alloc();
      const size_t rowBytes = static_cast<size_t>(next->GetRowBytes(w));
      std::vector<BYTE> rowNormal(rowBytes), rowInverse(rowBytes), rowMask(rowBytes), rowTemp(rowBytes);
      // The outside gets the new image's own background value, not the clone's.
      // RebuildTransparentOutside compares that recorded value with the current one to decide
      // whether to repaint.
      const BYTE back = static_cast<BYTE>(normal->GetBackValue() & 0xFF);
      for (int y = 0; y < h; ++y) {
        if (clip->ReadLines(rowNormal.data(), 1) != 1 || mask->ReadLines(rowMask.data(), 1) != 1)
          throw std::bad_alloc();
        // Copied before either remap, as both tables are indexed by the clip's original values.
        rowInverse = rowNormal;
        ApplyRemap(rowNormal.data(), w, remapNormal.get());
        ApplyRemap(rowInverse.data(), w, remapInverse.get());
        // Leaves the background value (transparent) or 1 (opaque) outside the shape and 0 inside.
        // With mask FF 00, mapped pixels 7 9 and background 4, the row becomes 0 4, the clip row 7
        // 0, and their OR 7 4. An opaque paste keeps 7 0 and stores 0 1 as its outside map.
        std::memset(rowTemp.data(), transparentPaste ? back : 1, static_cast<size_t>(w));
        tile->AndNotLine(rowTemp.data(), rowMask.data(), w);
        tile->AndLine(rowNormal.data(), rowMask.data(), w);
        tile->AndLine(rowInverse.data(), rowMask.data(), w);
        if (transparentPaste) {
          tile->OrLine(rowNormal.data(), rowTemp.data(), w);
          tile->OrLine(rowInverse.data(), rowTemp.data(), w);
        } else if (outside->WriteLines(rowTemp.data(), 1) != 1) {
          throw std::bad_alloc();
        }
        if (normal->WriteLines(rowNormal.data(), 1) != 1 || inverse->WriteLines(rowInverse.data(), 1) != 1)
          throw std::bad_alloc();
      }
      normal->EndAccess(1);
      inverse->EndAccess(1);
      if (outside) outside->EndAccess(1);
      next->twinNegative = dib.IsNegative() ? 1 : 0;
      next->clip = std::move(normal);
      next->twin = std::move(inverse);
      next->outsideMap = std::move(outside);
      next->mask = Copy(mask.get());
    } else if (page.bitCount == 8) {
      img::CDib& dib = *page.dib;
      const img::CBmpHeader* header = clip->GetHeader();
      // No table means the clip's indices can stay, and it is copied as it is.
      std::unique_ptr<int[]> remap =
          dib.GetPaletteRemap(header ? header->GetPalette() : nullptr, header ? std::min(header->GetColorCount(), 256) : 0);
      std::unique_ptr<img::CDib> normal;
      if (remap) {
        normal = dib.CreateCompatible(w, h, 0, 0, 0, 0);
        if (!normal) throw std::bad_alloc();
        {
          img::CAccessGuard end(*normal, 0);
          std::vector<BYTE> scratch(static_cast<size_t>(next->GetRowBytes(w)), 0);
          // Rows of zeros complete the new image before the clip is pasted over it.
          for (int y = 0; y < h; ++y)
            if (normal->WriteLines(scratch.data(), 1) != 1) throw std::bad_alloc();
          normal->EndAccess(1);
        }
        normal->Paste(POINT{0, 0}, *clip, nullptr, 0);
      } else {
        normal = Copy(clip.get());
      }
      std::unique_ptr<img::CDib> inverse = Copy(normal.get());
      // Turned before the second paste, so that the clip's colours are matched against the
      // opposite palette.
      inverse->ToggleNegative();
      inverse->Paste(POINT{0, 0}, *clip, nullptr, 0);
      next->twinNegative = dib.IsNegative() ? 1 : 0;
      next->clip = std::move(normal);
      next->twin = std::move(inverse);
    } else {
      next->clip = Copy(clip.get());
      if (needsMask) {
        next->mask = Copy(mask.get());
        // DrawOpaque leaves out value 0 of a masked clip at these depths, so a non-zero outside is
        // cleared and the recorded value follows it.
        if (clip->GetBackValue() != 0) {
          next->clip->Paste(POINT{0, 0}, *mask, nullptr, 1);
          next->clip->SetBackValue(0);
        }
      }
    }
    if (shape) shape->CopyShapeTo(owner, nullptr, next.get());
    // The caller owns the clone from here.
    return next.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace kelda
