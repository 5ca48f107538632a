// Writing a small file so that it is either wholly the old or wholly the new
// one, whenever the program or the system stops. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace gs {

// Writes bytes to a temporary file beside path, flushes it to the disk and
// puts it in place of path in one rename. Raises EFCreateError(path) on any
// failure; path then stays as it was.
void WriteFileAtomically(const std::wstring& path, std::string_view bytes);

}  // namespace gs
