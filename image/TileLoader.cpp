/*
 * Runs a queue of unpacking jobs shared by worker threads and the reading thread. Add puts each
 * job on jobs_, which owns it and keeps the order, and on waiting_, from which a worker or Take
 * starts it. The job flags change under mutex_, while the unpacking itself runs unlocked.
 */
#include "image/TileLoader.h"

#include <algorithm>
#include <stdexcept>

namespace img {

CTileLoader::CTileLoader(int threads) { workers_.Start(threads, [this] { Work(); }); }

int CTileLoader::DefaultThreads() { return std::clamp(UsableProcessors(), 1, 8) - 1; }

CTileLoader::~CTileLoader() {
  Cancel();
  workers_.Stop();
}

void CTileLoader::Run(Job& job) {
  try {
    job.pixels = job.tile->UnpackForRead(job.rotation, job.pool);
  } catch (...) {
    // An exception leaving a worker thread would end the program, so it is kept for Take to
    // rethrow.
    job.error = std::current_exception();
  }
}

void CTileLoader::RunNext(std::unique_lock<std::mutex>& lock) {
  Job* job = waiting_.front();
  waiting_.pop_front();
  job->started = true;
  // The pointer outlives the unlocked stretch: jobs_ owns the job, and Cancel waits for a started
  // one before freeing it.
  lock.unlock();
  Run(*job);
  lock.lock();
  job->done = true;
}

void CTileLoader::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    RunNext(lock);
    done_.notify_all();
  }
}

void CTileLoader::Add(const std::vector<CTile*>& tiles, unsigned rotation, CTileBufferPool* pool) {
  if (tiles.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (CTile* tile : tiles) {
      auto job = std::make_unique<Job>();
      job->tile = tile;
      job->rotation = rotation;
      job->pool = pool;
      Enqueue(jobs_, waiting_, std::move(job));
    }
  }
  queued_.notify_all();
}

CTile::PixelBuffer CTileLoader::Take(CTile* tile) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (jobs_.empty() || jobs_.front()->tile != tile) throw std::logic_error("tile taken out of order");
  Job& job = *jobs_.front();
  // Rather than wait for a worker, the caller unpacks what no worker has started, this tile first.
  while (!job.done && !waiting_.empty()) RunNext(lock);
  done_.wait(lock, [&] { return job.done; });
  std::unique_ptr<Job> taken = std::move(jobs_.front());
  jobs_.pop_front();
  lock.unlock();
  // The job has left the queue by now, so after a failure the next tile can still be taken.
  if (taken->error) std::rethrow_exception(taken->error);
  return std::move(taken->pixels);
}

void CTileLoader::Cancel() {
  std::deque<std::unique_ptr<Job>> gone;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Emptied first, so that no further job starts while the wait below lets go of the lock.
    waiting_.clear();
    done_.wait(lock, [this] {
      return std::all_of(jobs_.begin(), jobs_.end(), [](const std::unique_ptr<Job>& j) { return !j->started || j->done; });
    });
    gone.swap(jobs_);
  }
}

bool CTileLoader::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.empty();
}

}  // namespace img
