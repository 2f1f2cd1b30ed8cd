/*
 * Lends out the tightest free buffer and reports its real size, which can exceed the request; that
 * size must go back through Give, as later fits are judged by it.
 */
#include "image/TileBufferPool.h"

#include <algorithm>
#include <utility>

namespace img {

std::unique_ptr<BYTE[]> CTileBufferPool::Take(int64_t bytes, int64_t& size) {
  bytes = std::max<int64_t>(bytes, 1);
  std::unique_lock<std::mutex> lock(mutex_);
  auto best = free_.end();
  for (auto e = free_.begin(); e != free_.end(); ++e)
    if (e->size >= bytes && (best == free_.end() || e->size < best->size)) best = e;
  if (best == free_.end()) {
    // A new buffer needs nothing from the list, so other threads need not wait for the allocator.
    lock.unlock();
    size = bytes;
    return std::unique_ptr<BYTE[]>(new BYTE[static_cast<size_t>(bytes)]);
  }
  std::unique_ptr<BYTE[]> buffer = std::move(best->data);
  size = best->size;
  *best = std::move(free_.back());
  free_.pop_back();
  return buffer;
}

void CTileBufferPool::Give(std::unique_ptr<BYTE[]> buffer, int64_t size) {
  if (!buffer || size <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(Entry{std::move(buffer), size});
}

void CTileBufferPool::Clear() {
  // Declared before the lock and so destroyed after it: the buffers are freed once the mutex is
  // released.
  std::vector<Entry> gone;
  std::lock_guard<std::mutex> lock(mutex_);
  gone.swap(free_);
}

size_t CTileBufferPool::FreeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return free_.size();
}

}  // namespace img
