// The image base class's display cache and the drawing choices built on it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/Dib.h"
#include "image/Tile.h"

namespace img {

namespace {

constexpr double kMinScale = 1.0 / 16;
constexpr int kMaxCacheSide = 8192;

bool IsPrinter(plat::HDC dc) { return plat::GetDeviceCaps(dc, plat::TECHNOLOGY) == plat::DT_RASPRINTER; }

bool IsEmpty(const RECT& r) { return r.right == r.left || r.bottom == r.top; }

// Puts a context's stretch mode back when the drawing ends, however it ends.
class CStretchModeScope {
 public:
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

}  // namespace

double CDib::GetCacheScale() const {
  double s = std::clamp(static_cast<double>(cacheNumerator_) / cacheDenominator_, kMinScale, 1.0);
  if (s * cacheDenominator_ > kMaxCacheSide) s = static_cast<double>(kMaxCacheSide) / cacheDenominator_;
  return s;
}

void CDib::SetCacheRatio(int width, int height) {
  const int screenWidth = std::max(plat::GetSystemMetrics(plat::SM_CXSCREEN) + GetDisplayCacheMargin(), 1);
  const int screenHeight = std::max(plat::GetSystemMetrics(plat::SM_CYSCREEN) + GetDisplayCacheMargin(), 1);
  const double hs = std::clamp(static_cast<double>(screenWidth) / width, kMinScale, 1.0);
  const double vs = std::clamp(static_cast<double>(screenHeight) / height, kMinScale, 1.0);
  bool byHeight = hs > vs;
  if (vs * height > kMaxCacheSide)
    byHeight = true;
  else if (hs * width > kMaxCacheSide)
    byHeight = false;
  cacheDenominator_ = byHeight ? height : width;
  cacheNumerator_ = byHeight ? screenHeight : screenWidth;
}

plat::HBITMAP CDib::CreateCompatibleBitmap(int width, int height, plat::HDC dc) {
  if (dc) return plat::CreateCompatibleBitmap(dc, width, height);
  const plat::UniqueDC desktop(plat::GetDC(nullptr));
  return desktop ? plat::CreateCompatibleBitmap(desktop.get(), width, height) : nullptr;
}

int CDib::RebuildDisplayBitmap(plat::HDC dc) {
  displayBitmap_.reset();
  const bool turned = writing_ && (writeRotation_ == 90 || writeRotation_ == 270);
  const int width = turned ? height_ : width_;
  const int height = turned ? width_ : height_;
  SetCacheRatio(width, height);
  for (int attempt = 0; attempt < 2 && !displayBitmap_; ++attempt) {
    if (attempt) cacheDenominator_ = cacheDenominator_ * 2 + 2;
    const double s = GetCacheScale();
    displayBitmap_.reset(CreateCompatibleBitmap(std::max(static_cast<int>(s * width), 1),
                                                std::max(static_cast<int>(s * height), 1), dc));
  }
  if (!displayBitmap_) return 0;
  const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  if (!memory) return 1;
  const plat::CSelectBitmap selected(memory.get(), displayBitmap_.get());
  const RECT all{0, 0, displayBitmap_->Width(), displayBitmap_->Height()};
  plat::FillRect(memory.get(), &all, RGB(0xFF, 0xFF, 0xFF));
  return 1;
}

std::vector<BYTE> CDib::CopyNegativeDib(const std::vector<BYTE>& block) {
  const CBmpHeader* header = GetHeader();
  if (!header || block.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER info;
  std::memcpy(&info, block.data(), sizeof info);
  const uint64_t headerBytes = static_cast<uint64_t>(header->GetBlockSize());
  const uint64_t pixelBytes = static_cast<uint64_t>(LineStrideFor(info.biWidth)) * std::abs(info.biHeight);
  // A block shorter than its header says is not inverted past its end.
  if (info.biWidth <= 0 || headerBytes + pixelBytes > block.size()) return {};
  try {
    std::vector<BYTE> negative(block.size());
    std::memcpy(negative.data(), block.data(), headerBytes);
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

int CDib::DrawCachedBitmap(plat::HDC dc, plat::HBITMAP bitmap, const RECT& dest, const RECT& src, DWORD rop,
                           int mode) {
  const int destWidth = dest.right - dest.left, destHeight = dest.bottom - dest.top;
  const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
  const bool stretched = destWidth != srcWidth || destHeight != srcHeight;
  const int caps = plat::GetDeviceCaps(dc, plat::RASTERCAPS);
  if (!(caps & (stretched ? plat::RC_STRETCHBLT : plat::RC_BITBLT))) return 0;
  // The display bitmap of an open write stays selected into the image's own memory context.
  plat::UniqueDC memory;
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

int CDib::DrawZoomed(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                     int mode, int noCache) {
  const double s = GetCacheScale();
  const bool printer = IsPrinter(dc);
  if (displayBitmap_ && !printer &&
      (writing_ || (s >= zoomX && s >= zoomY && (GetBitCount() == 1 || !noCache)))) {
    DrawCachedBitmap(dc, displayBitmap_.get(), dest, ScaleRect(src, s), rop, mode);
    return 1;
  }
  if (writing_) return 1;
  DrawTiles(dc, src, dest, rop, zoomX, zoomY, mode, UsesTileCache(dc, src, dest, zoomX, zoomY, noCache), false);
  return 1;
}

int CDib::DrawZoomedMirrored(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                             int mode, int noCache) {
  const double s = GetCacheScale();
  if (displayBitmap_ && !IsPrinter(dc) && (writing_ || (s >= zoomX && s >= zoomY && !noCache))) {
    const bool turned = writing_ && (writeRotation_ == 90 || writeRotation_ == 270);
    const LONG full = turned ? height_ : width_;
    const RECT mirroredSrc{full - src.right, src.top, full - src.left, src.bottom};
    DrawCachedBitmap(dc, displayBitmap_.get(), RECT{dest.right - 1, dest.top, dest.left - 1, dest.bottom},
                     ScaleRect(mirroredSrc, s), rop, mode);
    return 1;
  }
  if (writing_) return 1;
  const RECT mirroredSrc{width_ - src.right, src.top, width_ - src.left, src.bottom};
  DrawTiles(dc, mirroredSrc, dest, rop, zoomX, zoomY, mode, UsesTileCache(dc, src, dest, zoomX, zoomY, noCache),
            true);
  return 1;
}

bool CDib::UsesTileCache(plat::HDC dc, const RECT& src, const RECT& dest, double zoomX, double zoomY,
                         int noCache) const {
  const double s = GetCacheScale();
  return src.right - src.left < dest.right - dest.left && src.bottom - src.top < dest.bottom - dest.top &&
         zoomX <= 2.1 * s && zoomY <= 2.1 * s && !IsPrinter(dc) && perTileCache_ && !tileBitmaps_.empty() &&
         !noCache;
}

void CDib::DrawTiles(plat::HDC dc, const RECT& src, const RECT& dest, DWORD rop, double zoomX, double zoomY,
                     int mode, bool fromCache, bool mirrored) {
  const LONG xStart = mirrored ? dest.right - 1 : dest.left;
  const LONG xEnd = mirrored ? dest.left - 1 : dest.right;
  const int direction = mirrored ? -1 : 1;
  int firstColumn = -1;
  int64_t rowsSoFar = 0;
  LONG bandTop = dest.top;
  for (int row = 0; row < tileRows_; ++row) {
    const CTile* first = GetTile(0, row);
    if (!first) break;
    const RECT band = first->GetRect();
    if (band.bottom <= src.top) continue;
    if (band.top >= src.bottom) break;
    rowsSoFar += std::min(band.bottom, src.bottom) - std::max(band.top, src.top);
    const LONG bandBottom =
        band.bottom >= src.bottom ? dest.bottom : dest.top + static_cast<LONG>(zoomY * static_cast<double>(rowsSoFar));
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
      const LONG next = r.right >= src.right
                            ? xEnd
                            : xStart + direction * static_cast<LONG>(zoomX * static_cast<double>(columnsSoFar));
      if (next != edge && bandBottom > bandTop) {
        const RECT part{std::max(r.left, src.left) - r.left, std::max(r.top, src.top) - r.top,
                        std::min(r.right, src.right) - r.left, std::min(r.bottom, src.bottom) - r.top};
        const RECT to{edge, bandTop, next, bandBottom};
        const CStretchModeScope scope(dc, mode);
        if (!fromCache || !DrawTileFromCache(dc, tile, to, part, rop)) DrawTile(dc, tile, to, part, rop);
      }
      edge = next;
      if (r.right >= src.right) break;
    }
    bandTop = bandBottom;
    if (band.bottom >= src.bottom) break;
  }
}

std::vector<BYTE> CDib::GetScaledTileBitmap(CTile* tile) {
  const CBmpHeader* header = GetHeader();
  if (!tile || !header) return {};
  const RECT scaled = ScaleRect(tile->GetRect(), GetCacheScale());
  const int width = std::max<int>(scaled.right - scaled.left, 1);
  const int height = std::max<int>(scaled.bottom - scaled.top, 1);
  const int64_t headerBytes = header->GetBlockSize();
  const int64_t stride = LineStrideFor(width);
  const bool load = !tile->IsLoaded();
  try {
    std::vector<BYTE> block(static_cast<size_t>(headerBytes + stride * height));
    if (load && !tile->BeginRead(0, 0)) return {};
    ResampleBlock(block.data() + headerBytes, width, height, tile->GetBuffer(), tile->GetWidth(), tile->GetRows());
    if (outputInvert_ && !writing_)
      for (int y = 0; y < height; ++y) tile->InvertLineInPlace(block.data() + headerBytes + y * stride, width);
    header->CopyInfoTo(block.data(), width, height, BI_RGB, 0);
    if (load) tile->EndAccess(1);
    return block;
  } catch (const std::bad_alloc&) {
    if (load && tile->IsLoaded()) tile->EndAccess(1);
    return {};
  }
}

bool CDib::DrawTileFromCache(plat::HDC dc, CTile* tile, const RECT& dest, const RECT& src, DWORD rop) {
  const int index = tile ? tile->GetBitmapIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tileBitmaps_.size() || tileBitmaps_[index].empty()) return false;
  const std::vector<BYTE>& block = tileBitmaps_[index];
  const double s = GetCacheScale();
  RECT from = ScaleRect(src, s);
  if (IsEmpty(src)) {
    from = ScaleRect(tile->GetRect(), s);
    from = RECT{0, 0, from.right - from.left, from.bottom - from.top};
  }
  const auto* info = reinterpret_cast<const BITMAPINFO*>(block.data());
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
  struct Printing {
    explicit Printing(int& flag) : flag_(flag) { flag_ = 1; }
    ~Printing() { flag_ = 0; }
    int& flag_;
  } printing(printing_);
  return Draw(dc, src, dest, rop, option);
}

int CDib::DrawThumbnail(plat::HDC dc, POINT position) {
  int result = 1;
  if (thumbnailStale_) {
    thumbnail_.reset();
    const int side = thumbnailSide_;
    const double f = std::min(static_cast<double>(side) / width_, static_cast<double>(side) / height_);
    RECT r;
    r.left = side / 2 - static_cast<LONG>(f * width_ * 0.5);
    r.right = r.left + static_cast<LONG>(f * width_ + 0.5);
    r.top = side / 2 - static_cast<LONG>(f * height_ * 0.5);
    r.bottom = r.top + static_cast<LONG>(f * height_ + 0.5);
    if (r.right == r.left) r.right = r.left + 1;
    if (r.bottom == r.top) r.bottom = r.top + 1;
    thumbnail_.reset(CreateCompatibleBitmap(r.right - r.left, r.bottom - r.top, dc));
    const plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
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
  plat::StretchBlt(dc, position.x + (mirror ? r.right - 1 : r.left), position.y + r.top, mirror ? -width : width,
                   height, memory.get(), 0, 0, width, height, rop);
  return result;
}

void CDib::SetThumbnailSize(int side) {
  if (side < 10 || side == thumbnailSide_) return;
  thumbnailSide_ = side;
  thumbnailStale_ = 1;
}

}  // namespace img
