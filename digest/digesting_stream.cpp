/*
 * Passes every byte on to the target stream while counting it and, when asked, feeding a SHA-1.
 * Truncating to zero restarts the count and the digest; truncating to any other size that differs
 * keeps the new size but loses the digest, so Digests then reports only the size.
 */
#include "digest/digesting_stream.h"

namespace gs {

TDigestingStream::TDigestingStream(TReceiveStream& target, bool sha1) : target_(target) {
  if (sha1) sha1_.emplace();
}

void TDigestingStream::Write(const char* data, size_t size) {
  target_.Write(data, size);
  if (sha1_) sha1_->Update(data, size);
  size_ += size;
}

void TDigestingStream::TakeKept(const char* data, size_t size) {
  target_.TakeKept(data, size);
  if (sha1_) sha1_->Update(data, size);
  size_ += size;
}

void TDigestingStream::Truncate(int64_t size) {
  target_.Truncate(size);
  if (size == 0) {
    if (sha1_) sha1_->InitContext();
    size_ = 0;
    digest_lost_ = false;
  } else if (static_cast<uint64_t>(size) != size_) {
    size_ = static_cast<uint64_t>(size);
    digest_lost_ = true;
  }
}

TFileDigests TDigestingStream::Digests() const {
  TFileDigests digests;
  digests.size = size_;
  if (sha1_ && !digest_lost_) digests.sha1 = sha1_->Final();
  return digests;
}

}  // namespace gs
