// Copy and paste through the main window and the application clipboard: the exact copied text, the
// internal paste with its alignment, kinds and added rows, malformed data, and the plain-text branches.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"
#include "table_test_support.h"

#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QtTest>

#include <limits>
#include <memory>

using namespace velmora;
using table_test::cell_state;
using table_test::table_state;

// the spies below record the table's itemChanged argument
Q_DECLARE_METATYPE(QTableWidgetItem*)

namespace {

// The format name the editor's copy writes and its paste reads. In these tests its payload is
// JSON: an outer array with one array per copied row, and in each row one object per cell with its
// value, a type name and its source column.
const QString INTERNAL_TYPE = QStringLiteral("application/x-qabstractitemmodeldatalist");

// A null byte array or a null string leaves that format off, so a test can offer internal data
// only, plain text only, both, or neither. QByteArray() is null but QByteArray("") is not. The
// clipboard takes ownership of the QMimeData passed to setMimeData.
void put_on_clipboard(const QByteArray& internal, const QString& text = QString())
{
    auto* mime = new QMimeData();
    if (!internal.isNull())
        mime->setData(INTERNAL_TYPE, internal);
    if (!text.isNull())
        mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
}

} // namespace

// Each test gets a new editor from init and drives copy and paste through the editor's own
// shortcuts, checking cells as "kind:text" strings from cell_state.
class TestClipboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copy_puts_only_the_exact_internal_text();
    void copy_keeps_each_kind_and_leaves_out_missing_items();
    void copy_with_nothing_selected_keeps_the_clipboard();
    void two_ranges_are_aligned_at_the_anchor();
    void columns_past_the_last_are_dropped();
    void kinds_must_match_the_target();
    void controller_row_onto_a_note_row();
    void big_integers_paste_back_exactly_data();
    void big_integers_paste_back_exactly();
    void rows_are_added_past_the_end();
    void no_rows_are_added_past_128();
    void malformed_internal_data_data();
    void malformed_internal_data();
    void nothing_selected_pastes_nothing_data();
    void nothing_selected_pastes_nothing();
    void names_go_line_by_line();
    void names_stop_at_128_rows();
    void one_value_into_every_selected_cell_data();
    void one_value_into_every_selected_cell();

private:
    void add_rows(int count);
    void select(int top, int left, int bottom, int right);
    void set_text(int row, int column, const QString& text);
    void copy();
    void paste();

    // Rebuilt in init and destroyed in cleanup, so no rows, selection or items carry over from one
    // test to the next.
    std::unique_ptr<PlistEditor> editor;
    // Receives console output while a test runs; cleanup detaches the capture before clearing it.
    QStringList lines;
};

void TestClipboard::initTestCase()
{
    // QSignalSpy needs this runtime registration to store the QTableWidgetItem* argument of
    // itemChanged.
    qRegisterMetaType<QTableWidgetItem*>();
}

void TestClipboard::init()
{
    dialogs::enable_test_mode();
    // Empties the record that dialogs::shown() returns, so the later isEmpty checks see only what
    // this test triggered.
    dialogs::clear_shown();
    set_console_capture(&lines);
    // Cleared before the editor exists, so nothing from an earlier test can be pasted by mistake.
    QApplication::clipboard()->clear();
    editor = std::make_unique<PlistEditor>();
}

void TestClipboard::cleanup()
{
    editor.reset();
    set_console_capture(nullptr);
    lines.clear();
}

void TestClipboard::add_rows(int count)
{
    for (int i = 0; i < count; ++i)
        editor->add_row();
}

