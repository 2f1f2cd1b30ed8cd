/*
 * Serves bytes from a buffered window whose first unkept byte lies at source offset base_. Reads
 * drain the window and refill it only once pos_ reaches end_. Attach must come first, with the
 * source already at the given offset.
 */
#include "filters/jpegcodec/JpegInput.h"

#include <cstring>

namespace jpeg {

void JpegInput::Attach(plat::ByteSource& source, uint64_t offset) {
  source_ = &source;
  if (buffer_.empty()) buffer_.assign(kKeep + kBlockSize, 0);
  pos_ = end_ = kKeep;
  base_ = offset;
}

void JpegInput::Release() {
  buffer_ = {};
  source_ = nullptr;
  pos_ = end_ = kKeep;
}

bool JpegInput::Refill() {
  if (!source_ || buffer_.empty()) return false;
  // Keep the last two bytes so that a marker split by the refill can still be handed back.
  uint64_t held = end_ - kKeep;
  std::memmove(buffer_.data(), buffer_.data() + end_ - kKeep, kKeep);
  int64_t n = source_->Read(buffer_.data() + kKeep, kBlockSize);
  if (n <= 0) return false;
  // Moved only after a successful read, so Tell stays correct at the end of the data.
  base_ += held;
  pos_ = kKeep;
  end_ = kKeep + static_cast<size_t>(n);
  return true;
}

bool JpegInput::Read(uint8_t* out, size_t n) {
  while (n > 0) {
    if (pos_ == end_ && !Refill()) return false;
    size_t take = end_ - pos_ < n ? end_ - pos_ : n;
    std::memcpy(out, buffer_.data() + pos_, take);
    pos_ += take;
    out += take;
    n -= take;
  }
  return true;
}

bool JpegInput::Seek(uint64_t offset) {
  // With base_ 1000 and 500 bytes held, offsets 1000 to 1500 need no source seek; 1500 makes the
  // next read refill.
  if (offset >= base_ && offset <= base_ + (end_ - kKeep)) {
    pos_ = kKeep + static_cast<size_t>(offset - base_);
    return true;
  }
  if (!source_ || !source_->Seek(offset)) return false;
  base_ = offset;
  pos_ = end_ = kKeep;
  return true;
}

}  // namespace jpeg
