// Batch Increase through the main window: integer runs per column kind, note steps under each row type,
// the start-item trace, and every refusal leaving the table untouched.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"
#include "table_test_support.h"

#include <QtTest>

#include <limits>
#include <memory>

using namespace velmora;
using table_test::cell_state;
using table_test::table_state;

// the spies below record the table's itemChanged argument
Q_DECLARE_METATYPE(QTableWidgetItem*)

class TestBatchIncrease : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothing_selected_in_an_empty_table();
    void refusals_data();
    void refusals();
    void integer_runs_data();
    void integer_runs();
    void only_the_first_range_counts();
    void note_runs_data();
    void note_runs();
    void note_step_trace();
    void start_item_trace_data();
    void start_item_trace();

private:
    void add_rows(int count);
    void select(int top, int left, int bottom, int right);
    void set_cell(int row, int column, const QVariant& value);

    // Rebuilt by init before each test function and reset in cleanup, so no rows, selection or
    // console output carry over between data rows.
    std::unique_ptr<PlistEditor> editor;
    // Receives every console line while capture is set; tests clear it right before the action
    // whose output they compare.
    QStringList lines;
};

void TestBatchIncrease::initTestCase()
{
    // QSignalSpy keeps each signal argument in a QVariant, so the item pointer type has to be
    // registered once before any spy on itemChanged is built.
    qRegisterMetaType<QTableWidgetItem*>();
}

void TestBatchIncrease::init()
{
    dialogs::enable_test_mode();
    dialogs::clear_shown();
    // Capture is switched on before the editor is built so that whatever it prints while
    // constructing goes into lines, and the clear below then drops it.
    set_console_capture(&lines);
    editor = std::make_unique<PlistEditor>();
    lines.clear();
}

void TestBatchIncrease::cleanup()
{
    // The editor is destroyed while capture still points at lines; capture is switched off only
    // afterwards.
    editor.reset();
    set_console_capture(nullptr);
    lines.clear();
}

void TestBatchIncrease::add_rows(int count)
{
    // Each call appends one row; set_cell and the type edits below dereference the new rows' items
    // directly, so they rely on add_row leaving an item in every column they touch.
    for (int i = 0; i < count; ++i)
        editor->add_row();
}

void TestBatchIncrease::select(int top, int left, int bottom, int right)
{
    // Adds the range to whatever is already selected without clearing it, which
    // only_the_first_range_counts uses to build a second range.
    editor->table->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

// An invalid value takes the item away; a text or an integer is stored in the existing item.
void TestBatchIncrease::set_cell(int row, int column, const QVariant& value)
{
    if (!value.isValid()) {
        // takeItem hands ownership back, so the item is deleted here and the cell then has no
        // item.
        delete editor->table->takeItem(row, column);
        return;
    }
    // Requires an item at the cell. EditRole keeps the variant's type, so QVariant(7) is stored as
    // an integer and a QString as text.
    editor->table->item(row, column)->setData(Qt::EditRole, value);
}

void TestBatchIncrease::nothing_selected_in_an_empty_table()
{
    // A new editor has nothing selected, so the call must stop at one warning box.
    editor->batch_edit();
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("warning"));
    QCOMPARE(dialogs::shown().at(0).title, QStringLiteral("Warning"));
    QCOMPARE(dialogs::shown().at(0).text, QStringLiteral("No cells selected for batch editing."));
}

