/*
 * Decodes Shift-JIS bytes with the Windows converter for code page 932.
 */
#include "platform/shift_jis.h"

#include <windows.h>

namespace gs {

std::wstring DecodeShiftJis(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call only measures; the second fills.
  int length = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(length, L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), size, text.data(), length);
  return text;
}

}  // namespace gs
