// Puts files' written bytes on the disk (FlushFileBuffers) on a thread of
// its own, one file after the other, so that the thread that wrote them
// goes on meanwhile: a flush takes milliseconds even for a small file, and
// far longer for a large one on a slow disk. Windows only.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace gs {

// One file's flush, as its owner sees it.
class TFlushJob {
 public:
  bool Done() const;
  // Waits until it is done; the system's error code, 0 once the bytes are
  // on the disk.
  DWORD Wait();

 private:
  friend class TDiskFlusher;
  explicit TFlushJob(HANDLE file) : file_(file) {}
  void Run();

  const HANDLE file_;
  mutable std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  DWORD error_ = 0;
};

class TDiskFlusher {
 public:
  // on_flushed is called on the flusher's thread after each file.
  explicit TDiskFlusher(std::function<void()> on_flushed);
  // Finishes the files queued.
  ~TDiskFlusher();
  TDiskFlusher(const TDiskFlusher&) = delete;
  TDiskFlusher& operator=(const TDiskFlusher&) = delete;

  // Queues the file; its handle must stay open until the job is done.
  std::shared_ptr<TFlushJob> Flush(HANDLE file);

 private:
  void Work();

  const std::function<void()> on_flushed_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<TFlushJob>> jobs_;
  bool ending_ = false;
  std::thread thread_;  // started with the first file
};

}  // namespace gs
