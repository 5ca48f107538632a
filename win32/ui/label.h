// A label that draws its own text on the form's background. Setting its text
// is cheap: the text is stored and a repaint is asked for only when none is
// already pending, so a transfer may update it for every block it stores.
// It paints at most once per kPaintIntervalMs: a text set sooner after the
// last paint shows when that time is up, with whatever text is newest then.
// Under Wine each paint of text costs more than a millisecond of round trips
// to the X server, and an update run of many small files changes the label
// several times per file. WM_GETTEXT reads the current text at once.
#pragma once

#include <windows.h>

#include <string>

#include "win32/ui/controls.h"

namespace gs {

class TLabel {
 public:
  static constexpr UINT kPaintIntervalMs = 50;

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

  void AskForRepaint();

  HWND handle_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring caption_;
  bool repaint_pending_ = false;
  ULONGLONG painted_at_ = 0;  // GetTickCount64 of the last paint
};

}  // namespace gs
