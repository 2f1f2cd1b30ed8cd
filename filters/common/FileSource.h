#pragma once
// A file read at positions of its own, so that the file pointer stays where its other users put it
// (the TIFF reader walks its strip offsets while the JPEG decoder reads a page's stream).

#include <cstdint>

#include "filters/common/File.h"
#include "platform/core/ByteStream.h"

namespace flt {

class FileSource final : public plat::ByteSource {
 public:
  explicit FileSource(File* file) : file_(file) {}
  int64_t Read(uint8_t* out, size_t n) override {
    const int64_t got = file_->ReadAt(out, n, pos_);
    if (got > 0) pos_ += static_cast<uint64_t>(got);
    return got;
  }
  bool Seek(uint64_t offset) override {
    pos_ = offset;
    return true;
  }

 private:
  File* file_;
  uint64_t pos_ = 0;
};

}  // namespace flt
