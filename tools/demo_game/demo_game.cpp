// The demo game: what the demo update server lets the game starter download
// and start. It only shows a window saying that the game has started, with
// the news line of the data file that came with it ("demo_news.txt" beside
// the program, Shift-JIS), so that a whole demo run can be seen at a glance.
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kClassName[] = L"GameStarterDemoGame";
constexpr wchar_t kCaption[] = L"デモゲーム";
// The close button's control id, which WM_COMMAND carries in the low word of wparam.
constexpr int kCloseId = 1;

// Below the game starter's window, so that both show in one screenshot.
constexpr int kLeft = 261, kTop = 363, kClientWidth = 518, kClientHeight = 150;

// Lives on the stack of wWinMain and is reached from WindowProc through GWLP_USERDATA; the fonts
// are deleted after the message loop ends.
struct TGameWindow {
  HFONT title_font = nullptr;
  HFONT text_font = nullptr;
  std::wstring news;
};

// Keeps everything up to and including the last backslash, so C:\g\demo.exe gives C:\g\. With no
// backslash, npos + 1 wraps to 0 and the result is empty.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The first line of the news file, or a note that it did not come.
std::wstring ReadNews() {
  HANDLE file = CreateFileW((OwnFolder() + L"demo_news.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"（demo_news.txt がありません）";
  // Only the first 1024 bytes are read, which is all the first line may use; the rest of the file
  // is ignored.
  char bytes[1024] = {};
  DWORD read = 0;
  ReadFile(file, bytes, sizeof bytes, &read, nullptr);
  CloseHandle(file);
  std::string line(bytes, read);
  // Cuts at the first CR or LF; a file without a line break keeps all the bytes read.
  line = line.substr(0, line.find_first_of("\r\n"));
  // Converts in two passes from code page 932 (Shift-JIS): first for the length in wide
  // characters, then into a string of that size. An empty line gives length 0 and empty news.
  int length = MultiByteToWideChar(932, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring news(length, L'\0');
  MultiByteToWideChar(932, 0, line.data(), static_cast<int>(line.size()), news.data(), length);
  return news;
}

// A negative height asks for that character height rather than that cell height.
HFONT MakeFont(int height, int weight) {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ ゴシック");
}

// Draws two fixed bands, the title in y 16 to 56 and the news in y 64 to 96; DT_END_ELLIPSIS trims
// news too long for one line.
void Paint(HWND window, const TGameWindow& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SetBkMode(dc, TRANSPARENT);
  RECT title{16, 16, kClientWidth - 16, 56};
  SelectObject(dc, state.title_font);
  DrawTextW(dc, L"ゲームが起動しました！", -1, &title, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
  RECT news{16, 64, kClientWidth - 16, 96};
  SelectObject(dc, state.text_font);
  DrawTextW(dc, state.news.c_str(), -1, &news, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // state is null until WM_NCCREATE stores it, which is why only WM_CREATE and WM_PAINT, both
  // later, read it.
  auto* state = reinterpret_cast<TGameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    // Breaks instead of returning so that DefWindowProcW still handles WM_NCCREATE; returning 0
    // here would stop the window from being created.
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_CREATE: {
      // Sits 16 pixels in from the right and bottom: 518 - 91 + 75 = 502 and 150 - 41 + 25 = 134.
      // As BS_DEFPUSHBUTTON, with IsDialogMessageW in the loop, it is pressed by Enter.
      HWND close = CreateWindowExW(0, L"BUTTON", L"終了", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                   kClientWidth - 91, kClientHeight - 41, 75, 25, window,
                                   reinterpret_cast<HMENU>(kCloseId), nullptr, nullptr);
      SendMessageW(close, WM_SETFONT, reinterpret_cast<WPARAM>(state->text_font), TRUE);
      SetFocus(close);
      return 0;
    }
    case WM_COMMAND:
      // DestroyWindow leads to WM_DESTROY, whose quit message ends the loop in wWinMain.
      if (LOWORD(wparam) == kCloseId) DestroyWindow(window);
      return 0;
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // state outlives the window, which is what makes storing its address as the creation parameter
  // valid.
  TGameWindow state{MakeFont(24, FW_BOLD), MakeFont(16, FW_NORMAL), ReadNews()};
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);

  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // Grows the client size into the outer size that this style needs, so the client area is exactly
  // 518 by 150.
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExW(0, kClassName, kCaption, style, kLeft, kTop, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, &state);
  ShowWindow(window, show);
  MSG message;
  // GetMessageW returns -1 on error, so testing for > 0 stops the loop on an error as well as on
  // WM_QUIT.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Gives the plain window dialog keys, such as Tab and Enter for the default button; messages
    // it handles are not dispatched again.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(state.title_font);
  DeleteObject(state.text_font);
  return 0;
}
