#pragma once
// A page's StripOffsets or StripByteCounts, read from the file a window of entries at a time
// rather than with a seek and a read per strip.

#include <cstdint>
#include <vector>

#include "filters/common/File.h"

namespace flt {

class StripTable {
 public:
  static constexpr uint32_t kWindow = 4096;

  // The field as the directory holds it: its type (SHORT or LONG), count, the value itself when
  // there is one and the file position of the values when there are more.
  void Reset(File* file, bool msb, uint16_t type, uint32_t count, uint32_t value, uint64_t array);
  bool Present() const { return count_ > 0; }
  uint32_t Count() const { return count_; }
  // Entry `index`; false when the field's type is no offset type or the values cannot be read.
  bool Get(uint32_t index, uint64_t* value);

 private:
  File* file_ = nullptr;
  bool msb_ = false;
  int size_ = 0;  // bytes of one value; 0 for a type that cannot hold offsets
  uint32_t count_ = 0;
  uint32_t value_ = 0;
  uint64_t array_ = 0;
  uint32_t first_ = 0;  // index of the first entry in window_
  std::vector<uint8_t> window_;
};

}  // namespace flt
