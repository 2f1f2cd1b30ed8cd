#include "image/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "image/ImageSettings.h"
#include "image/Tile.h"
#include "platform/core/ProgressBar.h"

namespace img {

namespace {

int g_displayCacheMargin = 0;

bool IsQuarterTurn(int angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }

bool Turned(int angle) { return angle == 90 || angle == 270; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Cubic convolution kernel with a = -1.
double CubicKernel(double t) {
  if (t < 0) t = -t;
  if (t < 1) return t * t * t - 2 * t * t + 1;
  if (t < 2) return (t - 2) * (t - 2) * (1 - t);
  return 0;
}

std::vector<int> BuildBicubicWeights() {
  std::vector<int> table(513 * 513);
  for (int i = 0; i <= 512; ++i) {
    const double ki = CubicKernel(i / 256.0);
    for (int j = 0; j <= 512; ++j) table[i * 513 + j] = static_cast<int>(std::trunc(ki * CubicKernel(j / 256.0) * 256.0));
  }
  return table;
}

}  // namespace

CDib::CDib() : options_(CImageSettings::GetOptions()) {}

CDib::~CDib() = default;

const int* CDib::GetBicubicWeights() {
  static const std::vector<int> table = BuildBicubicWeights();
  return table.data();
}

int CDib::SetWorkFileLocation(const char* folder, const char* prefix) {
  return CImageSettings::SetWorkFileLocation(folder, prefix);
}

void CDib::SetDisplayCacheMargin(int pixels) { g_displayCacheMargin = pixels; }

int CDib::GetDisplayCacheMargin() { return g_displayCacheMargin; }

int CDib::LineBytesFor(int pixels) const { return prototype_->GetLineBytes(pixels); }

int CDib::LineStrideFor(int pixels) const { return static_cast<int>(prototype_->GetLineStride(pixels)); }

CTile* CDib::GetTile(int column, int row) const {
  if (column < 0 || row < 0 || column >= tileColumns_ || row >= tileRows_ || grid_.empty()) return nullptr;
  return grid_[static_cast<size_t>(row) * tileColumns_ + column].get();
}

// ---- colours -----------------------------------------------------------------------------------

int CDib::ColorToValue(COLORREF color) {
  CBmpHeader* header = GetHeader();
  if (!header || header->GetColorCount() == 0)
    return static_cast<int>(GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color));
  const RGBQUAD* pal = header->GetPalette();
  if (!pal) return -1;
  int best = 20'000'000;
  int found = -1;
  for (int i = 0; i < header->GetColorCount(); ++i) {
    const int dr = pal[i].rgbRed - GetRValue(color);
    const int dg = pal[i].rgbGreen - GetGValue(color);
    const int db = pal[i].rgbBlue - GetBValue(color);
    const int d = dr * dr + dg * dg + db * db;
    if (d == 0) return i;
    if (d < best) best = d, found = i;
  }
  return found;
}

COLORREF CDib::ValueToColor(int index) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette() || index < 0 || index >= header->GetColorCount()) return kNoColor;
  const RGBQUAD& q = header->GetPalette()[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

int CDib::GetForeValue() { return foreValue_; }

int CDib::SetForeValue(int value) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette() || value < 0 || value >= header->GetColorCount()) return -1;
  return std::exchange(foreValue_, value);
}

COLORREF CDib::GetForeColor() { return ValueToColor(GetForeValue()); }

int CDib::SetForeColor(COLORREF color) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette()) return -1;
  for (int i = 0; i < header->GetColorCount(); ++i)
    if (ValueToColor(i) == color) return SetForeValue(i);
  return -1;
}

int CDib::ToggleNegative() {
  FlushDisplayCache();
  outputInvert_ = !outputInvert_;
  return std::exchange(negative_, !negative_);
}

int CDib::ToggleMirror() {
  outputMirror_ = !outputMirror_;
  return std::exchange(mirrored_, !mirrored_);
}

