// A label that draws its own text on the form's background. Setting its text
// is cheap: the text is stored and a repaint is asked for only when none is
// already pending, so a transfer may update it for every block it stores.
// WM_GETTEXT reads the current text.
#pragma once

#include <windows.h>

#include <string>

#include "win32/ui/controls.h"

namespace gs {

class TLabel {
 public:
  void Create(HWND parent, TControlPlace place, const std::wstring& caption, HFONT font);
  HWND Handle() const { return handle_; }
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);

  // The window procedure of the label class hands messages here.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Attach(HWND window) { handle_ = window; }

 private:
  void Paint();
  LRESULT CopyText(WPARAM capacity, LPARAM buffer) const;

  HWND handle_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring caption_;
  bool repaint_pending_ = false;
};

}  // namespace gs
