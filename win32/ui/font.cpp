#include "win32/ui/font.h"

#include "win32/ui/dpi.h"

namespace gs {

TFontHandle ScaledFont(int height_at_96_dpi, BYTE charset, const wchar_t* face) {
  // A negative height asks for the character height, without the leading.
  return TFontHandle(CreateFontW(-Scale(height_at_96_dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, face));
}

}  // namespace gs
