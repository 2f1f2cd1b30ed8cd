#include "filters/common/BufferedReader.h"

namespace flt {

BufferedReader::BufferedReader(File* file, uint32_t bufferSize)
    : file_(file), size_(bufferSize), data_(std::make_unique_for_overwrite<uint8_t[]>(bufferSize)) {}

bool BufferedReader::Fill() {
  int64_t n = file_->Read(data_.get(), size_);
  if (n <= 0) return false;
  count_ = static_cast<uint32_t>(n);
  pos_ = 0;
  return true;
}

size_t BufferedReader::Next(const uint8_t** data) {
  if (pos_ == count_ && !Fill()) return 0;
  *data = data_.get() + pos_;
  size_t n = count_ - pos_;
  pos_ = count_;
  return n;
}

}  // namespace flt
