#pragma once
// Unpacks tiles for a line read on worker threads, so that the tiles of the next band are unpacked
// (their work files read and decoded, turned when the read turns) while the reader copies the lines
// of the current one.
//
// The workers only call CTile::UnpackForRead, which reads a tile's packed block and writes nothing
// of the tile: a drawing may use the tiles meanwhile, and the tiles must stay alive and unedited
// until their unpacked pixels are taken or the loader is cancelled (an image holds its tiles while a
// read is open). Tiles are taken in the order they were added; the reader unpacks a tile no worker
// has started itself, so that it never waits idle. A failed unpacking is raised by the Take of that
// tile, on the reader's thread.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "image/Tile.h"
#include "image/WorkerThreads.h"

namespace img {

class CTileBufferPool;

class CTileLoader {
 public:
  // `threads` workers (at least 1).
  explicit CTileLoader(int threads);
  // One fewer than the processors the process may use (the reader is the last), at most 7; 0 on one.
  static int DefaultThreads();
  // Cancels, then stops the workers.
  ~CTileLoader();
  CTileLoader(const CTileLoader&) = delete;
  CTileLoader& operator=(const CTileLoader&) = delete;

  // Queues the unpacking of tiles for a read with that turn, into buffers from `pool` (which must
  // outlive the loader's use of it).
  void Add(const std::vector<CTile*>& tiles, unsigned rotation, CTileBufferPool* pool);
  // The pixels of the oldest tile queued, which must be `tile` (std::logic_error otherwise), once
  // unpacked; rethrows the failure of its unpacking. While a worker has it in hand, the caller
  // unpacks the tiles queued after it that no worker has started.
  CTile::PixelBuffer Take(CTile* tile);
  // Drops every tile queued: waits for those a worker has in hand, frees what was unpacked.
  void Cancel();
  bool Empty() const;

 private:
  struct Job {
    CTile* tile = nullptr;
    unsigned rotation = 0;
    CTileBufferPool* pool = nullptr;
    bool started = false;
    bool done = false;
    CTile::PixelBuffer pixels;
    std::exception_ptr error;
  };
  static void Run(Job& job);
  void Work();
  // Starts and runs the oldest job not started; called with the lock held, which it lets go meanwhile.
  void RunNext(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable queued_;  // a job to start, or stop
  std::condition_variable done_;    // a job done
  std::deque<std::unique_ptr<Job>> jobs_;  // in the order added
  std::deque<Job*> waiting_;               // not yet started
  bool stop_ = false;
  CWorkerThreads workers_{mutex_, queued_, stop_};  // last: the threads go before the queue
};

}  // namespace img
