// A receive stream in memory, for tests and small answers.
#pragma once

#include <string>

#include "core/receive_stream.h"

namespace gs {

class TMemoryReceiveStream : public TReceiveStream {
 public:
  void Write(const char* data, size_t size) override { bytes_.append(data, size); }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Truncate(int64_t size) override { bytes_.resize(static_cast<size_t>(size)); }

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace gs
