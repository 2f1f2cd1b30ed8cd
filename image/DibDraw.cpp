// The image base class's display cache and the drawing choices built on it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/Dib.h"
#include "image/ResampleKernels.h"
#include "image/Tile.h"
#include "platform/core/StringTable.h"

namespace img {

namespace {

// Limits of the display bitmap's scale: one sixteenth is the floor for the ratio of screen to
// image, and the side limit, in pixels, can push the scale below that floor.
constexpr double kMinScale = 1.0 / 16;
constexpr int kMaxCacheSide = 8192;

bool IsPrinter(plat::HDC dc) { return plat::GetDeviceCaps(dc, plat::TECHNOLOGY) == plat::DT_RASPRINTER; }

// Tests for equal edges only, so a rectangle with its edges reversed is not empty and can still be
// put in order by Normalised.
bool IsEmpty(const RECT& r) { return r.right == r.left || r.bottom == r.top; }

RECT Normalised(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// Rectangles that are apart or merely touch give the zero rectangle, which IsEmpty recognises.
RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return r;
}

LONG HalfUp(double v) { return static_cast<LONG>(v + 0.5); }

// The progress of a display rebuild, labelled as the program's string table says.
constexpr uint32_t kRebuildLabelId = 1524;
// Shown when the string table gives an empty text for the label.
constexpr const char* kRebuildLabel = "表示用のイメージを更新中です";


// Puts a context's stretch mode back when the drawing ends, however it ends.
class CStretchModeScope {
 public:
  // SetStretchBltMode returns 0 when it fails, and the destructor then leaves the context's mode
  // alone.
  CStretchModeScope(plat::HDC dc, int mode) : dc_(dc), previous_(plat::SetStretchBltMode(dc, mode)) {}
  ~CStretchModeScope() {
    if (previous_) plat::SetStretchBltMode(dc_, previous_);
  }
  CStretchModeScope(const CStretchModeScope&) = delete;
  CStretchModeScope& operator=(const CStretchModeScope&) = delete;

 private:
  plat::HDC dc_;
  int previous_;
};

// Sets a pointer for a scope and puts its previous value back when the scope ends, however it ends.
template <class T>
class CScopedPointer {
 public:
  // The slot is held by reference and the value by address, so both must outlive the scope. Nested
  // scopes unwind in reverse order, each giving back what it found.
  CScopedPointer(const T*& slot, const T* value) : slot_(slot), previous_(slot) { slot_ = value; }
  ~CScopedPointer() { slot_ = previous_; }
  CScopedPointer(const CScopedPointer&) = delete;
  CScopedPointer& operator=(const CScopedPointer&) = delete;

