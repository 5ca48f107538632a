// Drives the game starter from outside, for the tests: runs under Wine beside
// the program, reads one command per line on standard input and answers each
// with one line of JSON on standard output.
//
//   top <class> [<caption>]   visible top-level windows of a class (# for any)
//   children <hwnd>           child windows: class, text, id, rect, style, states
//   info <hwnd>               one window: class, text, window and client rects, style
//   text <hwnd>               the whole text of a window
//   click <hwnd>              presses a button (BM_CLICK, posted)
//   press <vk>                presses and releases a key on the keyboard (SendInput):
//                             it goes to the focus
//   mouseclick <hwnd>         clicks the middle of a window with the mouse (SendInput)
//   foreground                the foreground window
//   focus <hwnd>              the window that has the focus in the thread of hwnd
//   close <hwnd>              the close box (WM_SYSCOMMAND SC_CLOSE, posted)
//   closebox <hwnd>           clicks the middle of the close box in the window's caption
//                             with the mouse (SendInput); the window's hit test tells where
//   minimize <hwnd>           minimises a window, as another program may (ShowWindowAsync)
//   errortext <code>          the system's text for a Windows error code
//   hold <path>               opens a file for reading and shares nothing with others, so
//                             that no other program can read it, until release <path>
//   release <path>
//   drive <letter> <device> <mount point>
//                             defines a Wine drive through the mount manager: the file
//                             system is the one in the boot sector of device (a Unix path),
//                             the files are under the Unix folder mount point
//   drive <letter>            removes it
//   filesystem <path>         the name of the file system that holds a file or folder
//   quit
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/real_input.h"
#include "tests/support/window_text.h"
#include "win32/system/system_error_text.h"

namespace {

using gs::test::ClassOf;
using gs::test::TextOf;

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c) & 0xFFFF);
      out += escape;
    }
  }
  return out + "\"";
}

std::wstring Widen(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Handle(HWND window) { return std::to_string(reinterpret_cast<UINT_PTR>(window)); }

std::string Rect(const RECT& r) {
  std::ostringstream out;
  out << "[" << r.left << "," << r.top << "," << r.right - r.left << "," << r.bottom - r.top << "]";
  return out.str();
}

std::string Describe(HWND window) {
  RECT window_rect, client_rect;
  GetWindowRect(window, &window_rect);
  GetClientRect(window, &client_rect);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // Position of a child inside its parent's client area.
  RECT in_parent = window_rect;
  if (HWND parent = GetParent(window); parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&in_parent), 2);
  }
  std::ostringstream out;
  out << "{\"hwnd\":" << Handle(window) << ",\"class\":" << Json(ClassOf(window))
      << ",\"text\":" << Json(TextOf(window)) << ",\"id\":" << GetDlgCtrlID(window)
      << ",\"rect\":" << Rect(in_parent) << ",\"window\":" << Rect(window_rect)
      << ",\"client\":[" << origin.x << "," << origin.y << "," << client_rect.right << ","
      << client_rect.bottom << "]"
      << ",\"style\":" << static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE))
      << ",\"exstyle\":" << static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE))
      << ",\"visible\":" << (IsWindowVisible(window) ? "true" : "false")
      << ",\"enabled\":" << (IsWindowEnabled(window) ? "true" : "false")
      << ",\"owner\":" << Handle(GetWindow(window, GW_OWNER)) << "}";
  return out.str();
}

struct TopSearch {
  std::wstring window_class;
  std::wstring caption;
  bool any_caption;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TopSearch*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  if (search->window_class != L"#" && ClassOf(window) != search->window_class) return TRUE;
  if (!search->any_caption && TextOf(window) != search->caption) return TRUE;
  search->found.push_back(window);
  return TRUE;
}

