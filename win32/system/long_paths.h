// Paths of any length for the wide-character file calls.
#pragma once

#include <string>

namespace gs {

// The absolute form of a path, as the system would resolve it; the path as
// given when it cannot be resolved.
std::wstring FullPath(const std::wstring& path);

// The full path with each short (8.3) name in it in its long form, as the
// folder lists it; the full path as it is when it cannot be looked up.
std::wstring LongFullPath(const std::wstring& path);

// The path of the file or folder that path leads to as the file system
// names it: long names, each name in the letter case it is stored in, links
// and substituted or mapped drives followed (a share as "\\?\UNC\...").
// Asks for no access to its content. LongFullPath when it cannot be opened.
std::wstring StoredPath(const std::wstring& path);

// The name to hand to CreateFileW. Names of MAX_PATH characters or more only
// open in the extended-length form "\\?\C:\..." or "\\?\UNC\server\...",
// which the system takes literally, so it is built from the resolved full path.
std::wstring OpenableName(const std::wstring& path);

}  // namespace gs