void TestBatchIncrease::refusals_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QVariant>("top"); // stored in (0, left) first; invalid: the cell loses its item
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    const QString warning = QStringLiteral("warning");
    const QString critical = QStringLiteral("critical");
    const QString integer_error = QStringLiteral("The top cell must contain a valid integer.");
    const QString note_error = QStringLiteral("The top cell must contain a valid note value. Current value: ");
    // A valid integer, so the two-column row is refused for its width alone.
    const QVariant keep = QStringLiteral("1");

    QTest::newRow("two columns wide") << 0 << 1 << keep << warning
                                      << QStringLiteral(
                                             "Batch editing is only supported for a single column at a time.");
    // These columns are refused even with the valid integer 7 on top, so the refusal depends on
    // the column alone.
    for (int column : {1, 3, 7, 9, 12})
        QTest::addRow("column %d refused", column) << column << column << QVariant(QStringLiteral("7")) << warning
                                                   << QStringLiteral("Batch editing is not supported for this column.");
    QTest::newRow("empty default value cell") << 5 << 5 << QVariant(QString()) << critical << integer_error;
    QTest::newRow("empty default channel cell") << 2 << 2 << QVariant(QString()) << critical << integer_error;
    // Only plain decimal integers pass: a fraction here and the 0x form below are both refused.
    QTest::newRow("fraction 7.5") << 0 << 0 << QVariant(QStringLiteral("7.5")) << critical << integer_error;
    QTest::newRow("hexadecimal") << 13 << 13 << QVariant(QStringLiteral("0x10")) << critical << integer_error;
    QTest::newRow("top cell without item") << 6 << 6 << QVariant() << critical << integer_error;
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, so the start itself
    // cannot be read.
    QTest::newRow("start beyond 64 bits")
        << 14 << 14 << QVariant(QStringLiteral("9223372036854775808")) << critical << integer_error;
    // Over four rows the run is 9223372036854775806, ...807, then ...808, which overflows; the
    // whole run is refused before the first two fitting rows are written.
    QTest::newRow("run whose last row passes 64 bits")
        << 0 << 0 << QVariant(QStringLiteral("9223372036854775806")) << critical << integer_error;
    // For note columns the message ends with None when the cell gives no note (a lower-case name,
    // an empty text, no item) and with the value itself for 200 and -1.
    QTest::newRow("note name in lower case")
        << 4 << 4 << QVariant(QStringLiteral("c3")) << critical << note_error + QStringLiteral("None");
    QTest::newRow("note text 200") << 8 << 8 << QVariant(QStringLiteral("200")) << critical
                                   << note_error + QStringLiteral("200");
    QTest::newRow("note integer -1") << 4 << 4 << QVariant(-1) << critical << note_error + QStringLiteral("-1");
    QTest::newRow("note cell emptied") << 4 << 4 << QVariant(QString()) << critical
                                       << note_error + QStringLiteral("None");
    QTest::newRow("note cell without item") << 8 << 8 << QVariant() << critical << note_error + QStringLiteral("None");
}

void TestBatchIncrease::refusals()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QVariant, top);
    QFETCH(QString, kind);
    QFETCH(QString, text);

    // Four rows, so every case selects rows 0 to 3.
    add_rows(4);
    // The top cell is written before the snapshot and the spy, so that write is part of the
    // baseline and not counted as a change.
    set_cell(0, left, top);
    select(0, left, 3, right);
    const QStringList before = table_state(*editor->table);
    QSignalSpy changes(editor->table, &QTableWidget::itemChanged);
    QVERIFY(changes.isValid());

    editor->batch_edit();

    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, kind);
    QCOMPARE(dialogs::shown().at(0).title,
             kind == QLatin1String("warning") ? QStringLiteral("Warning") : QStringLiteral("Error"));
    QCOMPARE(dialogs::shown().at(0).text, text);
    // No itemChanged at all plus an identical table: a refusal is decided before any cell is
    // touched, even when the first rows would fit.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(table_state(*editor->table), before);
}

void TestBatchIncrease::integer_runs_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("top");
    QTest::addColumn<QStringList>("expected");

    // Channel columns 2 and 6 show the value mod 16 with 0 written as 16: 0 gives 16, 17 gives 1,
    // and -5 gives 11, then each row adds one.
    QTest::newRow("channel from 0 starts at 16")
        << 2 << QVariant(QStringLiteral("0")) << QStringList{"16", "1", "2", "3"};
    QTest::newRow("channel from 15 wraps") << 6 << QVariant(QStringLiteral("15")) << QStringList{"15", "16", "1", "2"};
    QTest::newRow("channel 17 rewritten as 1")
        << 6 << QVariant(QStringLiteral("17")) << QStringList{"1", "2", "3", "4"};
    QTest::newRow("channel from -5") << 2 << QVariant(QStringLiteral("-5")) << QStringList{"11", "12", "13", "14"};
    // Value columns 5, 10 and 11 clamp each row to 0..127: from -3 the run is -3, -2, -1, 0, 1,
    // written as 0, 0, 0, 0, 1.
    QTest::newRow("value stops at 127") << 5 << QVariant(QStringLiteral("126"))
                                        << QStringList{"126", "127", "127", "127"};
    QTest::newRow("value below 0 held at 0")
        << 10 << QVariant(QStringLiteral("-3")) << QStringList{"0", "0", "0", "0", "1"};
    QTest::newRow("value 200 held at 127") << 11 << QVariant(QStringLiteral("200")) << QStringList{"127", "127"};
    // Column 0 is not bounded, so the run passes through zero unchanged.
    QTest::newRow("art id crosses zero") << 0 << QVariant(QStringLiteral("-2")) << QStringList{"-2", "-1", "0", "1"};
    // Surrounding spaces, a plus sign and leading zeros are accepted, and the cell is rewritten in
    // plain form even for a one-row run.
    QTest::newRow("one cell rewritten plain") << 13 << QVariant(QStringLiteral(" +05 ")) << QStringList{"5"};
    // 4294967295 is 2^32 - 1; column 14 counts past it using the full 64-bit range.
    QTest::newRow("switch id beyond 32 bits")
        << 14 << QVariant(QStringLiteral("4294967295")) << QStringList{"4294967295", "4294967296"};
    // an integer left by the value editor is counted, and every cell comes out as text
    QTest::newRow("integer top written as text") << 5 << QVariant(7) << QStringList{"7", "8", "9"};
}

