// The stamp of a file already open, for the read-only file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/system/file_stamp.h"

namespace gs {

// What the file system says of the file open as handle, opened by path.
std::optional<TFileStamp> StampOfOpenFile(HANDLE file, const std::wstring& path);

}  // namespace gs
