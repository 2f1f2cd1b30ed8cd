/*
 * Holds rows of pixels packed by a codec, together with the geometry needed to unpack them. Pack
 * fills a block and Unpack restores it, each through a codec object made for that call, while
 * AdoptRows, TakeRows and AdoptPacked move ready buffers in or out without running a codec. Blocks
 * whose packed bytes are the plain rows can also be read a few rows at a time. The size fields
 * outlive the data, so data_ tells whether a block holds anything.
 */
#include "image/DibComp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "image/DibCompFile.h"
#include "image/RowCopy.h"

namespace img {

void FreePacked::operator()(BYTE* p) const { std::free(p); }

PackedBytes NewPacked(int64_t bytes) {
  // Asks for at least one byte, because malloc(0) may return null and would then be mistaken for
  // lack of memory.
  auto* p = static_cast<BYTE*>(std::malloc(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
  if (!p) throw std::bad_alloc();
  return PackedBytes(p);
}

CDibComp::CDibComp(int codecId) : codecId_(codecId) {}

CDibComp::~CDibComp() { data_.reset(); }

std::unique_ptr<CDibComp> CDibComp::Clone() const {
  auto copy = std::make_unique<CDibComp>(codecId_);
  CopyGeometryTo(*copy);
  copy->packedSize_ = packedSize_;
  if (data_) {
    copy->data_ = NewPacked(packedSize_);
    std::memcpy(copy->data_.get(), data_.get(), static_cast<size_t>(packedSize_));
  }
  return copy;
}

// Leaves out packedSize_, which Clone sets itself because it sizes the copied data.
void CDibComp::CopyGeometryTo(CDibComp& other) const {
  other.capacity_ = capacity_;
  other.packed_ = packed_;
  other.lines_ = lines_;
  other.width_ = width_;
  other.lineBytes_ = lineBytes_;
  other.rawSize_ = rawSize_;
}

int64_t CDibComp::GetMaxSize(int lines, int lineBytes) const {
  auto codec = NewCodec(codecId_);
  // An unknown codec gives 0, which Pack treats as failure.
  return codec ? codec->GetMaxSize(lines, lineBytes) : 0;
}

int64_t CDibComp::Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                             int64_t packedLen) const {
  auto codec = NewCodec(codecId_);
  return codec ? codec->Decompress(dst, packed, lines, width, lineBytes, packedLen) : 0;
}

int64_t CDibComp::Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) {
  auto codec = NewCodec(codecId_);
  return codec ? codec->Compress(dst, src, lines, width, lineBytes) : 0;
}

int64_t CDibComp::Unpack(BYTE* dst) const {
  if (!data_) return 0;
  return Decompress(dst, data_.get(), lines_, width_, lineBytes_, packedSize_);
}

std::unique_ptr<BYTE[]> CDibComp::UnpackNew() const {
  if (!data_ || rawSize_ <= 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<size_t>(rawSize_)]);
  if (!Unpack(buffer.get())) return nullptr;
  return buffer;
}

bool CDibComp::HasPlainRows() const {
  return codecId_ == kCodecCopy && data_ && rawSize_ > 0 && packedSize_ == rawSize_;
}

int CDibComp::ReadRows(BYTE* dst, int64_t dstStride, int first, int count) const {
  // Subtracting avoids the overflow that first + count could cause. With 100 lines and first 98,
  // count 2 passes and count 3 is refused.
  if (!HasPlainRows() || !dst || first < 0 || count <= 0 || count > lines_ - first) return 0;
  CopyRows(dst, dstStride, data_.get() + static_cast<int64_t>(first) * lineBytes_, lineBytes_, count, lineBytes_);
  return 1;
}

bool CDibComp::SamePackedAs(const CDibComp& other) const {
  return codecId_ == other.codecId_ && lines_ == other.lines_ && width_ == other.width_ &&
         lineBytes_ == other.lineBytes_ && packedSize_ == other.packedSize_ && data_ && other.data_ &&
         std::memcmp(data_.get(), other.data_.get(), static_cast<size_t>(packedSize_)) == 0;
}