int CDib::GetPalette(RGBQUAD* buffer) {
  CBmpHeader* header = GetHeader();
  if (!buffer || !header || !header->GetPalette()) return 0;
  std::memcpy(buffer, header->GetPalette(), static_cast<size_t>(header->GetPaletteSize()));
  return 1;
}

void CDib::SetReductionMode(int mode) {
  // Marked tiles are drawn with the reduction they were written under.
  FlushDisplayCache();
  reductionMode_ = mode == 0 ? reductionModeDefault_ : mode;
}

int CDib::CompareColorTolerance(COLORREF a, COLORREF b, int tolerance) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((b >> shift) & 0xFF) - static_cast<int>((a >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return -1;
    sum += d < 0 ? -d : d;
  }
  return sum;
}

RECT CDib::ScaleRect(const RECT& rect, double factor) {
  auto scale = [factor](LONG v) { return static_cast<LONG>(std::trunc(v * factor)); };
  return RECT{scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom)};
}

// ---- geometry ----------------------------------------------------------------------------------

POINT CDib::GetTileIndexAt(POINT p) const {
  if (p.x < 0 || p.x > width_ || p.y < 0 || p.y > height_) return POINT{-1, -1};
  if (!tileBounds_.empty()) {
    POINT r{tileColumns_, tileRows_};
    for (int i = 0; i < tileColumns_; ++i)
      if (tileBounds_[i].x > p.x) { r.x = i; break; }
    for (int i = 0; i < tileRows_; ++i)
      if (tileBounds_[i].y > p.y) { r.y = i; break; }
    return r;
  }
  if (!grid_.empty()) {
    POINT r{tileColumns_, tileRows_};
    for (int i = 0; i < tileColumns_; ++i) {
      const CTile* t = GetTile(i, 0);
      if (t && t->GetRect().left <= p.x && p.x < t->GetRect().right) { r.x = i; break; }
    }
    for (int i = 0; i < tileRows_; ++i) {
      const CTile* t = GetTile(0, i);
      if (t && t->GetRect().top <= p.y && p.y < t->GetRect().bottom) { r.y = i; break; }
    }
    return r;
  }
  return POINT{p.x / kTileSize, p.y / kTileSize};
}

void CDib::BuildTileBounds() {
  const int n = std::max(tileColumns_, tileRows_);
  tileBounds_.assign(static_cast<size_t>(n), POINT{0, 0});
  for (int i = 0; i < n; ++i) {
    tileBounds_[i] = POINT{kTileSize * (i + 1), kTileSize * (i + 1)};
    if (!irregularTiles_) continue;
    if (const CTile* t = GetTile(i, 0)) tileBounds_[i].x = t->GetRect().right;
    if (const CTile* t = GetTile(0, i)) tileBounds_[i].y = t->GetRect().bottom;
  }
}

int CDib::RotatePoint(int angle, POINT& p) const {
  if (p.x < 0 || p.x > width_ || p.y < 0 || p.y > height_) return 0;
  const POINT q = p;
  switch (angle) {
    case 90: p = POINT{q.y, width_ - q.x}; break;
    case 180: p = POINT{width_ - q.x, height_ - q.y}; break;
    case 270: p = POINT{height_ - q.y, q.x}; break;
    default: break;
  }
  return 1;
}

int CDib::RotateRect(int angle, RECT& rect) const {
  POINT a{rect.left, rect.top};
  POINT b{rect.right, rect.bottom};
  if (!RotatePoint(angle, a) || !RotatePoint(angle, b)) return 0;
  rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return 1;
}

// ---- creation and copies -----------------------------------------------------------------------

void CDib::DeleteTiles() {
  StopReadAhead();
  packer_.reset();
  header_.reset();
  grid_.clear();
  rowTiles_.clear();
  tileBounds_.clear();
  tileBitmaps_.clear();
  displayStale_ = 0;
}

