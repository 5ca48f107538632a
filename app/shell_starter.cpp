#include "app/shell_starter.h"

#include <windows.h>

#include <shellapi.h>

#include "win32/system/system_error_text.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

// The system's reason for a failed start, from ShellExecute's result.
std::wstring ShellFailureReason(INT_PTR result) {
  DWORD code = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
               : result == SE_ERR_ACCESSDENIED ? ERROR_ACCESS_DENIED
               : result == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND
               : result == SE_ERR_PNF ? ERROR_PATH_NOT_FOUND
               : static_cast<DWORD>(result);
  return SystemErrorText(code);
}

}  // namespace

std::optional<std::wstring> TShellStarter::Open(const std::wstring& path, const std::wstring& folder) {
  // The started program takes the activation: the window as it now is.
  Application().ShowPendingStates();
  const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(Application().Handle(), L"open", path.c_str(),
                                                                 L"",  // no parameters
                                                                 folder.c_str(), SW_SHOW));
  if (result > 32) return std::nullopt;
  return ShellFailureReason(result);
}

}  // namespace gs
