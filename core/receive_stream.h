// Where the HTTP client writes the bodies it receives: a file in the program,
// memory in the tests. The client never owns the stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gs {

class TReceiveStream {
 public:
  virtual ~TReceiveStream() = default;
  // Writes size bytes at the current position, which then stands after them.
  // Throws when the bytes cannot be stored (disk full, say).
  virtual void Write(const char* data, size_t size) = 0;
  // Current length in bytes.
  virtual int64_t Size() const = 0;
  // Cuts the stream back to size bytes and sets the position to its end; a
  // relocated answer's body is taken back out this way.
  virtual void Truncate(int64_t size) = 0;
  // Bytes that already stand at the start of the stream, kept from an
  // earlier transfer, handed through in order before anything is written:
  // a stream that digests what passes takes them in, the file that holds
  // them stores nothing again.
  virtual void TakeKept(const char* data, size_t size) {
    (void)data;
    (void)size;
  }
};

}  // namespace gs
