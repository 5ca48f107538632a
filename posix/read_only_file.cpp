// Read-only files on POSIX systems, for the native tests and tools. Error codes
// are given in the Windows program's terms where a message exists for them, so
// that a tool run natively reports the same texts as the program.
#include "core/system/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/exceptions.h"
#include "posix/open_file_stamp.h"

namespace gs {
namespace {

// Windows error codes of the messages that file errors commonly need.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidName = 123;

int SystemErrorCode(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case ENAMETOOLONG:
    case EILSEQ: return kInvalidName;
    default: return error;
  }
}

[[noreturn]] void RaiseLastError() { throw EInOutError(SystemErrorCode(errno)); }

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// POSIX has no share modes: TOthersMay::OnlyRead restricts nobody here (the
// native builds serve tests and tools only).
TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path, TOthersMay) {
  const std::string& name = path.native();
  if (name.find('\0') != std::string::npos) throw EInOutError(kInvalidName);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseLastError();
  // A folder opens for reading here, but has no content to digest.
  struct stat info;
  const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(fd);
    throw EInOutError(SystemErrorCode(error));
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  handle_ = fd;
}

TReadOnlyFile::~TReadOnlyFile() {
  if (handle_ != kClosed) ::close(Descriptor(handle_));
}

uint64_t TReadOnlyFile::Size() {
  struct stat info;
  if (::fstat(Descriptor(handle_), &info) != 0) RaiseLastError();
  return static_cast<uint64_t>(info.st_size);
}

void TReadOnlyFile::Read(void* buffer, size_t count) {
  auto* next = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t got = ::read(Descriptor(handle_), next, count);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseLastError();
    }
    if (got == 0) throw EInOutError(kReadPastEndError);
    next += got;
    count -= static_cast<size_t>(got);
  }
}

void TReadOnlyFile::Seek(uint64_t offset) {
  if (::lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) RaiseLastError();
}

std::optional<TFileStamp> TReadOnlyFile::Stamp(const std::filesystem::path&) {
  return StampOfOpenFile(Descriptor(handle_));
}

void TReadOnlyFile::Close() {
  if (handle_ == kClosed) return;
  const int fd = Descriptor(handle_);
  handle_ = kClosed;
  if (::close(fd) != 0) RaiseLastError();
}

}  // namespace gs
