#include "digest/file_digests.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/screen_cursor.h"

namespace gs {
namespace {

// SHA-256 on a thread of its own, fed copies of the pieces that the file loop
// reads, so that it runs beside the SHA-1 digest and both digests of one read
// take about the time of the slower one. A few slots bound the memory: the
// reader waits for a free one.
class TSha256Worker final : public TDigestInput {
 public:
  TSha256Worker() : slots_(MakeSlots()), thread_([this] { Work(); }) {}
  ~TSha256Worker() override {
    Stop();
    if (thread_.joinable()) thread_.join();
  }
  TSha256Worker(const TSha256Worker&) = delete;
  TSha256Worker& operator=(const TSha256Worker&) = delete;

  // Copies the piece into the next slot, once it is free.
  void Update(const void* message_bytes, size_t size) override {
    const uint8_t* data = static_cast<const uint8_t*>(message_bytes);
    while (size > 0) {
      const size_t piece = std::min(size, TSecHash::kReadSize);
      TSlot& slot = slots_[next_ % kSlotCount];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !slot.full || failure_; });
        if (failure_) std::rethrow_exception(failure_);
      }
      std::memcpy(slot.bytes.data(), data, piece);
      slot.size = piece;
      {
        std::lock_guard lock(mutex_);
        slot.full = true;
      }
      changed_.notify_all();
      ++next_;
      data += piece;
      size -= piece;
    }
  }

  // The digest of every piece added; raises what the worker raised.
  TSha256Digest Finish() {
    Stop();
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return digest_;
  }

 private:
  static constexpr size_t kSlotCount = 3;

  struct TSlot {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    bool full = false;
  };

  static std::vector<TSlot> MakeSlots() {
    std::vector<TSlot> slots(kSlotCount);
    for (TSlot& slot : slots) slot.bytes.resize(TSecHash::kReadSize);
    return slots;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

  void Work() {
    try {
      TSha256 sha256;
      for (size_t taken = 0;; ++taken) {
        TSlot& slot = slots_[taken % kSlotCount];
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return slot.full || stopping_; });
          if (!slot.full) break;  // stopping, with every piece digested
        }
        sha256.Update(slot.bytes.data(), slot.size);
        {
          std::lock_guard lock(mutex_);
          slot.full = false;
        }
        changed_.notify_all();
      }
      digest_ = sha256.Finish();
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    changed_.notify_all();
  }

  std::vector<TSlot> slots_;
  size_t next_ = 0;  // reader's next slot
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::exception_ptr failure_;
  TSha256Digest digest_{};
  std::thread thread_;  // last: starts once everything above is ready
};

// The message's length in bytes.
class TByteCount final : public TDigestInput {
 public:
  void Update(const void*, size_t size) override { count_ += size; }
  uint64_t Count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

}  // namespace

TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path, TDigestInput* also_fed) {
  TSha256Worker sha256;
  TByteCount size;
  sec_hash.InitContext();
  // The worker first: it digests its copy of a piece while the SHA-1 digest
  // works on the piece itself.
  if (also_fed) {
    sec_hash.FeedFile(path, {&sha256, &sec_hash, &size, also_fed});
  } else {
    sec_hash.FeedFile(path, {&sha256, &sec_hash, &size});
  }
  return {size.Count(), sec_hash.Final(), sha256.Finish()};
}

TFileDigests FileDigests(TSecHash& sec_hash, const std::filesystem::path& path) {
  THourglassThenDefault hourglass;
  return ReadFileDigests(sec_hash, path);
}

}  // namespace gs
