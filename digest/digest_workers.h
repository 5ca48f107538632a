// Files read and digested ahead on threads of their own, about one per core,
// in the order they were added, while the update run goes through its lines;
// the run then waits only for the file it needs next. Each thread reads with
// one buffer of its own, so memory stays the same whatever the number and
// size of the files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "digest/file_reading.h"

namespace gs {

class TDigestWorkers {
 public:
  // Called on a worker thread whenever a reading is done: it must only hand
  // the news on (post a message), never touch a window.
  using TWake = std::function<void()>;
  // Called on a worker thread before each read of a file: the input that
  // the read also feeds, on a thread beside the digests, handed back in the
  // reading (a chunk cutter, so that the file is cut in the read that
  // digests it); nullptr for none. What such an input keeps is the only
  // memory that grows with the files read.
  using TAlsoFed = std::function<std::unique_ptr<TDigestInput>(const std::filesystem::path&)>;

  // At most thread_count threads, started with the first file added; now is
  // the clock the readings are timed by.
  TDigestWorkers(TDigestKinds kinds, size_t thread_count, TWake wake, TFileReader::TClock now = FileTimeNow,
                 TAlsoFed also_fed = nullptr);
  // Stops every thread: a reading under way ends at its next piece.
  ~TDigestWorkers();
  TDigestWorkers(const TDigestWorkers&) = delete;
  TDigestWorkers& operator=(const TDigestWorkers&) = delete;

  // The number of threads for this machine: one per core, at least one.
  static size_t ThreadsForThisMachine();

  // Queues the file unless it is queued, under way or done already.
  void Add(const std::filesystem::path& path);
  // Moves the file to the front of the queue, or queues it there, unless its
  // reading has begun or is done.
  void Hurry(const std::filesystem::path& path);
  // The file's reading once it is done, which is then forgotten; nullopt
  // while it is queued or under way, or when the file was never added.
  std::optional<TFileReading> Take(const std::filesystem::path& path);

 private:
  void StartThreads();
  void Work();

  const TDigestKinds kinds_;
  const size_t thread_count_;
  const TWake wake_;
  const TFileReader::TClock now_;
  const TAlsoFed also_fed_;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::filesystem::path> queue_;
  std::set<std::filesystem::path> pending_;  // in the queue, not yet begun
  std::set<std::filesystem::path> under_way_;
  std::map<std::filesystem::path, TFileReading> done_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace gs
