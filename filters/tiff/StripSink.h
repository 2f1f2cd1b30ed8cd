#pragma once
// The coded bytes of a page's strip going to the file, counted, and never past the last offset
// that a TIFF file can hold: 32-bit offsets end at 4 GB.

#include <cstdint>

#include "filters/common/File.h"
#include "platform/core/ByteStream.h"

namespace flt {

class StripSink final : public plat::ByteSink {
 public:
  StripSink(File* file, uint64_t start, uint64_t limit) : file_(file), start_(start), limit_(limit) {}
  bool Write(const uint8_t* data, size_t n) override {
    if (start_ + bytes_ + n > limit_) {
      overLimit_ = true;
      return false;
    }
    if (!file_->Write(data, n)) return false;
    bytes_ += n;
    return true;
  }
  uint64_t Bytes() const { return bytes_; }
  uint64_t End() const { return start_ + bytes_; }
  // A write was refused because the file would pass its limit.
  bool OverLimit() const { return overLimit_; }

 private:
  File* file_;
  uint64_t start_;
  uint64_t limit_;
  uint64_t bytes_ = 0;
  bool overLimit_ = false;
};

}  // namespace flt
