#include "app/plist_editor.h"

#include <QtTest>

class Testcoupling : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(Testcoupling)
#include "test_coupling.moc"
