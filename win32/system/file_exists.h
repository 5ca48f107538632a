// Whether a file of a name exists now. Windows only.
#pragma once

#include <string>

namespace gs {

// True only for a file, not a folder, of that name.
bool FileExists(const std::wstring& path);

}  // namespace gs
