/*
 * Reads the screen DPI once (96 if unreadable) and scales with MulDiv: at 144 DPI, 10 pixels
 * become 15.
 */
#include "win32/ui/dpi.h"

#include <windows.h>

namespace gs {

int SystemDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

int Scale(int pixels_at_96_dpi) { return MulDiv(pixels_at_96_dpi, SystemDpi(), 96); }

}  // namespace gs
