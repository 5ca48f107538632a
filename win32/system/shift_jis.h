// The update information file and every name and text taken from it are in
// Shift-JIS (code page 932), whatever the system's own code page is.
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

}  // namespace gs
