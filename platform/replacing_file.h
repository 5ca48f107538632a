// The local file of a download. The body is written to a temporary file in
// the same folder, and the local file is replaced by it, in one rename, only
// when the transfer succeeded; a failed or aborted transfer leaves the local
// file as it was (or absent). Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "httpcli/receive_stream.h"
#include "platform/scoped_handle.h"

namespace gs {

// Raises EFCreateError for the path unless a file of that name could be
// created or overwritten now: a folder, a read-only file, a file in use
// without write sharing (the running game) and a name the file system
// rejects all fail. Changes nothing on disk.
void EnsureFileCanBeCreated(const std::wstring& path);

class TReplacingFile : public TReceiveStream {
 public:
  // Creates the temporary file beside target; EFCreateError(target) when it
  // cannot be created.
  explicit TReplacingFile(std::wstring target);
  // Without Commit, removes the temporary file: the local file stays untouched.
  ~TReplacingFile() override;
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  void Write(const char* data, size_t size) override;
  int64_t Size() const override;
  void Truncate(int64_t size) override;

  // Puts the received body in place of the local file. EFCreateError(target)
  // when the local file can no longer be replaced; it then stays as it was.
  void Commit();

 private:
  void Flush();

  std::wstring target_;
  std::wstring temporary_;
  ScopedHandle file_;
  int64_t written_ = 0;       // bytes already in the file
  std::vector<char> buffer_;  // bytes received but not yet written
};

}  // namespace gs
