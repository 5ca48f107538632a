/*
 * Holds the program's single application object, built on the first call to Application().
 * Initialize registers the window classes, shows the screen cursor and creates a hidden popup
 * window titled with title_. Run shows the main form and pumps messages until terminated_ is set,
 * which happens when Terminate is called or a WM_QUIT is taken from the queue. Before each wait
 * for new messages, and before an error box, buttons queued in pending_states_ get their new state
 * shown. Exceptions from guarded handlers end in HandleException, which skips EAbort.
 */
#include "win32/ui/application.h"

#include <vector>

#include "core/exceptions.h"
#include "core/text.h"
#include "win32/ui/controls.h"
#include "win32/ui/screen_cursor.h"
#include "win32/ui/window_classes.h"

namespace gs {

// A function-local static is constructed once, on first use.
TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::Initialize(HINSTANCE instance) {
  instance_ = instance;
  RegisterWindowClasses(instance);
  ShowScreenCursorOnWindows();
  // A title set before Initialize carries over; with zero size and no WS_VISIBLE the window stays
  // hidden.
  handle_ = CreateWindowExW(0, kApplicationWindowClass, title_.c_str(), WS_POPUP,
                            0, 0, 0, 0,
                            nullptr,  // no owner
                            nullptr, instance, nullptr);
}

void TApplication::SetTitle(const std::wstring& title) {
  title_ = title;
  // Before Initialize there is no window, so only the stored title changes.
  if (handle_) SetWindowTextW(handle_, title_.c_str());
}

std::wstring TApplication::ExeName() const {
  // Grow the buffer until the whole path fits: paths may exceed MAX_PATH.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A truncated path returns the buffer size, so a smaller length means the whole path fit: a
    // 300-character path returns 260, then 300 once the buffer grows to 520.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

void TApplication::Terminate() {
  // Repeated calls post only one quit message.
  if (terminated_) return;
  terminated_ = true;
  PostQuitMessage(0);  // wakes the outermost loop
}

void TApplication::AddPendingState(TButton* button) { pending_states_.push_back(button); }

void TApplication::DropPendingState(TButton* button) { std::erase(pending_states_, button); }

void TApplication::ShowPendingStates() {
  // Showing a state may move the focus, whose messages may set another.
  while (!pending_states_.empty()) {
    TButton* button = pending_states_.front();
    // Removed before ShowState, which may queue further buttons; the loop ends only once none are
    // left.
    pending_states_.erase(pending_states_.begin());
    button->ShowState();
  }
}

bool TApplication::ProcessMessage() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // WM_QUIT is never dispatched; it only ends Run's loop.
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // Dialog keys of the form that holds the keyboard focus.
  HWND form = GetAncestor(msg.hwnd, GA_ROOT);
  // A message that IsDialogMessageW handled is neither translated nor dispatched.
  if (form && form == main_form_ && IsDialogMessageW(form, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
  ShowPendingStates();
}

void TApplication::Run() {
  ShowPendingStates();
  if (main_form_) {
    ShowWindow(main_form_, SW_SHOW);
    SetForegroundWindow(main_form_);
  }
  while (!terminated_) {
    if (ProcessMessage()) continue;
    // States are shown before WaitMessage blocks, since no further message may come to trigger
    // them.
    ShowPendingStates();
    WaitMessage();
  }
}

void TApplication::HandleException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error)) return;
  std::wstring message;
  if (auto* known = dynamic_cast<const Exception*>(&error)) {
    message = known->Message();
  } else {
    message = Latin1ToWide(error.what());
  }
  std::wstring text = ExceptionReportText(message);
  ShowPendingStates();
  MessageBoxW(handle_, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace gs
