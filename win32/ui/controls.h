// Standard controls of a form: push buttons and multi-line text boxes. Each
// is created with the form's font at a position given at 96 DPI.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gs {

struct TControlPlace {
  int left, top, width, height;  // in the parent's client area, at 96 DPI
};

class TButton {
 public:
  enum class Role { Normal, Default };
  void Create(HWND parent, int id, const std::wstring& caption, TControlPlace place, Role role, HFONT font);
  HWND Handle() const { return handle_; }
  bool Enabled() const { return IsWindowEnabled(handle_) != FALSE; }
  // A button disabled while it has the focus hands the focus on to the next
  // enabled control, and takes it back when it is enabled again while the
  // focus is still there.
  void SetEnabled(bool enabled);

 private:
  HWND handle_ = nullptr;
  HWND focus_heir_ = nullptr;  // where the focus went when this button was disabled
};

// A read-only multi-line text box with both scroll bars, so lines never wrap.
// Escape in it is the form's key (the cancel button), as everywhere else.
class TMemo {
 public:
  enum class Visibility { Shown, Hidden };
  void Create(HWND parent, int id, TControlPlace place, Visibility visibility, HFONT font);
  HWND Handle() const { return handle_; }
  void Clear();
  // Appends one line as the new last line and scrolls it into view.
  void Add(const std::wstring& line);
  // Replaces every line.
  void SetLines(const std::vector<std::wstring>& lines);

 private:
  HWND handle_ = nullptr;
};

}  // namespace gs
