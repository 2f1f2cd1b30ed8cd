/*
 * Passes bytes from one thread to another through a fixed circular buffer, with a mutex held for
 * each copy. Neither side blocks for space or data; a refused call changes nothing and can be
 * repeated.
 */
#include "scanner/parallel/RingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nk {

bool CRingBuffer::Create(int64_t size) {
  // Free takes the mutex itself, so it must run before the lock below.
  Free();
  if (size <= 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
  if (!buffer) return false;
  std::lock_guard lock(mutex_);
  buffer_ = std::move(buffer);
  size_ = static_cast<size_t>(size);
  return true;
}

void CRingBuffer::Free() {
  std::lock_guard lock(mutex_);
  buffer_.reset();
  size_ = read_ = write_ = count_ = 0;
}

int32_t CRingBuffer::Put(const BYTE* src, size_t len) {
  std::lock_guard lock(mutex_);
  // The count never exceeds the size, so this subtraction cannot wrap.
  if (!buffer_ || len > size_ - count_ || (len > 0 && !src)) return kNotNow;
  if (len == 0) return kDone;
  // With size 10, write position 8 and 5 bytes, 2 go at the end, 3 at the start, and the position
  // becomes 3.
  const size_t first = std::min(len, size_ - write_);
  std::memcpy(buffer_.get() + write_, src, first);
  std::memcpy(buffer_.get(), src + first, len - first);
  write_ = (write_ + len) % size_;
  count_ += len;
  return kDone;
}

int32_t CRingBuffer::Get(BYTE* dst, size_t len) {
  std::lock_guard lock(mutex_);
  if (!buffer_ || len > count_ || (len > 0 && !dst)) return kNotNow;
  if (len == 0) return kDone;
  const size_t first = std::min(len, size_ - read_);
  std::memcpy(dst, buffer_.get() + read_, first);
  std::memcpy(dst + first, buffer_.get(), len - first);
  read_ = (read_ + len) % size_;
  count_ -= len;
  return kDone;
}

size_t CRingBuffer::GetSize() const {
  std::lock_guard lock(mutex_);
  return size_;
}

size_t CRingBuffer::GetCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

size_t CRingBuffer::GetFree() const {
  std::lock_guard lock(mutex_);
  return size_ - count_;
}

}  // namespace nk
