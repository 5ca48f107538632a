// The names of the kernel objects by which one program runs per work folder:
// a lock held by the program that runs there, and beside it the record of that
// program's main window, through which a second start finds it.
#pragma once

#include <string>
#include <string_view>

namespace gs {

struct TWorkFolderLockNames {
  std::wstring lock;           // the mutex
  std::wstring window_record;  // the shared memory that holds the main window
};

// The folder as one key for every way of writing it: backslashes for
// slashes, no extended-length prefix ("\\?\", "\\?\UNC\"), no doubled
// separators, no "." parts, no separator at the end, letters upper-case (as
// the file systems compare names). full_path must be absolute and resolved
// (no ".." parts, no short 8.3 names): the system does that.
std::wstring WorkFolderKey(std::wstring_view full_path);

// The names for a work folder: in the session's namespace ("Local\"), made of
// the SHA-1 digest of the folder's key, so that they hold no character a
// kernel object name may not, and keep their length, however long the path.
TWorkFolderLockNames WorkFolderLockNames(std::wstring_view full_path);

}  // namespace gs
