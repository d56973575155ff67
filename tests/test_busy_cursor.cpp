// The wait cursor of long actions: shown while a load, a save or a bulk tool works on the table, lifted
// while a box or dialog is open, and gone afterwards on every way out, refusals and faults included.
#include "base/busy_cursor.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velmora;

namespace {

// A small plist with one articulation and one switch, both with ID 1001, enough for a load to
// write cells into the table.
const QByteArray SMALL_SET = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>Articulations</key><array><dict><key>ID</key><integer>1001</integer>"
                             "<key>Output</key><array><dict><key>Status</key><string>Note On</string>"
                             "<key>MB1</key><integer>60</integer></dict></array></dict></array>\n"
                             "<key>Switches</key><array><dict><key>ID</key><integer>1001</integer>"
                             "<key>Status</key><string>Controller</string></dict></array>\n</dict>\n</plist>\n";

bool wait_cursor_showing()
{
    // overrideCursor returns null when none is set, so it is checked before its shape is read;
    // only a wait cursor on top counts.
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

using Action = std::function<void(PlistEditor&, const QString& dir)>;
// Registered so a std::function can be a QTest data column.
Q_DECLARE_METATYPE(Action)

class TestBusyCursor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void guards_nest_and_a_pause_lifts_them();
    void cells_are_written_under_the_wait_cursor_data();
    void cells_are_written_under_the_wait_cursor();
    void every_way_out_restores_the_cursor_data();
    void every_way_out_restores_the_cursor();

private:
    PlistEditor* editor = nullptr;
    // Owned raw pointers: created in init and deleted in cleanup for each data row.
    QTemporaryDir* dir = nullptr;
    QStringList console;
};

void TestBusyCursor::init()
{
    dialogs::enable_test_mode();
    set_console_capture(&console);
    dir = new QTemporaryDir();
    QFile file(dir->filePath(QStringLiteral("small.plist")));
    // The write must return the full length, or the load rows would read a truncated file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(SMALL_SET) == SMALL_SET.size());
    file.close();
    QFile blank(dir->filePath(QStringLiteral("blank.plist")));
    // A file holding only whitespace, which the empty-file row expects to fail loading.
    QVERIFY(blank.open(QIODevice::WriteOnly) && blank.write(" \n") == 2);
    editor = new PlistEditor();
}

void TestBusyCursor::cleanup()
{
    delete editor;
    delete dir;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
    // Qt stacks override cursors and restoreOverrideCursor pops one level per call, so this loop
    // clears any left behind by a failed check before the next test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestBusyCursor::guards_nest_and_a_pause_lifts_them()
{
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            {
                // While a pause lives no override cursor is set at all, even with two guards
                // active.
                const ModalCursorPause pause;
                QVERIFY(!QApplication::overrideCursor());
            }
            // Ending the pause brings the wait cursor back, and it stays after the inner guard
            // goes while the outer one is alive.
            QVERIFY(wait_cursor_showing());
        }
        QVERIFY(wait_cursor_showing());
        // restore() lifts the outer guard early, and its destructor at the end of the block sets
        // nothing again.
        outer.restore();
        QVERIFY(!QApplication::overrideCursor());
    }
    QVERIFY(!QApplication::overrideCursor());
}

void TestBusyCursor::cells_are_written_under_the_wait_cursor_data()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("load") << Action([](PlistEditor& w, const QString& d) {
        dialogs::preset_file_name(d + QStringLiteral("/small.plist"));
        w.load_from_plist();
    });
    // Each action writes at least one cell of the single row that the test adds.
    QTest::newRow("Batch Increase") << Action([](PlistEditor& w, const QString&) {
        w.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        w.batch_edit();
    });
    QTest::newRow("Apply First Selected Value") << Action([](PlistEditor& w, const QString&) {
        w.table->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
        w.last_single_selected_value = QStringLiteral("Legato");
        w.apply_first_selected_values();
    });
    QTest::newRow("paste") << Action([](PlistEditor& w, const QString&) {
        QApplication::clipboard()->setText(QStringLiteral("Legato"));
        w.table->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
        w.copy_paste_handler();
    });
    QTest::newRow("Backspace") << Action([](PlistEditor& w, const QString&) {
        w.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(w.table, &press);
    });
}

void TestBusyCursor::cells_are_written_under_the_wait_cursor()
{
    QFETCH(Action, action);
    editor->add_row();
    int writes = 0;
    int busy_writes = 0;
    // Counts every write and, separately, those made while the wait cursor is on top.
    connect(editor->table, &QTableWidget::itemChanged, this, [&] {
        ++writes;
        busy_writes += wait_cursor_showing() ? 1 : 0;
    });
    action(*editor, dir->path());
    // Guards against a pass with no writes at all.
    QVERIFY(writes > 0);
    QCOMPARE(busy_writes, writes);
    QVERIFY(!QApplication::overrideCursor());
}

void TestBusyCursor::every_way_out_restores_the_cursor_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("box");
    QTest::newRow("load cancelled") << Action([](PlistEditor& w, const QString&) { w.load_from_plist(); }) << QString();
    QTest::newRow("load of an empty file fails") << Action([](PlistEditor& w, const QString& d) {
        dialogs::preset_file_name(d + QStringLiteral("/blank.plist"));
        w.load_from_plist();
    }) << QStringLiteral("critical");
    QTest::newRow("load of a missing file fails") << Action([](PlistEditor& w, const QString& d) {
        dialogs::preset_file_name(d + QStringLiteral("/missing.plist"));
        w.load_from_plist();
    }) << QStringLiteral("critical");
    QTest::newRow("save succeeds") << Action([](PlistEditor& w, const QString& d) {
        dialogs::preset_file_name(d + QStringLiteral("/saved.plist"));
        // A successful save is expected to open a dialog rather than a warning or critical box.
        w.save_to_plist();
    }) << QStringLiteral("dialog");
    QTest::newRow("save into a missing folder fails") << Action([](PlistEditor& w, const QString& d) {
        dialogs::preset_file_name(d + QStringLiteral("/no/such/folder/saved.plist"));
        w.save_to_plist();
    }) << QStringLiteral("critical");
    QTest::newRow("Batch Increase without a selection")
        << Action([](PlistEditor& w, const QString&) { w.batch_edit(); }) << QStringLiteral("warning");
    QTest::newRow("Batch Increase over a text") << Action([](PlistEditor& w, const QString&) {
        w.table->item(0, 0)->setText(QStringLiteral("one"));
        w.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        w.batch_edit();
    }) << QStringLiteral("critical");
    QTest::newRow("Apply First Selected Value without a selection")
        << Action([](PlistEditor& w, const QString&) { w.apply_first_selected_values(); }) << QStringLiteral("warning");
}

void TestBusyCursor::every_way_out_restores_the_cursor()
{
    QFETCH(Action, action);
    QFETCH(QString, box);
    editor->add_row();
    // Cleared after add_row so only requests made during the action are checked.
    dialogs::clear_shown();
    action(*editor, dir->path());
    QVERIFY(!QApplication::overrideCursor());
    const QList<dialogs::Shown> shown = dialogs::shown();
    // Starts true when no box kind is required, so then only the cursor checks matter.
    bool found = box.isEmpty();
    for (const dialogs::Shown& request : shown) {
        // a box or dialog that opens in the middle of the action has the normal cursor
        QVERIFY2(!request.wait_cursor, qPrintable(request.kind + QStringLiteral(": ") + request.text));
        found = found || request.kind == box;
    }
    QVERIFY2(found, qPrintable(box));
}

QTEST_MAIN(TestBusyCursor)
#include "test_busy_cursor.moc"
