/*
 * Doubles the read size after full reads and halves it after sparse ones.
 */
#include "httpcli/read_size.h"

namespace gs {

void TReadSize::Received(size_t got) {
  if (got >= next_ && next_ < kLargest) {
    next_ *= 2;
  } else if (got < next_ / 4 && next_ > kSmallest) {
    next_ /= 2;
  }
}

}  // namespace gs
