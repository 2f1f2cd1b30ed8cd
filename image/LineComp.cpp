/*
 * Packs each row into one scratch buffer and copies the result into a block of its exact size, so
 * only packed bytes are kept. Writing and reading share a single index, which is why BeginRead has
 * to rewind it after the last PutLine. The codec driver doubles as the sign that the store exists:
 * PutLine, BeginRead and GetLine return 0 without it.
 */
#include "image/LineComp.h"

#include <cstring>
#include <new>

namespace img {

CLineComp::~CLineComp() = default;

void CLineComp::Clear() {
  work_.reset();
  driver_.reset();
  rows_.clear();
  rows_.shrink_to_fit();
  lineCount_ = 0;
  index_ = 0;
  writing_ = 0;
  freeOnRead_ = 0;
}

void CLineComp::AllocStore(int lineCount, int lineBytes) {
  driver_ = std::make_unique<CDibComp>(kCodecRle8);
  rows_.resize(static_cast<size_t>(lineCount));
  const int64_t workSize = driver_->GetMaxSize(1, lineBytes);
  // Thrown as a memory failure so that Create clears the half-built store and returns 0.
  if (workSize <= 0) throw std::bad_alloc();
  work_.reset(new BYTE[static_cast<size_t>(workSize)]);
}

int CLineComp::Create(int lineCount, int width, int lineBytes) {
  Clear();
  if (lineCount < 0 || width < 0 || lineBytes < 0) return 0;
  try {
    AllocStore(lineCount, lineBytes);
  } catch (const std::bad_alloc&) {
    Clear();
    return 0;
  } catch (const std::length_error&) {
    Clear();
    return 0;
  }
  width_ = width;
  lineCount_ = lineCount;
  lineBytes_ = lineBytes;
  writing_ = 1;
  return 1;
}

int CLineComp::PutLine(const BYTE* row) {
  if (!driver_ || index_ >= lineCount_ || !row) return 0;
  const int64_t length = driver_->Compress(work_.get(), row, 1, width_, lineBytes_);
  // A row that packs to nothing could never be given back: the reader would see the row before it.
  if (length <= 0) return 0;
  PackedRow& entry = rows_[static_cast<size_t>(index_)];
  entry.bytes.reset(new (std::nothrow) BYTE[static_cast<size_t>(length)]);
  if (!entry.bytes) return 0;
  std::memcpy(entry.bytes.get(), work_.get(), static_cast<size_t>(length));
  entry.length = length;
  ++index_;
  return 1;
}

int CLineComp::EndWrite() {
  // Without this guard a repeated call during reading would cut the count to the read position.
  if (!writing_) return 1;
  // If 7 of 10 announced rows were put, the count becomes 7; otherwise GetLine would report the
  // three unfilled entries as delivered.
  lineCount_ = index_;
  writing_ = 0;
  return 1;
}

int CLineComp::BeginRead(int freeOnRead) {
  if (!driver_) return 0;
  index_ = 0;
  freeOnRead_ = freeOnRead;
  return 1;
}

int64_t CLineComp::GetLine(BYTE* destination) {
  if (!driver_ || !destination || index_ >= lineCount_) return 0;
  PackedRow& entry = rows_[static_cast<size_t>(index_)];
  if (!entry.bytes) {
    ++index_;
    return 1;
  }
  const int64_t result = driver_->Decompress(destination, entry.bytes.get(), 1, width_, lineBytes_, entry.length);
  // The index stays put, so the next call tries the same row again.
  if (!result) return 0;
  if (freeOnRead_) {
    entry.bytes.reset();
    entry.length = 0;
  }
  ++index_;
  return result;
}

}  // namespace img