void TestBatchIncrease::integer_runs()
{
    QFETCH(int, column);
    QFETCH(QVariant, top);
    QFETCH(QStringList, expected);

    // One extra row above and one below the run, whose cells must come through unchanged.
    add_rows(expected.size() + 2);
    set_cell(1, column, top);
    const QString above = cell_state(*editor->table, 0, column);
    const QString below = cell_state(*editor->table, expected.size() + 1, column);
    // Only rows 1 to expected.size() are selected; the run starts at the top cell in row 1.
    select(1, column, expected.size(), column);

    editor->batch_edit();

    QVERIFY(dialogs::shown().isEmpty());
    QCOMPARE(cell_state(*editor->table, 0, column), above);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(cell_state(*editor->table, i + 1, column), QStringLiteral("str:") + expected.at(i));
    QCOMPARE(cell_state(*editor->table, expected.size() + 1, column), below);
    // Integer columns write no Debug: trace lines, unlike the note columns.
    QVERIFY(lines.filter(QStringLiteral("Debug:")).isEmpty());
}

void TestBatchIncrease::only_the_first_range_counts()
{
    add_rows(3);
    set_cell(0, 5, QStringLiteral("10"));
    // The first range is column 5, rows 0 to 2, so row 2 ends up 10 + 2 = 12.
    select(0, 5, 2, 5);
    select(0, 0, 2, 1); // added later, two columns wide: ignored, no warning
    // Snapshot of column 0 in the rows the later range covers, to prove it stays untouched.
    const QStringList ids = {cell_state(*editor->table, 0, 0), cell_state(*editor->table, 1, 0)};

    editor->batch_edit();

    QVERIFY(dialogs::shown().isEmpty());
    QCOMPARE(cell_state(*editor->table, 2, 5), QStringLiteral("str:12"));
    QCOMPARE(cell_state(*editor->table, 0, 0), ids.at(0));
    QCOMPARE(cell_state(*editor->table, 1, 0), ids.at(1));
}

void TestBatchIncrease::note_runs_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("types"); // one per row; "-" takes the row's type item away
    QTest::addColumn<QVariant>("top");
    QTest::addColumn<QStringList>("expected");

    // Note index 127 is named G8 and wraps to 0, C-2; text 60 reads as C3, so names follow index
    // order upward from C-2.
    QTest::newRow("G8 wraps to C-2") << 4 << QStringList{"Note On", "Note On", "Note On"}
                                     << QVariant(QStringLiteral("G8")) << QStringList{"str:G8", "str:C-2", "str:C#-2"};
    QTest::newRow("text 60 counts from C3")
        << 8 << QStringList{"Note Off", "Note Off", "Poly Aftertouch"} << QVariant(QStringLiteral("60"))
        << QStringList{"str:C3", "str:C#3", "str:D3"};
    // The index grows by one on every row whatever its type: Note On and Note Off get the names C3
    // and C#3, the Controller row the integer 62, and the Program, empty-type and item-less rows
    // an empty text.
    QTest::newRow("mixed row types share one index")
        << 4 << QStringList{"Note On", "Note Off", "Controller", "Program", "", "-"} << QVariant(QStringLiteral("C3"))
        << QStringList{"str:C3", "str:C#3", "int:62", "str:", "str:", "str:"};
    QTest::newRow("controller text 64 becomes the integer 64")
        << 4 << QStringList{"Controller"} << QVariant(QStringLiteral("64")) << QStringList{"int:64"};
    // Controller rows write integers and wrap past 127 as well: 127, 0, 1.
    QTest::newRow("controller integers wrap past 127") << 8 << QStringList{"Controller", "Controller", "Controller"}
                                                       << QVariant(127) << QStringList{"int:127", "int:0", "int:1"};
}

