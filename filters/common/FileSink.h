#pragma once
// Coded bytes going straight to a file, counted.

#include <cstdint>

#include "filters/ccitt/ByteStream.h"
#include "filters/common/File.h"

namespace flt {

class FileSink final : public ByteSink {
 public:
  explicit FileSink(File* file) : file_(file) {}
  bool Write(const uint8_t* data, size_t n) override {
    if (!file_->Write(data, n)) return false;
    bytes_ += n;
    return true;
  }
  uint64_t Bytes() const { return bytes_; }

 private:
  File* file_;
  uint64_t bytes_ = 0;
};

}  // namespace flt
