// A receive stream on a file created (or emptied) for the download.
#pragma once

#include <windows.h>

#include <string>

#include "httpcli/receive_stream.h"

namespace gs {

class TFileReceiveStream : public TReceiveStream {
 public:
  explicit TFileReceiveStream(const std::wstring& name);
  ~TFileReceiveStream() override;
  TFileReceiveStream(const TFileReceiveStream&) = delete;
  TFileReceiveStream& operator=(const TFileReceiveStream&) = delete;

  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  void Write(const char* data, size_t size) override;
  int64_t Size() const override;
  void Truncate(int64_t size) override;

 private:
  HANDLE file_;
};

}  // namespace gs