std::string List(const std::vector<HWND>& windows) {
  std::string out = "[";
  for (size_t i = 0; i < windows.size(); ++i) out += (i ? "," : "") + Describe(windows[i]);
  return out + "]";
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// The rest of a command line after one blank: a path may hold blanks.
std::string Rest(std::istream& in) {
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return rest;
}

// Files held open by hold, by the path they were named with.
std::map<std::string, HANDLE> held_files;

std::string Hold(const std::string& path) {
  if (held_files.contains(path)) return "true";
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, 0,  // no sharing at all
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  held_files[path] = file;
  return "true";
}

std::string Release(const std::string& path) {
  const auto held = held_files.find(path);
  if (held == held_files.end()) return "false";
  CloseHandle(held->second);
  held_files.erase(held);
  return "true";
}

// Wine's own request to its mount manager (include/ddk/mountmgr.h): a drive
// letter for a Unix folder, with the device that tells its file system.
constexpr DWORD kMountManagerType = 0x6D;
constexpr DWORD kDefineUnixDrive =
    CTL_CODE(kMountManagerType, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
struct TUnixDrive {
  ULONG size;
  ULONG type;
  ULONG fs_type;
  DWORD serial;
  ULONGLONG unix_dev;
  WCHAR letter;
  USHORT mount_point_offset;
  USHORT device_offset;
  USHORT label_offset;
};

std::string DefineDrive(char letter, const std::string& device, const std::string& mount_point) {
  const bool removing = mount_point.empty();
  std::string request(sizeof(TUnixDrive), '\0');
  TUnixDrive drive{};
  drive.type = removing ? DRIVE_NO_ROOT_DIR : DRIVE_FIXED;
  drive.letter = static_cast<WCHAR>(letter);
  if (!removing) {
    drive.device_offset = static_cast<USHORT>(request.size());
    request += device + '\0';
    drive.mount_point_offset = static_cast<USHORT>(request.size());
    request += mount_point + '\0';
  }
  drive.size = static_cast<ULONG>(request.size());
  std::memcpy(request.data(), &drive, sizeof drive);
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  DWORD returned = 0;
  const BOOL done = DeviceIoControl(manager, kDefineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                                    nullptr, 0, &returned, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(manager);
  if (!done) return "{\"error\":" + std::to_string(error) + "}";
  return "true";
}

// A click of the left button at a point of the screen, as the mouse makes it.
bool ClickAt(LONG x, LONG y) {
  INPUT inputs[3] = {};
  const DWORD flags[3] = {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the primary screen.
    inputs[i].mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN));
    inputs[i].mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN));
    inputs[i].mi.dwFlags = flags[i] | MOUSEEVENTF_ABSOLUTE;
  }
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// The name of the file system that holds path, as a program is told it of an
// open file (or folder).
std::string FileSystemOf(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);  // a folder opens too
  if (file == INVALID_HANDLE_VALUE) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  wchar_t name[MAX_PATH + 1] = {};
  const BOOL told = GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1);
  CloseHandle(file);
  return told ? Json(name) : "{\"error\":\"no volume information\"}";
}

// Clicks the middle of the close box. It lies at the right end of the
// caption; the window itself tells where (WM_NCHITTEST), so that no metric
// of the frame is guessed.
std::string ClickCloseBox(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const LONG y = r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  LONG right = 0;
  for (LONG x = r.right - 1; x > r.right - 100; --x) {
    DWORD_PTR hit = HTNOWHERE;
    if (!SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &hit)) {
      return "{\"error\":\"no answer\"}";
    }
    if (hit == HTCLOSE && right == 0) right = x;
    if (hit != HTCLOSE && right != 0) return ClickAt((x + 1 + right) / 2, y) ? "true" : "false";
  }
  return "{\"error\":\"no close box\"}";
}

HWND ParseHandle(std::istream& in) {
  unsigned long long value = 0;
  in >> value;
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
}

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "top") {
    std::string window_class, caption;
    in >> window_class;
    std::getline(in, caption);
    if (!caption.empty() && caption[0] == ' ') caption.erase(0, 1);
    TopSearch search{Widen(window_class), Widen(caption), caption.empty(), {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
    return List(search.found);
  }
  if (command == "press") {
    int vk = 0;
    in >> vk;
    return gs::test::PressKey(static_cast<WORD>(vk)) ? "true" : "false";
  }
  if (command == "foreground") return Handle(GetForegroundWindow());
  if (command == "errortext") {
    unsigned long code = 0;
    in >> code;
    return Json(gs::SystemErrorText(code));
  }
  if (command == "filesystem") return FileSystemOf(Rest(in));
  if (command == "hold") return Hold(Rest(in));
  if (command == "release") return Release(Rest(in));
  if (command == "drive") {
    char letter = 0;
    std::string device;
    in >> letter >> device;
    return DefineDrive(letter, device, Rest(in));
  }
  HWND window = ParseHandle(in);
  if (!IsWindow(window)) return "{\"error\":\"no such window\"}";
  if (command == "children") return List(Children(window));
  if (command == "info") return Describe(window);
  if (command == "text") return Json(TextOf(window));
  if (command == "click") {
    PostMessageW(window, BM_CLICK, 0, 0);
    return "true";
  }
  if (command == "mouseclick") return gs::test::ClickMiddleOf(window) ? "true" : "false";
  if (command == "focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return Handle(info.hwndFocus);
  }
  if (command == "close") {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return "true";
  }
  if (command == "closebox") return ClickCloseBox(window);
  if (command == "minimize") return ShowWindowAsync(window, SW_MINIMIZE) ? "true" : "false";
  return "{\"error\":\"unknown command\"}";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "quit") break;
    std::cout << Run(line) << std::endl;
  }
  return 0;
}
