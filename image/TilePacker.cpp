/*
 * Passes tiles through two queues under one mutex: jobs_ owns them in the order added, waiting_
 * points to those no worker has taken. Workers pack outside the lock and may finish in any order.
 * Add and Finish take jobs only from the front of jobs_, through TakeDone, which restores the
 * order.
 */
#include "image/TilePacker.h"

#include <algorithm>

#include "image/Tile.h"

namespace img {

CTilePacker::CTilePacker(int threads, int limit)
    : limit_(static_cast<size_t>(std::max({threads, limit, 1}))) {
  workers_.Start(threads, [this] { Work(); });
}

CTilePacker::~CTilePacker() { workers_.Stop(); }

int CTilePacker::DefaultThreads() { return std::clamp(UsableProcessors(), 1, 8); }

void CTilePacker::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    Job* job = waiting_.front();
    waiting_.pop_front();
    // The raw pointer stays valid without the lock, as TakeDone removes a job only once done is
    // set.
    lock.unlock();
    std::exception_ptr error;
    try {
      job->packed.tile->PackFinishedWrite();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    job->error = error;
    job->done = true;
    packed_.notify_all();
  }
}

std::vector<CTilePacker::Packed> CTilePacker::TakeDone(std::unique_lock<std::mutex>& lock, size_t atLeast) {
  atLeast = std::min(atLeast, jobs_.size());
  packed_.wait(lock, [&] {
    for (size_t i = 0; i < atLeast; ++i)
      if (!jobs_[i]->done) return false;
    return true;
  });
  std::vector<Packed> done;
  std::exception_ptr error;
  while (!jobs_.empty() && jobs_.front()->done && !error) {
    error = jobs_.front()->error;
    done.push_back(std::move(jobs_.front()->packed));
    jobs_.pop_front();
  }
  if (error) {
    // Workers can take the mutex while the tiles are destroyed.
    lock.unlock();
    done.clear();  // the tiles and their work files go before the error is raised
    std::rethrow_exception(error);
  }
  return done;
}

std::vector<CTilePacker::Packed> CTilePacker::Add(std::unique_ptr<CTile> tile, int index) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With limit_ 4, this waits for one job when 4 are held and for none when 3 are. If it throws,
  // the new tile has not been queued and is destroyed.
  std::vector<Packed> done = TakeDone(lock, jobs_.size() + 1 > limit_ ? jobs_.size() + 1 - limit_ : 0);
  auto job = std::make_unique<Job>();
  job->packed = Packed{std::move(tile), index};
  Enqueue(jobs_, waiting_, std::move(job));
  lock.unlock();
  queued_.notify_one();
  return done;
}

std::vector<CTilePacker::Packed> CTilePacker::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  return TakeDone(lock, jobs_.size());
}

}  // namespace img
