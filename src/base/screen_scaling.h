// How the program follows the screen's pixel ratio, set the same way by the editor and the suites that show its
// windows.
#ifndef VELMORA_BASE_SCREEN_SCALING_H
#define VELMORA_BASE_SCREEN_SCALING_H

#include "plist/qt_compat.h"

#include <QGuiApplication>

namespace velmora {

// Scales by the screen's device pixel ratio with its fraction kept (1.5 stays 1.5, as Qt 6 does by default, where
// Qt 5 would round it to 2). Call before the application object exists.
inline void use_screen_scale_factor()
{
    enable_high_dpi_scaling();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

} // namespace velmora

#endif
