// Burning a page's applied editing operations into its image.

#include <algorithm>
#include <new>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "image/Tile.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Beyond these the operations rasterise strip by strip into a new image instead of one after
// the other over the whole copy.
constexpr int kStripModeRows = 500;
constexpr int kStripModePosition = 10;
constexpr int64_t kStripBytes = 65535;

// Bands of this many rows are asked which operations reach them, and where.
constexpr int kBandRows = 512;
// A band of a 1-bit page burnt tile by tile is one row of tiles.
static_assert(kBandRows == img::CDib::kTileSize);
// Narrowed strips start and end on these column multiples.
constexpr int kStripColumns = 64;

struct Reach {
  CVEdit* edit;
  RECT rect;
  int order;
};

// Operations that read their own pixels under a hold for the band let it go here, also when the
// band fails.
struct BandEnd {
  const std::vector<Reach>& edits;
  ~BandEnd() {
    for (const Reach& r : edits) r.edit->EndStripBand();
  }
};

// Ends the read a tile was loaded for; a failure to pack is raised, unless the burn-in is failing
// already.
struct TileAccess {
  img::CTile& tile;
  explicit TileAccess(img::CTile& t) : tile(t) { tile.BeginRead(0, img::CTile::kBackward); }
  void End() { tile.EndAccess(1); }
  ~TileAccess() {
    if (!tile.IsLoaded()) return;
    try {
      tile.EndAccess(1);
    } catch (...) {
    }
  }
};

// A 1-bit band burnt tile by tile, each tile a strip of its own (a 512 x 512 1-bit tile is 32 KB):
// the operations reaching a tile are asked in list order to burn it from packed tiles alone, so a
// tile they leave alone or make uniform is never unpacked; from the first that needs the pixels on,
// they burn the tile's own rows in place, and the tile is packed once.
void BurnTiles(img::CDib& result, const RECT& area, const RECT& band, const RECT& cover,
               std::vector<Reach>& reaching) {
  std::sort(reaching.begin(), reaching.end(), [](const Reach& a, const Reach& b) { return a.order < b.order; });
  const POINT first = result.GetTileIndexAt(POINT{cover.left - area.left, band.top - area.top});
  std::vector<CVEdit*> edits;
  for (int column = first.x; column < result.GetTileColumns(); ++column) {
    img::CTile* tile = result.GetTile(column, first.y);
    if (!tile) throw std::bad_alloc();
    const RECT& t = tile->GetRect();
    const RECT at{t.left + area.left, t.top + area.top, t.right + area.left, t.bottom + area.top};
    if (at.left >= cover.right) break;
    edits.clear();
    RECT meet;
    for (const Reach& r : reaching)
      if (Intersect(r.rect, at, meet)) edits.push_back(r.edit);
    size_t next = 0;
    bool changed = false;
    for (; next < edits.size(); ++next) {
      const CVEdit::PackedBurn burn = edits[next]->BurnPackedTile(result, *tile, at);
      if (burn == CVEdit::PackedBurn::kNeedsPixels) break;
      changed = changed || burn == CVEdit::PackedBurn::kDone;
    }
    if (next < edits.size()) {
      TileAccess access(*tile);
      for (; next < edits.size(); ++next) edits[next]->RenderStrip(tile->GetBuffer(), &result, at);
      tile->SetModified();
      access.End();
      changed = true;
    }
    if (changed) result.MarkTileChanged(tile);
  }
}

// Whether `result` can be burnt tile by tile: 1 bit, shown as stored, in whole tiles of 512 rows
// from its top whose rows are laid out as strips are.
bool BurnsByTile(img::CDib& result) {
  if (result.GetBitCount() != 1 || !result.ShowsStoredPixels()) return false;
  for (int column = 0; column < result.GetTileColumns(); ++column) {
    const img::CTile* tile = result.GetTile(column, 0);
    if (!tile || tile->GetStride() != result.LineStrideFor(tile->GetWidth()) ||
        tile->GetRect().left != column * img::CDib::kTileSize)
      return false;
  }
  for (int row = 0; row < result.GetTileRows(); ++row) {
    const img::CTile* tile = result.GetTile(0, row);
    if (!tile || tile->GetRect().top != row * kBandRows) return false;
  }
  return true;
}