int CDib::Create(int width, int height, const RGBQUAD*, int writeRotation, int negative, int mirrored,
                 int reductionMode, int perTileCache, int order) {
  if (width < 1 || height < 1 || !IsQuarterTurn(writeRotation)) return 0;
  if (reading_) {
    CloseRead();
    reading_ = 0;
  }
  DeleteTiles();
  width_ = width;
  height_ = height;
  writeRotation_ = writeRotation;
  negative_ = outputInvert_ = negative ? 1 : 0;
  mirrored_ = outputMirror_ = mirrored ? 1 : 0;
  tileColumns_ = (width + kTileSize - 1) / kTileSize;
  tileRows_ = (height + kTileSize - 1) / kTileSize;
  linesDone_ = 0;
  tileCounter_ = 0;
  perTileCache_ = perTileCache ? 1 : 0;
  if (perTileCache_) tileBitmaps_.resize(static_cast<size_t>(tileColumns_) * tileRows_);
  SetReductionMode(reductionMode);
  order_ = order ? 1 : 0;
  writing_ = 1;
  writeFailed_ = 0;
  irregularTiles_ = 0;
  // 64-bit: a long scan overflows 32 bits here long before its tiles do.
  const int64_t pixelBytes = static_cast<int64_t>(height) * LineStrideFor(width);
  largeImage_ = pixelBytes > largeImageThreshold_ && (options_ & CImageSettings::kUseWorkFiles) ? 1 : 0;
  return 1;
}

void CDib::AllocateGrid() {
  grid_.clear();
  grid_.resize(static_cast<size_t>(tileColumns_) * tileRows_);
  rowTiles_.clear();
  rowTiles_.resize(static_cast<size_t>(tileColumns_));
  BuildTileBounds();
  lineBytes_ = LineBytesFor(width_);
  lineStride_ = LineStrideFor(width_);
}

int CDib::ChooseCodec(int normal, int compressed) const {
  if (!largeImage_) return normal;
  return (options_ & CImageSettings::kCompressWorkFiles) ? compressed : 256;
}

int CDib::CopyTo(CDib& target, plat::CProgressBar* progress) {
  if (writing_ || !header_) return 0;
  // The copy takes the display bitmap as it is: it must hold every tile first.
  FlushDisplayCache();
  target.width_ = width_;
  target.height_ = height_;
  target.tileColumns_ = tileColumns_;
  target.tileRows_ = tileRows_;
  target.outputMirror_ = outputMirror_;
  target.outputInvert_ = outputInvert_;
  target.mirrored_ = mirrored_;
  target.negative_ = negative_;
  target.writeRotation_ = writeRotation_;
  target.lineStride_ = lineStride_;
  target.lineBytes_ = lineBytes_;
  target.stretchMode_ = stretchMode_;
  target.tileSize_ = tileSize_;
  target.irregularTiles_ = irregularTiles_;
  target.perTileCache_ = perTileCache_;
  target.foreValue_ = foreValue_;
  target.reductionMode_ = reductionMode_;
  // A copy starts with no access open: an open read's position does not travel with it.
  if (target.reading_) {
    target.CloseRead();
  }
  target.writing_ = 0;
  target.reading_ = 0;
  target.largeImageThreshold_ = largeImageThreshold_;
  target.largeImage_ = largeImage_;
  target.options_ = options_;
  target.header_ = header_->Clone();
  if (!target.header_) throw std::bad_alloc();

  std::vector<std::unique_ptr<CTile>> grid(grid_.size());
  const int divisor = height_ < 32768 ? 1 : 8;
  for (int row = 0; row < tileRows_; ++row) {
    for (int col = 0; col < tileColumns_; ++col) {
      CTile* tile = GetTile(col, row);
      if (!tile) continue;
      if (col == 0 && progress) progress->OffsetPos((tile->GetRect().bottom - tile->GetRect().top) / divisor);
      grid[static_cast<size_t>(row) * tileColumns_ + col] = tile->Duplicate();
    }
  }
  target.grid_ = std::move(grid);
  target.rowTiles_.clear();
  target.tileBounds_.clear();
  target.tileBitmaps_ = tileBitmaps_;
  // Tiles left marked stay marked in the copy.
  target.displayStale_ = displayStale_;
  target.cacheDenominator_ = cacheDenominator_;
  target.cacheNumerator_ = cacheNumerator_;
  target.DeleteBitmap(target.displayBitmap_);
  if (displayBitmap_)
    target.displayBitmap_.reset(
        MakeDisplayBitmap(displayBitmap_.get(), RECT{0, 0, displayBitmap_->Width(), displayBitmap_->Height()}));
  return 1;
}

