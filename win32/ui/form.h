// A top-level window with controls, in the role of a form: the object is
// found from its window through GWLP_USERDATA, set at WM_NCCREATE, and gets
// each message in HandleMessage.
#pragma once

#include <windows.h>

#include <string>

#include "win32/system/handle_owners.h"

namespace gs {

struct TFormLayout {
  int left, top;                 // position on the screen, at 96 DPI
  int client_width, client_height;  // at 96 DPI
  const wchar_t* font_name;
  int font_height;               // character height in pixels at 96 DPI
  BYTE font_charset;
};

class TForm {
 public:
  TForm() = default;
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return handle_; }
  HFONT Font() const { return font_.Get(); }
  void SetCaption(const std::wstring& caption);

  // The window procedure of the form class hands messages here.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Attach(HWND window) { handle_ = window; }

 protected:
  // Creates the window: fixed single border, caption with system menu and
  // close box only, client area of the layout's size.
  void CreateHandle(const TFormLayout& layout);

 private:
  HWND handle_ = nullptr;
  HWND focused_control_ = nullptr;
  TFontHandle font_;
};

}  // namespace gs
