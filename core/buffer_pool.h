// Byte buffers handed back for reuse. A file's write buffer grows to a MiB;
// under Wine an allocation that large is a mapping of its own, and each of its
// pages costs a fault the first time it is touched, for every file again.
// Buffers given back keep their capacity and are taken again by later files.
// Safe to use from any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace gs {

class TBufferPool {
 public:
  explicit TBufferPool(size_t max_kept) : max_kept_(max_kept) {}

  // An empty buffer: one given back, with its capacity, when there is one.
  std::vector<char> Take();
  // Empties the buffer and keeps it, unless max_kept are kept already.
  void Give(std::vector<char> buffer);

 private:
  const size_t max_kept_;
  std::mutex mutex_;
  std::vector<std::vector<char>> kept_;
};

}  // namespace gs