 private:
  const T*& slot_;
  const T* previous_;
};

// The largest picture a tile is drawn through at once; a larger window is drawn in bands of rows.
constexpr int64_t kMaxPictureBytes = int64_t{8} << 20;

}  // namespace

// The side limit is applied after the clamp. With a denominator of 200000 the floor of 1/16 would
// give 12500 pixels, so the scale becomes 8192 / 200000, about 0.041. Every conversion between
// image and display bitmap goes through this value, so a change of numerator or denominator needs
// a new bitmap.
double CDib::GetCacheScale() const {
  double s = std::clamp(static_cast<double>(cacheNumerator_) / cacheDenominator_, kMinScale, 1.0);
  if (s * cacheDenominator_ > kMaxCacheSide) s = static_cast<double>(kMaxCacheSide) / cacheDenominator_;
  return s;
}

// Chooses the side whose ratio to the screen is smaller, so that the whole image fits. For a
// screen of 1920 x 1080 without margin and an image of 4000 x 3000 the ratios are 0.48 and 0.36;
// the height wins, 1080 / 3000 is stored and the bitmap becomes 1440 x 1080.
void CDib::SetCacheRatio(int width, int height) {
  const int screenWidth = std::max(plat::GetSystemMetrics(plat::SM_CXSCREEN) + GetDisplayCacheMargin(), 1);
  const int screenHeight = std::max(plat::GetSystemMetrics(plat::SM_CYSCREEN) + GetDisplayCacheMargin(), 1);
  const double hs = std::clamp(static_cast<double>(screenWidth) / width, kMinScale, 1.0);
  const double vs = std::clamp(static_cast<double>(screenHeight) / height, kMinScale, 1.0);
  bool byHeight = hs > vs;
  // A side that would pass the pixel limit becomes the denominator, because GetCacheScale checks
  // the limit against the denominator alone.
  if (vs * height > kMaxCacheSide)
    byHeight = true;
  else if (hs * width > kMaxCacheSide)
    byHeight = false;
  cacheDenominator_ = byHeight ? height : width;
  cacheNumerator_ = byHeight ? screenHeight : screenWidth;
}

// Without a context the desktop's is borrowed, so the bitmap has the screen's pixel format. The
// caller owns the result, which is null on failure.
plat::HBITMAP CDib::CreateCompatibleBitmap(int width, int height, plat::HDC dc) {
  if (dc) return plat::CreateCompatibleBitmap(dc, width, height);
  const plat::UniqueDC desktop(plat::GetDC(nullptr));
  return desktop ? plat::CreateCompatibleBitmap(desktop.get(), width, height) : nullptr;
}

// Makes a white bitmap of the right size and draws no tile into it; RebuildAllBitmaps or the
// drawing of a write fills it. Returns 0 when neither attempt gets a bitmap.
int CDib::RebuildDisplayBitmap(plat::HDC dc) {
  // The old bitmap goes first, which frees its memory for the new one. It also clears
  // memoryPrevious_ if an open write had it selected, and that is the sign used at the end to
  // select the new bitmap in its place.
  DeleteBitmap(displayBitmap_);
  // A turn builds its bitmap in the orientation its tiles will be drawn in, as a turned write does.
  const bool turned = (writing_ || turning_) && (writeRotation_ == 90 || writeRotation_ == 270);
  const int width = turned ? height_ : width_;
  const int height = turned ? width_ : height_;
  SetCacheRatio(width, height);
  for (int attempt = 0; attempt < 2 && !displayBitmap_; ++attempt) {
    // The second attempt takes about half the scale where the floor allows it: 1080 / 3000 becomes
    // 1080 / 6002, or 0.36 becomes 0.18. The changed denominator is kept, so later conversions
    // match the smaller bitmap.
    if (attempt) cacheDenominator_ = cacheDenominator_ * 2 + 2;
    const double s = GetCacheScale();
    displayBitmap_.reset(CreateCompatibleBitmap(std::max(static_cast<int>(s * width), 1),
                                                std::max(static_cast<int>(s * height), 1), dc));
  }
  if (!displayBitmap_) return 0;
  {
    // The context and the selection end with this block, since a bitmap can be selected into one
    // context at a time and the write's context may need it next.
    const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
    if (memory) {
      const plat::CSelectBitmap selected(memory.get(), displayBitmap_.get());
      const RECT all{0, 0, displayBitmap_->Width(), displayBitmap_->Height()};
      plat::FillRect(memory.get(), &all, RGB(0xFF, 0xFF, 0xFF));
    }
  }
  // An open write keeps drawing its tiles into the new bitmap.
  if (memoryDC_ && !memoryPrevious_) memoryPrevious_ = plat::SelectObject(memoryDC_.get(), displayBitmap_.get());
  return 1;
}

// Closing first leaves memoryDC_ empty, so RebuildDisplayBitmap does not select the bitmap itself
// and the selection happens here, once. If the bitmap or the context cannot be made, memoryDC_
// stays empty and the other methods treat the write context as closed.
void CDib::OpenDisplayContext() {
  CloseDisplayContext();
  if (!RebuildDisplayBitmap(nullptr)) return;
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  memoryDC_.reset(plat::CreateCompatibleDC(screen.get()));
  if (memoryDC_) memoryPrevious_ = plat::SelectObject(memoryDC_.get(), displayBitmap_.get());
}

void CDib::CloseDisplayContext() {
  if (!memoryDC_) return;
  // The original bitmap goes back before the context is destroyed, which releases the display
  // bitmap for selection elsewhere. The display bitmap itself is kept.
  if (memoryPrevious_) plat::SelectObject(memoryDC_.get(), memoryPrevious_);
  memoryPrevious_ = nullptr;
  memoryDC_.reset();
}

// GDI does not delete a bitmap while a context holds it, so one selected into the write's context
// is replaced there by the original first. Any other bitmap, or a null one, is simply reset.
void CDib::DeleteBitmap(plat::UniqueBitmap& bitmap) {
  if (bitmap && memoryDC_ && bitmap->SelectedInto() == memoryDC_.get() && memoryPrevious_) {
    plat::SelectObject(memoryDC_.get(), memoryPrevious_);
    memoryPrevious_ = nullptr;
  }
  bitmap.reset();
}

// Exchanges the display bitmap with another while the write's context follows displayBitmap_. The
// old one is deselected before the swap and the new one selected after it. If the new one is null,
// memoryPrevious_ stays null and a later RebuildDisplayBitmap can fill the gap.
void CDib::SwapDisplayBitmap(plat::UniqueBitmap& other) {
  const bool inWrite = memoryDC_ && displayBitmap_ && displayBitmap_->SelectedInto() == memoryDC_.get();
  if (inWrite && memoryPrevious_) {
    plat::SelectObject(memoryDC_.get(), memoryPrevious_);
    memoryPrevious_ = nullptr;
  }
  std::swap(displayBitmap_, other);
  if (inWrite && displayBitmap_) memoryPrevious_ = plat::SelectObject(memoryDC_.get(), displayBitmap_.get());
}

// Copies rect of the bitmap, pixel for pixel, into a new bitmap that the caller owns. Null stands
// for an empty rectangle, a missing bitmap or a failed GDI call.
plat::HBITMAP CDib::MakeDisplayBitmap(plat::HBITMAP bitmap, const RECT& rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!bitmap || width <= 0 || height <= 0) return nullptr;
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  const plat::UniqueDC destination(plat::CreateCompatibleDC(screen.get()));
  if (!destination) return nullptr;
  // The display bitmap of an open write is read where it is selected.
  plat::HDC source = bitmap->SelectedInto() == memoryDC_.get() && memoryDC_ ? memoryDC_.get() : nullptr;
  plat::UniqueDC own;
  std::unique_ptr<plat::CSelectBitmap> selected;
  if (!source) {
    own.reset(plat::CreateCompatibleDC(screen.get()));
    if (!own) return nullptr;
    selected = std::make_unique<plat::CSelectBitmap>(own.get(), bitmap);
    if (!selected->Selected()) return nullptr;
    source = own.get();
  }
  plat::UniqueBitmap result(CreateCompatibleBitmap(width, height, screen.get()));
  if (!result) return nullptr;
  {
    // The selection ends before the result is released, so the caller gets a bitmap that no
    // context holds.
    const plat::CSelectBitmap into(destination.get(), result.get());
    if (!into.Selected() ||
        !plat::BitBlt(destination.get(), 0, 0, width, height, source, rect.left, rect.top, plat::SRCCOPY))
      return nullptr;
  }
  return result.release();
}