// Every applied operation burnt into the copy `result` of `area` strip by strip: the working
// buffer never holds more than kStripBytes (or one row). Each strip goes out and back through the
// image's rectangle access, which knows how the image presents its pixels (negative, mirrored), so
// the copy keeps that state and shows the burnt strips as the operations drew them. Band by band,
// only the rows and columns some operation reaches are taken out, and only those operations burn.
// Operations whose columns are apart burn in strips of their own: narrow strips hold more rows,
// so each operation is asked to burn a band a few times instead of once every few rows, and the
// columns between them are not moved at all. Where columns meet, the operations burn together,
// in their list order.
void RenderStrips(img::CDib& result, const RECT& area, const CUndoList& list, int count,
                  const std::string* progressText) {
  const int64_t fullStride = result.GetLineStride();
  // Tile by tile the tiles are the strips: no buffer of its own.
  std::vector<BYTE> buffer;
  plat::CProgressBar bar;
  if (progressText) bar.Create(*progressText, 100, result.GetHeight(), false);
  std::vector<Reach> reaching, group;
  const bool tiled = BurnsByTile(result);
  if (!tiled) buffer.resize(static_cast<size_t>(std::max<int64_t>(kStripBytes, fullStride)));
  // The rows each operation reaches in the whole area: a band only asks those whose rows it meets
  // (what an operation reaches in a band lies within what it reaches in the whole area).
  std::vector<Reach> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CVEdit* edit = list.GetAt(i);
    RECT reach;
    if (edit->GetStripReach(area, &reach) && Intersect(reach, area, reach)) rows.push_back(Reach{edit, reach, i});
  }
  for (int bandTop = area.top; bandTop < area.bottom; bandTop += kBandRows) {
    const RECT band{area.left, bandTop, area.right, std::min(bandTop + kBandRows, static_cast<int>(area.bottom))};
    reaching.clear();
    RECT cover{0, 0, 0, 0};
    for (const Reach& whole : rows) {
      if (whole.rect.bottom <= band.top || whole.rect.top >= band.bottom) continue;
      CVEdit* edit = whole.edit;
      const int i = whole.order;
      RECT reach;
      if (!edit->GetStripReach(band, &reach)) continue;
      if (!Intersect(reach, band, reach)) continue;
      cover = reaching.empty() ? reach
                               : RECT{std::min(cover.left, reach.left), std::min(cover.top, reach.top),
                                      std::max(cover.right, reach.right), std::max(cover.bottom, reach.bottom)};
      reaching.push_back(Reach{edit, reach, i});
    }
    if (!reaching.empty() && tiled) {
      BandEnd bandEnd{reaching};
      BurnTiles(result, area, band, cover, reaching);
    } else if (!reaching.empty()) {
      // One hold over all of the band's strips: neighbouring groups share tiles. Tiles kept as
      // plain rows are read and written in place and stay packed.
      img::CDib::TileHold hold(result, RECT{cover.left - area.left, cover.top - area.top, cover.right - area.left,
                                            cover.bottom - area.top});
      BandEnd bandEnd{reaching};
      std::stable_sort(reaching.begin(), reaching.end(),
                       [](const Reach& a, const Reach& b) { return a.rect.left < b.rect.left; });
      for (size_t first = 0; first < reaching.size();) {
        RECT reach = reaching[first].rect;
        size_t last = first + 1;
        while (last < reaching.size() && reaching[last].rect.left < reach.right) {
          const RECT& r = reaching[last++].rect;
          reach = RECT{reach.left, std::min(reach.top, r.top), std::max(reach.right, r.right),
                       std::max(reach.bottom, r.bottom)};
        }
        group.assign(reaching.begin() + static_cast<std::ptrdiff_t>(first),
                     reaching.begin() + static_cast<std::ptrdiff_t>(last));
        std::sort(group.begin(), group.end(), [](const Reach& a, const Reach& b) { return a.order < b.order; });
        first = last;
        const LONG left = std::max<LONG>(area.left, reach.left / kStripColumns * kStripColumns);
        const LONG right =
            std::min<LONG>(area.right, (reach.right + kStripColumns - 1) / kStripColumns * kStripColumns);
        const int64_t stride = result.LineStrideFor(right - left);
        const int rows = static_cast<int>(std::max<int64_t>(1, kStripBytes / stride));
        for (int row = reach.top; row < reach.bottom; row += rows) {
          const RECT strip{left, row, right, std::min(row + rows, static_cast<int>(reach.bottom))};
          const RECT local{strip.left - area.left, strip.top - area.top, strip.right - area.left,
                           strip.bottom - area.top};
          if (!result.GetShownRect(local, buffer.data(), nullptr)) throw std::bad_alloc();
          for (const Reach& r : group) r.edit->RenderStrip(buffer.data(), &result, strip);
          if (!result.PutRect(local, buffer.data(), nullptr, 0)) throw std::bad_alloc();
        }
      }
      hold.Release();
    }
    if (progressText) bar.OffsetPos(band.bottom - band.top);
  }
}

}  // namespace