// ---- write stream ------------------------------------------------------------------------------

int CDib::WriteLines(const BYTE* buffer, int count) {
  if (!writing_ || writeFailed_ || grid_.empty() || !buffer || count < 1) return 0;
  if (static_cast<int64_t>(linesDone_) + count > height_) return 0;
  try {
    const int codec = WriteCodecId();
    const int64_t stride = lineStride_;
    const int64_t tileLineBytes = LineBytesFor(kTileSize);
    int t = 0;
    while (t < count) {
      int u = 0;
      int64_t first = 0;
      for (int f = 0; f < tileColumns_; ++f) {
        if (!rowTiles_[f]) {
          RECT r;
          r.left = f * kTileSize;
          r.right = std::min(width_, r.left + kTileSize);
          if (order_ == 0) {
            r.top = linesDone_;
            r.bottom = std::min(height_, r.top + kTileSize);
          } else if (linesDone_ == 0) {
            r.bottom = height_;
            r.top = height_ % kTileSize ? height_ - height_ % kTileSize : height_ - kTileSize;
          } else {
            r.bottom = height_ - linesDone_;
            r.top = r.bottom - kTileSize;
          }
          auto tile = prototype_->NewTile();
          tile->UseBufferPool(&bufferPool_);
          tile->BeginWrite(r, codec, static_cast<unsigned>(order_));
          rowTiles_[f] = std::move(tile);
        }
        CTile* tile = rowTiles_[f].get();
        if (f == 0) {
          const RECT& r = tile->GetRect();
          u = std::min(r.bottom - r.top - tile->GetLineCount(), count - t);
          first = order_ == 1 ? t : count - t - u;
        }
        tile->WriteLinesStrided(buffer + first * stride + f * tileLineBytes, u, static_cast<int>(stride));
        if (tile->GetLineCount() == tile->GetRows()) FinishRowTile(f);
      }
      linesDone_ += u;
      t += u;
    }
  } catch (...) {
    packer_.reset();
    for (auto& tile : rowTiles_) tile.reset();
    writeFailed_ = 1;
    throw;
  }
  return count;
}

void CDib::FinishRowTile(int column) {
  std::unique_ptr<CTile> tile = std::move(rowTiles_[column]);
  tile->FinishWrite();
  const int index = FinishTile(tile.get());
  // Coding a byte-depth tile into a compressed work file costs more than the writer's work on it:
  // the packer's workers do it while the writer goes on. The 1-bit run-length code is cheap enough
  // that handing it over loses more than it gains on a busy machine (line_stream_bench). In-memory
  // run-length tiles go there when the write asked for it.
  const int codec = tile->GetCodecId();
  const bool aside = codec >= kWorkFileCodecBase
                         ? (codec & 0xFF) == kCodecPng || (codec & 0xFF) == kCodecRle8
                         : packRunLengthAside_ && codec == kCodecRle8;
  if (aside) {
    if (!packer_) {
      const int threads = CTilePacker::DefaultThreads();
      packer_ = std::make_unique<CTilePacker>(threads, 2 * threads);
    }
    (void)grid_.at(static_cast<size_t>(index));
    PlacePacked(packer_->Add(std::move(tile), index));
    return;
  }
  if (!tile->EndAccess(1)) throw std::bad_alloc();
  grid_.at(static_cast<size_t>(index)) = std::move(tile);
}

void CDib::PlacePacked(std::vector<CTilePacker::Packed> packed) {
  for (CTilePacker::Packed& p : packed) {
    if (!p.tile->EndAccess(1)) throw std::bad_alloc();
    // A drawing while the tile was away cleared the image's mark without drawing it.
    if (p.tile->IsDisplayStale()) displayStale_ = 1;
    grid_.at(static_cast<size_t>(p.index)) = std::move(p.tile);
  }
}