void TestBatchIncrease::note_runs()
{
    QFETCH(int, column);
    QFETCH(QStringList, types);
    QFETCH(QVariant, top);
    QFETCH(QStringList, expected);

    // Each note column's row type is read from the column just to its left, 3 for 4 and 7 for 8.
    const int type_column = column - 1;
    add_rows(types.size());
    for (int row = 0; row < types.size(); ++row) {
        if (types.at(row) == QLatin1String("-"))
            delete editor->table->takeItem(row, type_column);
        else
            editor->table->item(row, type_column)->setText(types.at(row));
    }
    set_cell(0, column, top);
    select(0, column, types.size() - 1, column);

    editor->batch_edit();

    QVERIFY(dialogs::shown().isEmpty());
    for (int row = 0; row < types.size(); ++row)
        QCOMPARE(cell_state(*editor->table, row, column), expected.at(row));
}

void TestBatchIncrease::note_step_trace()
{
    add_rows(3);
    editor->table->item(1, 3)->setText(QStringLiteral("Controller"));
    editor->table->item(2, 3)->setText(QStringLiteral("Program"));
    set_cell(0, 4, QStringLiteral("C3"));
    select(0, 4, 2, 4);
    // Drops anything printed while the rows were set up, so only batch_edit output is compared.
    lines.clear();

    editor->batch_edit();

    const QStringList expected = {
        QStringLiteral("Debug: start_item = QTableWidgetItem(row 0, column 4)"),
        QStringLiteral("Debug: start_item.text() = C3"),
        QStringLiteral("Debug: start_item.data(Qt.EditRole) = C3"),
        QStringLiteral("Debug: start_item.data(Qt.DisplayRole) = C3"),
        QStringLiteral("Display value unchanged for row 0, column 4: C3"),
        QStringLiteral("Display value updated for row 0, column 4: C3"),
        QStringLiteral("Display value unchanged for row 0, column 4: C3"),
        QStringLiteral("Display value unchanged for row 1, column 4: 61"),
        QStringLiteral("Display value unchanged for row 1, column 4: 61"),
        QStringLiteral("Display value unchanged for row 2, column 4: "),
        QStringLiteral("Display value updated for row 2, column 4: "),
        QStringLiteral("Display value unchanged for row 2, column 4: "),
    };
    // The comparison is exact in order and count: four start-item lines, then three lines each for
    // the Note On and Program rows and two, with no updated line, for the Controller row.
    QCOMPARE(lines, expected);
}

void TestBatchIncrease::start_item_trace_data()
{
    QTest::addColumn<QVariant>("top"); // invalid: no item; the string "null": an item without value
    QTest::addColumn<QStringList>("expected");

    // Without an item the trace stops after its first line.
    QTest::newRow("no item") << QVariant() << QStringList{"Debug: start_item = None"};
    // An item with no data prints an empty text and None for both roles.
    QTest::newRow("item without value") << QVariant(QStringLiteral("null"))
                                        << QStringList{"Debug: start_item = QTableWidgetItem(row 0, column 8)",
                                                       "Debug: start_item.text() = ",
                                                       "Debug: start_item.data(Qt.EditRole) = None",
                                                       "Debug: start_item.data(Qt.DisplayRole) = None"};
    QTest::newRow("integer 200") << QVariant(200)
                                 << QStringList{"Debug: start_item = QTableWidgetItem(row 0, column 8)",
                                                "Debug: start_item.text() = 200",
                                                "Debug: start_item.data(Qt.EditRole) = 200",
                                                "Debug: start_item.data(Qt.DisplayRole) = 200"};
}

void TestBatchIncrease::start_item_trace()
{
    QFETCH(QVariant, top);
    QFETCH(QStringList, expected);

    add_rows(2);
    // The string null selects a fresh item with no data; any other value goes through set_cell.
    if (top == QVariant(QStringLiteral("null")))
        editor->table->setItem(0, 8, new QTableWidgetItem());
    else
        set_cell(0, 8, top);
    select(0, 8, 1, 8);
    lines.clear();

    editor->batch_edit();

    // a refused start still writes the trace first, then nothing else
    QCOMPARE(lines, expected);
    // Each case ends in exactly one critical box: no item, no value and 200 are all refused as
    // note values.
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("critical"));
}

QTEST_MAIN(TestBatchIncrease)
#include "test_batch_increase.moc"
