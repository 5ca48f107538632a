// Drives a modal dialog of this process from a second thread, as a user
// would: waits until the dialog is up, notes what it shows, then acts on it.
// Whatever happens, the dialog does not stay up: one still up after the
// action is closed and the test is told so.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gs::test {

struct TControlFacts {
  HWND handle = nullptr;
  std::wstring class_name;
  std::wstring text;
  int id = 0;
  DWORD style = 0;
  RECT rect{};       // on the screen
  bool has_icon = false;  // a static that shows an icon
};

struct TDialogFacts {
  bool found = false;
  HWND handle = nullptr;
  std::wstring class_name;
  std::wstring caption;
  RECT rect{};
  HWND owner = nullptr;
  bool owner_enabled = true;
  HWND focus = nullptr;  // the control with the keyboard focus
  int default_id = 0;    // the dialog's default push button, 0 for none
  std::vector<TControlFacts> controls;

  const TControlFacts* ControlWithText(const std::wstring& text) const;
  const TControlFacts* ControlWithId(int id) const;
  std::vector<const TControlFacts*> Buttons() const;
};

class TDialogDriver {
 public:
  using Action = std::function<void(const TDialogFacts&)>;

  // Starts waiting for a visible dialog of this process with that caption.
  TDialogDriver(std::wstring caption, Action action);
  ~TDialogDriver();

  // Waits until the action has run and the dialog is gone (or closed by force).
  void Join();

  // What the dialog showed, and whether it had to be closed by force.
  const TDialogFacts& Facts() const { return facts_; }
  bool ClosedByForce() const { return closed_by_force_; }
  // Whether the dialog went away within the time allowed after the action.
  bool GoneAfterAction() const { return gone_after_action_; }

 private:
  void Run();

  std::wstring caption_;
  Action action_;
  TDialogFacts facts_;
  bool closed_by_force_ = false;
  bool gone_after_action_ = false;
  std::thread thread_;
};

// Actions on a dialog, posted to it. Keys are pressed on the keyboard
// (PressKey of tests/support/real_input.h) and go to the focus.
void Click(HWND button);
void PressCloseBox(HWND dialog);

// A dialog of this process with that caption, visible or not; nullptr if none.
HWND FindOwnDialog(const std::wstring& caption);

}  // namespace gs::test
