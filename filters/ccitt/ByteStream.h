#pragma once
// Where the CCITT coders take their bytes from and put them to.

#include <cstddef>
#include <cstdint>

namespace flt {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Hands out the next block of bytes; 0 when the data have ended or could not be read.
  virtual size_t Next(const uint8_t** data) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all n bytes or fails.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
};

// A source over one block in memory.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Next(const uint8_t** data) override {
    *data = data_;
    size_t n = size_;
    size_ = 0;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace flt
