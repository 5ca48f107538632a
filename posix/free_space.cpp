/*
 * Gives the bytes an unprivileged user may still write on the folder's volume, or nothing when
 * statvfs fails.
 */
#include "core/system/free_space.h"

#include <sys/statvfs.h>

namespace gs {

std::optional<uint64_t> FreeSpaceOf(const std::filesystem::path& folder) {
  struct statvfs volume {};
  if (statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
  return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

}  // namespace gs
