#pragma once
// Coded bytes going straight to a file at its current position, counted.

#include <cstdint>

#include "filters/common/File.h"
#include "platform/core/ByteStream.h"

namespace flt {

class FileSink final : public plat::ByteSink {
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
