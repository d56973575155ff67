// How the program follows the screen's pixel ratio, set the same way by the editor and the suites that show its
// windows.
#ifndef VELMORA_BASE_SCREEN_SCALING_H
#define VELMORA_BASE_SCREEN_SCALING_H

#include "plist/qt_compat.h"

namespace velmora {

// Scales by the screen's device pixel ratio, with pictures drawn at that ratio. Each toolkit keeps its own rounding
// of a screen's factor (Qt 5 rounds 1.5 to 2, Qt 6 keeps 1.5); a factor set by QT_SCALE_FACTOR is kept by both,
// and the window is drawn whole and sharp at fractional factors. Call before the application object exists.
inline void use_screen_scale_factor()
{
    enable_high_dpi_scaling();
}

} // namespace velmora

#endif
