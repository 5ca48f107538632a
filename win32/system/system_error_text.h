// The system's own text for a Windows error code. Windows only.
#pragma once

#include <cstdint>
#include <string>

namespace gs {

// What FormatMessageW gives for the code in the user's language, without the
// line break at its end; "エラー <code>" when the system has no text for it.
std::wstring SystemErrorText(uint32_t error_code);

}  // namespace gs
