// The free space of a folder's volume, asked through a handle of the folder
// that stays open. GetDiskFreeSpaceExW opens the folder for each question,
// three round trips to the Wine server under Wine, and an update run asks
// before each of its transfers. Windows only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win32/system/handle_owners.h"

namespace gs {

class TFolderFreeSpace {
 public:
  // Opens folder (a path ending in a backslash or not), letting others do
  // anything with it meanwhile.
  explicit TFolderFreeSpace(std::wstring folder);

  const std::wstring& Folder() const { return folder_; }
  // Bytes the current user may still write on the volume (quotas counted);
  // nullopt when the system cannot tell.
  std::optional<uint64_t> Bytes() const;

 private:
  std::wstring folder_;
  TKernelHandle handle_;
};

}  // namespace gs
