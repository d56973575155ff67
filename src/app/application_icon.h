// The window icon of the editor, drawn by scripts/make_icon.py and embedded in the program.
#ifndef VELMORA_APP_APPLICATION_ICON_H
#define VELMORA_APP_APPLICATION_ICON_H

#include <QIcon>
#include <QList>

namespace velmora {

// Every square size the icon is drawn in, smallest first; the largest covers 256 x 256 at a device pixel ratio of 2.
inline const QList<int> ICON_SIZES = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The application icon with one drawn picture per size of ICON_SIZES; Qt picks the nearest larger one for each use,
// so it only ever scales a picture down.
QIcon application_icon();

} // namespace velmora

#endif
