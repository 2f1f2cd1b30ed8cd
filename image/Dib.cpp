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

CDib::CDib() : m_options(CImageSettings::GetOptions()) {}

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

int CDib::LineBytesFor(int pixels) const { return m_prototype->GetLineBytes(pixels); }

int CDib::LineStrideFor(int pixels) const { return static_cast<int>(m_prototype->GetLineStride(pixels)); }

CTile* CDib::GetTile(int column, int row) const {
  if (column < 0 || row < 0 || column >= m_tileColumns || row >= m_tileRows || m_grid.empty()) return nullptr;
  return m_grid[static_cast<size_t>(row) * m_tileColumns + column].get();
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

int CDib::GetForeValue() { return m_foreValue; }

int CDib::SetForeValue(int value) {
  CBmpHeader* header = GetHeader();
  if (!header || !header->GetPalette() || value < 0 || value >= header->GetColorCount()) return -1;
  return std::exchange(m_foreValue, value);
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
  m_outputInvert = !m_outputInvert;
  return std::exchange(m_negative, !m_negative);
}

int CDib::ToggleMirror() {
  m_outputMirror = !m_outputMirror;
  return std::exchange(m_mirrored, !m_mirrored);
}

int CDib::GetPalette(RGBQUAD* buffer) {
  CBmpHeader* header = GetHeader();
  if (!buffer || !header || !header->GetPalette()) return 0;
  std::memcpy(buffer, header->GetPalette(), static_cast<size_t>(header->GetPaletteSize()));
  return 1;
}

void CDib::SetReductionMode(int mode) { m_reductionMode = mode == 0 ? m_reductionModeDefault : mode; }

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
  if (p.x < 0 || p.x > m_width || p.y < 0 || p.y > m_height) return POINT{-1, -1};
  if (!m_tileBounds.empty()) {
    POINT r{m_tileColumns, m_tileRows};
    for (int i = 0; i < m_tileColumns; ++i)
      if (m_tileBounds[i].x > p.x) { r.x = i; break; }
    for (int i = 0; i < m_tileRows; ++i)
      if (m_tileBounds[i].y > p.y) { r.y = i; break; }
    return r;
  }
  if (!m_grid.empty()) {
    POINT r{m_tileColumns, m_tileRows};
    for (int i = 0; i < m_tileColumns; ++i) {
      const CTile* t = GetTile(i, 0);
      if (t && t->GetRect().left <= p.x && p.x < t->GetRect().right) { r.x = i; break; }
    }
    for (int i = 0; i < m_tileRows; ++i) {
      const CTile* t = GetTile(0, i);
      if (t && t->GetRect().top <= p.y && p.y < t->GetRect().bottom) { r.y = i; break; }
    }
    return r;
  }
  return POINT{p.x / kTileSize, p.y / kTileSize};
}

void CDib::BuildTileBounds() {
  const int n = std::max(m_tileColumns, m_tileRows);
  m_tileBounds.assign(static_cast<size_t>(n), POINT{0, 0});
  for (int i = 0; i < n; ++i) {
    m_tileBounds[i] = POINT{kTileSize * (i + 1), kTileSize * (i + 1)};
    if (!m_irregularTiles) continue;
    if (const CTile* t = GetTile(i, 0)) m_tileBounds[i].x = t->GetRect().right;
    if (const CTile* t = GetTile(0, i)) m_tileBounds[i].y = t->GetRect().bottom;
  }
}

