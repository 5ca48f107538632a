// The local file of a download. The body is written to a temporary file in
// the same folder, and the local file is replaced by it, in one rename, only
// when the transfer succeeded; a failed or aborted transfer leaves the local
// file as it was (or absent). The temporary file has a name of its own, or
// the fixed name of a partial file, which may be continued and may be kept
// for a later transfer. Windows only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/receive_stream.h"
#include "core/system/file_stamp.h"
#include "win32/system/disk_flusher.h"
#include "win32/system/handle_owners.h"

namespace gs {

// Raises EFCreateError for the path unless a file of that name could be
// created or overwritten now: a folder, a read-only file, a file in use
// without write sharing (the running game) and a name the file system
// rejects all fail. Changes nothing on disk.
void EnsureFileCanBeCreated(const std::wstring& path);
// True when no file of that name was there and one could be created: the
// quick half of EnsureFileCanBeCreated, for any thread. False says nothing
// more; EnsureFileCanBeCreated then tells. Changes nothing on disk.
bool MissingFileCanBeCreated(const std::wstring& path);
// Creates the partial file of that name, empty, where there is none; an
// empty handle when one is there or it cannot be created. For any thread.
TKernelHandle CreateNewPartialFile(const std::wstring& partial);

class TReplacingFile : public TReceiveStream {
 public:
  // Creates the temporary file beside target; EFCreateError(target) when it
  // cannot be created.
  explicit TReplacingFile(std::wstring target);
  // Receives into the partial file of that fixed name beside target: its
  // bytes continued (Size() then counts them) or, with continues false,
  // emptied. EFCreateError(target) when it cannot be opened.
  TReplacingFile(std::wstring target, std::wstring partial, bool continues);
  // Receives into that partial file as just created by CreateNewPartialFile.
  TReplacingFile(std::wstring target, std::wstring partial, TKernelHandle created);
  // Without Commit or Keep, removes the temporary file: the local file stays
  // untouched.
  ~TReplacingFile() override;
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // EInOutError with the system's reason when the disk refuses the bytes.
  void Write(const char* data, size_t size) override;
  int64_t Size() const override;
  void Truncate(int64_t size) override;

  // Writes what is left of the body, flushes the file to the disk and puts it
  // in place of the local file. EInOutError with the system's reason when a
  // write, the flush or the replacement fails (a full disk, a local file
  // taken in use meanwhile); the local file then stays as it was and the
  // temporary file is gone.
  void Commit();
  // After Commit: the local file's stamp, taken through the file's own
  // handle right after the rename (no second open by name); nullopt when
  // the rename went by name or the system could not tell.
  const std::optional<TFileStamp>& CommittedStamp() const { return committed_stamp_; }
  // Once the body is whole: has flusher write what is left and put the file
  // on the disk, so that Commit need not wait for the disk; FlushDone tells
  // when that is over. A write or flush that fails then fails the commit.
  void StartFlush(TDiskFlusher& flusher);
  bool FlushDone() const { return !flush_ || flush_->Done(); }
  // Writes out what arrived and closes the temporary file, which stays for a
  // later transfer. EInOutError when the disk refuses the bytes; the file is
  // then removed.
  void Keep();

  // Reads back the bytes that the file held when it was opened, in order
  // and in pieces, handing each to take. EInOutError when a read fails.
  void ReadKept(const std::function<void(const char* data, size_t size)>& take);
  // The bytes the file held when it was opened.
  int64_t KeptSize() const { return kept_; }
  // True once the disk refused a write.
  bool WriteFailed() const { return write_failed_; }

 private:
  void Flush();
  // Waits for a flush begun by StartFlush, if any; its error code.
  DWORD EndFlush();
  void OpenPartial(bool continues);

  std::wstring target_;
  std::wstring temporary_;
  TKernelHandle file_;
  int64_t written_ = 0;       // bytes already in the file
  int64_t kept_ = 0;          // bytes the file held when it was opened
  bool write_failed_ = false;
  std::vector<char> buffer_;  // bytes received but not yet written
  std::shared_ptr<TDiskJob> flush_;  // holds file_ open until it is done
  std::optional<TFileStamp> committed_stamp_;
};

}  // namespace gs
