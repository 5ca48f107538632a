// Layout sizes are given in pixels at 96 dots per inch; at a higher system
// DPI they are scaled so the window keeps its proportions.
#pragma once

namespace gs {

// The system's dots per inch, read once.
int SystemDpi();
// A length at 96 DPI scaled to the system DPI.
int Scale(int pixels_at_96_dpi);

}  // namespace gs
