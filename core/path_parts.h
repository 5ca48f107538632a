// Parts of local paths. Paths come from the wide-character API, so a backslash
// is always a separator: a folder named with 表 or ソ, whose Shift-JIS second
// byte is the backslash byte, stays whole.
#pragma once

#include <string>

namespace gs {

// Everything up to and including the last backslash or colon; empty when the
// path holds neither.
std::wstring FolderOfPath(const std::wstring& path);

}  // namespace gs
