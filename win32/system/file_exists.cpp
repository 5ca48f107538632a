/*
 * True only when the attributes can be read and lack the directory flag.
 */
#include "win32/system/file_exists.h"

#include <windows.h>

namespace gs {

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace gs
