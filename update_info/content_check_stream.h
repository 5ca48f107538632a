// A receive stream that passes a download's body on to the file and checks
// it on the way: it refuses to grow past a limit (so endless data stops
// there) and, when an expected content is given, digests the body so that
// the caller can tell whether it is exactly that file.
#pragma once

#include <cstdint>
#include <optional>

#include "core/receive_stream.h"
#include "core/system/sha256.h"
#include "update_info/signed_update_lines.h"

namespace gs {

// What a download's body must be: at most max_size bytes, and exactly the
// expected content when one is given.
struct TBodyCheck {
  uint64_t max_size = 0;
  std::optional<TExpectedContent> expected;

  static TBodyCheck AtMost(uint64_t max_size) { return {max_size, std::nullopt}; }
  static TBodyCheck Exactly(const TExpectedContent& content) { return {content.size, content}; }
};

class TContentCheckStream : public TReceiveStream {
 public:
  TContentCheckStream(TReceiveStream& target, const TBodyCheck& check);

  // Raises Exception, writing nothing, when the body would grow past its
  // limit; the HTTP client then ends the transfer as incomplete.
  void Write(const char* data, size_t size) override;
  int64_t Size() const override;
  // A relocated answer's body is taken back out from the start, and the
  // digest starts again with it.
  void Truncate(int64_t size) override;
  // Kept bytes count against the limit and are digested like new ones.
  void TakeKept(const char* data, size_t size) override;

  // True when the body received is the expected content (or, with only a
  // limit, always). Call once, after the transfer.
  bool Matches();
  // True once a write was refused for going past the limit.
  bool Overflowed() const { return overflowed_; }

 private:
  TReceiveStream& target_;
  uint64_t max_size_;
  std::optional<TExpectedContent> expected_;
  std::optional<TSha256> sha256_;
  bool digest_lost_ = false;
  bool overflowed_ = false;  // cut back to the middle: the digest no longer fits the bytes
};

}  // namespace gs
