#pragma once
// The byte ring between the reader thread and the caller's thread: every Put stores all its bytes
// or none, every Get takes all it asks for or none.

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/core/Types.h"

namespace nk {

class CRingBuffer {
 public:
  enum Result : int32_t { kDone = 0, kNotNow = 1 };

  CRingBuffer() = default;
  ~CRingBuffer() = default;
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  // A zero-filled, empty ring of `size` bytes; false (and nothing held) when it cannot be made.
  bool Create(int64_t size);
  void Free();
  int32_t Get(BYTE* dst, size_t len);
  int32_t Put(const BYTE* src, size_t len);
  size_t GetSize() const;
  size_t GetCount() const;
  size_t GetFree() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<BYTE[]> buffer_;
  size_t size_ = 0;
  size_t read_ = 0;
  size_t write_ = 0;
  size_t count_ = 0;
};

}  // namespace nk
