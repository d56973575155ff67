// Starts the application and its one main window.
#include "app/application_icon.h"
#include "app/plist_editor.h"
#include "base/screen_scaling.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Follow the screen's device pixel ratio; Qt reads this only before the application object exists.
    velmora::use_screen_scale_factor();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(velmora::application_icon());
    // Lets the desktop match the window to its desktop entry (and that entry's icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Velmora"));
    velmora::PlistEditor window;
    window.show();
    return app.exec();
}