void TestClipboard::select(int top, int left, int bottom, int right)
{
    // Adds to the current selection without clearing it, so successive calls build a multi-range
    // selection; tests that need a fresh target call clearSelection first.
    editor->table->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

void TestClipboard::set_text(int row, int column, const QString& text)
{
    editor->table->item(row, column)->setText(text);
}

void TestClipboard::copy()
{
    // Calling the signal emits it, which runs the editor's copy handler without sending any key
    // events.
    editor->copy_shortcut->activated();
}

void TestClipboard::paste()
{
    editor->paste_shortcut->activated();
}

void TestClipboard::copy_puts_only_the_exact_internal_text()
{
    add_rows(3);
    // Copies row 1, columns 3 to 5, which still hold a new row's defaults: the texts "Note On",
    // "C#-2" and "".
    select(1, 3, 1, 5);

    copy();

    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{INTERNAL_TYPE});
    QVERIFY(!mime->hasText());
    QCOMPARE(mime->data(INTERNAL_TYPE), QByteArray(R"([[{"value": "Note On", "type": "str", "column": 3}, )"
                                                   R"({"value": "C#-2", "type": "str", "column": 4}, )"
                                                   R"({"value": "", "type": "str", "column": 5}]])"));
}

void TestClipboard::copy_keeps_each_kind_and_leaves_out_missing_items()
{
    add_rows(3);
    set_text(0, 3, QStringLiteral("Controller")); // the selector becomes the integer 0
    editor->table->setItem(0, 5, new QTableWidgetItem());
    delete editor->table->takeItem(0, 6);
    delete editor->table->takeItem(2, 4);
    delete editor->table->takeItem(2, 5);
    select(0, 4, 0, 6);
    select(2, 4, 2, 5); // a later range whose cells have no items gives an empty row array
    // Objects are grouped by range in the order the ranges were selected, so row 1's range comes
    // last even though it lies between rows 0 and 2. An item that exists but holds no data is
    // written as null with type NoneType. A cell that has no item is left out.
    select(1, 1, 1, 1);

    copy();

    QCOMPARE(QApplication::clipboard()->mimeData()->data(INTERNAL_TYPE),
             QByteArray(R"([[{"value": 0, "type": "int", "column": 4}, )"
                        R"({"value": null, "type": "NoneType", "column": 5}], [], )"
                        R"([{"value": "Articulation 2", "type": "str", "column": 1}]])"));
}

void TestClipboard::copy_with_nothing_selected_keeps_the_clipboard()
{
    add_rows(1);
    // Foreign plain text must survive a copy that has no selection to copy.
    QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));

    copy();

    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("from elsewhere"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat(INTERNAL_TYPE));
}

void TestClipboard::two_ranges_are_aligned_at_the_anchor()
{
    add_rows(14);
    delete editor->table->takeItem(5, 3); // row 5 now starts its copy at column 4
    select(0, 0, 1, 1);
    // Each copied row array goes onto consecutive rows from the anchor and is shifted so that its
    // first object lands at the anchor column. Row 5 now starts at column 4, so its F-2 lands at
    // (12, 0) and (12, 1) keeps its default name. Row 6 starts at column 3, so Note On and F#-2
    // land at columns 0 and 1 of row 13.
    select(5, 3, 6, 4);
    copy();
    editor->table->clearSelection();
    select(10, 0, 10, 0);

    paste();

    const QStringList expected = {"str:1",   "str:Articulation 1",  "str:2",       "str:Articulation 2",
                                  "str:F-2", "str:Articulation 13", "str:Note On", "str:F#-2"};
    QStringList pasted;
    for (int row = 10; row <= 13; ++row)
        pasted << cell_state(*editor->table, row, 0) << cell_state(*editor->table, row, 1);
    QCOMPARE(pasted, expected);
    // Columns 3 and 4 of row 13 keep their defaults, showing the shift moved the data left instead
    // of writing at the source columns. The row count stays 14 because every target row already
    // exists.
    QCOMPARE(cell_state(*editor->table, 13, 3), QStringLiteral("str:Note On"));
    QCOMPARE(cell_state(*editor->table, 13, 4), QStringLiteral("str:C#-1"));
    QCOMPARE(editor->table->rowCount(), 14);
}

