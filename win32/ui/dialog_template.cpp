#include "win32/ui/dialog_template.h"

namespace gs {

namespace {

// Index of DLGTEMPLATE::cdit in the template's words.
constexpr size_t kControlCountWord = 4;

}  // namespace

TDialogTemplate::TDialogTemplate(DWORD style, DWORD ex_style, const std::wstring& caption) {
  AppendDword(style);
  AppendDword(ex_style);
  AppendWord(0);  // cdit, counted by AddControl
  AppendWord(0);  // x
  AppendWord(0);  // y
  AppendWord(0);  // cx
  AppendWord(0);  // cy
  AppendWord(0);  // no menu
  AppendWord(0);  // the predefined dialog class
  AppendText(caption);
  // No DS_SETFONT, so no font part: the controls get their font at run time.
}

void TDialogTemplate::AddControl(ControlClass control_class, int id, DWORD style, const std::wstring& text) {
  AlignToDword();
  AppendDword(style | WS_CHILD | WS_VISIBLE);
  AppendDword(0);  // no extended style
  AppendWord(0);   // x
  AppendWord(0);   // y
  AppendWord(0);   // cx
  AppendWord(0);   // cy
  AppendWord(static_cast<WORD>(id));
  AppendWord(0xFFFF);  // an atom of a predefined class follows
  AppendWord(static_cast<WORD>(control_class));
  AppendText(text);
  AppendWord(0);  // no creation data
  ++words_[kControlCountWord];
}

const DLGTEMPLATE* TDialogTemplate::Get() const {
  // A vector's storage comes from operator new, which is aligned well beyond
  // the DWORD that the template asks for.
  return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}

void TDialogTemplate::AppendWord(WORD word) { words_.push_back(word); }

void TDialogTemplate::AppendDword(DWORD dword) {
  AppendWord(LOWORD(dword));
  AppendWord(HIWORD(dword));
}

void TDialogTemplate::AppendText(const std::wstring& text) {
  for (wchar_t c : text) AppendWord(static_cast<WORD>(c));
  AppendWord(0);
}

void TDialogTemplate::AlignToDword() {
  if (words_.size() % 2 != 0) AppendWord(0);
}

}  // namespace gs
