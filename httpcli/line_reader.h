// Gathers one line of an answer from bytes that arrive in pieces of any size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gs {

enum class TLineResult {
  kLine,      // a whole line is there: Line() holds it
  kNeedMore,  // every byte was taken; the line goes on in the next piece
  kTooLong,   // the line is longer than the limit; the reader stays so
};

class TLineReader {
 public:
  explicit TLineReader(size_t max_length) : max_length_(max_length) {}

  // Takes bytes from the front of input up to and including the LF that ends
  // a line (a CR before it is dropped too; a bare LF also ends a line).
  TLineResult Take(std::string_view& input);

  // The line without its line end; valid after kLine until the next Take.
  std::string_view Line() const;
  // Bytes the line took from the input, line end included.
  size_t RawSize() const { return raw_size_; }

  void Clear();

 private:
  size_t max_length_;
  std::string buffer_;
  size_t raw_size_ = 0;
  bool complete_ = false;
};

}  // namespace gs