void TestClipboard::columns_past_the_last_are_dropped()
{
    add_rows(2);
    const QStringList texts = {"a", "b", "c", "d", "e"};
    for (int column = 10; column <= 14; ++column)
        set_text(0, column, texts.at(column - 10));
    select(0, 10, 0, 14);
    copy();
    editor->table->clearSelection();
    // The shift is +2 here. a, b and c land at columns 12 to 14, while d and e would map to 15 and
    // 16, past the last column, and are dropped. Columns 10 and 11 keep their empty text.
    select(1, 12, 1, 12);

    paste();

    QCOMPARE(cell_state(*editor->table, 1, 10), QStringLiteral("str:"));
    QCOMPARE(cell_state(*editor->table, 1, 11), QStringLiteral("str:"));
    QCOMPARE(cell_state(*editor->table, 1, 12), QStringLiteral("str:a"));
    QCOMPARE(cell_state(*editor->table, 1, 13), QStringLiteral("str:b"));
    QCOMPARE(cell_state(*editor->table, 1, 14), QStringLiteral("str:c"));
}

void TestClipboard::kinds_must_match_the_target()
{
    add_rows(3);
    set_text(0, 3, QStringLiteral("Controller"));
    editor->table->item(0, 4)->setData(Qt::EditRole, 7);
    set_text(1, 3, QStringLiteral("Controller"));
    editor->table->item(1, 4)->setData(Qt::EditRole, 9);
    // The copied cell is an integer 7 under a "Controller" selector, while row 2 keeps a note
    // selector's text.
    select(0, 4, 0, 4);
    copy();

    // onto a note selector, which holds a text: skipped
    editor->table->clearSelection();
    select(2, 4, 2, 4);
    paste();
    QCOMPARE(cell_state(*editor->table, 2, 4), QStringLiteral("str:D-2"));

    // onto another integer, and onto itself: written as text; a second paste no longer matches
    editor->table->clearSelection();
    select(1, 4, 1, 4);
    paste();
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:7"));
    editor->table->clearSelection();
    select(0, 4, 0, 4);
    paste();
    QCOMPARE(cell_state(*editor->table, 0, 4), QStringLiteral("str:7"));
    // The spy is created only now, so it counts just the second paste onto (0, 4). That cell is a
    // text after the first paste, so the copied integer no longer matches and no item changes.
    QSignalSpy changes(editor->table, &QTableWidget::itemChanged);
    QVERIFY(changes.isValid());
    paste();
    QCOMPARE(changes.count(), 0);

    // a cell without value pasted onto a cell without value leaves the empty text
    editor->table->setItem(2, 5, new QTableWidgetItem());
    editor->table->setItem(2, 6, new QTableWidgetItem());
    editor->table->clearSelection();
    select(2, 5, 2, 5);
    copy();
    editor->table->clearSelection();
    select(2, 6, 2, 6);
    paste();
    QCOMPARE(cell_state(*editor->table, 2, 6), QStringLiteral("str:"));
}

void TestClipboard::controller_row_onto_a_note_row()
{
    add_rows(2);
    set_text(0, 3, QStringLiteral("Controller"));
    editor->table->item(0, 4)->setData(Qt::EditRole, 42);
    // Copies the type in column 3 together with the integer 42 in column 4, then pastes both onto
    // row 1, which still has a note type.
    select(0, 3, 0, 4);
    copy();
    editor->table->clearSelection();
    select(1, 3, 1, 3);

    paste();

    // the type lands first and resets the selector to the integer 0, which the copied integer then matches
    QCOMPARE(cell_state(*editor->table, 1, 3), QStringLiteral("str:Controller"));
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:42"));
}

