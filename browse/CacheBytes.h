#pragma once
// A cache file held in memory, read through a cursor. The entries taken from it keep their packed
// pixels as slices of the one buffer, so a warm folder costs the file's size and no copy of it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace browse {

class CCacheBytes {
 public:
  CCacheBytes() : data_(std::make_shared<const std::string>()) {}
  explicit CCacheBytes(std::shared_ptr<const std::string> data) : data_(std::move(data)) {}

  size_t Size() const { return data_->size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_->size() - pos_; }
  bool Seek(size_t offset) {
    if (offset > data_->size()) return false;
    pos_ = offset;
    return true;
  }
  // All n bytes, or false with the cursor left where it was.
  bool Read(void* out, size_t n) {
    if (n > Remaining()) return false;
    std::memcpy(out, data_->data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > Remaining()) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  const uint8_t* At(size_t offset) const { return reinterpret_cast<const uint8_t*>(data_->data()) + offset; }
  const std::shared_ptr<const std::string>& Buffer() const { return data_; }

 private:
  std::shared_ptr<const std::string> data_;
  size_t pos_ = 0;
};

}  // namespace browse
