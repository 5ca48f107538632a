#include "tests/support/real_input.h"

#include <vector>

namespace gs::test {
namespace {

bool Send(std::vector<INPUT> inputs) {
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT KeyInput(WORD virtual_key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = flags;
  return input;
}

INPUT MouseInput(LONG x, LONG y, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute positions run from 0 to 65535 across the primary screen.
  input.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

}  // namespace

bool PressKey(WORD virtual_key) {
  return Send({KeyInput(virtual_key, 0), KeyInput(virtual_key, KEYEVENTF_KEYUP)});
}

bool ClickMiddleOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  return Send({MouseInput(x, y, MOUSEEVENTF_MOVE), MouseInput(x, y, MOUSEEVENTF_LEFTDOWN),
               MouseInput(x, y, MOUSEEVENTF_LEFTUP)});
}

}  // namespace gs::test
