// Local file names that downloads and start commands derive from the update
// information file. A URL's name part is found in its Shift-JIS bytes, so
// that the second byte of a double-byte character (which may be the
// backslash byte) is never taken for a separator; every check of a name runs
// on the wide text that the file and shell calls will see, after the
// conversion from code page 932, so that no byte the conversion reads
// otherwise can slip past it.
#pragma once

#include <string>
#include <string_view>

namespace gs {

// The local file name of a URL: every "/" becomes "\", then what follows the
// last "\" or ":" is the name, query included; the whole text when it holds
// neither. "http://host/a/b.zip" gives "b.zip", a URL ending in "/" gives "".
std::string UrlToFileName(std::string_view url);

// What follows the last "\" or "/" of a name: the part that names the file.
std::wstring_view LastSegment(std::wstring_view name);

// True for a name Windows takes for a device: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1 to COM9 and LPT1 to LPT9 (also with the superscript digits
// 1 to 3), in any letter case, with or without an extension and blanks
// before it.
bool IsDeviceName(std::wstring_view name);

// True for a download name that cannot be written as a file of the work
// folder: a device, or a name that names no file at all because Windows
// drops its trailing dots and blanks ("", ".", "..", "...", ". "), or that
// holds a NUL.
bool IsReservedFileName(std::wstring_view name);

// True when a start command's file name, appended to the work folder, stays
// inside it: no ".." segment, no absolute or UNC path, no drive letter, no
// device path, no ":" stream name and no NUL. Subfolders are fine.
bool StaysInsideWorkFolder(std::wstring_view file_name);

}  // namespace gs
