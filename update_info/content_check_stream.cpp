/*
 * Stands between the HTTP client and the target stream. It caps the body's size on each write and
 * digests the bytes when an expected content is set. Matches compares the size and the digest
 * after the transfer.
 */
#include "update_info/content_check_stream.h"

#include "core/exceptions.h"
#include "core/text.h"

namespace gs {

TContentCheckStream::TContentCheckStream(TReceiveStream& target, const TBodyCheck& check)
    : target_(target), max_size_(check.max_size), expected_(check.expected) {
  // The digest exists only when there is something to compare it with.
  if (expected_) sha256_.emplace();
}

void TContentCheckStream::Write(const char* data, size_t size) {
  const auto current = static_cast<uint64_t>(target_.Size());
  // This is written as a subtraction so that current + size cannot overflow.
  if (size > max_size_ - current) {
    overflowed_ = true;
    throw Exception(L"受信したファイルが " + DecimalText(static_cast<int64_t>(max_size_)) +
                    L" バイトを超えました");
  }
  // Bytes are digested before they reach the target, so the digest covers exactly what was
  // written.
  if (sha256_) sha256_->Update(data, size);
  target_.Write(data, size);
}

void TContentCheckStream::TakeKept(const char* data, size_t size) {
  // The kept bytes already stand in the target: the limit is checked
  // against what they add up to.
  if (static_cast<uint64_t>(target_.Size()) > max_size_) overflowed_ = true;
  if (sha256_) sha256_->Update(data, size);
  target_.TakeKept(data, size);
}

int64_t TContentCheckStream::Size() const { return target_.Size(); }

void TContentCheckStream::Truncate(int64_t size) {
  target_.Truncate(size);
  if (!sha256_) return;
  if (size == 0) {
    // Finishing the digest resets it, so digesting starts over from an empty body.
    sha256_->Finish();  // drops what was digested
    digest_lost_ = false;
  } else {
    // Part of the body is kept but the digest cannot be wound back to it, so Matches gives false.
    digest_lost_ = true;
  }
}

bool TContentCheckStream::Matches() {
  if (!expected_) return true;
  if (digest_lost_ || static_cast<uint64_t>(target_.Size()) != expected_->size) return false;
  return sha256_->Finish() == expected_->sha256;
}

}  // namespace gs
