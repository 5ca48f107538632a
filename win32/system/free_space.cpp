#include "core/system/free_space.h"

#include <windows.h>

namespace gs {

std::optional<uint64_t> FreeSpaceOf(const std::filesystem::path& folder) {
  ULARGE_INTEGER available_to_user;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available_to_user,
                           nullptr,  // total bytes: not needed
                           nullptr)) {  // free bytes of all users: not needed
    return std::nullopt;
  }
  return available_to_user.QuadPart;
}

}  // namespace gs