void CDib::FinishRowTiles() {
  for (int f = 0; f < static_cast<int>(rowTiles_.size()); ++f)
    if (rowTiles_[f]) FinishRowTile(f);
}

int CDib::FinishTile(CTile* tile) {
  const RECT r = tile->GetRect();
  const POINT at = GetTileIndexAt(POINT{r.left, r.top});
  int a = at.x;
  const int b = at.y;
  if (outputMirror_) a = tileColumns_ - 1 - a;
  int index = 0;
  switch (writeRotation_) {
    case 90: index = b + (tileColumns_ - 1 - a) * tileRows_; break;
    case 180: index = (tileRows_ - b) * tileColumns_ - a - 1; break;
    case 270: index = (a + 1) * tileRows_ - b - 1; break;
    default: index = b * tileColumns_ + a; break;
  }
  if (tile->GetBitmapIndex() == -1) tile->SetBitmapIndex(index);
  if (outputMirror_) tile->MirrorAndMove(POINT{width_ - r.right, r.top});
  if (outputInvert_) tile->Invert();
  if (writeRotation_ != 0) {
    RECT turned = tile->GetRect();
    RotateRect(writeRotation_, turned);
    tile->Rotate(writeRotation_, POINT{turned.left, turned.top}, turning_ ? &turnSpare_ : nullptr);
  }
  UpdateTileBitmap(tile);
  return index;
}

// ---- end of an access --------------------------------------------------------------------------

int CDib::EndAccess(int commit) {
  if (writing_) {
    EndWrite(commit);
  } else if (reading_) {
    CloseRead();
    reading_ = 0;
    readWork_.clear();
    bufferPool_.Clear();
  }
  order_ = 0;
  tileBounds_.clear();
  return irregularTiles_;
}

void CDib::DropGrid() {
  grid_.clear();
  rowTiles_.clear();
  displayStale_ = 0;
}

void CDib::EndWrite(int commit) {
  struct Cleanup {
    CDib& dib;
    ~Cleanup() {
      dib.packer_.reset();
      dib.packRunLengthAside_ = 0;
      dib.rowTiles_.clear();
      dib.bufferPool_.Clear();
      dib.CloseDisplayContext();
      dib.thumbnailStale_ = 1;
      dib.writing_ = 0;
      dib.writeFailed_ = 0;
      dib.order_ = 0;
      dib.tileBounds_.clear();
    }
  } cleanup{*this};
  if (!commit || linesDone_ == 0 || writeFailed_) {
    // An incomplete image: nothing may read the tiles it never received.
    DropGrid();
    return;
  }
  const bool trimmed = linesDone_ != height_;
  try {
    FinishRowTiles();
    if (packer_) PlacePacked(packer_->Finish());
    // The cut replaces tiles and cuts the display bitmap: the bitmap must hold them first.
    if (trimmed) {
      FlushDisplayCache();
      Trim();
    }
    if (Turned(writeRotation_)) ExchangeAxes();
  } catch (...) {
    DropGrid();
    throw;
  }
  outputMirror_ = 0;
  outputInvert_ = 0;
  writeRotation_ = 0;
  irregularTiles_ = 1;
  // The depths that rebuild their caches do so for the written part; the others keep the cut.
  if (trimmed && displayBitmap_) {
    CloseDisplayContext();
    RebuildBitmaps(nullptr);
  }
}

