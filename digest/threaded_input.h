// An input of the file loop that runs on a thread of its own: it takes
// copies of the pieces read and feeds them, in order, to another input on
// its thread, so that a slow input (the SHA-256 digest, a chunk cutter)
// works beside the reader's own digest and a read of the file takes about
// the time of the slower one. A few slots bound the memory: the reader
// waits for a free one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "digest/digest_input.h"

namespace gs {

class TThreadedInput final : public TDigestInput {
 public:
  // Feeds target on the thread; target must outlive this input.
  explicit TThreadedInput(TDigestInput& target);
  // Waits until the pieces taken are fed: target is free afterwards.
  ~TThreadedInput() override;
  TThreadedInput(const TThreadedInput&) = delete;
  TThreadedInput& operator=(const TThreadedInput&) = delete;

  // Copies the piece into the next free slot; raises what target raised.
  void Update(const void* data, size_t size) override;
  // Returns once target has been fed every piece; raises what it raised.
  void Finish();

 private:
  static constexpr size_t kSlotCount = 3;

  struct TSlot {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    bool full = false;
  };

  void Stop();
  void Work();

  TDigestInput& target_;
  std::vector<TSlot> slots_;
  size_t next_ = 0;  // the reader's next slot
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace gs
