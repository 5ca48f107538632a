// A receive stream that passes a download's body on and takes its SHA-1 on
// the way, so that the file written needs no read to be known.
#pragma once

#include <optional>

#include "core/receive_stream.h"
#include "digest/file_digests.h"
#include "digest/sec_hash.h"

namespace gs {

class TDigestingStream : public TReceiveStream {
 public:
  // Without sha1 the stream only counts the bytes.
  TDigestingStream(TReceiveStream& target, bool sha1);

  void Write(const char* data, size_t size) override;
  int64_t Size() const override { return target_.Size(); }
  // A relocated answer's body is taken back out from the start: the digest
  // starts again with it. Cut back to the middle, the digest is lost.
  void Truncate(int64_t size) override;
  void TakeKept(const char* data, size_t size) override;

  // The size and, when it was taken and still fits the bytes, the SHA-1 of
  // everything written.
  TFileDigests Digests() const;

 private:
  TReceiveStream& target_;
  std::optional<TSecHash> sha1_;
  uint64_t size_ = 0;
  bool digest_lost_ = false;
};

}  // namespace gs
