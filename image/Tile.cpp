/*
 * Moves a tile's pixels between a packed block, which holds them at rest, and a plain buffer,
 * which exists during an access. BeginRead unpacks the block, turned if asked, and sets a cursor
 * that the line calls advance. EndAccess packs the buffer back if it was modified, then unloads
 * the tile. Operations on single lines use the same path through LoadForOperation and
 * EndOperation, unless the block's plain rows can be written directly.
 */
#include "image/Tile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include "image/RowCopy.h"
#include "image/TileBufferPool.h"

namespace img {

namespace {

// Bit order reversed, for every byte value.
struct MirrorTable {
  BYTE v[256];
  constexpr MirrorTable() : v() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      // Bit b moves to bit 7 - b, so 0x06 becomes 0x60.
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      v[i] = static_cast<BYTE>(r);
    }
  }
};
constexpr MirrorTable kMirror;

}  // namespace

CTile::~CTile() = default;

std::unique_ptr<CDibComp> CTile::CreateBlock(int codecId) {
  codecId_ = codecId;
  return MakeBlock(codecId);
}

// A tile already on codec 0 gives 1 even while an access is open, when ChangeCompression would
// give 0.
int CTile::Uncompress() { return codecId_ != 0 ? ChangeCompression(0) : 1; }

int CTile::Compress() { return ChangeCompression(0); }

int CTile::ChangeCompression(int codecId) {
  if (writing_ || reading_ || !block_) return 0;
  const int oldId = codecId_;
  std::unique_ptr<CDibComp> block = CreateBlock(codecId);
  // CreateBlock has already stored the new id. The old one goes back until packing succeeds, so a
  // throw in between leaves the id matching the old block.
  codecId_ = oldId;
  std::unique_ptr<BYTE[]> pixels = block_->UnpackNew();
  if (!pixels || !block->Pack(pixels.get(), GetRows(), GetWidth(), static_cast<int>(stride_))) throw std::bad_alloc();
  block_ = std::move(block);
  codecId_ = codecId;
  return 1;
}

void CTile::SetGeometry(const RECT& rect) {
  rect_ = rect;
  lineBytes_ = GetLineBytes(GetWidth());
  stride_ = static_cast<unsigned>(GetLineStride(GetWidth()));
  bufferSize_ = static_cast<int64_t>(GetRows()) * stride_;
}

CTile::PixelBuffer CTile::NewBuffer(CTileBufferPool* pool, int64_t bytes) {
  PixelBuffer buffer;
  // An empty tile still gets a real buffer, since a null one means not loaded.
  bytes = std::max<int64_t>(bytes, 1);
  if (pool) {
    buffer.data = pool->Take(bytes, buffer.size);
  } else {
    buffer.data.reset(new BYTE[static_cast<size_t>(bytes)]);
    buffer.size = bytes;
  }
  return buffer;
}

void CTile::SetBuffer(PixelBuffer buffer) {
  // The old buffer returns with its own capacity, which may exceed the bytes asked for, so this
  // must precede the update of bufferCapacity_.
  if (pool_ && buffer_) pool_->Give(std::move(buffer_), bufferCapacity_);
  buffer_ = std::move(buffer.data);
  bufferCapacity_ = buffer_ ? buffer.size : 0;
}

void CTile::RotateCopy(unsigned angle, BYTE* dst, const BYTE* src, int width, int height) {
  if (angle == 90) RotateCopy90(dst, src, width, height);
  if (angle == 180) RotateCopy180(dst, src, width, height);
  if (angle == 270) RotateCopy270(dst, src, width, height);
}

void CTile::MoveTo(const POINT& topLeft) {
  rect_ = RECT{topLeft.x, topLeft.y, topLeft.x + GetWidth(), topLeft.y + GetRows()};
}

