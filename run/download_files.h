// The files a download works with, as the fetcher sees them: the partial
// file that receives the body beside its local file, the small description
// beside it, and the free space of the work folder's volume. The window
// program implements them with Windows files; the tests keep them in memory.
// Paths are full paths of the work folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/receive_stream.h"
#include "core/system/file_stamp.h"

namespace gs {

// The file a body is written into, which replaces the local file only when
// committed; without Commit or Keep it is removed as it goes.
class TPartialFile : public TReceiveStream {
 public:
  // The bytes the file held when it was opened.
  virtual int64_t KeptSize() const = 0;
  // Reads back those bytes in order and in pieces. EInOutError when a read
  // fails.
  virtual void ReadKept(const std::function<void(const char* data, size_t size)>& take) = 0;
  // True once the disk refused a write.
  virtual bool WriteFailed() const = 0;
  // Once the body is whole: writes what is left and begins to put the file
  // on the disk beside the run, so that its commit need not wait for the
  // disk (every small file would otherwise cost a flush on the window's
  // thread). FlushDone turns true when that is over, also when it failed;
  // Commit then reports the failure. Without it, Commit flushes itself.
  virtual void StartFlush() {}
  virtual bool FlushDone() const { return true; }
  // Writes what is left, flushes and puts the file in place of the local
  // file. EInOutError with the system's reason when it cannot; the local
  // file then stays as it was and the partial file is gone.
  virtual void Commit() = 0;
  // After a Commit: the local file's stamp as it was put in place, when the
  // file could take it on the way (nullopt: ask the file system).
  virtual std::optional<TFileStamp> CommittedStamp() const { return std::nullopt; }
  // Writes out what arrived and closes the file, which stays for a later
  // transfer. EInOutError when the disk refuses the bytes; it is then gone.
  virtual void Keep() = 0;
};

// The local file that a new version is built from: its bytes read in
// order or from any offset, while others may do anything with the file. Used
// by one thread at a time.
class TSourceFile {
 public:
  virtual ~TSourceFile() = default;
  virtual uint64_t Size() = 0;
  // Reads exactly count bytes from offset on. EInOutError when the file
  // cannot be read or ends first.
  virtual void ReadAt(uint64_t offset, char* buffer, size_t count) = 0;
};

class TDownloadFiles {
 public:
  virtual ~TDownloadFiles() = default;
  // Raises EFCreateError(local) unless a file of that name could be created
  // or overwritten now; changes nothing.
  virtual void EnsureCanBeCreated(const std::wstring& local) = 0;
  // The fetcher will soon ask EnsureCanBeCreated(local) and open the
  // partial file for local: the files may get both ready beside the run
  // meanwhile (under Wine each look-up of a missing name reads the whole
  // work folder). Unforesee(local) when that will not come after all:
  // whatever was made ready goes, as it goes for every name left at the
  // files' end. Nothing the run can see changes.
  virtual void Foresee(const std::wstring& local, const std::wstring& partial) {
    (void)local;
    (void)partial;
  }
  virtual void Unforesee(const std::wstring& local) { (void)local; }
  // Opens a file of its own beside local for a body that is not kept
  // (partial empty), or the partial file of that path, continued or
  // emptied. EFCreateError(local) when it cannot be opened.
  virtual std::unique_ptr<TPartialFile> Open(const std::wstring& local, const std::wstring& partial,
                                             bool continues) = 0;
  // A small file's bytes; nullopt when it is missing, cannot be read or
  // holds more than max_size.
  virtual std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) = 0;
  // Puts bytes in place of the file in one step; raises when it cannot.
  virtual void WriteAtomically(const std::wstring& path, std::string_view bytes) = 0;
  // Opens the local file for reading as the source of a new version;
  // nullptr when it cannot be opened.
  virtual std::unique_ptr<TSourceFile> OpenSource(const std::wstring& local) {
    (void)local;
    return nullptr;
  }
  // Removes the file, if there is one.
  virtual void Remove(const std::wstring& path) = 0;
  // Bytes the user may still write on the folder's volume; nullopt when the
  // system cannot tell.
  virtual std::optional<uint64_t> FreeSpace(const std::wstring& folder) = 0;
};

}  // namespace gs
