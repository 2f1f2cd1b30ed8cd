#pragma once
// The one byte interface of the codecs and the filters: where coded bytes come from and where they
// go. Files, strips and memory blocks implement it; a codec sees nothing else, so tests, benchmarks
// and fuzz targets drive the same code over memory that the filters drive over files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into out: how many came (fewer only at the end of the data), or -1 for a failed
  // read.
  virtual int64_t Read(uint8_t* out, size_t n) = 0;
  // To an absolute offset; false when the source cannot go there.
  virtual bool Seek(uint64_t offset) {
    (void)offset;
    return false;
  }
  // The next block of bytes, valid until the next call: handed out in place by a source that holds
  // its bytes in memory, read into scratch (scratchSize bytes) by any other. 0 at the end of the
  // data or after a failed read.
  virtual size_t Next(const uint8_t** data, uint8_t* scratch, size_t scratchSize) {
    const int64_t n = Read(scratch, scratchSize);
    if (n <= 0) return 0;
    *data = scratch;
    return static_cast<size_t>(n);
  }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, or false for a failed or short write.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
};

// A source over one block in memory, which it does not own.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t Read(uint8_t* out, size_t n) override {
    n = std::min(n, size_ - pos_);
    if (n > 0) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return static_cast<int64_t>(n);
  }
  bool Seek(uint64_t offset) override {
    if (offset > size_) return false;
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  size_t Next(const uint8_t** data, uint8_t*, size_t) override {
    *data = data_ + pos_;
    const size_t n = size_ - pos_;
    pos_ = size_;
    return n;
  }
  size_t Consumed() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Collects everything written in memory.
class VectorSink : public ByteSink {
 public:
  bool Write(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace plat