void TestClipboard::big_integers_paste_back_exactly_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("digits");
    // 2^53 is the first point where a double can no longer hold every integer. The rows then test
    // both ends of qint64 and values that fit only in quint64.
    QTest::newRow("2^53") << QVariant(qint64(1) << 53) << "9007199254740992";
    QTest::newRow("2^63-1") << QVariant(std::numeric_limits<qint64>::max()) << "9223372036854775807";
    QTest::newRow("2^63") << QVariant::fromValue<qulonglong>(quint64(1) << 63) << "9223372036854775808";
    QTest::newRow("2^64-1") << QVariant::fromValue<qulonglong>(std::numeric_limits<quint64>::max())
                            << "18446744073709551615";
    QTest::newRow("-2^63") << QVariant(std::numeric_limits<qint64>::min()) << "-9223372036854775808";
}

// A "Controller" selector holding an integer of any size a file can give pastes onto another one as the same
// number, and the same digits held as a text in a text column paste as that text.
void TestClipboard::big_integers_paste_back_exactly()
{
    QFETCH(QVariant, value);
    QFETCH(QString, digits);
    add_rows(2);
    for (int row : {0, 1})
        set_text(row, 3, QStringLiteral("Controller"));
    editor->table->item(0, 4)->setData(Qt::EditRole, value);
    // The same digits are put as text in the name column, so the copied range 1 to 4 holds a text
    // and an integer with equal digits.
    set_text(0, 1, digits);
    QCOMPARE(cell_state(*editor->table, 0, 4), QStringLiteral("int:") + digits);
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("int:0"));
    // With a copy from column 1 and an anchor at column 1, the shift is zero. Each cell returns to
    // its own column one row down, and column 3 pastes "Controller" onto "Controller".
    select(0, 1, 0, 4);
    copy();
    editor->table->clearSelection();
    select(1, 1, 1, 1);

    paste();

    // regression: 2^63 and 2^64-1 came back from the JSON reader as doubles and the cell was dropped
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:") + digits);
    QCOMPARE(cell_state(*editor->table, 1, 1), QStringLiteral("str:") + digits);
}

void TestClipboard::rows_are_added_past_the_end()
{
    add_rows(2);
    put_on_clipboard(R"([[{"value": "a", "type": "str", "column": 0}], [], )"
                     R"([{"value": "x", "type": "str", "column": 0}, {"value": "y", "type": "str", "column": 1}, )"
                     R"({"value": 5, "type": "int", "column": 2}]])");
    // With anchor row 1, the three row arrays target rows 1, 2 and 3, while the table starts with
    // only rows 0 and 1.
    select(1, 0, 1, 0);

    paste();

    // the empty row array adds nothing; the later row's first object adds a row that is still not its
    // target and is skipped; the second object adds the target row and is pasted
    QCOMPARE(editor->table->rowCount(), 4);
    QCOMPARE(cell_state(*editor->table, 1, 0), QStringLiteral("str:a"));
    // Added rows get the next row number in column 0, here 3 and 4. x is not pasted over row 3's
    // number.
    QCOMPARE(cell_state(*editor->table, 2, 0), QStringLiteral("str:3"));
    QCOMPARE(cell_state(*editor->table, 3, 0), QStringLiteral("str:4"));
    QCOMPARE(cell_state(*editor->table, 3, 1), QStringLiteral("str:y"));
    // an added row holds texts only, so the integer is skipped
    QCOMPARE(cell_state(*editor->table, 3, 2), QStringLiteral("str:"));
    QVERIFY(editor->batch_button->isEnabled());
}

void TestClipboard::no_rows_are_added_past_128()
{
    add_rows(128);
    put_on_clipboard(R"([[{"value": "last", "type": "str", "column": 1}], )"
                     R"([{"value": "beyond", "type": "str", "column": 1}]])");
    // The first array fills row 127, and the second one's target, row 128, is neither added nor
    // reported through a dialog.
    select(127, 1, 127, 1);
    dialogs::clear_shown();

    paste();

    QCOMPARE(editor->table->rowCount(), 128);
    QCOMPARE(cell_state(*editor->table, 127, 1), QStringLiteral("str:last"));
    QVERIFY(dialogs::shown().isEmpty());
}

