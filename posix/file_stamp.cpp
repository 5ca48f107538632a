// File stamps on POSIX systems, for the native tests and tools.
#include "core/system/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <ctime>

#include "posix/open_file_stamp.h"

namespace gs {
namespace {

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

std::optional<TFileStamp> StampOfOpenFile(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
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

int64_t FileTimeNow() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeOf(now);
}

}  // namespace gs