CTile::PixelBuffer CTile::UnpackForRead(unsigned rotation, CTileBufferPool* pool) {
  const CDibComp* block = block_.get();
  if (!block || !block->GetData() || block->GetRawSize() <= 0) throw std::bad_alloc();
  const int width = GetWidth(), rows = GetRows();
  const bool turned = rotation == 90 || rotation == 180 || rotation == 270;
  // A turned read of plain pixels turns them straight from the block.
  const BYTE* pixels = turned && BlockHasPlainRows() ? block->GetData() : nullptr;
  PixelBuffer unpacked;
  if (!pixels) {
    unpacked = NewBuffer(pool, block->GetRawSize());
    if (!block->Unpack(unpacked.data.get())) throw std::bad_alloc();
    if (!turned) return unpacked;
    pixels = unpacked.data.get();
  }
  PixelBuffer out = NewBuffer(pool, TurnedBufferBytes(rotation));
  RotateCopy(rotation, out.data.get(), pixels, width, rows);
  // With a turn through an unpacked copy two buffers are in use; the intermediate one goes back
  // here.
  if (pool && unpacked.data) pool->Give(std::move(unpacked.data), unpacked.size);
  return out;
}

int CTile::BeginRead(unsigned rotation, unsigned fillOrder) {
  // Releasing the old buffer first lets the pool hand it out again for this read.
  SetBuffer(PixelBuffer{});
  PixelBuffer unpacked;
  try {
    unpacked = UnpackForRead(rotation, pool_);
  } catch (...) {
    Unload();
    throw;
  }
  return BeginRead(rotation, fillOrder, std::move(unpacked));
}

int CTile::BeginRead(unsigned rotation, unsigned fillOrder, PixelBuffer unpacked) {
  SetBuffer(std::move(unpacked));
  reading_ = 1;
  writing_ = 0;
  lineCounter_ = 0;
  modified_ = 0;
  rotation_ = rotation;
  fillOrder_ = fillOrder;
  readLines_ = GetRows();
  readStride_ = static_cast<int>(stride_);
  // A quarter turn swaps the sides: a tile 100 wide and 40 high reads as 100 lines, each with the
  // stride of 40 pixels.
  if (rotation == 90 || rotation == 270) {
    readLines_ = GetWidth();
    readStride_ = GetLineStride(GetRows());
  }
  // Backward reads start one past the last row because Advance steps back before use. With 512
  // rows of 64 bytes the cursor starts at 32768, and the first line comes from 32704, the tile's
  // top line.
  cursor_ = fillOrder == kForward ? buffer_.get() : buffer_.get() + static_cast<int64_t>(readStride_) * readLines_;
  return 1;
}

int CTile::EndAccess(int commit) {
  if (writing_) {
    if (commit) {
      if (!FinishWrite()) return 0;
    } else {
      // An abandoned write drops the old block too, leaving the tile without packed pixels.
      block_.reset();
    }
  }
  if (reading_) {
    cursor_ = buffer_.get();
    // Changes made during a read are packed even if the caller passed 0; an unmodified buffer
    // costs nothing in PackBuffer.
    commit = 1;
  }
  if (commit && !PackBuffer()) {
    Unload();
    throw std::bad_alloc();
  }
  Unload();
  return 1;
}

bool CTile::PackBuffer() {
  if (GetWidth() <= 0 || GetRows() <= 0 || !modified_ || !buffer_) return true;
  if (!block_) block_ = CreateBlock(codecId_);
  if (!block_->Pack(buffer_.get(), GetRows(), GetWidth(), static_cast<int>(stride_))) return false;
  // Clearing the flag makes a later EndAccess(1) skip the packing that PackFinishedWrite has done.
  modified_ = 0;
  return true;
}

void CTile::PackFinishedWrite() {
  if (writing_ && !PackBuffer()) throw std::bad_alloc();
}

void CTile::Unload() {
  writing_ = 0;
  reading_ = 0;
  modified_ = 0;
  lineCounter_ = 0;
  // The buffer must go before pool_ is cleared, or it would be freed instead of given back.
  SetBuffer(PixelBuffer{});
  pool_ = nullptr;
  cursor_ = nullptr;
}

int CTile::ReadLines(BYTE* buffer, int count) {
  if (!reading_ || !buffer_ || count <= 0) return 0;
  count = std::min(count, readLines_ - lineCounter_);
  if (count <= 0) return 0;
  const int64_t bytes = static_cast<int64_t>(count) * readStride_;
  std::memcpy(buffer, Advance(bytes), bytes);
  lineCounter_ += count;
  return count;
}

