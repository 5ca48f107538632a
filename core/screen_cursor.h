// The screen cursor: one pointer shape for all the program's windows at once.
// Setting it to crHourGlass shows the hourglass over every window; crDefault
// lets each window show its own pointer again. Reading gives the last value set.
#pragma once

namespace gs {

enum TCursor : int {
  crDefault = 0,
  crHourGlass = -11,
};

TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

// What makes a new value visible: the window layer installs its own when the
// application object is initialized; without one (tools, native tests) only
// the value is kept. It is called at every SetScreenCursor, also when the
// value stays the same.
using TCursorShower = void (*)(TCursor previous, TCursor cursor);
void ShowScreenCursorWith(TCursorShower shower);

// Sets the cursor for a scope and puts back the one it found, also when the
// scope is left by an exception.
class TScopedScreenCursor {
 public:
  explicit TScopedScreenCursor(TCursor cursor) : saved_(ScreenCursor()) { SetScreenCursor(cursor); }
  ~TScopedScreenCursor() { SetScreenCursor(saved_); }
  TScopedScreenCursor(const TScopedScreenCursor&) = delete;
  TScopedScreenCursor& operator=(const TScopedScreenCursor&) = delete;

 private:
  TCursor saved_;
};

// Shows the hourglass for a scope and the default cursor after it, whatever
// showed before and also when the scope is left by an exception: for a piece
// of work after which nothing of the program is busy any more.
class THourglassThenDefault {
 public:
  THourglassThenDefault() { SetScreenCursor(crHourGlass); }
  ~THourglassThenDefault() { SetScreenCursor(crDefault); }
  THourglassThenDefault(const THourglassThenDefault&) = delete;
  THourglassThenDefault& operator=(const THourglassThenDefault&) = delete;
};

}  // namespace gs
