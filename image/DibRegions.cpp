// The image's regions and geometry: cutting rectangles out, reading them into buffers, pasting
// rows into them, quarter turns and deskewing.

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "image/Dib.h"
#include "image/NotSupportedException.h"
#include "image/Tile.h"

namespace img {

namespace {

// Cuts rectangles out of the tiled image, pastes rows into it and turns it by quarters. A caller's
// rectangle first passes StoredRect, which checks it and moves it to stored columns. CollectParts
// then finds the tiles it crosses, one tile row at a time, and GatherLine joins their pieces into
// a line; WalkRect drives this for Crop, GetRect and PasteRows, RowCursor on demand. Tiles loaded
// for a walk are ended by it, while tiles found loaded stay so. TurnTiles instead moves whole
// tiles into a new grid.
RECT Sorted(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// The tiles of one tile row that a rectangle crosses, each with the columns of its part.
struct TilePart {
  CTile* tile = nullptr;
  int x0 = 0;  // tile-relative
  int x1 = 0;
  bool loadedHere = false;
  // Rows read straight from the tile's plain packed copy, the tile left packed.
  const BYTE* plain = nullptr;
};

void EndParts(std::vector<TilePart>& parts) {
  for (TilePart& p : parts)
    if (p.loadedHere && p.tile->IsLoaded()) p.tile->EndAccess(1);
  // PartsGuard calls this again after a normal walk; the cleared list leaves it nothing to end.
  parts.clear();
}

// Ends what a failed operation left loaded.
struct PartsGuard {
  std::vector<TilePart>& parts;
  ~PartsGuard() { EndParts(parts); }
};

}  // namespace

// Changes the caller's rectangle: sorted, then under the output mirror moved to where the pixels
// lie. With a width of 100, columns 10 to 30 become 70 to 90. A second call would mirror them
// back, so call it once. Edges outside the image are refused, not clipped, and so is an empty
// rectangle.
bool CDib::StoredRect(RECT& rect) const {
  rect = Sorted(rect);
  if (rect.left < 0 || rect.top < 0 || rect.right > width_ || rect.bottom > height_) return false;
  if (rect.right == rect.left || rect.bottom == rect.top) return false;
  if (outputMirror_) rect = RECT{width_ - rect.right, rect.top, width_ - rect.left, rect.bottom};
  return true;
}

// The tiles of the tile row `row` from column `column` that hold columns rect.left .. rect.right.
// A tile whose packed copy is its plain rows stays packed, read and written in place: loading it
// would copy the whole tile for the few rows wanted.
static void CollectParts(const CDib& dib, int column, int row, const RECT& rect, std::vector<TilePart>& parts) {
  for (int c = column; c < dib.GetTileColumns(); ++c) {
    CTile* tile = dib.GetTile(c, row);
    if (!tile) throw std::bad_alloc();
    const RECT& t = tile->GetRect();
    if (t.left >= rect.right) break;
    if (t.right <= rect.left) continue;
    // Columns count from the tile's left edge, x1 exclusive: a rectangle over 150 to 400 and a
    // tile over 100 to 300 give 50 to 200.
    TilePart part{tile, std::max(rect.left, t.left) - t.left, std::min(rect.right, t.right) - t.left, false};
    if (!tile->IsLoaded()) part.plain = tile->PlainPixels();
    // Listed before it is loaded: were push_back to throw after BeginRead, the guard would not
    // know the tile. If BeginRead throws, loadedHere is still false.
    parts.push_back(part);
    if (!tile->IsLoaded() && !part.plain) {
      tile->BeginRead(0, CTile::kBackward);
      parts.back().loadedHere = true;
    }
  }
}

// Visits the rows of a stored rectangle from the top, tile row by tile row: the tiles of each are
// loaded once, `row` gets them and the tile line of each image row, `band` runs after each tile row.
template <class Row, class Band>
static void WalkRect(const CDib& dib, const RECT& rect, plat::CProgressBar* progress, Row row, Band band) {
  const POINT first = dib.GetTileIndexAt(POINT{rect.left, rect.top});
  std::vector<TilePart> parts;
  PartsGuard guard{parts};
  int y = rect.top;
  for (int tileRow = first.y; tileRow < dib.GetTileRows() && y < rect.bottom; ++tileRow) {
    CollectParts(dib, first.x, tileRow, rect, parts);
    if (parts.empty()) throw std::bad_alloc();
    const RECT& r = parts.front().tile->GetRect();
    const int end = std::min(rect.bottom, static_cast<int>(r.bottom));
    const int bandStart = y;
    for (; y < end; ++y) row(parts, y - r.top);
    band(parts);
    EndParts(parts);
    if (progress) progress->OffsetPos(y - bandStart);
  }
  // Thrown after the covered rows were visited, so a paste may already have changed pixels.
  if (y != rect.bottom) throw CNotSupportedException("image tiles do not cover the rectangle");
}

// Assembles one tile line of the parts into `line`, part after part.
static void GatherLine(CTile& prototype, std::vector<TilePart>& parts, int line, BYTE* work, BYTE* out) {
  int position = 0;
  for (TilePart& p : parts) {
    if (p.plain) p.tile->GetBits(work, p.plain + int64_t{p.tile->GetRows() - 1 - line} * p.tile->GetStride(), p.x0, p.x1);
    else p.tile->GetLinePart(work, line, p.x0, p.x1);
    // The position counts pixels, not bytes, since a 1-bit part may end inside a byte.
    prototype.InsertBits(out, position, work, p.x1 - p.x0);
    position += p.x1 - p.x0;
  }
}

// Expects a rectangle that has passed StoredRect. `take` gets the same buffer for each row and
// must use it before returning. Bits come as stored: GetRect inverts them itself, Crop hands the
// flag to its result.
void CDib::ReadRectRows(const RECT& rect, BYTE* line, const std::function<void(BYTE*)>& take,
                        plat::CProgressBar* progress) {
  std::vector<BYTE> work(static_cast<size_t>(LineStrideFor(kTileSize)) + 4);
  WalkRect(*this, rect, progress, [&](std::vector<TilePart>& parts, int tileLine) {
    GatherLine(*prototype_, parts, tileLine, work.data(), line);
    take(line);
  }, [](std::vector<TilePart>&) {});
}

std::unique_ptr<CDib> CDib::MakeResult(int width, int height) {
  std::unique_ptr<CDib> result = CreateCompatible(width, height, 0, 0, 0, 0);
  if (!result) throw CNotSupportedException("the result image cannot be made");
  return result;
}

std::unique_ptr<CDib> CDib::Crop(RECT rect, plat::CProgressBar* progress) {
  if (writing_ || grid_.empty() || !StoredRect(rect)) return nullptr;
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  // The rows are copied as stored, so the result needs the same invert and mirror flags to show
  // the same picture.
  std::unique_ptr<CDib> result = CreateCompatible(w, h, 0, outputInvert_, outputMirror_, 0);
  if (!result) return nullptr;
  std::vector<BYTE> line(static_cast<size_t>(result->GetLineStride()) + 4, 0);
  ReadRectRows(rect, line.data(), [&](BYTE* row) {
    if (result->WriteLines(row, 1) != 1) throw CNotSupportedException("the cropped image refused a line");
  }, progress);
  result->EndAccess(1);
  return result;
}

// Keeps the rectangle's tiles loaded across several reads: CollectParts finds them loaded and does
// not end them. An unusable rectangle holds nothing and raises no error.
CDib::TileHold::TileHold(CDib& dib, RECT rect) {
  if (dib.writing_ || dib.grid_.empty() || !dib.StoredRect(rect)) return;
  const POINT first = dib.GetTileIndexAt(POINT{rect.left, rect.top});
  const POINT last = dib.GetTileIndexAt(POINT{rect.right - 1, rect.bottom - 1});
  try {
    for (int row = first.y; row <= last.y; ++row)
      for (int column = first.x; column <= last.x; ++column) {
        CTile* tile = dib.GetTile(column, row);
        // A tile loaded by someone else is not taken, as Release would end it under them; a plain
        // one is read in place.
        if (!tile || tile->IsLoaded() || tile->PlainPixels()) continue;
        tile->BeginRead(0, CTile::kBackward);
        held_.push_back(tile);
      }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the tiles taken so far are released
    // here.
    Release();
    throw;
  }
}

CDib::TileHold::~TileHold() {
  try {
    Release();
  } catch (...) {
    // The tile that could not be packed is unloaded; the caller is already failing.
  }
}

void CDib::TileHold::Release() {
  std::vector<CTile*> held = std::move(held_);
  held_.clear();
  bool failed = false;
  for (CTile* tile : held) {
    if (!tile->IsLoaded()) continue;
    try {
      tile->EndAccess(1);
    } catch (const std::bad_alloc&) {
      // Noted rather than thrown at once, so that the remaining tiles are still ended.
      failed = true;
    }
  }
  if (failed) throw std::bad_alloc();
}

struct CDib::RowCursor::Parts {
  std::vector<TilePart> parts;
};

// A constructor cannot return null, so an unusable rectangle or an image being written throws
// bad_alloc. Setting tileEnd_ to the first row makes the first Next collect its tiles.
CDib::RowCursor::RowCursor(CDib& dib, RECT rect) : dib_(dib), parts_(std::make_unique<Parts>()) {
  if (dib.writing_ || dib.grid_.empty() || !dib.StoredRect(rect)) throw std::bad_alloc();
  rect_ = rect;
  y_ = rect.top;
  tileEnd_ = rect.top;
  line_.assign(static_cast<size_t>(dib.LineStrideFor(rect.right - rect.left)) + 4, 0);
  work_.assign(static_cast<size_t>(dib.LineStrideFor(kTileSize)) + 4, 0);
}

CDib::RowCursor::~RowCursor() { EndParts(parts_->parts); }

// Gives the next row from the top, inverted if the output is; under the mirror its columns stay in
// stored order. The following call overwrites the returned buffer, and a call past the last row
// throws.
BYTE* CDib::RowCursor::Next() {
  if (y_ >= rect_.bottom) throw std::bad_alloc();
  std::vector<TilePart>& parts = parts_->parts;
  if (y_ >= tileEnd_) {
    EndParts(parts);
    const POINT at = dib_.GetTileIndexAt(POINT{rect_.left, y_});
    CollectParts(dib_, at.x, at.y, rect_, parts);
    if (parts.empty()) throw std::bad_alloc();
    tileEnd_ = std::min(rect_.bottom, static_cast<LONG>(parts.front().tile->GetRect().bottom));
    if (tileEnd_ <= y_) throw std::bad_alloc();
  }
  GatherLine(*dib_.prototype_, parts, y_ - parts.front().tile->GetRect().top, work_.data(), line_.data());
  if (dib_.outputInvert_) dib_.prototype_->CopyLineInverted(line_.data(), line_.data(), rect_.right - rect_.left);
  ++y_;
  return line_.data();
}

// Judges whole tiles, so pixels outside the rectangle count too. One tile without a uniform value
// gives -1, and so do two that differ, such as 0 and 1.
int CDib::PackedUniformValueIn(RECT rect) const {
  if (!ShowsStoredPixels() || writing_ || grid_.empty() || !StoredRect(rect)) return -1;
  const POINT first = GetTileIndexAt(POINT{rect.left, rect.top});
  const POINT last = GetTileIndexAt(POINT{rect.right - 1, rect.bottom - 1});
  int value = -1;
  for (int row = first.y; row <= last.y; ++row)
    for (int column = first.x; column <= last.x; ++column) {
      const CTile* tile = GetTile(column, row);
      const int v = tile ? tile->PackedUniformValue() : -1;
      if (v < 0 || (value >= 0 && v != value)) return -1;
      value = v;
    }
  return value;
}

int CDib::GetRect(RECT rect, BYTE* buffer, plat::CProgressBar* progress) {
  if (!buffer || writing_ || grid_.empty() || !StoredRect(rect)) return 0;
  const int w = rect.right - rect.left;
  const int64_t stride = LineStrideFor(w);
  // The buffer is filled bottom-up while the walk runs from the top: with 3 rows and a stride of
  // 8, rows go to offsets 16, 8 and 0.
  BYTE* destination = buffer + (rect.bottom - rect.top - 1) * stride;
  std::vector<BYTE> line(static_cast<size_t>(stride) + 4, 0);
  ReadRectRows(rect, line.data(), [&](BYTE* row) {
    if (outputInvert_) prototype_->CopyLineInverted(row, row, w);
    std::copy(row, row + stride, destination);
    destination -= stride;
  }, progress);
  return 1;
}

// GetRect leaves a mirrored image's columns in stored order, so the rows are mirrored here. It
// must get the caller's own rectangle, as it does the move to stored columns itself.
int CDib::GetShownRect(RECT rect, BYTE* buffer, plat::CProgressBar* progress) {
  if (!GetRect(rect, buffer, progress)) return 0;
  if (!outputMirror_) return 1;
  rect = Sorted(rect);
  const int w = rect.right - rect.left;
  const int64_t stride = LineStrideFor(w);
  for (int r = 0; r < rect.bottom - rect.top; ++r) prototype_->MirrorLine(buffer + r * stride, w);
  return 1;
}

// Mode 0 gives an empty function, which PasteRows takes as a plain copy without reading the old
// pixels. An unknown mode gives a function that does nothing, so the old row is written back
// unchanged. The functions keep a bare pointer to the prototype tile and must not outlive it.
CDib::PasteRowOperation CDib::RowOperation(int mode) const {
  CTile* t = prototype_.get();
  auto op = [t](int (CTile::*f)(BYTE*, const BYTE*, int)) {
    return PasteRowOperation([t, f](BYTE* d, const BYTE* s, int w) { (t->*f)(d, s, w); });
  };
  switch (mode) {
    case 0: return {};
    case 1: return op(&CTile::AndLine);
    case 2: return op(&CTile::OrLine);
    case 3: return op(&CTile::XorLine);
    case 4: return op(&CTile::OrNotLine);
    case 5: return op(&CTile::AndNotLine);
    case 6: return op(&CTile::XorLine2);
    case 7: return op(&CTile::AndNotLine2);
    case 8: return op(&CTile::OrNotLine2);
    case 9: return op(&CTile::XnorLine);
    default: return [](BYTE*, const BYTE*, int) {};
  }
}

int CDib::PutBlock(RECT rect, const BYTE* bits, const PasteRowOperation& operation, plat::CProgressBar* progress,
                   const BlockRowAdjust& adjust) {
  if (!bits) return 0;
  if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0) return 0;
  if (rect.left == rect.right || rect.top == rect.bottom) return 0;
  const int w = std::abs(rect.right - rect.left);
  const int h = std::abs(rect.bottom - rect.top);
  const int64_t stride = LineStrideFor(w);
  // The block is bottom-up and PasteRows asks for rows from the top, so reading starts at the last
  // row in memory and steps back.
  const BYTE* row = bits + static_cast<int64_t>(h - 1) * stride;
  return PasteRows(rect, [&]() -> const BYTE* {
    const BYTE* r = std::exchange(row, row - stride);
    return adjust ? adjust(r) : r;
  }, operation, progress);
}

// Calls `next` once per row, from the top. The operation works on stored values and the output
// inversion is not applied here; an image with a negative must allow for it in its choice of
// operation.
int CDib::PasteRows(RECT rect, const PasteRowSource& next, const PasteRowOperation& operation,
                    plat::CProgressBar* progress) {
  if (writing_ || reading_ || grid_.empty() || !StoredRect(rect)) return 0;
  const int w = rect.right - rect.left;
  const int64_t stride = LineStrideFor(w);
  std::vector<BYTE> work(static_cast<size_t>(LineStrideFor(kTileSize)) + 4);
  std::vector<BYTE> mirrored(outputMirror_ ? static_cast<size_t>(stride) + 4 : 0);
  std::vector<BYTE> destination(operation ? static_cast<size_t>(stride) + 4 : 0);
  WalkRect(*this, rect, progress, [&](std::vector<TilePart>& parts, int tileLine) {
    const BYTE* source = next();
    if (outputMirror_) {
      // The source row is const and may be the caller's own memory, so a copy is mirrored.
      std::copy(source, source + stride, mirrored.begin());
      prototype_->MirrorLine(mirrored.data(), w);
      source = mirrored.data();
    }
    if (operation) {
      GatherLine(*prototype_, parts, tileLine, work.data(), destination.data());
      operation(destination.data(), source, w);
      source = destination.data();
    }
    int position = 0;
    for (TilePart& p : parts) {
      p.tile->PutLinePart(source, tileLine, p.x0, p.x1, position);
      position += p.x1 - p.x0;
    }
  }, [this](std::vector<TilePart>& parts) {
    // WalkRect calls this before it ends the parts, so the tiles are still accessible.
    for (TilePart& p : parts) UpdateTileBitmap(p.tile);
  });
  return 1;
}

// Sizes and tile counts keep their old values until the last tile is placed, because the loops and
// the index into `old` depend on them. Another angle, a missing tile or an image in use gives 0
// with nothing turned.
int CDib::TurnTiles(int angle, plat::CProgressBar* progress) {
  if (angle != 90 && angle != 180 && angle != 270) return 0;
  if (writing_ || reading_ || grid_.empty()) return 0;
  for (const auto& tile : grid_)
    if (!tile) return 0;
  BuildTileBounds();
  std::vector<std::unique_ptr<CTile>> old = std::move(grid_);
  grid_.clear();
  try {
    // No tile has been touched yet, so if this allocation fails the old grid can go back whole.
    grid_.resize(old.size());
  } catch (...) {
    grid_ = std::move(old);
    throw;
  }
  writeRotation_ = angle;
  // The display bitmap is made anew in the turned orientation and receives every turned tile.
  turning_ = 1;
  struct EndTurn {
    CDib& dib;
    ~EndTurn() {
      dib.turning_ = 0;
      dib.turnSpare_ = {};
      dib.CloseDisplayContext();
      dib.thumbnailStale_ = 1;
    }
  } endTurn{*this};
  OpenDisplayContext();
  // Every tile is turned and moved before it is placed; a failure part-way leaves an image that
  // can no longer be read, so it loses its tiles rather than keep a half-turned grid.
  try {
    for (int row = 0; row < tileRows_; ++row) {
      if (progress) progress->OffsetPos(kTileSize);
      for (int col = 0; col < tileColumns_; ++col) {
        std::unique_ptr<CTile> tile = std::move(old[static_cast<size_t>(row) * tileColumns_ + col]);
        const int index = FinishTile(tile.get());
        grid_.at(static_cast<size_t>(index)) = std::move(tile);
      }
    }
    // Drawn while the turn is open, under the stretch mode the tiles were turned with.
    FlushDisplayCache();
  } catch (...) {
    grid_.clear();
    tileBounds_.clear();
    writeRotation_ = 0;
    throw;
  }
  tileBounds_.clear();
  // A half turn keeps the sizes; a quarter turn makes 200 x 100 into 100 x 200, and the line sizes
  // follow the new width.
  if (angle != 180) {
    std::swap(width_, height_);
    std::swap(tileColumns_, tileRows_);
    lineBytes_ = LineBytesFor(width_);
    lineStride_ = LineStrideFor(width_);
  }
  // From here on reads deliver the turned pixels as they lie; a flag left set would still invert
  // or mirror them.
  outputInvert_ = 0;
  outputMirror_ = 0;
  writeRotation_ = 0;
  irregularTiles_ = 1;
  return 1;
}

// Defaults for image kinds without the operation: 0 or null says that nothing was done. CDibMono
// overrides DetectSkew and Despeckle.
int CDib::DetectSkew(double*, plat::CProgressBar*) { return 0; }
std::unique_ptr<CDib> CDib::Smooth(int, plat::CProgressBar*) { return nullptr; }
std::unique_ptr<CDib> CDib::Sharpen(int, plat::CProgressBar*, int) { return nullptr; }
std::unique_ptr<CDib> CDib::Despeckle(int, plat::CProgressBar*, int) { return nullptr; }
std::unique_ptr<int[]> CDib::GetPaletteRemap(const RGBQUAD*, int) { return nullptr; }
std::unique_ptr<int[]> CDib::GetColorRemap(const COLORREF*, int) { return nullptr; }
int CDib::SetPalette(const RGBQUAD*) { return 0; }

}  // namespace img