// Keeps the bands that received lines, moved to the image's origin, and cuts a band that was only
// partly written down to its written rows. Works on the grid in its stored, already turned layout.
void CDib::Trim() {
  const int written = linesDone_;
  RECT band{0, order_ == 1 ? height_ - written : 0, width_, order_ == 1 ? height_ : written};
  RotateRect(writeRotation_, band);
  const bool rowBands = !Turned(writeRotation_);
  const int gridColumns = rowBands ? tileColumns_ : tileRows_;
  const int gridRows = rowBands ? tileRows_ : tileColumns_;
  const int bands = rowBands ? gridRows : gridColumns;
  auto cell = [&](int gridRow, int gridColumn) -> std::unique_ptr<CTile>& {
    return grid_[static_cast<size_t>(gridRow) * gridColumns + gridColumn];
  };
  int first = -1, last = -1;
  for (int k = 0; k < bands; ++k) {
    const std::unique_ptr<CTile>& t = rowBands ? cell(k, 0) : cell(0, k);
    if (t && !IsEmpty(Intersect(t->GetRect(), band))) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first < 0) throw std::bad_alloc();
  const int kept = last - first + 1;
  const int newColumns = rowBands ? gridColumns : kept;
  const int newRows = rowBands ? kept : gridRows;
  // The image must not live on with bands that received no line: a failure here fails the write.
  std::vector<std::unique_ptr<CTile>> grid(static_cast<size_t>(newColumns) * newRows);
  for (int row = 0; row < newRows; ++row) {
    for (int col = 0; col < newColumns; ++col) {
      std::unique_ptr<CTile> tile = std::move(rowBands ? cell(row + first, col) : cell(row, col + first));
      if (!tile) throw std::bad_alloc();
      const RECT inside = Intersect(tile->GetRect(), band);
      if (!SameRect(inside, tile->GetRect())) {
        const RECT& r = tile->GetRect();
        std::unique_ptr<CTile> cut =
            tile->CopyRect(RECT{inside.left - r.left, inside.top - r.top, inside.right - r.left, inside.bottom - r.top});
        if (!cut) throw std::bad_alloc();
        cut->SetBitmapIndex(tile->GetBitmapIndex());
        cut->MoveTo(POINT{inside.left - band.left, inside.top - band.top});
        if (cut->GetCodecId() != tile->GetCodecId() && !cut->ChangeCompression(tile->GetCodecId())) throw std::bad_alloc();
        tile = std::move(cut);
      } else if (band.left != 0 || band.top != 0) {
        tile->MoveTo(POINT{inside.left - band.left, inside.top - band.top});
      }
      grid[static_cast<size_t>(row) * newColumns + col] = std::move(tile);
    }
  }
  grid_ = std::move(grid);
  height_ = written;
  tileRows_ = kept;
  // The display bitmap keeps the written part only.
  if (displayBitmap_) {
    plat::UniqueBitmap cut(MakeDisplayBitmap(displayBitmap_.get(), ScaleRect(band, GetCacheScale())));
    DeleteBitmap(displayBitmap_);
    displayBitmap_ = std::move(cut);
    if (displayBitmap_ && memoryDC_ && !memoryPrevious_)
      memoryPrevious_ = plat::SelectObject(memoryDC_.get(), displayBitmap_.get());
  }
}

void CDib::ExchangeAxes() {
  std::swap(width_, height_);
  std::swap(tileColumns_, tileRows_);
  lineBytes_ = LineBytesFor(width_);
  lineStride_ = LineStrideFor(width_);
}

// ---- read stream -------------------------------------------------------------------------------

int CDib::BeginAccess(int rotation, int order) {
  if (grid_.empty() || writing_ || !IsQuarterTurn(rotation)) return 0;
  for (const auto& tile : grid_)
    if (!tile) return 0;
  if (reading_) {
    CloseRead();
  }
  readRotation_ = rotation;
  order_ = order ? 1 : 0;
  linesDone_ = 0;
  tileCounter_ = 0;
  reading_ = 1;
  return 1;
}

int CDib::BandLength() const { return Turned(readRotation_) ? tileRows_ : tileColumns_; }

int CDib::BandCount() const { return Turned(readRotation_) ? tileColumns_ : tileRows_; }

// The k-th tile of the band that makes the c-th band of lines of the turned image, in line order.
CTile* CDib::BandTile(int c, int k) const {
  const bool down = order_ == 0;
  switch (readRotation_) {
    case 90: return GetTile(down ? tileColumns_ - 1 - c : c, k);
    case 180: return GetTile(tileColumns_ - 1 - k, down ? tileRows_ - 1 - c : c);
    case 270: return GetTile(down ? c : tileColumns_ - 1 - c, tileRows_ - 1 - k);
    default: return GetTile(k, down ? c : tileRows_ - 1 - c);
  }
}

