// A receive stream in front of a file that is continued from kept bytes: it
// passes on only the bodies that belong to the file (the rest, or the whole
// anew) and lets every other answer's body (a relocation's, an error page)
// pass by, so that the kept bytes and their digests stay as they were.
#pragma once

#include <cstdint>

#include "core/receive_stream.h"

namespace gs {

class TBodyGateStream : public TReceiveStream {
 public:
  explicit TBodyGateStream(TReceiveStream& target) : target_(target) {}

  // Whether the body of the answer that begins now goes to the target.
  void Open(bool passes) {
    passes_ = passes;
    dropped_ = 0;
  }

  void Write(const char* data, size_t size) override;
  // The target's length and what was let pass by since, as the HTTP
  // client counts.
  int64_t Size() const override { return target_.Size() + dropped_; }
  void Truncate(int64_t size) override;
  void TakeKept(const char* data, size_t size) override { target_.TakeKept(data, size); }

 private:
  TReceiveStream& target_;
  bool passes_ = false;
  int64_t dropped_ = 0;  // bytes of the current answer let pass by
};

}  // namespace gs
