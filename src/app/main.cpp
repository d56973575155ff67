// Starts the application and its one main window.
#include "app/application_icon.h"
#include "app/plist_editor.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Follow the screen's device pixel ratio; Qt reads these only before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(velmora::application_icon());
    // Lets the desktop match the window to its desktop entry (and that entry's icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Velmora"));
    velmora::PlistEditor window;
    window.show();
    return app.exec();
}
