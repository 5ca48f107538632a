/*
 * Gives a path's folder: "C:\a\b.txt" yields "C:\a\", and "C:x" yields "C:".
 */
#include "core/path_parts.h"

namespace gs {

std::wstring FolderOfPath(const std::wstring& path) {
  size_t last = path.find_last_of(L"\\:");
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

}  // namespace gs
