#pragma once
// Pixel buffers that the tiles of one line stream unpack into and hand back when their band is done,
// so that a long stream reuses one band's worth of memory instead of asking the allocator (and the
// kernel, for fresh pages) again for every band. The read-ahead's workers take from it while the
// reader gives back: every call holds the pool's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Types.h"

namespace img {

class CTileBufferPool {
 public:
  CTileBufferPool() = default;
  CTileBufferPool(const CTileBufferPool&) = delete;
  CTileBufferPool& operator=(const CTileBufferPool&) = delete;

  // A buffer of at least `bytes` (its size in `size`): the smallest free one that holds them, else a
  // new one of exactly that size (std::bad_alloc when memory runs out).
  std::unique_ptr<BYTE[]> Take(int64_t bytes, int64_t& size);
  // Keeps a buffer of `size` bytes for a later Take.
  void Give(std::unique_ptr<BYTE[]> buffer, int64_t size);
  // Frees the buffers kept.
  void Clear();
  size_t FreeCount() const;

 private:
  struct Entry {
    std::unique_ptr<BYTE[]> data;
    int64_t size;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> free_;
};

}  // namespace img
