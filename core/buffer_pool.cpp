/*
 * Keeps up to max_kept emptied buffers under one mutex and hands back the most recently given
 * first; a buffer with no capacity is dropped.
 */
#include "core/buffer_pool.h"

#include <utility>

namespace gs {

std::vector<char> TBufferPool::Take() {
  std::lock_guard lock(mutex_);
  if (kept_.empty()) return {};
  std::vector<char> buffer = std::move(kept_.back());
  kept_.pop_back();
  return buffer;
}

void TBufferPool::Give(std::vector<char> buffer) {
  if (buffer.capacity() == 0) return;
  buffer.clear();
  std::lock_guard lock(mutex_);
  if (kept_.size() < max_kept_) kept_.push_back(std::move(buffer));
}

}  // namespace gs