int CDibComp::Pack(const BYTE* src, int lines, int width, int lineBytes) {
  // Earlier data go first, so a failed Pack leaves the block empty rather than with its old
  // contents.
  if (data_) FreeData();
  const int64_t capacity = GetMaxSize(lines, lineBytes);
  if (capacity <= 0) return 0;
  capacity_ = capacity;
  width_ = width;
  lineBytes_ = lineBytes;
  lines_ = lines;
  // Widened before multiplying, so a large block does not overflow int.
  rawSize_ = static_cast<int64_t>(lines) * lineBytes;
  // Small blocks are packed into memory the thread keeps and copied out at their size: a block
  // repacked in the place of one just freed then fits where that one was, where a worst-case
  // buffer shrunk in place would leave the freed blocks of a repacked image behind as holes.
  constexpr int64_t kScratchBytes = 256 * 1024;
  if (capacity <= kScratchBytes) {
    // Grows to the largest small block the thread has packed and is reused, so it stays within 256
    // KB per thread.
    thread_local std::vector<BYTE> scratch;
    if (static_cast<int64_t>(scratch.size()) < capacity) scratch.resize(static_cast<size_t>(capacity));
    const int64_t size = Compress(scratch.data(), src, lines, width, lineBytes);
    if (size <= 0) return 0;
    PackedBytes exact(static_cast<BYTE*>(std::malloc(static_cast<size_t>(size))));
    if (!exact) {
      // Compress has already succeeded, so a derived class gets the chance to undo what it left
      // outside memory.
      DiscardPacked(scratch.data(), size);
      return 0;
    }
    std::memcpy(exact.get(), scratch.data(), static_cast<size_t>(size));
    packedSize_ = size;
    data_ = std::move(exact);
    packed_ = 1;
    return 1;
  }
  PackedBytes buffer(static_cast<BYTE*>(std::malloc(static_cast<size_t>(capacity))));
  if (!buffer) return 0;
  const int64_t size = Compress(buffer.get(), src, lines, width, lineBytes);
  if (size <= 0) return 0;
  // The worst case is given back in place; should the allocator refuse, the block keeps it all.
  if (size < capacity) {
    // After a successful realloc the old pointer is no longer valid, so it is released without
    // being freed before the new one is taken; a plain reset would free it a second time.
    if (void* shrunk = std::realloc(buffer.get(), static_cast<size_t>(size))) {
      (void)buffer.release();
      buffer.reset(static_cast<BYTE*>(shrunk));
    }
  }
  packedSize_ = size;
  data_ = std::move(buffer);
  packed_ = 1;
  return 1;
}

void CDibComp::AdoptPacked(PackedBytes& buffer) {
  if (!buffer) return;
  // Relies on both sizes being set beforehand. Equal sizes mean the buffer has no slack and can be
  // kept; with capacity 1000 and packed size 300, a 300-byte copy is stored and the caller keeps
  // the buffer.
  if (packedSize_ == capacity_) {
    data_ = std::move(buffer);
    return;
  }
  PackedBytes copy = NewPacked(packedSize_);
  std::memcpy(copy.get(), buffer.get(), static_cast<size_t>(packedSize_));
  data_ = std::move(copy);
}

int CDibComp::AdoptRows(PackedBytes& rows, int lines, int width, int lineBytes) {
  if (codecId_ != kCodecCopy || !rows || lines <= 0 || lineBytes <= 0) return 0;
  FreeData();
  // Making all three sizes equal is what lets HasPlainRows accept the block. The rows must really
  // hold lines * lineBytes bytes, since nothing here can check it.
  capacity_ = packedSize_ = rawSize_ = static_cast<int64_t>(lines) * lineBytes;
  lines_ = lines;
  width_ = width;
  lineBytes_ = lineBytes;
  packed_ = 1;
  data_ = std::move(rows);
  return 1;
}

PackedBytes CDibComp::TakeRows(int64_t& size) {
  if (!HasPlainRows()) return nullptr;
  size = packedSize_;
  packedSize_ = 0;
  // A member is not moved implicitly on return, so the move is spelled out; it leaves data_ null.
  // The geometry and rawSize_ remain.
  return std::move(data_);
}

void CDibComp::FreeData() { data_.reset(); }

// In memory the caller's buffer is all there is, so nothing needs undoing.
void CDibComp::DiscardPacked(const BYTE*, int64_t) {}

std::unique_ptr<CDibComp> MakeBlock(int codecId) {
  if (codecId >= kWorkFileCodecBase) return std::make_unique<CDibCompFile>(codecId);
  return std::make_unique<CDibComp>(codecId);
}

}  // namespace img
