#include "image/Tile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bit order reversed, for every byte value.
struct MirrorTable {
  BYTE v[256];
  constexpr MirrorTable() : v() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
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

int CTile::Uncompress() { return codecId_ != 0 ? ChangeCompression(0) : 1; }

int CTile::Compress() { return ChangeCompression(0); }

int CTile::ChangeCompression(int codecId) {
  if (writing_ || reading_ || !block_) return 0;
  const int oldId = codecId_;
  std::unique_ptr<CDibComp> block = CreateBlock(codecId);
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

int CTile::BeginRead(unsigned rotation, unsigned fillOrder) {
  buffer_.reset();
  reading_ = 1;
  writing_ = 0;
  lineCounter_ = 0;
  modified_ = 0;
  rotation_ = rotation;
  fillOrder_ = fillOrder;
  std::unique_ptr<BYTE[]> pixels = block_ ? block_->UnpackNew() : nullptr;
  if (!pixels) {
    Unload();
    throw std::bad_alloc();
  }
  const int width = GetWidth(), rows = GetRows();
  readLines_ = rows;
  readStride_ = static_cast<int>(stride_);
  try {
    if (rotation == 180) {
      std::unique_ptr<BYTE[]> turned(new BYTE[static_cast<size_t>(bufferSize_)]);
      RotateCopy180(turned.get(), pixels.get(), width, rows);
      pixels = std::move(turned);
    } else if (rotation == 90 || rotation == 270) {
      readLines_ = width;
      readStride_ = GetLineStride(rows);
      std::unique_ptr<BYTE[]> turned(new BYTE[static_cast<size_t>(readStride_) * std::max(width, 16)]);
      if (rotation == 90)
        RotateCopy90(turned.get(), pixels.get(), width, rows);
      else
        RotateCopy270(turned.get(), pixels.get(), width, rows);
      pixels = std::move(turned);
    }
  } catch (...) {
    Unload();
    throw;
  }
  buffer_ = std::move(pixels);
  cursor_ = fillOrder == kForward ? buffer_.get() : buffer_.get() + static_cast<int64_t>(readStride_) * readLines_;
  return 1;
}

int CTile::EndAccess(int commit) {
  if (writing_) {
    if (commit) {
      if (!FinishWrite()) return 0;
    } else {
      block_.reset();
    }
  }
  if (reading_) {
    cursor_ = buffer_.get();
    commit = 1;
  }
  if (GetWidth() > 0 && GetRows() > 0 && commit && modified_ && buffer_) {
    if (!block_) block_ = CreateBlock(codecId_);
    if (!block_->Pack(buffer_.get(), GetRows(), GetWidth(), static_cast<int>(stride_))) {
      Unload();
      throw std::bad_alloc();
    }
  }
  Unload();
  return 1;
}

void CTile::Unload() {
  writing_ = 0;
  reading_ = 0;
  modified_ = 0;
  lineCounter_ = 0;
  buffer_.reset();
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

int CTile::WriteLines(const BYTE* source, int count) {
  if (!writing_ || !buffer_ || count <= 0 || GetRows() - lineCounter_ < count) return 0;
  const int64_t bytes = static_cast<int64_t>(count) * stride_;
  std::memcpy(Advance(bytes), source, bytes);
  lineCounter_ += count;
  modified_ = 1;
  return count;
}

BYTE* CTile::Advance(int64_t bytes) {
  if (fillOrder_ == kForward) {
    BYTE* at = cursor_;
    cursor_ += bytes;
    return at;
  }
  cursor_ -= bytes;
  return cursor_;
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
  other.block_.reset();
  if (block_) other.block_ = block_->Clone();
  return 1;
}

bool CTile::LoadForOperation() {
  if (buffer_) return false;
  BeginRead(0, kBackward);
  return true;
}

void CTile::EndOperation(bool loadedHere) {
  if (loadedHere) EndAccess(1);
}