bool CTile::BlockHasPlainRows() const {
  return block_ && block_->HasPlainRows() && block_->GetLines() == GetRows() &&
         block_->GetLineBytes() == static_cast<int>(stride_);
}

// A loaded buffer may be newer than the block, so the block counts as readable only without one.
bool CTile::HasPlainRows() const { return !buffer_ && BlockHasPlainRows(); }

int64_t CTile::TurnedBufferBytes(unsigned angle) const {
  // Quarter turns reserve at least 16 lines, even for a tile 10 pixels wide.
  return angle == 180 ? bufferSize_ : static_cast<int64_t>(GetLineStride(GetRows())) * std::max(GetWidth(), 16);
}

const BYTE* CTile::PlainPixels() const {
  return HasPlainRows() ? block_->GetData() : nullptr;
}

int CTile::ReadPlainLines(BYTE* dst, int skip, int count, int64_t dstStride, unsigned fillOrder) const {
  const int rows = GetRows();
  if (!HasPlainRows() || skip < 0 || count <= 0) return 0;
  count = std::min(count, rows - skip);
  if (count <= 0) return 0;
  // Backward skips count from the top, which is the buffer's end: of 100 rows, skip 10 and count
  // 20 start at row 70.
  const int firstRow = fillOrder == kForward ? skip : rows - skip - count;
  return block_->ReadRows(dst, dstStride, firstRow, count) ? count : 0;
}

int CTile::WriteLines(const BYTE* source, int count) {
  // Unlike ReadLines, which shortens the count, a write with too many lines stores none.
  if (!writing_ || !buffer_ || count <= 0 || GetRows() - lineCounter_ < count) return 0;
  const int64_t bytes = static_cast<int64_t>(count) * stride_;
  std::memcpy(Advance(bytes), source, bytes);
  lineCounter_ += count;
  modified_ = 1;
  return count;
}

int CTile::GetLineCount() const { return writing_ || reading_ ? lineCounter_ : 0; }

BYTE* CTile::ReverseBytes(BYTE* buffer, const BYTE* src, int count) {
  if (count <= 0) return buffer;
  if (src) {
    for (int j = 0; j < count; ++j) buffer[count - 1 - j] = kMirror.v[src[j]];
    return buffer;
  }
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const BYTE t = kMirror.v[buffer[i]];
    buffer[i] = kMirror.v[buffer[j]];
    buffer[j] = t;
  }
  // The swap loop stops short of the middle byte of an odd count, which still needs its bits
  // reversed.
  if (count & 1) buffer[count / 2] = kMirror.v[buffer[count / 2]];
  return buffer;
}

int CTile::CopyFieldsTo(CTile& other) const {
  other.codecId_ = codecId_;
  other.rect_ = rect_;
  other.bufferSize_ = bufferSize_;
  other.stride_ = stride_;
  other.lineBytes_ = lineBytes_;
  other.bitmapIndex_ = bitmapIndex_;
  other.displayStale_ = displayStale_;
  other.block_.reset();
  if (block_) other.block_ = block_->Clone();
  return 1;
}

bool CTile::CopyBlockOf(const CTile& other) {
  // Every test comes before the first change, so a refusal leaves the tile as it was.
  if (buffer_ || other.buffer_ || !other.block_ || &other == this || typeid(*this) != typeid(other) ||
      GetWidth() != other.GetWidth() || GetRows() != other.GetRows() || stride_ != other.stride_)
    return false;
  block_ = other.block_->Clone();
  codecId_ = other.codecId_;
  return true;
}

BYTE* CTile::LineForWrite(int line, bool& loadedHere) {
  loadedHere = false;
  if (!buffer_ && block_ && BlockHasPlainRows())
    if (BYTE* rows = block_->PlainRowsForWrite()) return rows + static_cast<int64_t>(GetRows() - 1 - line) * stride_;
  loadedHere = LoadForOperation();
  modified_ = 1;
  return LineAddress(line);
}

bool CTile::LoadForOperation() {
  // False tells EndOperation that the access belongs to the caller and must stay open.
  if (buffer_) return false;
  BeginRead(0, kBackward);
  return true;
}

void CTile::EndOperation(bool loadedHere) {
  if (loadedHere) EndAccess(1);
}

}  // namespace img
