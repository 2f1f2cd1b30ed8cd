#pragma once
// Packs the finished tiles of a write stream on worker threads, so that a long scan into compressed
// work files codes its tiles on every core while the writer goes on with the next lines.
//
// A tile handed over belongs to the packer until it comes back: nothing else may touch it, and the
// worker only packs its pixels into its block (CTile::PackFinishedWrite). At most `limit` tiles are
// held, packed or not, and with them their pixel buffers: Add waits for the oldest when the packer
// is full. Tiles come back in the order they were added; a packing that failed is raised on the
// writer's thread by the Add or Finish that reaches it.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "image/WorkerThreads.h"

namespace img {

class CTile;

class CTilePacker {
 public:
  struct Packed {
    std::unique_ptr<CTile> tile;
    int index = 0;  // the caller's, handed back untouched
  };

  // `threads` workers (at least 1); at most `limit` tiles held (at least `threads`).
  CTilePacker(int threads, int limit);
  // Lets each worker finish the tile in hand, then drops every tile still held.
  ~CTilePacker();
  CTilePacker(const CTilePacker&) = delete;
  CTilePacker& operator=(const CTilePacker&) = delete;

  // One worker a processor the process may run on, at most 8.
  static int DefaultThreads();

  // Hands a tile over. When the packer is full it first waits for the oldest tile. Returns the
  // tiles packed so far, in order, up to the first one not yet packed; rethrows the error of a
  // packing among them that failed (the tiles are then dropped).
  std::vector<Packed> Add(std::unique_ptr<CTile> tile, int index);
  // Waits for every tile and returns them all, in order; rethrows the first failure.
  std::vector<Packed> Finish();

 private:
  struct Job {
    Packed packed;
    bool done = false;
    std::exception_ptr error;
  };
  void Work();
  // Moves the packed jobs at the front out; called with the lock held.
  std::vector<Packed> TakeDone(std::unique_lock<std::mutex>& lock, size_t atLeast);

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable queued_;  // a job to pack, or stop
  std::condition_variable packed_;  // a job done
  std::deque<std::unique_ptr<Job>> jobs_;  // in the order added
  std::deque<Job*> waiting_;               // not yet taken by a worker
  bool stop_ = false;
  CWorkerThreads workers_{mutex_, queued_, stop_};  // last: the threads go before the queue
};

}  // namespace img
