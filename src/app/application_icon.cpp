// The window icon of the editor: the drawn pictures embedded from packaging/icons.
#include "application_icon.h"

#include <QString>

// the pictures are compiled into a static library, so its resource must be registered by hand
static void register_icon_pictures()
{
    Q_INIT_RESOURCE(app_icon);
}

namespace velmora {

QIcon application_icon()
{
    register_icon_pictures();
    QIcon icon;
    for (const int size : ICON_SIZES)
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace velmora