void TestClipboard::malformed_internal_data_data()
{
    QTest::addColumn<QByteArray>("internal");
    QTest::addColumn<QString>("text"); // null: no plain text
    QTest::addColumn<QString>("name"); // the name of row 0 afterwards

    const QString unchanged = QStringLiteral("Articulation 1");
    // Four bytes that are not JSON, with no text to fall back on, leave the table as it was.
    QTest::newRow("not JSON, no text") << QByteArray("\x00\x00\x00\x01", 4) << QString() << unchanged;
    // When the internal payload fails to parse or is not an outer array, the plain text is pasted
    // instead, as in the next three rows.
    QTest::newRow("not JSON, with text") << QByteArray("garbage") << QStringLiteral("Pasted")
                                         << QStringLiteral("Pasted");
    QTest::newRow("an object, with text")
        << QByteArray(R"({"value": "x"})") << QStringLiteral("Pasted") << QStringLiteral("Pasted");
    QTest::newRow("invalid UTF-8, with text")
        << QByteArray("[[{\"value\": \"\xc3\", \"type\": \"str\", \"column\": 1}]]") << QStringLiteral("Pasted")
        << QStringLiteral("Pasted");
    // The object without a type is skipped and does not set the base column. y from column 2
    // therefore lands at the anchor column 1, and the text is ignored because the internal data
    // was used.
    QTest::newRow("object lacking its type is skipped")
        << QByteArray(R"([[{"value": "x", "column": 1}, {"value": "y", "type": "str", "column": 2}]])")
        << QStringLiteral("Pasted") << QStringLiteral("y");
}

void TestClipboard::malformed_internal_data()
{
    QFETCH(QByteArray, internal);
    QFETCH(QString, text);
    QFETCH(QString, name);

    add_rows(2);
    put_on_clipboard(internal, text);
    select(0, 1, 0, 1);

    paste();

    QCOMPARE(cell_state(*editor->table, 0, 1), QStringLiteral("str:") + name);
    // Neither the fallback nor the skipped objects may add rows.
    QCOMPARE(editor->table->rowCount(), 2);
}

void TestClipboard::nothing_selected_pastes_nothing_data()
{
    QTest::addColumn<QByteArray>("internal");
    QTest::addColumn<QString>("text");

    // QByteArray() is null, so only the internal format goes on the clipboard in this row.
    QTest::newRow("internal") << QByteArray(R"([[{"value": "x", "type": "str", "column": 1}]])") << QString();
    QTest::newRow("plain text") << QByteArray() << QStringLiteral("x\ny");
    QTest::newRow("neither") << QByteArray() << QString();
}

void TestClipboard::nothing_selected_pastes_nothing()
{
    QFETCH(QByteArray, internal);
    QFETCH(QString, text);

    add_rows(2);
    put_on_clipboard(internal, text);
    if (internal.isNull() && text.isNull())
        select(0, 1, 1, 1); // a selection, but nothing to paste
    const QStringList before = table_state(*editor->table);

    paste();

    QCOMPARE(table_state(*editor->table), before);
    QVERIFY(dialogs::shown().isEmpty());
}

void TestClipboard::names_go_line_by_line()
{
    add_rows(3);
    // Lines are split at \n only, so B keeps its \r. The trailing newline gives a fourth, empty
    // line.
    put_on_clipboard(QByteArray(), QStringLiteral("A\nB\r\nC\n"));
    select(2, 1, 2, 4); // only column 1 is written, however wide the selection

    paste();

    // The four lines fill rows 2 to 5, so three rows are added, numbered 4 to 6. Columns other
    // than 1, such as the type in column 3, keep their defaults.
    QCOMPARE(editor->table->rowCount(), 6);
    QCOMPARE(cell_state(*editor->table, 2, 1), QStringLiteral("str:A"));
    QCOMPARE(cell_state(*editor->table, 3, 1), QStringLiteral("str:B\r"));
    QCOMPARE(cell_state(*editor->table, 4, 1), QStringLiteral("str:C"));
    QCOMPARE(cell_state(*editor->table, 5, 1), QStringLiteral("str:"));
    QCOMPARE(cell_state(*editor->table, 2, 3), QStringLiteral("str:Note On"));
    QCOMPARE(cell_state(*editor->table, 5, 0), QStringLiteral("str:6"));
}

