/*
 * Runs queued file work on up to kMaxThreads threads, which Run starts only as jobs outnumber idle
 * threads. A job stores its error code under its own mutex and wakes Wait, while the flusher's
 * mutex guards the queue, the idle count and the ending flag.
 */
#include "win32/system/disk_flusher.h"

#include <utility>

namespace gs {

bool TDiskJob::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

DWORD TDiskJob::Wait() {
  std::unique_lock lock(mutex_);
  done_changed_.wait(lock, [this] { return done_; });
  return error_;
}

void TDiskJob::Run() {
  const DWORD error = work_();
  std::lock_guard lock(mutex_);
  error_ = error;
  done_ = true;
  done_changed_.notify_all();
}

TDiskFlusher::TDiskFlusher(std::function<void()> on_flushed) : on_flushed_(std::move(on_flushed)) {}

TDiskFlusher::~TDiskFlusher() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::shared_ptr<TDiskJob> TDiskFlusher::Run(std::function<DWORD()> work) {
  std::shared_ptr<TDiskJob> job(new TDiskJob(std::move(work)));
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
    // With 2 idle threads and 3 queued jobs, for example, one more thread starts, unless
    // kMaxThreads already run.
    if (idle_ < jobs_.size() && threads_.size() < kMaxThreads) threads_.emplace_back([this] { Work(); });
  }
  queued_.notify_one();
  return job;
}

void TDiskFlusher::Work() {
  for (;;) {
    std::shared_ptr<TDiskJob> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
      --idle_;
      // A thread leaves only once ending is set and the queue is empty, so the destructor's join
      // waits for every queued job.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job->Run();
    if (on_flushed_) on_flushed_();
  }
}

}  // namespace gs
