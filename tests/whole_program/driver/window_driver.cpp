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
//   errortext <code>          the system's text for a Windows error code
//   quit
#include <windows.h>

#include <cstdio>
#include <iostream>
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
