#include "filters/tiff/StripReader.h"

#include <algorithm>
#include <cstring>

namespace flt {

StripReader::StripReader(File* file) : file_(file) {
  const int64_t size = file->Size();
  fileSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
}

void StripReader::Begin(uint64_t offset, uint64_t byteCount) {
  const uint64_t want = byteCount > 0 ? byteCount + kLookAhead : 0;
  // A strip that starts within what the last read brought (strips mostly follow one another, and a
  // read takes at least a block) is handed out from there; the reads go on after it.
  if (offset >= bufferStart_ && offset - bufferStart_ <= count_) {
    pos_ = static_cast<size_t>(offset - bufferStart_);
    const uint64_t held = count_ - pos_;
    countLeft_ = want > held && next_ < fileSize_ ? std::min(want - held, fileSize_ - next_) : 0;
    return;
  }
  next_ = bufferStart_ = offset;
  countLeft_ = offset < fileSize_ ? std::min(want, fileSize_ - offset) : 0;
  pos_ = count_ = 0;
}

bool StripReader::Fill() {
  // At least a block, so that the small strips after this one come with it.
  const uint64_t want = countLeft_ > 0 ? std::clamp(countLeft_, kBlock, kMaxRead) : kBlock;
  if (buffer_.size() < want) buffer_.resize(want);
  const int64_t n = file_->ReadAt(buffer_.data(), want, next_);
  if (n <= 0) return false;
  bufferStart_ = next_;
  next_ += static_cast<uint64_t>(n);
  countLeft_ -= std::min(countLeft_, static_cast<uint64_t>(n));
  count_ = static_cast<size_t>(n);
  pos_ = 0;
  return true;
}

int64_t StripReader::Read(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (pos_ == count_ && !Fill()) break;
    const size_t take = std::min(n - got, count_ - pos_);
    std::memcpy(out + got, buffer_.data() + pos_, take);
    pos_ += take;
    got += take;
  }
  return static_cast<int64_t>(got);
}

size_t StripReader::Next(const uint8_t** data, uint8_t*, size_t) {
  if (pos_ == count_ && !Fill()) return 0;
  *data = buffer_.data() + pos_;
  const size_t n = count_ - pos_;
  pos_ = count_;
  return n;
}

}  // namespace flt
