// A file opened for reading only. Others may go on reading, writing, renaming
// and deleting it meanwhile, so a file that is in use (the running game's own
// image, a file another program holds open) or that the user may not change
// can still be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/system/file_stamp.h"

namespace gs {

// Who else may use the file while it is open.
enum class TOthersMay {
  // Read, write, rename and delete it: for reading a file that may be in use.
  DoAnything,
  // Only read it: the content stays as read until the file is closed (a file
  // checked and then handed on).
  OnlyRead,
};

class TReadOnlyFile {
 public:
  // Opens an existing file. Raises EInOutError with the system's error code
  // when it cannot be opened for reading; a folder, a name the file system
  // rejects and a name holding a NUL character are refused like a missing file.
  // Paths of any length are accepted.
  explicit TReadOnlyFile(const std::filesystem::path& path, TOthersMay others = TOthersMay::DoAnything);
  // Closes the file if Close() was not called; errors are dropped here, since
  // the file is only closed this way when an error is already on its way.
  ~TReadOnlyFile();

  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  // The file's current size in bytes. Raises EInOutError when the system
  // cannot tell it.
  uint64_t Size();

  // Reads exactly count bytes from the current position into buffer. Raises
  // EInOutError(kReadPastEndError) when the file ends first (it became shorter
  // since its size was taken), EInOutError with the system's code on failure.
  void Read(void* buffer, size_t count);

  // Sets the position the next Read starts at, in bytes from the start.
  // Raises EInOutError with the system's code when it cannot.
  void Seek(uint64_t offset);

  // What the file system says of the open file now, as FileStampOf(path)
  // says of it, without opening it again; path is the one it was opened by.
  // nullopt when the system cannot tell.
  std::optional<TFileStamp> Stamp(const std::filesystem::path& path);

  // Closes the file. Raises EInOutError when the system reports a failure;
  // the file is closed either way.
  void Close();

 private:
  // The system's handle of the open file: a HANDLE on Windows, a file
  // descriptor elsewhere; kClosed once closed.
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace gs
