// What the update run shows the player and asks of them. The window program
// implements it with its status log, hidden script box and modal boxes; the
// tests with a script of answers.
#pragma once

#include <string>
#include <vector>

namespace gs {

class TUpdateView {
 public:
  virtual ~TUpdateView() = default;

  // Asks whether to go on (the start button's confirmation); true for Yes
  // only, false for No, Escape and the close box.
  virtual bool Confirm(const std::wstring& text) = 0;
  // Shows a message box and returns once the player has closed it (at once
  // when the program has been told to end).
  virtual void ShowMessage(const std::wstring& text) = 0;
  // Appends one line to the status log; the view puts the date-time text and
  // ":" in front of text.
  virtual void AddStatus(const std::wstring& text) = 0;
  // Empties the status log, for a new run.
  virtual void ClearStatus() = 0;
  // Shows the lines of the update information file that the run carries out;
  // none empties the list.
  virtual void ShowScript(const std::vector<std::wstring>& lines) = 0;
  // Whether the player has closed the window: the program ends once the run
  // has returned, and the run starts nothing more.
  virtual bool ToldToEnd() const = 0;
};

}  // namespace gs
