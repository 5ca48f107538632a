// The application object: title, the hidden application window, the message
// loop and the exception report. One instance per program, reached through
// Application().
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace gs {

class TButton;

class TApplication {
 public:
  // Registers the window classes of the window layer and creates the hidden
  // application window. Call once, before any form is created.
  void Initialize(HINSTANCE instance);

  HINSTANCE Instance() const { return instance_; }
  // The hidden application window: owner of the exception report and of what
  // the shell starts.
  HWND Handle() const { return handle_; }

  const std::wstring& Title() const { return title_; }
  void SetTitle(const std::wstring& title);

  // Full path of the program's executable, from the wide-character API.
  std::wstring ExeName() const;

  // The main form is the window whose closing ends the program; dialog keys
  // (Tab, Enter, Escape) are routed to it.
  void SetMainForm(HWND form) { main_form_ = form; }
  HWND MainForm() const { return main_form_; }

  // Told to end: set once the main form has been closed and never cleared.
  // Transfers abort and modal boxes close by themselves once it is set.
  bool Terminated() const { return terminated_; }
  void Terminate();

  // Hands every message waiting in the thread's queue to its window, shows
  // the pending states, then returns. A quit message marks the application
  // as told to end.
  void ProcessMessages();

  // Buttons whose new state waits to be shown: once the thread has handed
  // on the messages waiting and before it waits for more or shows a box,
  // ShowPendingStates shows them.
  void AddPendingState(TButton* button);
  void DropPendingState(TButton* button);
  void ShowPendingStates();

  // Runs the message loop until the application is told to end.
  void Run();

  // The exception report: EAbort is dropped; any other exception is shown in
  // a stop-icon message box owned by the application window and captioned
  // with the title.
  void HandleException(const std::exception& error);
  // Calls handler and reports what it throws; for every event handler.
  template <typename Handler>
  void Guard(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }

 private:
  bool ProcessMessage();

  HINSTANCE instance_ = nullptr;
  HWND handle_ = nullptr;
  HWND main_form_ = nullptr;
  std::wstring title_;
  bool terminated_ = false;
  std::vector<TButton*> pending_states_;
};

TApplication& Application();

}  // namespace gs
