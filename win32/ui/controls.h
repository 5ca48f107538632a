// Standard controls of a form: push buttons and multi-line text boxes. Each
// is created with the form's font at a position given at 96 DPI.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/show_pacing.h"
#include "win32/ui/undone_state_repaints.h"

namespace gs {

struct TControlPlace {
  int left, top, width, height;  // in the parent's client area, at 96 DPI
};

// A push button. Its window finds the object by its address, so the object
// stays where it is from Create on.
class TButton {
 public:
  enum class Role { Normal, Default };
  TButton() = default;
  TButton(const TButton&) = delete;
  TButton& operator=(const TButton&) = delete;
  ~TButton();
  void Create(HWND parent, int id, const std::wstring& caption, TControlPlace place, Role role, HFONT font);
  HWND Handle() const { return handle_; }
  // The state last set, shown or not yet.
  bool Enabled() const { return enabled_; }
  // The new state shows once the thread has handed on its messages
  // (TApplication::ShowPendingStates): until then nobody can see the button
  // or press it. An update run ends a transfer and begins the next one
  // before that for every file, and a button that changed and changed back
  // meanwhile stays as it is, with the focus where it was: under Wine each
  // change of a themed button's state and of the focus costs dozens of
  // round trips to the server.
  void SetEnabled(bool enabled);
  // Shows the state last set: a button disabled while it has the focus
  // hands the focus on to the next enabled control, and takes it back when
  // it is enabled again while the focus is still there.
  void ShowState();

 private:
  static LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR subclass_id, DWORD_PTR button);

  HWND handle_ = nullptr;
  bool enabled_ = true;
  bool state_pending_ = false;  // enabled_ waits to be shown
  HWND focus_heir_ = nullptr;   // where the focus went when this button was disabled
  TUndoneStateRepaints repaints_;
};

// A read-only multi-line text box with both scroll bars, so lines never wrap.
// Escape in it is the form's key (the cancel button), as everywhere else.
// Added lines show in the box within about 0.1 s, all that came meanwhile in
// one go, once the thread handles its messages: each change of an edit box's
// text redraws its scroll bars at once, which costs milliseconds, and an
// update run logs a line or two for every line of its update information
// file. Where an insertion costs more (tens of milliseconds under Wine), the
// next one waits longer, up to a second (TShowPacing). Whoever reads the
// box's text (WM_GETTEXT, also from another process) sees every line added
// so far at once; a hidden box puts its lines in only for such a reader. The
// window finds the object by its address, so the object stays where it is
// from Create on; lines not shown yet when the window is destroyed are
// dropped with it.
class TMemo {
 public:
  enum class Visibility { Shown, Hidden };
  TMemo() = default;
  TMemo(const TMemo&) = delete;
  TMemo& operator=(const TMemo&) = delete;
  ~TMemo();
  void Create(HWND parent, int id, TControlPlace place, Visibility visibility, HFONT font);
  HWND Handle() const { return handle_; }
  void Clear();
  // Appends one line as the new last line and scrolls it into view.
  void Add(const std::wstring& line);
  // Replaces every line.
  void SetLines(const std::vector<std::wstring>& lines);

 private:
  static LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR subclass_id, DWORD_PTR memo);
  void BeforeMessage(UINT message, WPARAM wparam);
  // Puts the pending lines into the box in one go and scrolls the last one
  // into view.
  void ShowPending();
  void DropPending();
  // How long the next pending lines wait, from now.
  UINT ShowDelay() const;

  HWND handle_ = nullptr;
  // Lines added but not yet in the box, each ending in CR LF. The show timer
  // runs exactly while there are any in a shown box.
  std::wstring pending_;
  // The time a line waits to be shown while showing is cheap. Under Wine an
  // insertion into an edit box costs tens of milliseconds whatever its
  // length: the wait for the next one then follows that cost.
  static constexpr UINT kShowDelayMs = 100;
  TShowPacing pacing_{kShowDelayMs};
  ULONGLONG shown_at_ = 0;
  // A hidden box's whole text as last set, until someone reads it.
  std::optional<std::wstring> replacement_;
  bool hidden_ = false;
  // The start button's focus passes through the box while a transfer runs;
  // the edit box would redraw itself whole with its frame and scroll bars
  // at each focus change.
  TUndoneStateRepaints repaints_;
};

}  // namespace gs
