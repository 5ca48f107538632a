// A stand-in for the game in the update run tests: the tests copy it under
// any name into a work folder and let the game starter start it. It appends
// one line to "recorded.txt" beside itself and ends:
//   <own file name> TAB <working folder> TAB <number of arguments> TAB <tick count> CR LF
// in UTF-8, so a test can see that it was started, from which folder and
// with which command line. A file "<own file name>.wait" beside it holding a
// number of milliseconds makes it wait that long first, so that a test can
// tell whether the starter waited for it. It has no window.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring CurrentFolder() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(length, L'\0');
  folder.resize(GetCurrentDirectoryW(length, folder.data()));
  return folder;
}

int ArgumentCount() {
  int count = 0;
  if (HLOCAL words = CommandLineToArgvW(GetCommandLineW(), &count)) LocalFree(words);
  return count - 1;
}

std::string Utf8(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string out(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                      nullptr);
  return out;
}

// Milliseconds to wait, from "<own path>.wait"; 0 when there is no such file.
DWORD WaitMilliseconds(const std::wstring& own_path) {
  HANDLE file = CreateFileW((own_path + L".wait").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[32] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

// Appends the line whole; two recorders started together take turns, the
// file being opened shared with nobody.
bool Append(const std::wstring& record_path, const std::string& line) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE file = CreateFileW(record_path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
      return ok && written == line.size();
    }
    Sleep(25);
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring own_path = OwnPath();
  const size_t slash = own_path.find_last_of(L"\\/");
  const std::wstring folder = own_path.substr(0, slash + 1);
  const std::wstring name = own_path.substr(slash + 1);
  if (DWORD wait = WaitMilliseconds(own_path)) Sleep(wait);
  const std::string line = Utf8(name) + "\t" + Utf8(CurrentFolder()) + "\t" + std::to_string(ArgumentCount()) +
                           "\t" + std::to_string(GetTickCount64()) + "\r\n";
  return Append(folder + L"recorded.txt", line) ? 0 : 1;
}
