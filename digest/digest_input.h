// What the file loop (TSecHash::FeedFile) feeds: a digest, or anything else
// that takes a message's bytes in order, so that one read of a file serves
// every digest the caller wants of it.
#pragma once

#include <cstddef>

namespace gs {

class TDigestInput {
 public:
  virtual ~TDigestInput() = default;
  // Adds size bytes to the message; any number, in pieces of any size.
  virtual void Update(const void* data, size_t size) = 0;
};

}  // namespace gs