// Returns a copy of a device-independent bitmap with its pixel bits inverted and its header and
// colour table unchanged. An empty vector means no image header, a block that is too short, or no
// memory.
std::vector<BYTE> CDib::CopyNegativeDib(const std::vector<BYTE>& block) {
  const CBmpHeader* header = GetHeader();
  if (!header || block.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER info;
  std::memcpy(&info, block.data(), sizeof info);
  const uint64_t headerBytes = static_cast<uint64_t>(header->GetBlockSize());
  // A negative height marks rows stored from the top down, so its magnitude counts. The product is
  // taken in 64 bits, so that a large picture cannot wrap round and pass the length check below.
  const uint64_t pixelBytes = static_cast<uint64_t>(LineStrideFor(info.biWidth)) * std::abs(info.biHeight);
  // A block shorter than its header says is not inverted past its end.
  if (info.biWidth <= 0 || headerBytes + pixelBytes > block.size()) return {};
  try {
    std::vector<BYTE> negative(block.size());
    std::memcpy(negative.data(), block.data(), headerBytes);
    // Rows are padded to four bytes, so whole words cover them, padding included. The copies
    // through memcpy avoid reading a word at an address that may not be aligned.
    for (uint64_t at = headerBytes; at + 4 <= headerBytes + pixelBytes; at += 4) {
      uint32_t word;
      std::memcpy(&word, block.data() + at, 4);
      word = ~word;
      std::memcpy(negative.data() + at, &word, 4);
    }
    return negative;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Draws part of a bitmap, at any size, on a device. A negative destination width is passed through
// and mirrors the picture. Returns 0 when the device lacks the needed operation or no memory
// context can be made, otherwise 1.
int CDib::DrawCachedBitmap(plat::HDC dc, plat::HBITMAP bitmap, const RECT& dest, const RECT& src, DWORD rop,
                           int mode) {
  const int destWidth = dest.right - dest.left, destHeight = dest.bottom - dest.top;
  const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
  // A mirrored destination differs from the source in the sign of its width, so it counts as
  // stretched and asks for the stretching capability even at equal size.
  const bool stretched = destWidth != srcWidth || destHeight != srcHeight;
  const int caps = plat::GetDeviceCaps(dc, plat::RASTERCAPS);
  if (!(caps & (stretched ? plat::RC_STRETCHBLT : plat::RC_BITBLT))) return 0;
  // The display bitmap of an open write stays selected into the image's own memory context.
  plat::UniqueDC memory;
  // A bitmap that is already selected is read through the context that holds it, because a second
  // selection would fail.
  plat::HDC source = bitmap->SelectedInto();
  std::unique_ptr<plat::CSelectBitmap> selected;
  if (!source) {
    memory.reset(plat::CreateCompatibleDC(dc));
    if (!memory) return 0;
    source = memory.get();
    selected = std::make_unique<plat::CSelectBitmap>(source, bitmap);
  }
  const CStretchModeScope scope(dc, mode);
  if (!plat::StretchBlt(dc, dest.left, dest.top, destWidth, destHeight, source, src.left, src.top, srcWidth,
                        srcHeight, rop))
    plat::StretchBlt(dc, dest.left, dest.top, destWidth, destHeight, source, src.left, src.top, srcWidth, srcHeight,
                     rop);
  return 1;
}

// Picks the source of the pixels. The display bitmap serves when it is at least as fine as the
// drawing: at a scale of 0.36, a zoom of 0.25 uses it and a zoom of 0.5 goes to the tiles. During
// a write it serves at every zoom. At one bit per pixel noCache does not keep the display bitmap
// from being used.
int CDib::DrawZoomed(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                     int mode, int noCache) {
  // Stale tiles are brought up to date first, or the display bitmap would show their old pixels.
  FlushDisplayCache();
  const double s = GetCacheScale();
  const bool printer = IsPrinter(dc);
  if (displayBitmap_ && !printer &&
      (writing_ || (s >= zoomX && s >= zoomY && (GetBitCount() == 1 || !noCache)))) {
    DrawCachedBitmap(dc, displayBitmap_.get(), dest, ScaleRect(src, s), rop, mode);
    return 1;
  }
  // During a write the tiles are not read for drawing; without a usable display bitmap nothing is
  // drawn, and the caller is still told 1.
  if (writing_) return 1;
  DrawTiles(dc, src, dest, rop, zoomX, zoomY, mode, UsesTileCache(dc, src, dest, zoomX, zoomY, noCache), false);
  return 1;
}

// Takes src in the coordinates of the mirrored view and turns it into stored columns. In an image
// 100 wide, columns 10 to 30 of the view are stored columns 70 to 90. Here noCache rules out the
// display bitmap at one bit per pixel too, except during a write.
int CDib::DrawZoomedMirrored(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                             int mode, int noCache) {
  FlushDisplayCache();
  const double s = GetCacheScale();
  if (displayBitmap_ && !IsPrinter(dc) && (writing_ || (s >= zoomX && s >= zoomY && !noCache))) {
    const bool turned = writing_ && (writeRotation_ == 90 || writeRotation_ == 270);
    const LONG full = turned ? height_ : width_;
    const RECT mirroredSrc{full - src.right, src.top, full - src.left, src.bottom};
    // The blit runs from the last pixel leftwards: a destination from 0 to 20 becomes 19 to -1, a
    // width of -20. Starting at 20 would shift the picture by one pixel.
    DrawCachedBitmap(dc, displayBitmap_.get(), RECT{dest.right - 1, dest.top, dest.left - 1, dest.bottom},
                     ScaleRect(mirroredSrc, s), rop, mode);
    return 1;
  }
  if (writing_) return 1;
  // UsesTileCache compares sizes only, so it can take src as given while the tiles need the
  // mirrored columns.
  const RECT mirroredSrc{width_ - src.right, src.top, width_ - src.left, src.bottom};
  DrawTiles(dc, mirroredSrc, dest, rop, zoomX, zoomY, mode, UsesTileCache(dc, src, dest, zoomX, zoomY, noCache),
            true);
  return 1;
}

// The reduced tile pictures serve moderate enlargement: both sides must grow, and the zoom may be
// at most 2.1 times the cache scale. With a scale of 0.8 the limit is 1.68, so a zoom of 1.5 uses
// the pictures and a zoom of 2 reads the tiles.
bool CDib::UsesTileCache(plat::HDC dc, const RECT& src, const RECT& dest, double zoomX, double zoomY,
                         int noCache) const {
  const double s = GetCacheScale();
  return src.right - src.left < dest.right - dest.left && src.bottom - src.top < dest.bottom - dest.top &&
         zoomX <= 2.1 * s && zoomY <= 2.1 * s && !IsPrinter(dc) && perTileCache_ && !tileBitmaps_.empty() &&
         !noCache;
}

// Walks the tiles that meet src, row by row, and gives each its share of dest. Each tile starts
// where the one before it ended, so there are no gaps or overlaps. When mirrored, the same columns
// are laid out from the right edge leftwards.
void CDib::DrawTiles(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                     int mode, bool fromCache, bool mirrored) {
  const LONG xStart = mirrored ? dest.right - 1 : dest.left;
  const LONG xEnd = mirrored ? dest.left - 1 : dest.right;
  const int direction = mirrored ? -1 : 1;
  // The first visible column is found once and remembered, so later rows skip the columns to its
  // left.
  int firstColumn = -1;
  int64_t rowsSoFar = 0;
  LONG bandTop = dest.top;
  for (int row = 0; row < tileRows_; ++row) {
    const CTile* first = GetTile(0, row);
    if (!first) break;
    const RECT band = first->GetRect();
    if (band.bottom <= src.top) continue;
    if (band.top >= src.bottom) break;
    // Edges come from the running total of source rows, not from a sum of rounded heights. With
    // tiles of 256 rows and a zoom of 0.4 the third edge comes from 768 x 0.4 = 307.2, so rounding
    // errors do not add up.
    rowsSoFar += std::min(band.bottom, src.bottom) - std::max(band.top, src.top);
    const LONG bandBottom =
        band.bottom >= src.bottom ? dest.bottom : dest.top + static_cast<LONG>(kernels::EdgeAt(zoomY, rowsSoFar));
    int64_t columnsSoFar = 0;
    LONG edge = xStart;
    for (int column = std::max(firstColumn, 0); column < tileColumns_; ++column) {
      CTile* tile = GetTile(column, row);
      if (!tile) break;
      const RECT r = tile->GetRect();
      if (r.right <= src.left) continue;
      if (r.left >= src.right) break;
      if (firstColumn < 0) firstColumn = column;
      columnsSoFar += std::min(r.right, src.right) - std::max(r.left, src.left);
      // The last tile ends exactly on the destination's edge, whatever the product would round to.
      const LONG next = r.right >= src.right
                            ? xEnd
                            : xStart + direction * static_cast<LONG>(kernels::EdgeAt(zoomX, columnsSoFar));
      // A tile that shrinks to no pixels is not drawn, but its columns stay in the total and so
      // move the next edge.
      if (next != edge && bandBottom > bandTop) {
        // The visible part is given in the tile's own coordinates: with src.left at 300, a tile
        // starting at 256 is drawn from its column 44.
        const RECT part{std::max(r.left, src.left) - r.left, std::max(r.top, src.top) - r.top,
                        std::min(r.right, src.right) - r.left, std::min(r.bottom, src.bottom) - r.top};
        const RECT to{edge, bandTop, next, bandBottom};
        const CStretchModeScope scope(dc, mode);
        // Tells DrawTile where the tile lies in the whole drawing, so that its resampling agrees
        // with its neighbours'. The origin may be negative, -44 for a tile at 256 with src.left at
        // 300. It is declared before the scope that points to it and so outlives the pointer.
        const TilePlacement placement{zoomX, zoomY, int64_t{r.left} - src.left, int64_t{r.top} - src.top};
        const CScopedPointer<TilePlacement> placed(placement_, &placement);
        // A tile without a cached picture falls back to its own pixels.
        if (!fromCache || !DrawTileFromCache(dc, tile, to, part, rop)) DrawTile(dc, tile, to, part, rop);
      }
      edge = next;
      if (r.right >= src.right) break;
    }
    bandTop = bandBottom;
    if (band.bottom >= src.bottom) break;
  }
}

// Builds a tile's reduced picture as one block, header first and pixels after it, in the form
// DrawTileFromCache hands to GDI. An empty block means that the picture could not be made.
std::vector<BYTE> CDib::GetScaledTileBitmap(CTile* tile) {
  const CBmpHeader* header = GetHeader();
  if (!tile || !header) return {};
  const RECT scaled = ScaleRect(tile->GetRect(), GetCacheScale());
  // A narrow tile can scale to nothing, so each side is kept at one pixel or more.
  const int width = std::max<int>(scaled.right - scaled.left, 1);
  const int height = std::max<int>(scaled.bottom - scaled.top, 1);
  const int64_t headerBytes = header->GetBlockSize();
  const int64_t stride = LineStrideFor(width);
  // A tile that was already loaded belongs to another user and must stay loaded; only an access
  // begun here is ended here.
  const bool load = !tile->IsLoaded();
  try {
    std::vector<BYTE> block(static_cast<size_t>(headerBytes + stride * height));
    if (load && !tile->BeginRead(0, 0)) return {};
    const bool reduced = ReduceTilePicture(*tile, block.data() + headerBytes, width, height);
    if (load) tile->EndAccess(1);
    if (!reduced) return {};
    header->CopyInfoTo(block.data(), width, height, BI_RGB, 0);
    return block;
  } catch (const std::bad_alloc&) {
    // The exception may come before or after BeginRead, so the tile is asked whether there is an
    // access to end.
    if (load && tile->IsLoaded()) tile->EndAccess(1);
    return {};
  }
}

// The display bitmap shows the whole image from its origin, so a tile's offset is its own left and
// top, at the same scale on both axes.
CDib::TilePlacement CDib::CachePlacement(const CTile& tile) const {
  const RECT r = tile.GetRect();
  const double s = GetCacheScale();
  return TilePlacement{s, s, r.left, r.top};
}

// Needs a loaded tile, since it reads the tile's buffer. The spans say which source pixels feed
// each output column and row; they follow from the tile's place in the whole image, so adjoining
// tiles are sampled on one common grid.
void CDib::ReduceTileForCache(CTile& tile, BYTE* out, int width, int height) {
  const TilePlacement p = CachePlacement(tile);
  const bool merge = MergesWhenReducing();
  const std::vector<kernels::Span> columns =
      kernels::MapWindow(p.zoomX, p.originX, 0, tile.GetWidth(), width, merge);
  const std::vector<kernels::Span> lines = kernels::MapWindow(p.zoomY, p.originY, 0, tile.GetRows(), height, merge);
  ResampleSpans(out, tile.GetBuffer(), tile.GetWidth(), tile.GetRows(), columns, lines, merge);
}

bool CDib::ReduceTilePicture(CTile& tile, BYTE* out, int width, int height) {
  ReduceTileForCache(tile, out, width, height);
  // A write or a turn has stored the inversion into the pixels already.
  if (outputInvert_ && !writing_ && !turning_) {
    const int64_t stride = LineStrideFor(width);
    // The inversion is done on the reduced rows, so the tile's own pixels stay as they are.
    for (int y = 0; y < height; ++y) tile.InvertLineInPlace(out + y * stride, width);
  }
  return true;
}

// Returns false when the tile has no cached picture, and the callers then use DrawTile.
bool CDib::DrawTileFromCache(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) {
  const int index = tile ? tile->GetBitmapIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tileBitmaps_.size() || tileBitmaps_[index].empty()) return false;
  const std::vector<BYTE>& block = tileBitmaps_[index];
  const double s = GetCacheScale();
  // The part's place in the picture is its place on the display bitmap less the tile's.
  const RECT t = tile->GetRect();
  auto at = [s](int64_t origin, LONG v) {
    return static_cast<LONG>(kernels::EdgeAt(s, origin + v) - kernels::EdgeAt(s, origin));
  };
  // Differences of edges keep the part in step with the display bitmap. At a scale of 0.5, column
  // 10 of a tile at 256 is the edge of 266 less the edge of 256, or 133 - 128 = 5.
  RECT from{at(t.left, src.left), at(t.top, src.top), at(t.left, src.right), at(t.top, src.bottom)};
  // An empty src stands for the whole picture, which DrawTileIntoCache uses.
  if (IsEmpty(src)) {
    from = ScaleRect(tile->GetRect(), s);
    from = RECT{0, 0, from.right - from.left, from.bottom - from.top};
  }
  const auto* info = reinterpret_cast<const BITMAPINFO*>(block.data());
  // The pixels start right after the header block, whose size comes from the image's header. The
  // bitmap is converted to the device's format here and lives for this one drawing.
  const plat::UniqueBitmap bitmap(plat::CreateDIBitmap(dc, &info->bmiHeader, plat::CBM_INIT,
                                                       block.data() + GetHeader()->GetBlockSize(), info,
                                                       plat::DIB_RGB_COLORS));
  const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  if (!bitmap || !memory) return true;
  {
    const plat::CSelectBitmap selected(memory.get(), bitmap.get());
    plat::StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory.get(), from.left,
                     from.top, from.right - from.left, from.bottom - from.top, rop);
  }
  return true;
}

// The common way in: empty rectangles draw nothing and return 0, and the kind of device picks the
// branch. A destination with reversed edges is not empty and goes through.
int CDib::Draw(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int option) {
  if (IsEmpty(src) || IsEmpty(dest)) return 0;
  if (IsPrinter(dc)) return DrawToPrinter(dc, src, dest, rop, stretchMode_, option);
  return DrawToScreen(dc, src, dest, rop, stretchMode_, option);
}

int CDib::DrawAll(plat::HDC dc) {
  const RECT all{0, 0, width_, height_};
  return Draw(dc, all, all, plat::SRCCOPY, IsPrinter(dc) ? 1 : 0);
}

int CDib::DrawForPrint(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int option) {
  // Marks the drawing as part of printing until it ends, even by an exception. DrawImageToScreen
  // reads the mark to show a mirrored preview during a write.
  struct Printing {
    explicit Printing(int& flag) : flag_(flag) { flag_ = 1; }
    ~Printing() { flag_ = 0; }
    int& flag_;
  } printing(printing_);
  return Draw(dc, src, dest, rop, option);
}

// Draws from a kept thumbnail, which is made again only when it is stale or missing. Later changes
// of mirroring, and of inversion at depths other than 24 bits, are made up for while copying,
// without a new thumbnail.
int CDib::DrawThumbnail(plat::HDC dc, POINT position) {
  int result = 1;
  // A negative state never shown before has no thumbnail yet.
  if (thumbnailStale_ || !thumbnail_) {
    thumbnail_.reset();
    const int side = thumbnailSide_;
    // Fits the image into a square and centres it. With a side of 100 and an image of 400 x 200
    // the factor is 0.25, and the rectangle runs from 0 to 100 across and from 25 to 75 down.
    const double f = std::min(static_cast<double>(side) / width_, static_cast<double>(side) / height_);
    RECT r;
    r.left = side / 2 - static_cast<LONG>(f * width_ * 0.5);
    r.right = r.left + static_cast<LONG>(f * width_ + 0.5);
    r.top = side / 2 - static_cast<LONG>(f * height_ * 0.5);
    r.bottom = r.top + static_cast<LONG>(f * height_ + 0.5);
    // A very long image could round to no thickness: 1000 x 2 in a side of 64 is 0.128 pixels
    // high. One pixel keeps the bitmap valid.
    if (r.right == r.left) r.right = r.left + 1;
    if (r.bottom == r.top) r.bottom = r.top + 1;
    thumbnail_.reset(CreateCompatibleBitmap(r.right - r.left, r.bottom - r.top, dc));
    const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
    // The stale mark is untouched and the bitmap is dropped, so the next call tries again.
    if (!thumbnail_ || !memory) {
      thumbnail_.reset();
      return 0;
    }
    {
      const plat::CSelectBitmap selected(memory.get(), thumbnail_.get());
      result = Draw(memory.get(), RECT{0, 0, width_, height_}, RECT{0, 0, r.right - r.left, r.bottom - r.top},
                    plat::SRCCOPY, 0);
    }
    thumbnailRect_ = r;
    // These record the state in which the thumbnail was drawn; the copy below compares them with
    // the current one.
    thumbnailInvert_ = outputInvert_;
    thumbnailMirror_ = outputMirror_;
    thumbnailStale_ = 0;
  }
  const RECT& r = thumbnailRect_;
  const DWORD rop = GetBitCount() == 24 || thumbnailInvert_ == outputInvert_ ? plat::SRCCOPY : plat::NOTSRCCOPY;
  const bool mirror = thumbnailMirror_ != outputMirror_;
  const int width = r.right - r.left, height = r.bottom - r.top;
  const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  if (!memory) return result;
  const plat::CSelectBitmap selected(memory.get(), thumbnail_.get());
  // As in DrawZoomedMirrored, a mirrored copy starts at the last column and has a negative width.
  plat::StretchBlt(dc, position.x + (mirror ? r.right - 1 : r.left), position.y + r.top, mirror ? -width : width,
                   height, memory.get(), 0, 0, width, height, rop);
  return result;
}

// Sides under 10 are ignored. A new side merely marks the thumbnail, which is made at the next
// drawing.
void CDib::SetThumbnailSize(int side) {
  if (side < 10 || side == thumbnailSide_) return;
  thumbnailSide_ = side;
  thumbnailStale_ = 1;
}

// ---- what the depths share --------------------------------------------------------------------

std::string CDib::RebuildProgressLabel() {
  const std::string_view text = plat::LoadText(kRebuildLabelId);
  return text.empty() ? std::string(kRebuildLabel) : std::string(text);
}

// Only marks the tile; the redrawing waits for FlushDisplayCache, so several changes to a tile
// between two drawings cost one update.
int CDib::UpdateTileBitmap(CTile* tile) {
  if (!tile) return 0;
  tile->SetDisplayStale(true);
  displayStale_ = 1;
  return 1;
}

// Renews the tile's reduced picture first and then draws the display bitmap from it, so both show
// the same pixels. A null target means that there are pictures to renew but no display bitmap.
void CDib::DrawTileIntoCache(plat::HDC target, CTile* tile) {
  const int index = tile->GetBitmapIndex();
  if (perTileCache_ && index >= 0 && static_cast<size_t>(index) < tileBitmaps_.size())
    tileBitmaps_[index] = GetScaledTileBitmap(tile);
  if (!target) return;
  RECT dest = ScaleRect(tile->GetRect(), GetCacheScale());
  // At least one pixel is drawn each way, so a tile that scales to nothing still leaves a trace.
  dest.right = std::max(dest.right, dest.left + 1);
  dest.bottom = std::max(dest.bottom, dest.top + 1);
  if (DrawTileFromCache(target, tile, dest, RECT{0, 0, 0, 0}, plat::SRCCOPY)) return;
  // Without a cached picture the tile is reduced directly, with the placement that the cached one
  // would have used.
  const TilePlacement placement = CachePlacement(*tile);
  const CScopedPointer<TilePlacement> placed(placement_, &placement);
  DrawTile(target, tile, dest, RECT{0, 0, tile->GetWidth(), tile->GetRows()}, plat::SRCCOPY);
}

// Brings marked tiles up to date before a drawing reads the cache, and leaves unmarked ones alone.
void CDib::FlushDisplayCache() {
  if (!displayStale_) return;
  // An open write keeps the display bitmap selected into its own context.
  plat::UniqueDC own;
  std::unique_ptr<plat::CSelectBitmap> selected;
  plat::HDC target = nullptr;
  if (displayBitmap_) {
    if (memoryDC_ && displayBitmap_->SelectedInto() == memoryDC_.get()) {
      target = memoryDC_.get();
    } else {
      own.reset(plat::CreateCompatibleDC(nullptr));
      // Leaving here keeps displayStale_ set, so the next drawing tries again.
      if (!own) return;
      selected = std::make_unique<plat::CSelectBitmap>(own.get(), displayBitmap_.get());
      if (!selected->Selected()) return;
      target = own.get();
    }
  }
  // The image's mark is cleared before the loop and set again at the end if a tile had to be left.
  displayStale_ = 0;
  const bool pictures = perTileCache_ && !tileBitmaps_.empty();
  std::unique_ptr<CStretchModeScope> scope;
  if (target) scope = std::make_unique<CStretchModeScope>(target, stretchMode_);
  bool left = false;
  for (const std::unique_ptr<CTile>& tile : grid_) {
    if (!tile || !tile->IsDisplayStale()) continue;
    // A tile with a read rotation set keeps its mark and is looked at again in the next flush.
    if (tile->GetReadRotation() != 0) {
      left = true;
      continue;
    }
    try {
      // With neither a display bitmap nor tile pictures there is nothing to renew, and the mark is
      // simply cleared.
      if (target || pictures) DrawTileIntoCache(target, tile.get());
      tile->SetDisplayStale(false);
    } catch (const std::bad_alloc&) {
      // The cache is only a picture: the tile is tried again at the next drawing.
      left = true;
    }
  }
  if (left) displayStale_ = 1;
}

// Returns reduced pixel rows without a header, in a buffer with room for one row beyond
// reduced.cy. Unusable sizes and lack of memory give an empty vector.
std::vector<BYTE> CDib::MakeReducedBits(const BITMAPINFOHEADER& size, const BYTE* pixels, SIZE reduced, int) {
  if (!pixels || reduced.cx <= 0 || reduced.cy <= 0 || size.biWidth <= 0 || size.biHeight == 0) return {};
  try {
    std::vector<BYTE> out(static_cast<size_t>(int64_t{LineStrideFor(reduced.cx)} * (reduced.cy + 1)));
    ResampleBlock(out.data(), reduced.cx, reduced.cy, pixels, size.biWidth, std::abs(size.biHeight));
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Composes the view in an off-screen picture and copies it to the screen in one step, so partial
// drawing is not seen. pictureRop applies between the image and the picture, rop between the
// picture and the screen.
int CDib::DrawImageToScreen(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option,
                            DWORD pictureRop, bool rebuild) {
  const bool turned = writing_ && (writeRotation_ == 90 || writeRotation_ == 270);
  // While a write turns the image by a quarter, the display bitmap has its sides exchanged, so src
  // is clipped against the exchanged size.
  const RECT image{0, 0, turned ? height_ : width_, turned ? width_ : height_};
  const RECT S = Normalised(src), D = Normalised(dest);
  const RECT V = Intersection(S, image);
  if (IsEmpty(V) || grid_.empty() || IsEmpty(S) || IsEmpty(D)) {
    plat::FillRect(dc, &D, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
    return 1;
  }
  const int dw = D.right - D.left, dh = D.bottom - D.top;
  // The zoom comes from the requested source, not from its clipped part, so scrolling past the
  // image's edge does not change the scale. A source of 200 columns on 400 pixels has zoom 2; if
  // the image has only 100 columns, it fills 200 pixels and the rest is background.
  const double zx = static_cast<double>(dw) / (S.right - S.left);
  const double zy = static_cast<double>(dh) / (S.bottom - S.top);
  const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  const plat::UniqueBitmap picture(plat::CreateCompatibleBitmap(dc, dw, dh));
  if (!memory || !picture) return 0;
  int result = 0;
  {
    const plat::CSelectBitmap selected(memory.get(), picture.get());
    RECT place;
    place.left = HalfUp(zx * (V.left - S.left));
    place.right = place.left + HalfUp(zx * (V.right - V.left));
    place.top = HalfUp(zy * (V.top - S.top));
    place.bottom = place.top + HalfUp(zy * (V.bottom - V.top));
    // The background is painted only when the image leaves part of the picture free.
    if (place.left > 0 || place.top > 0 || place.right < dw || place.bottom < dh) {
      const RECT all{0, 0, dw, dh};
      plat::FillRect(memory.get(), &all, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
    }
    // The picture's initial content is undefined, so the image's area starts out white, which also
    // shows wherever no tile is drawn.
    plat::FillRect(memory.get(), &place, RGB(0xFF, 0xFF, 0xFF));
    // The display bitmap is made on demand, before the drawing below asks for it; the thumbnail is
    // marked to be made again along with it.
    if (rebuild && !displayBitmap_) {
      RebuildNegativeBitmaps(dc);
      thumbnailStale_ = 1;
    }
    // A print preview of a mirrored image shows it mirrored even while it is being written.
    const bool mirrored = outputMirror_ && (!writing_ || printing_);
    result = mirrored ? DrawZoomedMirrored(memory.get(), V, place, pictureRop, zx, zy, mode, option)
                      : DrawZoomed(memory.get(), V, place, pictureRop, zx, zy, mode, option);
  }
  if (result == 1) {
    const plat::CSelectBitmap selected(memory.get(), picture.get());
    plat::BitBlt(dc, D.left, D.top, dw, dh, memory.get(), 0, 0, rop);
  } else {
    plat::FillRect(dc, &D, RGB(0xFF, 0xFF, 0xFF));
  }
  return result;
}

// Sends the image to the printer in bands through StretchDIBits where the device has it, otherwise
// through the zoomed drawing. Returns 0 for a device without the needed bitmap operations and
// throws std::bad_alloc when the image cannot be cropped or read.
int CDib::DrawImageToPrinter(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, int mode, int option,
                             DWORD zoomRop) {
  const RECT image{0, 0, width_, height_};
  const RECT S = Normalised(src), D = Normalised(dest);
  const RECT V = Intersection(S, image);
  if (IsEmpty(V) || grid_.empty() || IsEmpty(S) || IsEmpty(D)) {
    plat::FillRect(dc, &D, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
    return 1;
  }
  const double zx = static_cast<double>(D.right - D.left) / (S.right - S.left);
  const double zy = static_cast<double>(D.bottom - D.top) / (S.bottom - S.top);
  RECT place;
  place.left = D.left + HalfUp(zx * (V.left - S.left));
  place.right = place.left + HalfUp(zx * (V.right - V.left));
  place.top = D.top + HalfUp(zy * (V.top - S.top));
  place.bottom = place.top + HalfUp(zy * (V.bottom - V.top));
  const int caps = plat::GetDeviceCaps(dc, plat::RASTERCAPS);
  if (!(caps & plat::RC_BITMAP64)) return 0;
  if (!(caps & plat::RC_STRETCHDIB)) {
    if (!(caps & plat::RC_STRETCHBLT)) return 0;
    return outputMirror_ ? DrawZoomedMirrored(dc, V, place, zoomRop, zx, zy, mode, option)
                         : DrawZoomed(dc, V, place, zoomRop, zx, zy, mode, option);
  }
  // Bands of 512 lines, so that at most one band of the page is held at a time.
  constexpr int kBand = 512;
  std::unique_ptr<CDib> cropped;
  CDib* source = this;
  // ReadLines delivers full rows from the start of the image, so a partial view is cropped to an
  // image of its own first.
  if (V.left != 0 || V.top != 0 || V.right != width_ || V.bottom != height_) {
    cropped = Crop(V, nullptr);
    if (!cropped) throw std::bad_alloc();
    source = cropped.get();
  }
  const CBmpHeader* header = source->GetHeader();
  if (!header) throw std::bad_alloc();
  std::vector<BYTE> info(static_cast<size_t>(header->GetBlockSize()));
  header->CopyInfoTo(info.data(), source->GetWidth(), kBand, BI_RGB, 0);
  auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(info.data());
  const int64_t stride = source->GetLineStride();
  std::vector<BYTE> band(static_cast<size_t>(stride * kBand));
  // Every way out after this point, other than an exception from a call in the loop, ends the
  // access: with 0 when reading fails and with 1 at the end.
  if (!source->BeginAccess(0, 0)) throw std::bad_alloc();
  const int lines = source->GetHeight();
  // The position is kept with its fraction, and top and bottom are both cut from it, so each band
  // begins on the row where the last one ended. With a zoom of 1.3 a band is 665.6 high: the first
  // covers 0 to 665, the second 665 to 1331.
  double y = place.top;
  const double bandHeight = zy * kBand;
  for (int done = 0; done < lines;) {
    const int count = std::min(kBand, lines - done);
    if (source->ReadLines(band.data(), count) != count) {
      source->EndAccess(0);
      throw std::bad_alloc();
    }
    const bool last = done + count >= lines;
    // The last band reaches place.bottom exactly: at 1331.2 with the bottom at 1500 the height is
    // 169, and 1500.2 is cut to 1500.
    const double height = last ? place.bottom - std::trunc(y) : bandHeight;
    // The header was built for a full band, and the last one may be shorter: 1100 lines go as 512,
    // 512 and 76.
    bitmapInfo->bmiHeader.biHeight = count;
    const LONG top = static_cast<LONG>(std::trunc(y));
    const LONG bottom = static_cast<LONG>(std::trunc(y + height));
    {
      const CStretchModeScope scope(dc, mode);
      plat::StretchDIBits(dc, place.left, top, place.right - place.left, bottom - top, 0, 0, source->GetWidth(),
                          count, band.data(), bitmapInfo, plat::DIB_RGB_COLORS, rop);
    }
    y += height;
    done += count;
  }
  source->EndAccess(1);
  return 1;
}

// Draws part of one tile at any size, from its packed data, its plain pixels or its unpacked
// buffer, whichever comes cheapest. Returns 1 when it is drawn or has no size on the device, and 0
// when the request or the tile cannot be used.
int CDib::DrawTilePicture(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop,
                          const TileStyle& style) {
  CBmpHeader* header = GetHeader();
  if (!tile || !header) return 0;
  const int tw = tile->GetWidth(), th = tile->GetRows();
  if (src.left < 0 || src.right > tw || src.top < 0 || src.bottom > th || src.left >= src.right ||
      src.top >= src.bottom)
    return 0;
  // The normalised rectangle gives the sizes for resampling; the mirroring stays in dest, whose
  // signed width and height are used when drawing.
  const RECT D = Normalised(dest);
  const int dw = D.right - D.left, dh = D.bottom - D.top;
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw == 0 || dh == 0) return 1;
  // At one to one the pixels are drawn as they are; at any other size each destination pixel takes
  // the pixels the drawing as a whole puts on it, so that neighbouring tiles agree at their edges.
  const bool asIs = dw == sw && dh == sh;
  // Used when the tile is drawn on its own: the zoom comes from the two rectangles, and the
  // negative origin puts src's corner at the start of the window.
  const TilePlacement own{static_cast<double>(dw) / sw, static_cast<double>(dh) / sh, -int64_t{src.left},
                          -int64_t{src.top}};
  const TilePlacement& place = placement_ ? *placement_ : own;
  // The image's own reduction once the drawing shrinks enough, else the nearest pixel.
  const int64_t r = static_cast<int64_t>(std::max(place.zoomX, place.zoomY) * 1000);
  // Compares the larger zoom in thousandths. At 0.75 the value is 750, so a mono image may merge
  // pixels while other depths take the nearest one; at 0.5 both may merge.
  const bool merge = (style.mono ? r <= 999 : r < 720) && MergesWhenReducing();
  const int64_t stride = LineStrideFor(dw);
  // As many rows as fit in 8 MiB, and at least one. A row of 12000 bytes gives bands of 699 rows.
  // At one to one no picture is built, so there is no banding.
  const int bandRows = asIs ? dh : static_cast<int>(std::clamp<int64_t>(kMaxPictureBytes / stride, 1, dh));
  bool loaded = false;
  // Ends an access begun here and leaves one that the tile already had. Clearing the flag makes a
  // second call harmless.
  auto unload = [&]() {
    if (loaded) tile->EndAccess(1);
    loaded = false;
  };
  try {
    std::vector<BYTE> info(static_cast<size_t>(header->GetBlockSize()));
    std::vector<BYTE> work;
    const BYTE* pixels = nullptr;
    const CDibComp* block = tile->GetBlock();
    std::vector<kernels::Span> columns, lines;
    bool invert = false;
    // At one to one the run-length data go to GDI still packed, which spares unpacking the tile.
    // Compressed data need their byte count in the header.
    if (asIs && style.packed && !tile->IsLoaded() && tile->GetCodecId() == 2 && block && block->GetData()) {
      header->CopyInfoTo(info.data(), tw, th, BI_RLE8, static_cast<DWORD>(block->GetPackedSize()));
      pixels = block->GetData();
    } else {
      // Pixels kept as a plain copy are drawn from the block as they are.
      pixels = tile->PlainPixels();
      if (!pixels) {
        if (!tile->IsLoaded()) {
          if (!tile->BeginRead(0, 0)) return 0;
          loaded = true;
        }
        pixels = tile->GetBuffer();
      }
      // A write or a turn stores the inversion into the pixels before they are drawn.
      invert = style.invert && outputInvert_ && !writing_ && !turning_;
      // The spans are worked out once for the whole window; the bands below take slices of the
      // rows.
      if (!asIs) {
        columns = kernels::MapWindow(place.zoomX, place.originX, src.left, src.right, dw, merge);
        lines = kernels::MapWindow(place.zoomY, place.originY, src.top, src.bottom, dh, merge);
      } else if (invert) {
        // The inversion goes into a copy, since the pixels may be the tile's stored block and must
        // not change.
        const int64_t tileStride = LineStrideFor(tw);
        work.assign(static_cast<size_t>(tileStride * th), 0);
        for (int y = 0; y < th; ++y) tile->CopyLineInverted(work.data() + y * tileStride, pixels + y * tileStride, tw);
        pixels = work.data();
      }
      header->CopyInfoTo(info.data(), tw, th, BI_RGB, 0);
    }
    const int caps = plat::GetDeviceCaps(dc, plat::RASTERCAPS);
    // A memory context takes a same-size picture straight from the pixels: the bytes a compatible
    // bitmap's round trip gives, without making the bitmap of the whole tile.
    const bool stretchDib = !(caps & plat::RC_STRETCHBLT) ||
                            (asIs && (caps & plat::RC_STRETCHDIB) && plat::GetObjectType(dc) == plat::OBJ_MEMDC);
    // Draws s of `bits` (`height` rows, as the header now says) onto the destination rows from `top` on.
    auto draw = [&](const BYTE* bits, const RECT& s, int height, LONG top, int rows) {
      const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
      const int width = dest.right - dest.left;
      const int tall = dest.bottom >= dest.top ? rows : -rows;
      // With a tile of 256 rows, a part covering rows 0 to 100 from the top starts 156 rows above
      // the lower edge.
      if (stretchDib) {
        // The rows are bottom-up: the source is measured from the picture's lower edge.
        return plat::StretchDIBits(dc, dest.left, top, width, tall, s.left, height - s.bottom, s.right - s.left,
                                   s.bottom - s.top, bits, bitmapInfo, plat::DIB_RGB_COLORS, rop) != 0;
      }
      const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
      const plat::UniqueBitmap bitmap(plat::CreateDIBitmap(dc, &bitmapInfo->bmiHeader, plat::CBM_INIT, bits,
                                                           bitmapInfo, plat::DIB_RGB_COLORS));
      // Packed data that do not decode draw nothing.
      if (!memory || !bitmap) return false;
      const plat::CSelectBitmap selected(memory.get(), bitmap.get());
      plat::StretchBlt(dc, dest.left, top, width, tall, memory.get(), s.left, s.top, s.right - s.left,
                       s.bottom - s.top, rop);
      return true;
    };
    int result = 1;
    if (asIs) {
      if (!draw(pixels, src, th, dest.top, dh)) result = 0;
    } else {
      // The picture of the window, a band of rows at a time.
      for (int first = 0; first < dh && result; first += bandRows) {
        const int rows = std::min(bandRows, dh - first);
        // The slice still refers to rows of the whole tile, so the resampler gets all the tile's
        // pixels with each band, and bands join without a seam.
        const std::vector<kernels::Span> band(lines.begin() + first, lines.begin() + first + rows);
        work.assign(static_cast<size_t>(stride * rows), 0);
        ResampleSpans(work.data(), pixels, tw, th, columns, band, merge);
        if (invert)
          for (int y = 0; y < rows; ++y) tile->InvertLineInPlace(work.data() + y * stride, dw);
        // The header follows each band's row count, because the last band may be shorter.
        header->CopyInfoTo(info.data(), dw, rows, BI_RGB, 0);
        // In an upside-down destination the bands climb from dest.top, matching the negative
        // height that draw passes on.
        const LONG top = dest.bottom >= dest.top ? dest.top + first : dest.top - first;
        if (!draw(work.data(), RECT{0, 0, dw, rows}, rows, top, rows)) result = 0;
      }
    }
    // Comes after the last drawing, because pixels may point into the buffer that this access
    // holds.
    unload();
    return result;
  } catch (const std::bad_alloc&) {
    unload();
    // The mono style passes a lack of memory on to its caller; the others report it as 0.
    if (style.mono) throw;
    return 0;
  }
}

// Makes the display bitmap anew and draws every tile into it, renewing the reduced pictures on the
// way. If the bitmap cannot be made it returns quietly, and drawing then works from the tiles.
void CDib::RebuildAllBitmaps(plat::HDC dc) {
  if (!RebuildDisplayBitmap(dc)) return;
  try {
    // One empty block for each place in the grid; an empty block makes DrawTileFromCache decline,
    // so a picture that fails leaves its tile to DrawTile.
    if (perTileCache_) tileBitmaps_.assign(static_cast<size_t>(tileColumns_) * tileRows_, {});
    const plat::UniqueDC screen(dc ? nullptr : plat::GetDC(nullptr));
    const plat::UniqueDC memory(plat::CreateCompatibleDC(dc ? dc : screen.get()));
    if (!memory) throw std::bad_alloc();
    const double s = GetCacheScale();
    const int count = static_cast<int>(grid_.size());
    plat::CProgressBar progress(RebuildProgressLabel(), 100, count, false);
    // During an open write the new bitmap already sits in the write's context.
    const bool inWrite = memoryDC_ && displayBitmap_->SelectedInto() == memoryDC_.get();
    const plat::HDC target = inWrite ? memoryDC_.get() : memory.get();
    std::unique_ptr<plat::CSelectBitmap> selected;
    // Outside a write the bitmap is selected here for the length of the loop. In a write it is
    // already held by the write's context, which then serves as the target.
    if (!inWrite) {
      selected = std::make_unique<plat::CSelectBitmap>(memory.get(), displayBitmap_.get());
      if (!selected->Selected()) throw std::bad_alloc();
    }
    const CStretchModeScope scope(target, stretchMode_);
    for (const std::unique_ptr<CTile>& tile : grid_) {
      if (!tile) continue;
      const int index = tile->GetBitmapIndex();
      if (perTileCache_ && index >= 0 && static_cast<size_t>(index) < tileBitmaps_.size())
        tileBitmaps_[index] = GetScaledTileBitmap(tile.get());
      const RECT dest = ScaleRect(tile->GetRect(), s);
      const RECT whole{0, 0, tile->GetWidth(), tile->GetRows()};
      if (!DrawTileFromCache(target, tile.get(), dest, whole, plat::SRCCOPY)) {
        const TilePlacement placement = CachePlacement(*tile);
        const CScopedPointer<TilePlacement> placed(placement_, &placement);
        DrawTile(target, tile.get(), dest, whole, plat::SRCCOPY);
      }
      // The tile has just been drawn from its current pixels, so the next flush can pass it by.
      tile->SetDisplayStale(false);
      progress.StepIt();
    }
    displayStale_ = 0;
  } catch (...) {
    // A half-filled cache would be taken for a finished one, so both parts are dropped before the
    // exception goes on; later drawings then read the tiles. The local selection has already ended
    // when this runs, so the bitmap can be deleted.
    tileBitmaps_.clear();
    DeleteBitmap(displayBitmap_);
    throw;
  }
}

}  // namespace img
