// Work that grows with the set: a load, Backspace and a paste do the same number of cell writes and trace
// lines for every row, whatever the number of rows, so nothing revisits earlier rows. Counted, never timed.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

namespace {

// A set of `rows` articulations whose switches stand in reverse order, the worst case for pairing by "ID".
QByteArray generated_set(int rows)
{
    QByteArray articulations;
    QByteArray switches;
    for (int i = 0; i < rows; ++i) {
        const QByteArray id = QByteArray::number(1001 + i);
        const QByteArray status = i % 3 == 2 ? "Controller" : "Note On";
        articulations += "<dict><key>ArticulationID</key><integer>" + QByteArray::number(i + 1) +
                         "</integer><key>ID</key><integer>" + id + "</integer><key>Name</key><string>Row " +
                         QByteArray::number(i) + "</string><key>Output</key><array><dict><key>MB1</key><integer>" +
                         QByteArray::number(i % 128) + "</integer><key>Status</key><string>" + status +
                         "</string></dict></array></dict>\n";
        const QByteArray switch_id = QByteArray::number(1001 + rows - 1 - i);
        switches += "<dict><key>ID</key><integer>" + switch_id + "</integer><key>MB1</key><integer>" +
                    QByteArray::number(i % 128) + "</integer><key>Status</key><string>Note On</string></dict>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>Articulations</key>"
           "<array>\n" +
           articulations + "</array>\n<key>Switches</key><array>\n" + switches + "</array>\n</dict>\n</plist>\n";
}

// What one action cost: cell notifications and trace lines.
struct Work {
    int writes = 0;
    int lines = 0;
};

} // namespace

class TestLoadScaling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void work_grows_linearly_with_the_rows_data();
    void work_grows_linearly_with_the_rows();

private:
    Work load_and_measure(int rows, const QString& action);

    QTemporaryDir* dir = nullptr;
    QStringList console;
};

void TestLoadScaling::init()
{
    dialogs::enable_test_mode();
    set_console_capture(&console);
    dir = new QTemporaryDir();
}

void TestLoadScaling::cleanup()
{
    delete dir;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

Work TestLoadScaling::load_and_measure(int rows, const QString& action)
{
    const QString path = dir->filePath(QStringLiteral("set-%1.plist").arg(rows));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(generated_set(rows)) < 0)
        qFatal("cannot write a fixture");
    file.close();
    PlistEditor editor;
    console.clear();
    int writes = 0;
    connect(editor.table, &QTableWidget::itemChanged, this, [&writes] { ++writes; });
    dialogs::preset_file_name(path);
    editor.load_from_plist();
    if (editor.table->rowCount() != rows)
        qFatal("the generated set did not load");
    if (action == QLatin1String("Backspace") || action == QLatin1String("paste")) {
        writes = 0;
        console.clear();
        editor.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, rows - 1, 14), true);
        if (action == QLatin1String("paste")) {
            editor.copy_to_clipboard();
            editor.table->clearSelection();
            editor.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
            editor.copy_paste_handler();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(editor.table, &press);
        }
    }
    return {writes, static_cast<int>(console.size())};
}

void TestLoadScaling::work_grows_linearly_with_the_rows_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("Backspace over every cell") << QStringLiteral("Backspace");
    QTest::newRow("paste of every cell") << QStringLiteral("paste");
}

void TestLoadScaling::work_grows_linearly_with_the_rows()
{
    QFETCH(QString, action);
    // rows in steps of 3, so Note On and Controller rows keep their share
    const Work small = load_and_measure(60, action);
    const Work medium = load_and_measure(120, action);
    const Work large = load_and_measure(240, action);
    QVERIFY(small.writes > 0);
    // the same cost for every added row: a fixed part plus a constant per row, nothing growing faster
    QCOMPARE(large.writes - medium.writes, 2 * (medium.writes - small.writes));
    QCOMPARE(large.lines - medium.lines, 2 * (medium.lines - small.lines));
}

QTEST_MAIN(TestLoadScaling)
#include "test_load_scaling.moc"
