/*
 * Serves strip offsets or byte counts by index out of a cached window of raw file bytes. Reset
 * describes the field and drops the old window, so it has to come before Get for every new field.
 */
#include "filters/tiff/StripTable.h"

#include <algorithm>

#include "filters/tiff/TiffCodes.h"
#include "platform/core/ByteOrder.h"

namespace flt {

void StripTable::Reset(File* file, bool msb, uint16_t type, uint32_t count, uint32_t value, uint64_t array) {
  file_ = file;
  msb_ = msb;
  size_ = type == tiff::kShort ? 2 : type == tiff::kLong ? 4 : 0;
  count_ = count;
  value_ = value;
  array_ = array;
  first_ = 0;
  window_.clear();
}

bool StripTable::Get(uint32_t index, uint64_t* value) {
  if (size_ == 0 || index >= count_) return false;
  if (count_ == 1) {
    *value = value_;
    return true;
  }
  const uint64_t held = window_.size() / size_;
  if (index < first_ || index >= first_ + held) {
    // The window starts at the index asked for, which suits ascending access; of 10000 entries,
    // index 9000 reads the last 1000.
    const uint32_t n = std::min(kWindow, count_ - index);
    window_.resize(size_t{n} * size_);
    const int64_t got = file_->ReadAt(window_.data(), window_.size(), array_ + uint64_t{index} * size_);
    if (got != static_cast<int64_t>(window_.size())) {
      // An empty window makes the next call read again instead of using partial bytes.
      window_.clear();
      return false;
    }
    first_ = index;
  }
  const uint8_t* p = window_.data() + size_t{index - first_} * size_;
  *value = size_ == 2 ? plat::Read16(p, msb_) : plat::Read32(p, msb_);
  return true;
}

}  // namespace flt
