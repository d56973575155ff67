// Starts the application and its one main window.
#include "app/plist_editor.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    velmora::PlistEditor window;
    window.show();
    return app.exec();
}
