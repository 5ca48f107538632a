#include "digest/digest_workers.h"

#include <algorithm>
#include <utility>

namespace gs {

TDigestWorkers::TDigestWorkers(TDigestKinds kinds, size_t thread_count, TWake wake, TFileReader::TClock now,
                               TAlsoFed also_fed)
    : kinds_(kinds),
      thread_count_(std::max<size_t>(thread_count, 1)),
      wake_(std::move(wake)),
      now_(std::move(now)),
      also_fed_(std::move(also_fed)) {}

TDigestWorkers::~TDigestWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t TDigestWorkers::ThreadsForThisMachine() { return std::max(std::thread::hardware_concurrency(), 1u); }

void TDigestWorkers::Add(const std::filesystem::path& path) {
  {
    std::lock_guard lock(mutex_);
    if (pending_.contains(path) || under_way_.contains(path) || done_.contains(path)) return;
    pending_.insert(path);
    queue_.push_back(path);
    StartThreads();
  }
  queued_.notify_one();
}

// A hurried file may stand in the queue twice; the first of the two taken
// is read, the other passed over.
void TDigestWorkers::Hurry(const std::filesystem::path& path) {
  {
    std::lock_guard lock(mutex_);
    if (under_way_.contains(path) || done_.contains(path)) return;
    pending_.insert(path);
    queue_.push_front(path);
    StartThreads();
  }
  queued_.notify_one();
}

std::optional<TFileReading> TDigestWorkers::Take(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto done = done_.find(path);
  if (done == done_.end()) return std::nullopt;
  TFileReading reading = std::move(done->second);
  done_.erase(done);
  return reading;
}

// Threads start with the first work, so a run whose files are all current
// starts none; no more of them than files queued.
void TDigestWorkers::StartThreads() {
  while (threads_.size() < thread_count_ && threads_.size() < pending_.size() + under_way_.size()) {
    threads_.emplace_back([this] { Work(); });
  }
}

void TDigestWorkers::Work() {
  TFileReader reader(kinds_, now_);
  for (;;) {
    std::filesystem::path path;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      path = std::move(queue_.front());
      queue_.pop_front();
      if (pending_.erase(path) == 0) continue;  // read already
      under_way_.insert(path);
    }
    TFileReading reading = reader.Read(path, stop_, TOthersMay::DoAnything, also_fed_ ? also_fed_(path) : nullptr);
    {
      std::lock_guard lock(mutex_);
      under_way_.erase(path);
      done_[path] = std::move(reading);
    }
    wake_();
  }
}

}  // namespace gs
