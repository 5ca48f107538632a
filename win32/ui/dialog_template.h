// An in-memory dialog template, so the dialogs need no resource script.
// Positions are left at zero: the dialogs lay their controls out in pixels
// once they know their font and text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gs {

class TDialogTemplate {
 public:
  // Predefined control classes of a dialog template.
  enum class ControlClass : WORD { Button = 0x0080, Static = 0x0082 };

  TDialogTemplate(DWORD style, DWORD ex_style, const std::wstring& caption);

  void AddControl(ControlClass control_class, int id, DWORD style, const std::wstring& text);

  // Valid until the template is changed or destroyed.
  const DLGTEMPLATE* Get() const;

 private:
  void AppendWord(WORD word);
  void AppendDword(DWORD dword);
  void AppendText(const std::wstring& text);
  void AlignToDword();

  std::vector<WORD> words_;  // the template is a sequence of WORDs, DWORD-aligned in places
};

}  // namespace gs
