/*
 * Hands the reader's pieces to a worker thread through a ring of kSlotCount slots. Update copies
 * each piece into the next slot in turn, waiting while that slot is still full, and Work drains
 * the slots in the same order into target. One mutex and one condition variable guard every slot's
 * full flag, stopping_ and failure_. The slot bytes are touched without the lock: a slot belongs
 * to the reader while empty and to the worker while full. Stop sets stopping_, and the worker ends
 * only once it reaches an empty slot.
 */
#include "digest/threaded_input.h"

#include <algorithm>
#include <cstring>

#include "digest/sec_hash.h"

namespace gs {

TThreadedInput::TThreadedInput(TDigestInput& target)
    : target_(target), slots_(kSlotCount), thread_([this] { Work(); }) {}

TThreadedInput::~TThreadedInput() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TThreadedInput::Update(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t piece = std::min(size, TSecHash::kReadSize);
    TSlot& slot = slots_[next_ % kSlotCount];
    {
      std::unique_lock lock(mutex_);
      // Waking on failure_ as well keeps the reader from waiting forever on a slot that the ended
      // worker will never empty.
      changed_.wait(lock, [&] { return !slot.full || failure_; });
      if (failure_) std::rethrow_exception(failure_);
    }
    // The slot is the reader's until it is marked full.
    if (slot.bytes.size() < piece) slot.bytes.resize(TSecHash::kReadSize);
    std::memcpy(slot.bytes.data(), bytes, piece);
    slot.size = piece;
    {
      std::lock_guard lock(mutex_);
      slot.full = true;
    }
    changed_.notify_all();
    ++next_;
    bytes += piece;
    size -= piece;
  }
}

void TThreadedInput::Finish() {
  Stop();
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void TThreadedInput::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void TThreadedInput::Work() {
  try {
    for (size_t taken = 0;; ++taken) {
      TSlot& slot = slots_[taken % kSlotCount];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.full || stopping_; });
        // Slots are filled and drained in the same order, so an empty slot at taken means every
        // earlier piece has been fed.
        if (!slot.full) break;  // stopping, with every piece fed
      }
      target_.Update(slot.bytes.data(), slot.size);
      {
        std::lock_guard lock(mutex_);
        slot.full = false;
      }
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  changed_.notify_all();
}

}  // namespace gs
