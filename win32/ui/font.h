// The font of the program's windows: forms and modal boxes alike.
#pragma once

#include <windows.h>

#include "win32/system/handle_owners.h"

namespace gs {

// A normal-weight font of the face and character set given, height_at_96_dpi
// pixels high (character height) at 96 DPI, scaled to the system DPI.
TFontHandle ScaledFont(int height_at_96_dpi, BYTE charset, const wchar_t* face);

}  // namespace gs
