#include "app/plist_editor.h"

#include <QtTest>

class Testmain_window : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(Testmain_window)
#include "test_main_window.moc"
