// The stamp of a file already open, for the read-only file.
#pragma once

#include <optional>

#include "core/system/file_stamp.h"

namespace gs {

// What the file system says of the file open as the descriptor fd.
std::optional<TFileStamp> StampOfOpenFile(int fd);

}  // namespace gs
