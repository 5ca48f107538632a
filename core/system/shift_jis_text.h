// The update information file and every name and text taken from it are in
// Shift-JIS (code page 932), whatever the system's own code page is; so are
// the texts that the publishing tool writes into it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gs {

// Texts to show: a byte that is no character becomes one that says so.
std::wstring DecodeShiftJis(std::string_view bytes);

// Names for the file and shell calls: no value unless the bytes are
// well-formed Shift-JIS that code page 932 maps character by character.
// Checks of a name then run on the very wide text these calls will see.
std::optional<std::wstring> DecodeShiftJisName(std::string_view bytes);

// The Shift-JIS (code page 932) bytes of a UTF-8 text; nullopt when the text
// is no valid UTF-8 or holds a character that code page 932 lacks.
std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8);

}  // namespace gs