int CDib::RotatePoint(int angle, POINT& p) const {
  if (p.x < 0 || p.x > m_width || p.y < 0 || p.y > m_height) return 0;
  const POINT q = p;
  switch (angle) {
    case 90: p = POINT{q.y, m_width - q.x}; break;
    case 180: p = POINT{m_width - q.x, m_height - q.y}; break;
    case 270: p = POINT{m_height - q.y, q.x}; break;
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
  m_header.reset();
  m_grid.clear();
  m_rowTiles.clear();
  m_tileBounds.clear();
  m_tileBitmaps.clear();
}

int CDib::Create(int width, int height, const RGBQUAD*, int writeRotation, int negative, int mirrored,
                 int reductionMode, int perTileCache, int order) {
  if (width < 1 || height < 1 || !IsQuarterTurn(writeRotation)) return 0;
  if (m_reading) {
    CloseReadBand();
    m_reading = 0;
  }
  DeleteTiles();
  m_width = width;
  m_height = height;
  m_writeRotation = writeRotation;
  m_negative = m_outputInvert = negative ? 1 : 0;
  m_mirrored = m_outputMirror = mirrored ? 1 : 0;
  m_tileColumns = (width + kTileSize - 1) / kTileSize;
  m_tileRows = (height + kTileSize - 1) / kTileSize;
  m_linesDone = 0;
  m_tileCounter = 0;
  m_perTileCache = perTileCache ? 1 : 0;
  if (m_perTileCache) m_tileBitmaps.resize(static_cast<size_t>(m_tileColumns) * m_tileRows);
  SetReductionMode(reductionMode);
  m_order = order ? 1 : 0;
  m_writing = 1;
  m_writeFailed = 0;
  m_irregularTiles = 0;
  // 64-bit: a long scan overflows 32 bits here long before its tiles do.
  const int64_t pixelBytes = static_cast<int64_t>(height) * LineStrideFor(width);
  m_largeImage = pixelBytes > m_largeImageThreshold && (m_options & CImageSettings::kUseWorkFiles) ? 1 : 0;
  return 1;
}

void CDib::AllocateGrid() {
  m_grid.clear();
  m_grid.resize(static_cast<size_t>(m_tileColumns) * m_tileRows);
  m_rowTiles.clear();
  m_rowTiles.resize(static_cast<size_t>(m_tileColumns));
  BuildTileBounds();
  m_lineBytes = LineBytesFor(m_width);
  m_lineStride = LineStrideFor(m_width);
}

int CDib::ChooseCodec(int normal, int compressed) const {
  if (!m_largeImage) return normal;
  return (m_options & CImageSettings::kCompressWorkFiles) ? compressed : 256;
}

int CDib::CopyTo(CDib& target, CProgressBar* progress) {
  if (m_writing || !m_header) return 0;
  target.m_width = m_width;
  target.m_height = m_height;
  target.m_tileColumns = m_tileColumns;
  target.m_tileRows = m_tileRows;
  target.m_outputMirror = m_outputMirror;
  target.m_outputInvert = m_outputInvert;
  target.m_mirrored = m_mirrored;
  target.m_negative = m_negative;
  target.m_writeRotation = m_writeRotation;
  target.m_lineStride = m_lineStride;
  target.m_lineBytes = m_lineBytes;
  target.m_stretchMode = m_stretchMode;
  target.m_tileSize = m_tileSize;
  target.m_irregularTiles = m_irregularTiles;
  target.m_perTileCache = m_perTileCache;
  target.m_foreValue = m_foreValue;
  target.m_reductionMode = m_reductionMode;
  // A copy starts with no access open: an open read's position does not travel with it.
  target.m_writing = 0;
  target.m_reading = 0;
  target.m_largeImageThreshold = m_largeImageThreshold;
  target.m_largeImage = m_largeImage;
  target.m_options = m_options;
  target.m_header = m_header->Clone();
  if (!target.m_header) throw std::bad_alloc();

  std::vector<std::unique_ptr<CTile>> grid(m_grid.size());
  const int divisor = m_height < 32768 ? 1 : 8;
  for (int row = 0; row < m_tileRows; ++row) {
    for (int col = 0; col < m_tileColumns; ++col) {
      CTile* tile = GetTile(col, row);
      if (!tile) continue;
      if (col == 0 && progress) progress->OffsetPos((tile->GetRect().bottom - tile->GetRect().top) / divisor);
      grid[static_cast<size_t>(row) * m_tileColumns + col] = tile->Duplicate();
    }
  }
  target.m_grid = std::move(grid);
  target.m_rowTiles.clear();
  target.m_tileBounds.clear();
  target.m_tileBitmaps = m_tileBitmaps;
  return 1;
}

// ---- write stream ------------------------------------------------------------------------------

int CDib::WriteLines(const BYTE* buffer, int count) {
  if (!m_writing || m_writeFailed || m_grid.empty() || !buffer || count < 1) return 0;
  if (static_cast<int64_t>(m_linesDone) + count > m_height) return 0;
  try {
    const int codec = WriteCodecId();
    const int64_t stride = m_lineStride;
    const int64_t tileLineBytes = LineBytesFor(kTileSize);
    int t = 0;
    while (t < count) {
      int u = 0;
      int64_t first = 0;
      for (int f = 0; f < m_tileColumns; ++f) {
        if (!m_rowTiles[f]) {
          RECT r;
          r.left = f * kTileSize;
          r.right = std::min(m_width, r.left + kTileSize);
          if (m_order == 0) {
            r.top = m_linesDone;
            r.bottom = std::min(m_height, r.top + kTileSize);
          } else if (m_linesDone == 0) {
            r.bottom = m_height;
            r.top = m_height % kTileSize ? m_height - m_height % kTileSize : m_height - kTileSize;
          } else {
            r.bottom = m_height - m_linesDone;
            r.top = r.bottom - kTileSize;
          }
          auto tile = m_prototype->NewTile();
          tile->UseBufferPool(&m_bufferPool);
          tile->BeginWrite(r, codec, static_cast<unsigned>(m_order));
          m_rowTiles[f] = std::move(tile);
        }
        CTile* tile = m_rowTiles[f].get();
        if (f == 0) {
          const RECT& r = tile->GetRect();
          u = std::min(r.bottom - r.top - tile->GetLineCount(), count - t);
          first = m_order == 1 ? t : count - t - u;
        }
        tile->WriteLinesStrided(buffer + first * stride + f * tileLineBytes, u, static_cast<int>(stride));
        if (tile->GetLineCount() == tile->GetRows()) FinishRowTile(f);
      }
      m_linesDone += u;
      t += u;
    }
  } catch (...) {
    for (auto& tile : m_rowTiles) tile.reset();
    m_writeFailed = 1;
    throw;
  }
  return count;
}

void CDib::FinishRowTile(int column) {
  std::unique_ptr<CTile> tile = std::move(m_rowTiles[column]);
  tile->FinishWrite();
  const int index = FinishTile(tile.get());
  if (!tile->EndAccess(1)) throw std::bad_alloc();
  m_grid.at(static_cast<size_t>(index)) = std::move(tile);
}

void CDib::FinishRowTiles() {
  for (int f = 0; f < static_cast<int>(m_rowTiles.size()); ++f)
    if (m_rowTiles[f]) FinishRowTile(f);
}

int CDib::FinishTile(CTile* tile) {
  const RECT r = tile->GetRect();
  const POINT at = GetTileIndexAt(POINT{r.left, r.top});
  int a = at.x;
  const int b = at.y;
  if (m_outputMirror) a = m_tileColumns - 1 - a;
  int index = 0;
  switch (m_writeRotation) {
    case 90: index = b + (m_tileColumns - 1 - a) * m_tileRows; break;
    case 180: index = (m_tileRows - b) * m_tileColumns - a - 1; break;
    case 270: index = (a + 1) * m_tileRows - b - 1; break;
    default: index = b * m_tileColumns + a; break;
  }
  if (tile->GetBitmapIndex() == -1) tile->SetBitmapIndex(index);
  if (m_outputMirror) tile->MirrorAndMove(POINT{m_width - r.right, r.top});
  if (m_outputInvert) tile->Invert();
  if (m_writeRotation != 0) {
    RECT turned = tile->GetRect();
    RotateRect(m_writeRotation, turned);
    tile->Rotate(m_writeRotation, POINT{turned.left, turned.top});
  }
  UpdateTileBitmap(tile);
  return index;
}

// ---- end of an access --------------------------------------------------------------------------

int CDib::EndAccess(int commit) {
  if (m_writing) {
    EndWrite(commit);
  } else if (m_reading) {
    CloseReadBand();
    m_reading = 0;
    m_readWork.clear();
    m_bufferPool.Clear();
  }
  m_order = 0;
  m_tileBounds.clear();
  return m_irregularTiles;
}

void CDib::DropGrid() {
  m_grid.clear();
  m_rowTiles.clear();
}

void CDib::EndWrite(int commit) {
  struct Cleanup {
    CDib& dib;
    ~Cleanup() {
      dib.m_rowTiles.clear();
      dib.m_bufferPool.Clear();
      dib.m_writing = 0;
      dib.m_writeFailed = 0;
      dib.m_order = 0;
      dib.m_tileBounds.clear();
    }
  } cleanup{*this};
  if (!commit || m_linesDone == 0 || m_writeFailed) {
    // An incomplete image: nothing may read the tiles it never received.
    DropGrid();
    return;
  }
  try {
    FinishRowTiles();
    if (m_linesDone != m_height) Trim();
    if (Turned(m_writeRotation)) ExchangeAxes();
  } catch (...) {
    DropGrid();
    throw;
  }
  m_outputMirror = 0;
  m_outputInvert = 0;
  m_writeRotation = 0;
  m_irregularTiles = 1;
}

// Keeps the bands that received lines, moved to the image's origin, and cuts a band that was only
// partly written down to its written rows. Works on the grid in its stored, already turned layout.
void CDib::Trim() {
  const int written = m_linesDone;
  RECT band{0, m_order == 1 ? m_height - written : 0, m_width, m_order == 1 ? m_height : written};
  RotateRect(m_writeRotation, band);
  const bool rowBands = !Turned(m_writeRotation);
  const int gridColumns = rowBands ? m_tileColumns : m_tileRows;
  const int gridRows = rowBands ? m_tileRows : m_tileColumns;
  const int bands = rowBands ? gridRows : gridColumns;
  auto cell = [&](int gridRow, int gridColumn) -> std::unique_ptr<CTile>& {
    return m_grid[static_cast<size_t>(gridRow) * gridColumns + gridColumn];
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
  m_grid = std::move(grid);
  m_height = written;
  m_tileRows = kept;
}

void CDib::ExchangeAxes() {
  std::swap(m_width, m_height);
  std::swap(m_tileColumns, m_tileRows);
  m_lineBytes = LineBytesFor(m_width);
  m_lineStride = LineStrideFor(m_width);
}

// ---- read stream -------------------------------------------------------------------------------

int CDib::BeginAccess(int rotation, int order) {
  if (m_grid.empty() || m_writing || !IsQuarterTurn(rotation)) return 0;
  for (const auto& tile : m_grid)
    if (!tile) return 0;
  if (m_reading) CloseReadBand();
  m_readRotation = rotation;
  m_order = order ? 1 : 0;
  m_linesDone = 0;
  m_tileCounter = 0;
  m_reading = 1;
  return 1;
}

int CDib::BandLength() const { return Turned(m_readRotation) ? m_tileRows : m_tileColumns; }

// The k-th tile of the band that makes the current lines of the turned image, in line order.
CTile* CDib::BandTile(int k) const {
  const bool down = m_order == 0;
  const int c = m_tileCounter;
  switch (m_readRotation) {
    case 90: return GetTile(down ? m_tileColumns - 1 - c : c, k);
    case 180: return GetTile(m_tileColumns - 1 - k, down ? m_tileRows - 1 - c : c);
    case 270: return GetTile(down ? c : m_tileColumns - 1 - c, m_tileRows - 1 - k);
    default: return GetTile(k, down ? c : m_tileRows - 1 - c);
  }
}

// Unturned reads take plain rows in memory straight from their blocks; every other tile is unpacked.
bool CDib::ReadsInPlace(const CTile& tile) const { return m_readRotation == 0 && tile.HasPlainRows(); }

void CDib::OpenReadBand() {
  m_readBandOpen = 1;
  m_bandLine = 0;
  for (int k = 0; k < BandLength(); ++k) {
    CTile* tile = BandTile(k);
    if (ReadsInPlace(*tile)) continue;
    tile->UseBufferPool(&m_bufferPool);
    tile->BeginRead(static_cast<unsigned>(m_readRotation), static_cast<unsigned>(m_order));
  }
}

void CDib::CloseReadBand() {
  if (!m_readBandOpen) return;
  m_readBandOpen = 0;
  m_bandLine = 0;
  for (int k = 0; k < BandLength(); ++k) {
    CTile* t = BandTile(k);
    if (t && t->IsReading()) t->EndAccess(1);
  }
}

int CDib::BandLines() const {
  const CTile* lead = BandTile(0);
  return Turned(m_readRotation) ? lead->GetWidth() : lead->GetRows();
}

int CDib::OpenBandLinesLeft() {
  if (!m_readBandOpen) OpenReadBand();
  return BandLines() - m_bandLine;
}

// Lines of one tile of the band, from `skip` lines past the band's current line on; a tile that
// cannot give them all fails the read as one that cannot be unpacked does.
void CDib::ReadTileLines(CTile& tile, BYTE* dst, int skip, int count, int64_t dstStride, int64_t bytes) const {
  const int got = tile.IsReading()
                      ? tile.ReadLinesStrided(dst, count, dstStride, bytes)
                      : tile.ReadPlainLines(dst, m_bandLine + skip, count, dstStride, static_cast<unsigned>(m_order));
  if (got != count) throw std::bad_alloc();
}

// n lines of the open band, tile by tile: `base` is where the lowest of them goes, the others follow
// `stride` apart. A band that is used up is closed.
void CDib::ReadBandLines(BYTE* base, int n, int64_t stride) {
  const bool turned = Turned(m_readRotation);
  const int bitsPerPixel = m_prototype->GetLineBytes(8);
  int position = 0;
  for (int k = 0; k < BandLength(); ++k) {
    CTile* tile = BandTile(k);
    const int extent = turned ? tile->GetRows() : tile->GetWidth();
    const int64_t bit = static_cast<int64_t>(position) * bitsPerPixel;
    const int64_t tileStride = tile->IsReading() ? tile->GetReadStride() : tile->GetStride();
    // A tile line that starts on a byte and whose padded length stays inside the line goes straight
    // to its place (the next tile overwrites its padding); others are shifted in from the work line.
    if (bit % 8 == 0 && bit / 8 + tileStride <= stride) {
      ReadTileLines(*tile, base + bit / 8, 0, n, stride, tileStride);
    } else {
      for (int j = 0; j < n; ++j) {
        // One line at a time comes in the fill order: top-down for order 0, bottom-up for order 1.
        BYTE* line = base + (m_order == 1 ? j : n - 1 - j) * stride;
        ReadTileLines(*tile, m_readWork.data(), j, 1, 0, tileStride);
        m_prototype->InsertBits(line, position, m_readWork.data(), extent);
      }
    }
    position += extent;
  }
  m_bandLine += n;
  if (m_bandLine >= BandLines()) {
    CloseReadBand();
    ++m_tileCounter;
  }
}

// Tiles and codecs leave the bits past a line's width undefined; a delivered line has them 0.
void CDib::ClearPadding(BYTE* line, int width, int64_t stride) const {
  const int bitsPerPixel = m_prototype->GetLineBytes(8);
  const int64_t usedBits = static_cast<int64_t>(width) * bitsPerPixel;
  const int64_t fullBytes = usedBits / 8;
  if (usedBits % 8) line[fullBytes] &= static_cast<BYTE>(0xFF00 >> (usedBits % 8));
  const int64_t lineBytes = (usedBits + 7) / 8;
  if (stride > lineBytes) std::memset(line + lineBytes, 0, static_cast<size_t>(stride - lineBytes));
}

int CDib::ReadLines(BYTE* buffer, int count) {
  if (!m_reading || m_grid.empty() || !buffer || count < 1) return 0;
  const bool turned = Turned(m_readRotation);
  const int rowsOfTurned = turned ? m_width : m_height;
  const int lineWidth = turned ? m_height : m_width;
  if (static_cast<int64_t>(m_linesDone) + count > rowsOfTurned) return 0;
  if (m_readWork.empty()) m_readWork.resize(static_cast<size_t>(LineStrideFor(kTileSize)));
  const int64_t stride = LineStrideFor(lineWidth);
  // Order 1 fills the buffer from its first line up, order 0 from its last line down.
  for (int done = 0; done < count;) {
    const int left = count - done;
    const int n = std::min(left, OpenBandLinesLeft());
    BYTE* base = buffer + (m_order == 1 ? done : left - n) * stride;
    ReadBandLines(base, n, stride);
    for (int j = 0; j < n; ++j) {
      BYTE* line = base + j * stride;
      ClearPadding(line, lineWidth, stride);
      if (m_outputInvert) m_prototype->CopyLineInverted(line, line, lineWidth);
      if (m_outputMirror) m_prototype->MirrorLine(line, lineWidth);
    }
    m_linesDone += n;
    done += n;
  }
  return count;
}
