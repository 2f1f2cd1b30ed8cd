#pragma once
// Where the codec's bytes go and come from. The filters adapt their files to these; tests and the
// fuzz target use the memory forms.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpeg {

class JpegSink {
 public:
  // All n bytes, or false for a failed or short write.
  virtual bool Write(const uint8_t* data, size_t n) = 0;

 protected:
  ~JpegSink() = default;
};

class JpegSource {
 public:
  // Bytes read (fewer only at the end of the data), or -1.
  virtual int64_t Read(uint8_t* data, size_t n) = 0;
  // To an absolute offset; false when that cannot be done.
  virtual bool Seek(uint64_t offset) = 0;

 protected:
  ~JpegSource() = default;
};

class JpegVectorSink final : public JpegSink {
 public:
  bool Write(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

class JpegMemorySource final : public JpegSource {
 public:
  JpegMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t Read(uint8_t* out, size_t n) override;
  bool Seek(uint64_t offset) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace jpeg