// Unturned reads take plain rows in memory straight from their blocks; every other tile is unpacked.
bool CDib::ReadsInPlace(const CTile& tile) const { return readRotation_ == 0 && tile.HasPlainRows(); }

void CDib::StopReadAhead() {
  loader_.reset();
  aheadBand_ = -1;
}

void CDib::CloseRead() {
  StopReadAhead();
  CloseReadBand();
}

void CDib::QueueBand(int band) {
  std::vector<CTile*> tiles;
  for (int k = 0; k < BandLength(); ++k) {
    CTile* tile = BandTile(band, k);
    if (!ReadsInPlace(*tile)) tiles.push_back(tile);
  }
  loader_->Add(tiles, static_cast<unsigned>(readRotation_), &bufferPool_);
}

void CDib::OpenReadBand() {
  readBandOpen_ = 1;
  bandLine_ = 0;
  // Where each tile's lines go is the same for every line of the band: worked out once here.
  const bool turned = Turned(readRotation_);
  const int bitsPerPixel = prototype_->GetLineBytes(8);
  const int64_t stride = LineStrideFor(turned ? height_ : width_);
  band_.clear();
  try {
    // The workers unpack this band (unless they have it already) and then the next one, while the
    // reader takes this band's tiles as they come and unpacks those no worker has started.
    const int threads = readAheadThreads_ >= 0 ? readAheadThreads_ : CTileLoader::DefaultThreads();
    // An image of one band has nothing to read ahead: starting the workers would cost more.
    bool ahead = false;
    if (threads > 0 && BandCount() > 1) {
      for (int k = 0; k < BandLength() && !ahead; ++k) ahead = !ReadsInPlace(*BandTile(tileCounter_, k));
    }
    if (ahead) {
      if (!loader_) loader_ = std::make_unique<CTileLoader>(threads);
      if (aheadBand_ != tileCounter_) {
        loader_->Cancel();
        QueueBand(tileCounter_);
      }
      aheadBand_ = -1;
      if (tileCounter_ + 1 < BandCount()) {
        QueueBand(tileCounter_ + 1);
        aheadBand_ = tileCounter_ + 1;
      }
    }
    int position = 0;
    for (int k = 0; k < BandLength(); ++k) {
      CTile* tile = BandTile(tileCounter_, k);
      if (!ReadsInPlace(*tile)) {
        const auto rotation = static_cast<unsigned>(readRotation_);
        CTile::PixelBuffer pixels;
        if (ahead) pixels = loader_->Take(tile);
        tile->UseBufferPool(&bufferPool_);
        if (ahead)
          tile->BeginRead(rotation, static_cast<unsigned>(order_), std::move(pixels));
        else
          tile->BeginRead(rotation, static_cast<unsigned>(order_));
      }
      BandPart part;
      part.tile = tile;
      part.position = position;
      part.extent = turned ? tile->GetRows() : tile->GetWidth();
      part.tileStride = tile->IsReading() ? tile->GetReadStride() : tile->GetStride();
      // A tile line that starts on a byte and whose padded length stays inside the line goes straight
      // to its place (the next tile overwrites its padding); others are shifted in from the work line.
      const int64_t bit = static_cast<int64_t>(position) * bitsPerPixel;
      part.offset = bit % 8 == 0 && bit / 8 + part.tileStride <= stride ? bit / 8 : -1;
      band_.push_back(part);
      position += part.extent;
    }
  } catch (...) {
    // A band that could not be opened whole is not open: the next read tries it again.
    StopReadAhead();
    for (int k = 0; k < BandLength(); ++k) {
      CTile* tile = BandTile(tileCounter_, k);
      if (tile->IsReading()) tile->EndAccess(1);
    }
    band_.clear();
    readBandOpen_ = 0;
    throw;
  }
}

