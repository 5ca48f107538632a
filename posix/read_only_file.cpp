// Read-only files on POSIX systems, for the native tests and tools. Error codes
// are given in the Windows program's terms where a message exists for them, so
// that a tool run natively reports the same texts as the program.
#include "core/system/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/exceptions.h"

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

// Seconds and nanoseconds since 1970 in file time units (since 1601).
int64_t FileTimeOf(const struct timespec& time) {
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  return (static_cast<int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * kFileTimeSecond + time.tv_nsec / 100;
}

// FAT and exFAT keep local times of 2 s and no inode numbers of their own;
// network file systems may change under the program without its kernel
// seeing it.
bool VolumeKeepsStamps(int fd) {
  constexpr long kFatMagic = 0x4d44;
  constexpr long kExFatMagic = 0x2011bab0;
  constexpr long kNfsMagic = 0x6969;
  constexpr long kCifsMagic = static_cast<long>(0xff534d42);
  constexpr long kSmb2Magic = static_cast<long>(0xfe534d42);
  struct statfs volume;
  if (::fstatfs(fd, &volume) != 0) return false;
  switch (static_cast<long>(volume.f_type)) {
    case kFatMagic:
    case kExFatMagic:
    case kNfsMagic:
    case kCifsMagic:
    case kSmb2Magic:
      return false;
    default:
      return true;
  }
}

TFileStamp StampOf(const struct stat& info, int fd) {
  TFileStamp stamp;
  stamp.volume_serial = static_cast<uint64_t>(info.st_dev);
  const auto inode = static_cast<uint64_t>(info.st_ino);
  for (size_t i = 0; i < sizeof inode; ++i) stamp.file_id[i] = static_cast<uint8_t>(inode >> (8 * i));
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.last_write_time = FileTimeOf(info.st_mtim);
  stamp.change_time = FileTimeOf(info.st_ctim);
  stamp.volume_keeps_stamps = VolumeKeepsStamps(fd);
  return stamp;
}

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

TFileStamp TReadOnlyFile::Stamp() {
  const int fd = Descriptor(handle_);
  struct stat info;
  if (::fstat(fd, &info) != 0) RaiseLastError();
  return StampOf(info, fd);
}

std::optional<TFileStamp> FileStampOf(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::optional<TFileStamp> stamp;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) stamp = StampOf(info, fd);
  ::close(fd);
  return stamp;
}

void TReadOnlyFile::Close() {
  if (handle_ == kClosed) return;
  const int fd = Descriptor(handle_);
  handle_ = kClosed;
  if (::close(fd) != 0) RaiseLastError();
}

int64_t FileTimeNow() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeOf(now);
}

}  // namespace gs
