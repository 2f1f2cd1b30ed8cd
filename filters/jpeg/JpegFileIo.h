#pragma once
// The JPEG codec's byte interfaces over the filter's files.

#include <cstdint>

#include "filters/common/File.h"
#include "filters/jpegcodec/JpegIo.h"

namespace flt {

// Writes at the file's current position, so the header can go back to offset 0 at the end.
class JpegFileSink final : public jpeg::JpegSink {
 public:
  explicit JpegFileSink(File* file) : file_(file) {}
  bool Write(const uint8_t* data, size_t n) override { return file_->Write(data, n); }

 private:
  File* file_;
};

class JpegFileSource final : public jpeg::JpegSource {
 public:
  explicit JpegFileSource(File* file) : file_(file) {}
  int64_t Read(uint8_t* data, size_t n) override { return file_->Read(data, n); }
  bool Seek(uint64_t offset) override { return file_->Seek(offset); }

 private:
  File* file_;
};

}  // namespace flt
