// The update information file and every name and text taken from it are in
// Shift-JIS (code page 932), whatever the system's own code page is.
#pragma once

#include <string>
#include <string_view>

namespace gs {

std::wstring DecodeShiftJis(std::string_view bytes);

}  // namespace gs