void CDib::CloseReadBand() {
  if (!readBandOpen_) return;
  readBandOpen_ = 0;
  bandLine_ = 0;
  for (const BandPart& part : band_)
    if (part.tile->IsReading()) part.tile->EndAccess(1);
  band_.clear();
}

int CDib::BandLines() const {
  const CTile* lead = BandTile(tileCounter_, 0);
  return Turned(readRotation_) ? lead->GetWidth() : lead->GetRows();
}

int CDib::OpenBandLinesLeft() {
  if (!readBandOpen_) OpenReadBand();
  return BandLines() - bandLine_;
}

// Lines of one tile of the band, from `skip` lines past the band's current line on; a tile that
// cannot give them all fails the read as one that cannot be unpacked does.
inline void CDib::ReadTileLines(CTile& tile, BYTE* dst, int skip, int count, int64_t dstStride,
                                int64_t bytes) const {
  const int got = tile.IsReading()
                      ? tile.ReadLinesStrided(dst, count, dstStride, bytes)
                      : tile.ReadPlainLines(dst, bandLine_ + skip, count, dstStride, static_cast<unsigned>(order_));
  if (got != count) throw std::bad_alloc();
}

// n lines of the open band, tile by tile: `base` is where the lowest of them goes, the others follow
// `stride` apart. A band that is used up is closed.
void CDib::ReadBandLines(BYTE* base, int n, int64_t stride) {
  for (const BandPart& part : band_) {
    if (part.offset >= 0) {
      ReadTileLines(*part.tile, base + part.offset, 0, n, stride, part.tileStride);
      continue;
    }
    for (int j = 0; j < n; ++j) {
      // One line at a time comes in the fill order: top-down for order 0, bottom-up for order 1.
      BYTE* line = base + (order_ == 1 ? j : n - 1 - j) * stride;
      ReadTileLines(*part.tile, readWork_.data(), j, 1, 0, part.tileStride);
      prototype_->InsertBits(line, part.position, readWork_.data(), part.extent);
    }
  }
  bandLine_ += n;
  if (bandLine_ >= BandLines()) {
    CloseReadBand();
    ++tileCounter_;
  }
}

// Tiles and codecs leave the bits past a line's width undefined; a delivered line has them 0.
void CDib::ClearPadding(BYTE* line, int width, int64_t stride) const {
  const int bitsPerPixel = prototype_->GetLineBytes(8);
  const int64_t usedBits = static_cast<int64_t>(width) * bitsPerPixel;
  const int64_t fullBytes = usedBits / 8;
  if (usedBits % 8) line[fullBytes] &= static_cast<BYTE>(0xFF00 >> (usedBits % 8));
  const int64_t lineBytes = (usedBits + 7) / 8;
  if (stride > lineBytes) std::memset(line + lineBytes, 0, static_cast<size_t>(stride - lineBytes));
}

int CDib::ReadLines(BYTE* buffer, int count) {
  if (!reading_ || grid_.empty() || !buffer || count < 1) return 0;
  const bool turned = Turned(readRotation_);
  const int rowsOfTurned = turned ? width_ : height_;
  const int lineWidth = turned ? height_ : width_;
  if (static_cast<int64_t>(linesDone_) + count > rowsOfTurned) return 0;
  if (readWork_.empty()) readWork_.resize(static_cast<size_t>(LineStrideFor(kTileSize)));
  const int64_t stride = LineStrideFor(lineWidth);
  // Order 1 fills the buffer from its first line up, order 0 from its last line down.
  for (int done = 0; done < count;) {
    const int left = count - done;
    const int n = std::min(left, OpenBandLinesLeft());
    BYTE* base = buffer + (order_ == 1 ? done : left - n) * stride;
    ReadBandLines(base, n, stride);
    for (int j = 0; j < n; ++j) {
      BYTE* line = base + j * stride;
      ClearPadding(line, lineWidth, stride);
      if (outputInvert_) prototype_->CopyLineInverted(line, line, lineWidth);
      if (outputMirror_) prototype_->MirrorLine(line, lineWidth);
    }
    linesDone_ += n;
    done += n;
  }
  return count;
}

}  // namespace img
