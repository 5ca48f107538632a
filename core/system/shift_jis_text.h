// Texts of the publishing tool's command line in the update information
// file's code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gs {

// The Shift-JIS (code page 932) bytes of a UTF-8 text; nullopt when the text
// is no valid UTF-8 or holds a character that code page 932 lacks.
std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8);

}  // namespace gs
