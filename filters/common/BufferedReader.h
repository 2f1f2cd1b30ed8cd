#pragma once
// Byte-wise reading of a file through an I/O buffer, refilled a block at a time.

#include <cstdint>
#include <memory>

#include "filters/common/File.h"
#include "platform/core/ByteStream.h"

namespace flt {

class BufferedReader final : public plat::ByteSource {
 public:
  // Throws std::bad_alloc.
  BufferedReader(File* file, uint32_t bufferSize);

  // The next byte into *byte (skipped when byte is NULL); false when the file has ended or a read failed.
  bool ReadByte(uint8_t* byte) {
    if (pos_ == count_ && !Fill()) return false;
    uint8_t b = data_[pos_++];
    if (byte) *byte = b;
    return true;
  }
  // The unread bytes in place, refilling first when none are left: how many (0 when the file has
  // ended or a read failed). Skip(n) then consumes n of them.
  size_t Peek(const uint8_t** data) {
    if (pos_ == count_ && !Fill()) return 0;
    *data = data_.get() + pos_;
    return count_ - pos_;
  }
  void Skip(size_t n) { pos_ += static_cast<uint32_t>(n); }
  int64_t Read(uint8_t* out, size_t n) override;
  // Hands the rest of the buffer out in place, refilling first when it is empty.
  size_t Next(const uint8_t** data, uint8_t* scratch, size_t scratchSize) override;
  bool Seek(uint64_t offset) override {
    Discard();
    return file_->Seek(offset);
  }
  // Forgets what is buffered, after the file was positioned elsewhere.
  void Discard() { pos_ = count_ = 0; }
  uint32_t BufferSize() const { return size_; }

 private:
  bool Fill();

  File* file_;
  uint32_t size_;
  uint32_t count_ = 0;
  uint32_t pos_ = 0;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace flt
