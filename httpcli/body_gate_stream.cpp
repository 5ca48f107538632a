/*
 * Forwards or counts each write according to the gate set by Open, so Size matches what the HTTP
 * client wrote.
 */
#include "httpcli/body_gate_stream.h"

namespace gs {

void TBodyGateStream::Write(const char* data, size_t size) {
  if (passes_) {
    target_.Write(data, size);
  } else {
    dropped_ += static_cast<int64_t>(size);
  }
}

// A size at or past the target's length cuts only dropped bytes: target 100, size 130 leaves 30
// dropped.
void TBodyGateStream::Truncate(int64_t size) {
  const int64_t kept = target_.Size();
  if (size >= kept) {
    dropped_ = size - kept;
    return;
  }
  dropped_ = 0;
  target_.Truncate(size);
}

}  // namespace gs
