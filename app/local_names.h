// Local file names that downloads and start commands derive from the update
// information file. All of them are byte strings in code page 932, scanned so
// that the second byte of a double-byte character (which may be the backslash
// byte) is never taken for a separator.
#pragma once

#include <string>
#include <string_view>

namespace gs {

// The local file name of a URL: every "/" becomes "\", then what follows the
// last "\" or ":" is the name, query included; the whole text when it holds
// neither. "http://host/a/b.zip" gives "b.zip", a URL ending in "/" gives "".
std::string UrlToFileName(std::string_view url);

// True for a name Windows takes for a device (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, with or without an extension) or that names no file at all
// ("", "." and ".."). A download never writes to such a name.
bool IsReservedFileName(std::string_view name);

// True when a start command's file name, appended to the work folder, stays
// inside it: no ".." segment, no absolute or UNC path, no drive letter, no
// device path and no ":" stream name. Subfolders are fine.
bool StaysInsideWorkFolder(std::string_view file_name);

}  // namespace gs
