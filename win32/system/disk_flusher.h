// Puts files' written bytes on the disk (FlushFileBuffers), or does other
// work with files, on threads of its own, so that the thread that wrote them
// goes on meanwhile: a flush takes milliseconds even for a small file, and
// far longer for a large one on a slow disk. Several flushes at once let the
// file system write them in one go (one journal commit for all), so that
// many small files are not bound by one flush after the other. Windows only.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gs {

// One file's flush, or other work, as its owner sees it.
class TDiskJob {
 public:
  bool Done() const;
  // Waits until it is done; the system's error code, 0 once the bytes are
  // on the disk.
  DWORD Wait();

 private:
  friend class TDiskFlusher;
  explicit TDiskJob(std::function<DWORD()> work) : work_(std::move(work)) {}
  void Run();

  const std::function<DWORD()> work_;
  mutable std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  DWORD error_ = 0;
};

class TDiskFlusher {
 public:
  // Flushes at once, at most: as many as transfers run side by side.
  static constexpr size_t kMaxThreads = 8;

  // on_flushed is called on the flusher's thread after each job.
  explicit TDiskFlusher(std::function<void()> on_flushed);
  // Finishes the files queued.
  ~TDiskFlusher();
  TDiskFlusher(const TDiskFlusher&) = delete;
  TDiskFlusher& operator=(const TDiskFlusher&) = delete;

  // Queues work with files (a flush, say), which gives the system's error
  // code (0: none); the files it uses must stay open until the job is done.
  std::shared_ptr<TDiskJob> Run(std::function<DWORD()> work);

 private:
  void Work();

  const std::function<void()> on_flushed_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<TDiskJob>> jobs_;
  size_t idle_ = 0;  // threads waiting for a job
  bool ending_ = false;
  std::vector<std::thread> threads_;  // started as files come
};

}  // namespace gs
