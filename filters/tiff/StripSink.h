#pragma once
// The coded bytes of a page's strip going to the file, counted, and never past the last offset
// that a TIFF file can hold: 32-bit offsets end at 4 GB. The coders hand over a row or less at a
// time; the bytes reach the file a megabyte at a time, and the rest with Flush at the page's end.

#include <cstdint>
#include <cstring>
#include <vector>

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
    if (buffer_.size() - held_ < n && !Flush()) return false;
    if (n >= kBufferSize) {
      if (!file_->Write(data, n)) return false;
    } else {
      if (buffer_.empty()) buffer_.resize(kBufferSize);
      std::memcpy(buffer_.data() + held_, data, n);
      held_ += n;
    }
    bytes_ += n;
    return true;
  }
  // Writes what is held; false when the file refused it.
  bool Flush() {
    if (held_ == 0) return true;
    const bool ok = file_->Write(buffer_.data(), held_);
    held_ = 0;
    return ok;
  }
  uint64_t Bytes() const { return bytes_; }
  uint64_t End() const { return start_ + bytes_; }
  // A write was refused because the file would pass its limit.
  bool OverLimit() const { return overLimit_; }

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  File* file_;
  std::vector<uint8_t> buffer_;
  size_t held_ = 0;
  uint64_t start_;
  uint64_t limit_;
  uint64_t bytes_ = 0;
  bool overLimit_ = false;
};

}  // namespace flt
