// Starts the application and its one main window.
#include "app/plist_editor.h"

#include <QApplication>
#include <QIcon>

namespace {

// The drawn application icon in every size it ships in; Qt picks the nearest size for each use.
QIcon application_icon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    // Follow the screen's device pixel ratio; Qt reads these only before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(application_icon());
    // Lets the desktop match the window to its desktop entry (and that entry's icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Velmora"));
    velmora::PlistEditor window;
    window.show();
    return app.exec();
}
