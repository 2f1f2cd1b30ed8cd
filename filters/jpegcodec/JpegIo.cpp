/*
 * Serves a memory block as a byte source, cutting reads short at its end.
 */
#include "filters/jpegcodec/JpegIo.h"

#include <algorithm>
#include <cstring>

namespace jpeg {

int64_t JpegMemorySource::Read(uint8_t* out, size_t n) {
  size_t take = std::min(n, size_ - pos_);
  if (take > 0) std::memcpy(out, data_ + pos_, take);
  pos_ += take;
  return static_cast<int64_t>(take);
}

bool JpegMemorySource::Seek(uint64_t offset) {
  // Keeps pos_ within size_, so Read's subtraction cannot wrap.
  if (offset > size_) return false;
  pos_ = static_cast<size_t>(offset);
  return true;
}

}  // namespace jpeg
