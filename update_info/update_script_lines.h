// How the bytes of the update information file become its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gs {

// The longest line the script is read with; the bytes after them are lost.
inline constexpr size_t kMaxScriptLineBytes = 4096;

// The update information holds a few lines per file; a larger answer is no such file.
inline constexpr uint64_t kMaxUpdateInformationBytes = uint64_t{1} << 20;

// The lines of the update information file, in file order, as the update run
// reads them. The text ends at its first NUL byte. A line ends at CR LF, at a
// CR alone or at an LF alone (so LF CR is two breaks); a Shift-JIS lead byte
// and the byte after it are one character, so that second byte is never a
// break. An empty piece after the last break is no line, so "" has no line and
// "\r\n" one empty line. Each line holds at most kMaxScriptLineBytes bytes.
// A byte-order mark is ordinary text.
std::vector<std::string> UpdateScriptLines(std::string_view file_bytes);

}  // namespace gs
