/*
 * Turns Shift-JIS bytes into wide text through code page 932: a first call learns the length, a
 * second fills a string of that length.
 */
#include "win32/system/shift_jis.h"

#include <windows.h>

#include "core/text.h"

namespace gs {

std::wstring DecodeShiftJis(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // With no flags, bytes that are no character are substituted rather than failing the call.
  int length = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(length, L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::optional<std::wstring> DecodeShiftJisName(std::string_view bytes) {
  if (!IsWellFormedShiftJis(bytes)) return std::nullopt;
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  // MB_ERR_INVALID_CHARS makes the sizing call fail instead of substituting, so one unmapped byte
  // refuses the whole name.
  const int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;  // a pair the code page leaves undefined
  std::wstring name(length, L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, name.data(), length);
  return name;
}

}  // namespace gs