void TestClipboard::names_stop_at_128_rows()
{
    add_rows(127);
    put_on_clipboard(QByteArray(), QStringLiteral("x\ny\nz"));
    // From row 126, x and y take rows 126 and 127, filling the table to 128 rows. z has no row and
    // is dropped without a dialog.
    select(126, 1, 126, 1);
    dialogs::clear_shown();

    paste();

    QCOMPARE(editor->table->rowCount(), 128);
    QCOMPARE(cell_state(*editor->table, 126, 1), QStringLiteral("str:x"));
    QCOMPARE(cell_state(*editor->table, 127, 1), QStringLiteral("str:y"));
    QVERIFY(dialogs::shown().isEmpty());
}

void TestClipboard::one_value_into_every_selected_cell_data()
{
    QTest::addColumn<QVariant>("top_left"); // stored in (0, 5); invalid: an item without value
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // state of every selected cell; empty: nothing pasted

    QTest::newRow("integer cell, text 12") << QVariant(3) << QStringLiteral("12") << QStringLiteral("str:12");
    // The integer cell accepts surrounding spaces and a leading zero, and the written text is the
    // parsed number, 7.
    QTest::newRow("integer cell, text 07 with spaces")
        << QVariant(3) << QStringLiteral(" 07 ") << QStringLiteral("str:7");
    QTest::newRow("integer cell, text 12a") << QVariant(3) << QStringLiteral("12a") << QString();
    // A text cell takes the whole text, newlines included, into each selected cell instead of
    // splitting it into rows.
    QTest::newRow("text cell, several lines")
        << QVariant(QStringLiteral("v")) << QStringLiteral("one\ntwo\n") << QStringLiteral("str:one\ntwo\n");
    QTest::newRow("text cell, text 12a") << QVariant(QStringLiteral("v")) << QStringLiteral("12a")
                                         << QStringLiteral("str:12a");
    QTest::newRow("cell without value") << QVariant() << QStringLiteral("12") << QString();
}

void TestClipboard::one_value_into_every_selected_cell()
{
    QFETCH(QVariant, top_left);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    add_rows(4);
    if (top_left.isValid())
        editor->table->item(0, 5)->setData(Qt::EditRole, top_left);
    else
        editor->table->setItem(0, 5, new QTableWidgetItem());
    // Removing the item at (1, 6) checks that the paste also fills a selected cell that has no
    // item.
    delete editor->table->takeItem(1, 6);
    put_on_clipboard(QByteArray(), text);
    select(0, 5, 1, 6);
    // A second range, far from the first, must receive the same value.
    select(3, 0, 3, 0);
    const QStringList before = table_state(*editor->table);

    paste();

    // An empty expectation means the text did not fit the kind of (0, 5), and the whole table must
    // be unchanged.
    if (expected.isEmpty()) {
        QCOMPARE(table_state(*editor->table), before);
        return;
    }
    for (const auto& [row, column] : {std::pair{0, 5}, {0, 6}, {1, 5}, {1, 6}, {3, 0}})
        QCOMPARE(cell_state(*editor->table, row, column), expected);
    // (2, 5) lies between the two ranges but is not selected, so it keeps its empty text.
    QCOMPARE(cell_state(*editor->table, 2, 5), QStringLiteral("str:"));
}

// Creates the QApplication whose clipboard every test uses and runs each private slot, with init
// before it and cleanup after it.
QTEST_MAIN(TestClipboard)
#include "test_clipboard.moc"
