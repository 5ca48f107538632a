/*
 * Converts between Shift-JIS (code page 932) and the program's wide and UTF-8 text. Each
 * conversion calls the system twice, once to learn the output length and once to fill a string of
 * that length. Text to show accepts any bytes; names and UTF-8 input yield no value whenever a
 * character would be lost or the input is malformed.
 */
#include "core/system/shift_jis_text.h"

#include <windows.h>

#include "core/text.h"

namespace gs {

std::wstring DecodeShiftJis(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(length, L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::optional<std::wstring> DecodeShiftJisName(std::string_view bytes) {
  if (!IsWellFormedShiftJis(bytes)) return std::nullopt;
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;  // a pair the code page leaves undefined
  std::wstring name(length, L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, name.data(), length);
  return name;
}

// UTF-8 is first decoded to wide text with MB_ERR_INVALID_CHARS, so malformed UTF-8 gives no value
// before any Shift-JIS is made.
std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                            nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                      wide_size);
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS stops look-alike substitutes, so a character with no exact Shift-JIS form
  // comes out as the default character, sets lossy and refuses the whole text.
  const int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, nullptr, 0,
                                       nullptr,  // the system's default character
                                       &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, bytes.data(), size, nullptr, &lossy);
  // The writing call sets lossy anew, so it is checked again rather than trusting the sizing call.
  if (lossy) return std::nullopt;
  return bytes;
}

}  // namespace gs
