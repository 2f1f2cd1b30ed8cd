#pragma once
// The worker threads of a work queue: they wait on the queue's condition under its lock and leave
// once its stop flag is set.

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace img {

// The processors this process may run on: a process held to fewer cores gets fewer workers.
inline int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                      : static_cast<int>(std::thread::hardware_concurrency());
}

class CWorkerThreads {
 public:
  CWorkerThreads(std::mutex& mutex, std::condition_variable& wake, bool& stop) : mutex_(mutex), wake_(wake), stop_(stop) {}
  ~CWorkerThreads() { Stop(); }
  CWorkerThreads(const CWorkerThreads&) = delete;
  CWorkerThreads& operator=(const CWorkerThreads&) = delete;

  // Starts `count` threads (at least 1) running `work`; when one cannot start, stops the others
  // and rethrows.
  void Start(int count, const std::function<void()>& work) {
    try {
      for (int i = 0; i < std::max(count, 1); ++i) threads_.emplace_back(work);
    } catch (...) {
      Stop();
      throw;
    }
  }
  // Sets the stop flag, wakes the threads and waits for them to leave.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::mutex& mutex_;
  std::condition_variable& wake_;
  bool& stop_;
  std::vector<std::thread> threads_;
};

// Puts a job at the end of a queue's jobs and of those no worker has taken yet: both or neither.
template <class Job>
void Enqueue(std::deque<std::unique_ptr<Job>>& jobs, std::deque<Job*>& waiting, std::unique_ptr<Job> job) {
  jobs.push_back(std::move(job));
  try {
    waiting.push_back(jobs.back().get());
  } catch (...) {
    jobs.pop_back();
    throw;
  }
}

}  // namespace img
