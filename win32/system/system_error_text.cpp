/*
 * Looks up the system's message for an error code, falls back to a numbered text when there is
 * none, and trims trailing line breaks and spaces.
 */
#include "win32/system/system_error_text.h"

#include <windows.h>

namespace gs {

std::wstring SystemErrorText(uint32_t error_code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error_code, 0,  // the user's language
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length ? std::wstring(text, length) : L"エラー " + std::to_wstring(error_code);
  // LocalFree ignores a null pointer, so this runs whether or not FormatMessageW allocated a
  // buffer.
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return reason;
}

}  // namespace gs