std::unique_ptr<img::CDib> CQUILLARNDoc::RenderEditedImage(int page, const RECT* rect, const std::string* progressText) {
  CPageInfo& record = GetPage(page);
  img::CDib* dib = record.m_pDib.get();
  if (!dib) return nullptr;
  const CUndoList& list = record.m_undo;
  RECT applied;
  list.GetAppliedRect(&applied);
  const RECT whole{0, 0, dib->GetWidth(), dib->GetHeight()};
  const RECT area = rect ? *rect : whole;

  std::unique_ptr<img::CDib> result;
  if (SameRect(area, whole)) {
    result = dib->Duplicate(nullptr);
  } else {
    plat::CProgressBar bar;
    if (progressText) bar.Create(*progressText, 100, area.bottom - area.top, false);
    result = dib->Crop(area, progressText ? &bar : nullptr);
  }
  if (!result) return nullptr;

  RECT meet;
  if (!Intersect(area, applied, meet)) return result;

  const int count = std::min(list.m_nPos + 1, list.GetCount());
  if (meet.bottom - meet.top > kStripModeRows || list.m_nPos > kStripModePosition) {
    RenderStrips(*result, area, list, count, progressText);
    return result;
  }
  plat::CProgressBar bar;
  if (progressText) bar.Create(*progressText, 100, count, false);
  if (!SameRect(meet, area)) {
    const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
    std::unique_ptr<img::CDib> cut = result->Crop(local, nullptr);
    if (!cut) return nullptr;
    for (int i = 0; i < count; ++i) {
      list.GetAt(i)->RenderImage(cut.get(), &meet);
      bar.StepIt();
    }
    result->Paste(POINT{local.left, local.top}, *cut, nullptr, 0);
    return result;
  }
  for (int i = 0; i < count; ++i) {
    list.GetAt(i)->RenderImage(result.get(), &area);
    bar.StepIt();
  }
  return result;
}

BOOL CQUILLARNDoc::CommitEdits(int page, BOOL clearList) {
  EndViewEdits();
  CPageInfo& record = GetPage(page);
  if (record.m_undo.m_nPos >= 0) {
    if (!record.m_pDib) return FALSE;
    std::string label(plat::LoadText(kIdsUpdatingImage));
    if (m_nPageCount >= 2) label += plat::FormatText(kIdsPageOfPages, page + 1, m_nPageCount);
    std::unique_ptr<img::CDib> burnt;
    // Running out of memory part way leaves a half-burnt copy: it is dropped and the page stays
    // as it was, for the caller to report.
    try {
      burnt = RenderEditedImage(page, nullptr, &label);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    if (!burnt) return FALSE;
    record.m_pDib = std::move(burnt);
  }
  if (clearList) ClearUndoList(page);
  return TRUE;
}

}  // namespace kelda
