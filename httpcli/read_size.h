// How many bytes the next read from a connection asks for. A large read
// saves calls while a long body streams in (under Wine, 1 GiB over loopback
// took 6 s in 64 KiB reads and under 1 s in 8 MiB ones), but Wine touches
// every page of the buffer a read is given before it reads, whatever arrives:
// an 8 MiB read for each 64 KiB answer cost a tenth of the window's thread
// while many small files came in. So a connection starts with small reads,
// doubles them while reads come back full (the socket holds more), and
// halves them while they come back under a quarter full.
#pragma once

#include <cstddef>

namespace gs {

class TReadSize {
 public:
  static constexpr size_t kSmallest = 256 * 1024;
  static constexpr size_t kLargest = 8 * 1024 * 1024;

  // The size of the next read.
  size_t Next() const { return next_; }
  // A read of Next() bytes gave `got` bytes.
  void Received(size_t got);

 private:
  size_t next_ = kSmallest;
};

}  // namespace gs
