/*
 * Serves a file's bytes from one block buffer, where pos_ to count_ is the unread part and Fill
 * runs only once that part is empty.
 */
#include "filters/common/BufferedReader.h"

#include <algorithm>
#include <cstring>

namespace flt {

BufferedReader::BufferedReader(File* file, uint32_t bufferSize)
    : file_(file), size_(bufferSize), data_(std::make_unique_for_overwrite<uint8_t[]>(bufferSize)) {}

bool BufferedReader::Fill() {
  int64_t n = file_->Read(data_.get(), size_);
  // The positions stay equal, so the next call tries the file again.
  if (n <= 0) return false;
  count_ = static_cast<uint32_t>(n);
  pos_ = 0;
  return true;
}

int64_t BufferedReader::Read(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (pos_ == count_ && !Fill()) break;
    const size_t take = std::min<size_t>(n - got, count_ - pos_);
    std::memcpy(out + got, data_.get() + pos_, take);
    pos_ += static_cast<uint32_t>(take);
    got += take;
  }
  // A short count means the file ended or a read failed; the two look alike.
  return static_cast<int64_t>(got);
}

size_t BufferedReader::Next(const uint8_t** data, uint8_t*, size_t) {
  if (pos_ == count_ && !Fill()) return 0;
  *data = data_.get() + pos_;
  size_t n = count_ - pos_;
  // The bytes count as read but stay in data_ until the next Fill overwrites them.
  pos_ = count_;
  return n;
}

}  // namespace flt
