// The selector coupling between each row's type cells (3, 7) and selector cells (4, 8), its console
// trace, and the cell value rules of the toolkit's table items that the coupling rests on.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmora;

// the spies below record the table's itemChanged argument
Q_DECLARE_METATYPE(QTableWidgetItem*)

namespace {

// The two column pairs; every coupling case runs on both.
const QList<QPair<int, int>> PAIRS = {{3, 4}, {7, 8}};

// The row the cases work on: not row 0, so a row mix-up shows.
constexpr int ROW = 1;

// "unchanged D3" -> "Display value unchanged for row 1, column 4: D3"; "(empty)" stands for an empty value.
QStringList trace(const QStringList& short_lines, int row, int column)
{
    // Each short line is split at its first space. The word before the space becomes the verb of
    // the full line, and the rest becomes its value.
    QStringList lines;
    for (const QString& short_line : short_lines) {
        const int space = short_line.indexOf(QLatin1Char(' '));
        QString value = short_line.mid(space + 1);
        // The "(empty)" marker becomes an empty value, so the full line ends right after the colon
        // and space.
        if (value == QLatin1String("(empty)"))
            value.clear();
        lines << QStringLiteral("Display value %1 for row %2, column %3: ")
                         .arg(short_line.left(space))
                         .arg(row)
                         .arg(column) +
                     value;
    }
    return lines;
}

// A value and its kind in one text, so a comparison failure names both.
QString describe(const QVariant& value)
{
    // Showing the kind as well as the value keeps an int 5 and a text "5" from comparing equal.
    // Other kinds, such as a qint64, show their type name, so a changed kind shows up in the
    // failure.
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("no value");
    case QMetaType::QString:
        return QStringLiteral("text \"%1\"").arg(value.toString());
    case QMetaType::Int:
        return QStringLiteral("integer %1").arg(value.toInt());
    default:
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
    }
}

// Writes a text with setText, as editors, paste and Backspace do, and anything else with setData.
void write(QTableWidgetItem* item, const QVariant& value)
{
    // setText stores a QString under the edit role. Other kinds, including an invalid QVariant, go
    // through setData so they keep their own kind.
    if (value.userType() == QMetaType::QString)
        item->setText(value.toString());
    else
        item->setData(Qt::EditRole, value);
}

bool is_editable(const QTableWidgetItem* item)
{
    return item->flags().testFlag(Qt::ItemIsEditable);
}

} // namespace

// A fresh editor is built for each test function and for each of its data rows, and the console
// capture collects its trace lines.
class TestCoupling : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void equal_and_unequal_writes_data();
    void equal_and_unequal_writes();
    void set_flags_always_notifies();
    void placing_an_item_notifies_once();
    void row_operations_notify_nothing();

    void type_change_data();
    void type_change();
    void equal_type_write_writes_nothing();
    void value_written_into_selector_data();
    void value_written_into_selector();
    void same_text_type_item_re_evaluates_data();
    void same_text_type_item_re_evaluates();
    void type_change_without_selector_item();
    void refresh_without_item_writes_nothing();
    void selector_without_type_item_shows_empty_text();

private:
    void add_rows(int count);
    // Puts the row's type cell on `status` and its selector on `value`, then forgets the trace so far.
    void prepare(int type_column, int selector_column, const QString& status, const QVariant& value);

    // Created in init and deleted in cleanup, so no state carries over from one run to the next.
    PlistEditor* editor = nullptr;
    QStringList console_lines;
};

void TestCoupling::initTestCase()
{
    // QSignalSpy stores itemChanged's argument in a QVariant. The pointer type must be registered
    // for it to be stored and read back with value<QTableWidgetItem*>().
    qRegisterMetaType<QTableWidgetItem*>();
}

void TestCoupling::init()
{
    // The capture is set before the editor is built, so its trace never goes to stdout.
    dialogs::enable_test_mode();
    console_lines.clear();
    set_console_capture(&console_lines);
    editor = new PlistEditor();
}

void TestCoupling::cleanup()
{
    // The editor is deleted while capture and test mode are still set, and only then are the two
    // switched off.
    delete editor;
    editor = nullptr;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

void TestCoupling::add_rows(int count)
{
    for (int i = 0; i < count; ++i)
        editor->add_row();
}

void TestCoupling::prepare(int type_column, int selector_column, const QString& status, const QVariant& value)
{
    // The type is set first because changing it rewrites the selector. The selector value written
    // afterwards therefore stays, and the two checks confirm that before the trace is cleared.
    editor->table->item(ROW, type_column)->setText(status);
    write(editor->table->item(ROW, selector_column), value);
    QCOMPARE(editor->table->item(ROW, type_column)->text(), status);
    // Comparing through describe makes a kind change fail here, such as an integer turned into a
    // text.
    QCOMPARE(describe(editor->table->item(ROW, selector_column)->data(Qt::EditRole)), describe(value));
    console_lines.clear();
}

void TestCoupling::equal_and_unequal_writes_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<QVariant>("after");

    const QVariant none;
    QTest::newRow("equal text raises nothing") << QVariant("abc") << QVariant("abc") << 0 << QVariant("abc");
    // The item counts text "5" and integer 5 as equal in either direction. The write is then
    // dropped without notice and the held kind stays.
    QTest::newRow("text 5 over integer 5 keeps the integer") << QVariant(5) << QVariant("5") << 0 << QVariant(5);
    QTest::newRow("integer 5 over text 5 keeps the text") << QVariant("5") << QVariant(5) << 0 << QVariant("5");
    QTest::newRow("text F-2 over integer 5 raises one") << QVariant(5) << QVariant("F-2") << 1 << QVariant("F-2");
    QTest::newRow("integer 7 over a text raises one") << QVariant("abc") << QVariant(7) << 1 << QVariant(7);
    QTest::newRow("equal integer raises nothing") << QVariant(7) << QVariant(7) << 0 << QVariant(7);
    // No value and empty text are not equal in either direction, although both show as an empty
    // text.
    QTest::newRow("no value over empty text raises one") << QVariant("") << none << 1 << none;
    QTest::newRow("empty text over no value raises one") << none << QVariant("") << 1 << QVariant("");
}

void TestCoupling::equal_and_unequal_writes()
{
    QFETCH(QVariant, held);
    QFETCH(QVariant, written);
    QFETCH(int, notifications);
    QFETCH(QVariant, after);

    // column 5 is outside the coupling, so every notification counted here is the write's own
    add_rows(1);
    auto* item = new QTableWidgetItem();
    item->setData(Qt::EditRole, held);
    editor->table->setItem(0, 5, item);
    QCOMPARE(describe(item->data(Qt::EditRole)), describe(held));

    // The spy is created after the placement, so the placement's own notification is not counted.
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    write(item, written);
    QCOMPARE(spy.count(), notifications);
    QCOMPARE(describe(item->data(Qt::EditRole)), describe(after));
    // The shown text is always the held value converted to a string, whatever kind it has.
    QCOMPARE(item->text(), after.toString());
}

void TestCoupling::set_flags_always_notifies()
{
    add_rows(1);
    QTableWidgetItem* item = editor->table->item(0, 5);
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    // Setting flags raises itemChanged even when they are the same as before.
    item->setFlags(item->flags());
    QCOMPARE(spy.count(), 1);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    QCOMPARE(spy.count(), 2);
}

void TestCoupling::placing_an_item_notifies_once()
{
    add_rows(1);
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    auto* item = new QTableWidgetItem();
    item->setText(QStringLiteral("before placing"));
    item->setData(Qt::EditRole, 3);
    // Writes to an item that is not yet in a table raise nothing.
    QCOMPARE(spy.count(), 0);
    editor->table->setItem(0, 5, item);
    QCOMPARE(spy.count(), 1);
    // The single notification carries the placed item itself.
    QCOMPARE(spy.at(0).at(0).value<QTableWidgetItem*>(), item);
    // an empty item is placed with a notification all the same
    editor->table->setItem(0, 6, new QTableWidgetItem());
    QCOMPARE(spy.count(), 2);
}

void TestCoupling::row_operations_notify_nothing()
{
    add_rows(3);
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    // None of these changes to rows raises itemChanged: inserting in the middle, appending at the
    // end, removing a row, or shrinking the table to empty.
    editor->table->insertRow(1);
    editor->table->insertRow(editor->table->rowCount());
    editor->table->removeRow(0);
    editor->table->setRowCount(2);
    editor->table->setRowCount(0);
    QCOMPARE(spy.count(), 0);
}

void TestCoupling::type_change_data()
{
    QTest::addColumn<QString>("status_before");
    QTest::addColumn<QVariant>("selector_before");
    QTest::addColumn<QString>("status_after");
    QTest::addColumn<QVariant>("selector_after");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("lines");

    // Program and any status that is not an exact known name empty the selector and lock it. Each
    // gives these four trace lines.
    const QStringList to_disabled = {"unchanged (empty)", "updated (empty)", "unchanged (empty)", "unchanged (empty)"};
    // Note On to Note Off resets the selector to C-2 even though both are note statuses.
    QTest::newRow("text D3, Note On to Note Off")
        << "Note On" << QVariant("D3") << "Note Off" << QVariant("C-2") << true
        << QStringList{"unchanged D3", "unchanged C-2", "updated C-2", "unchanged C-2"};
    // Under a note status the integer n shows as a note name counting from C-2 at 0. So 7 shows as
    // G-2 and 12 as C-1, before the reset to C-2.
    QTest::newRow("integer 7, Controller to Note On")
        << "Controller" << QVariant(7) << "Note On" << QVariant("C-2") << true
        << QStringList{"unchanged G-2", "updated G-2", "unchanged C-2", "updated C-2", "unchanged C-2"};
    QTest::newRow("text D3, Note On to Controller")
        << "Note On" << QVariant("D3") << "Controller" << QVariant(0) << true
        << QStringList{"unchanged D3", "unchanged 0", "unchanged 0"};
    // Under Controller even a text made of digits becomes the integer 0. A text is never read as a
    // controller number.
    QTest::newRow("text 12, Note On to Controller")
        << "Note On" << QVariant("12") << "Controller" << QVariant(0) << true
        << QStringList{"unchanged 12", "unchanged 0", "unchanged 0"};
    QTest::newRow("text D3, Note On to Program")
        << "Note On" << QVariant("D3") << "Program" << QVariant("") << false << to_disabled;
    QTest::newRow("empty text, Program to Note On")
        << "Program" << QVariant("") << "Note On" << QVariant("C-2") << true
        << QStringList{"unchanged (empty)", "unchanged C-2", "updated C-2", "unchanged C-2"};
    QTest::newRow("empty text, Program to Controller")
        << "Program" << QVariant("") << "Controller" << QVariant(0) << true
        << QStringList{"unchanged (empty)", "unchanged 0", "unchanged 0"};
    QTest::newRow("integer 12, Controller to Poly Aftertouch")
        << "Controller" << QVariant(12) << "Poly Aftertouch" << QVariant("C-2") << true
        << QStringList{"unchanged C-1", "updated C-1", "unchanged C-2", "updated C-2", "unchanged C-2"};
    // Status names match exactly. A change of case, a trailing space or an empty text counts as
    // unknown and disables the selector.
    QTest::newRow("note status in lower case is disabled")
        << "Note On" << QVariant("D3") << "note on" << QVariant("") << false << to_disabled;
    QTest::newRow("Controller with a trailing space is disabled")
        << "Note On" << QVariant("D3") << "Controller " << QVariant("") << false << to_disabled;
    QTest::newRow("emptied type is disabled")
        << "Note On" << QVariant("D3") << "" << QVariant("") << false << to_disabled;
}

void TestCoupling::type_change()
{
    QFETCH(QString, status_before);
    QFETCH(QVariant, selector_before);
    QFETCH(QString, status_after);
    QFETCH(QVariant, selector_after);
    QFETCH(bool, editable);
    QFETCH(QStringList, lines);

    add_rows(2);
    for (const auto& [type_column, selector_column] : PAIRS) {
        // Both column pairs are run on the same row, and prepare resets each pair and clears the
        // trace first.
        prepare(type_column, selector_column, status_before, selector_before);
        editor->table->item(ROW, type_column)->setText(status_after);
        const QTableWidgetItem* selector = editor->table->item(ROW, selector_column);
        QCOMPARE(describe(selector->data(Qt::EditRole)), describe(selector_after));
        QCOMPARE(is_editable(selector), editable);
        QCOMPARE(console_lines, trace(lines, ROW, selector_column));
    }
    // the other row is never touched
    QCOMPARE(editor->table->item(0, 4)->text(), QStringLiteral("C-2"));
    QCOMPARE(editor->table->item(0, 8)->text(), QStringLiteral("C-2"));
}

void TestCoupling::equal_type_write_writes_nothing()
{
    add_rows(2);
    // The selector is set before the spy starts, so only the type writes that follow are counted.
    write(editor->table->item(ROW, 4), QStringLiteral("D3"));
    console_lines.clear();
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    // Both type cells already hold Note On, as the zero count shows. An equal write, through
    // setText or through setData, changes nothing and leaves D3 in place.
    editor->table->item(ROW, 3)->setText(QStringLiteral("Note On"));
    editor->table->item(ROW, 7)->setData(Qt::EditRole, QStringLiteral("Note On"));
    QCOMPARE(spy.count(), 0);
    QVERIFY(console_lines.isEmpty());
    QCOMPARE(editor->table->item(ROW, 4)->text(), QStringLiteral("D3"));
}

void TestCoupling::value_written_into_selector_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QStringList>("lines");

    const QStringList emptied = {"unchanged (empty)", "updated (empty)"};
    // Under a note status a text is kept as written. Only an integer from 0 to 127 becomes a note
    // name (62 is D3, 0 is C-2), while 128 and -1 stay integers.
    QTest::newRow("note: text 60 stays 60")
        << "Note On" << QVariant("60") << QVariant("60") << QStringList{"unchanged 60"};
    QTest::newRow("note: lower-case name stays")
        << "Note Off" << QVariant("d3") << QVariant("d3") << QStringList{"unchanged d3"};
    QTest::newRow("note: integer 62 becomes D3")
        << "Note On" << QVariant(62) << QVariant("D3") << QStringList{"unchanged D3", "updated D3"};
    QTest::newRow("note: integer 0 becomes C-2")
        << "Poly Aftertouch" << QVariant(0) << QVariant("C-2") << QStringList{"unchanged C-2", "updated C-2"};
    QTest::newRow("note: integer 128 stays an integer")
        << "Note On" << QVariant(128) << QVariant(128) << QStringList{"unchanged 128"};
    QTest::newRow("note: integer -1 stays an integer")
        << "Note On" << QVariant(-1) << QVariant(-1) << QStringList{"unchanged -1"};
    QTest::newRow("note: emptied stays empty")
        << "Note On" << QVariant("") << QVariant("") << QStringList{"unchanged (empty)"};
    // Controller keeps whatever is written into the selector, text or integer.
    QTest::newRow("controller: text D3 stays")
        << "Controller" << QVariant("D3") << QVariant("D3") << QStringList{"unchanged D3"};
    QTest::newRow("controller: integer 12 stays")
        << "Controller" << QVariant(12) << QVariant(12) << QStringList{"unchanged 12"};
    // Program and Pitch Bend empty any written value and give the two trace lines in emptied.
    QTest::newRow("program: text emptied") << "Program" << QVariant("60") << QVariant("") << emptied;
    QTest::newRow("pitch bend: integer emptied") << "Pitch Bend" << QVariant(5) << QVariant("") << emptied;
}

void TestCoupling::value_written_into_selector()
{
    QFETCH(QString, status);
    QFETCH(QVariant, written);
    QFETCH(QVariant, held);
    QFETCH(QStringList, lines);

    add_rows(2);
    for (const auto& [type_column, selector_column] : PAIRS) {
        editor->table->item(ROW, type_column)->setText(status);
        console_lines.clear();
        QTableWidgetItem* selector = editor->table->item(ROW, selector_column);
        // The trace is cleared after the type is set, so it holds only what this selector write
        // caused.
        write(selector, written);
        QCOMPARE(describe(selector->data(Qt::EditRole)), describe(held));
        QCOMPARE(console_lines, trace(lines, ROW, selector_column));
    }
}

void TestCoupling::same_text_type_item_re_evaluates_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("selector_before");
    QTest::addColumn<QVariant>("selector_after");
    QTest::addColumn<QStringList>("lines");

    // A new type item with the same text still re-evaluates the selector, unlike the equal setText
    // in equal_type_write_writes_nothing, which does nothing.
    QTest::newRow("note status resets the selector to C-2")
        << "Note On" << QVariant("D3") << QVariant("C-2")
        << QStringList{"unchanged D3", "unchanged C-2", "updated C-2", "unchanged C-2"};
    QTest::newRow("controller keeps an integer 0 to 127")
        << "Controller" << QVariant(12) << QVariant(12) << QStringList{"unchanged 12"};
    // Under Controller an integer from 0 to 127 is kept, while a text or 200 becomes 0.
    QTest::newRow("controller turns a text into 0")
        << "Controller" << QVariant("D3") << QVariant(0) << QStringList{"unchanged D3", "unchanged 0", "unchanged 0"};
    QTest::newRow("controller turns 200 into 0")
        << "Controller" << QVariant(200) << QVariant(0) << QStringList{"unchanged 200", "unchanged 0", "unchanged 0"};
}

void TestCoupling::same_text_type_item_re_evaluates()
{
    QFETCH(QString, status);
    QFETCH(QVariant, selector_before);
    QFETCH(QVariant, selector_after);
    QFETCH(QStringList, lines);

    add_rows(2);
    for (const auto& [type_column, selector_column] : PAIRS) {
        prepare(type_column, selector_column, status, selector_before);
        // a paste replaces the whole item, even when the text stays the same
        editor->table->setItem(ROW, type_column, new QTableWidgetItem(status));
        const QTableWidgetItem* selector = editor->table->item(ROW, selector_column);
        QCOMPARE(describe(selector->data(Qt::EditRole)), describe(selector_after));
        QVERIFY(is_editable(selector));
        QCOMPARE(console_lines, trace(lines, ROW, selector_column));
    }
}

void TestCoupling::type_change_without_selector_item()
{
    // insertRow alone leaves the row without items, so no selector item exists.
    editor->table->insertRow(0);
    for (const auto& [type_column, selector_column] : PAIRS) {
        editor->table->setItem(0, type_column, new QTableWidgetItem(QStringLiteral("Note On")));
        for (const QString& status :
             {QStringLiteral("Controller"), QStringLiteral("Program"), QStringLiteral("Note Off")})
            editor->table->item(0, type_column)->setText(status);
        editor->table->setItem(0, type_column, new QTableWidgetItem(QStringLiteral("Note On")));
        // Status changes and a re-placed type item never create a missing selector item, and they
        // write no trace.
        QCOMPARE(editor->table->item(0, selector_column), nullptr);
    }
    QVERIFY(console_lines.isEmpty());
}

void TestCoupling::refresh_without_item_writes_nothing()
{
    editor->table->insertRow(0);
    editor->table->setItem(0, 3, new QTableWidgetItem(QStringLiteral("Note On")));
    // Refreshing a cell that has no item creates none and writes no trace.
    editor->update_display_value(0, 4);
    editor->update_display_value(0, 8);
    QCOMPARE(editor->table->item(0, 4), nullptr);
    QCOMPARE(editor->table->item(0, 8), nullptr);
    QVERIFY(console_lines.isEmpty());
}

void TestCoupling::selector_without_type_item_shows_empty_text()
{
    editor->table->insertRow(0);
    for (const auto& [type_column, selector_column] : PAIRS) {
        console_lines.clear();
        // With no type item, a selector placed with "D3" is turned into an empty text and leaves
        // two trace lines.
        editor->table->setItem(0, selector_column, new QTableWidgetItem(QStringLiteral("D3")));
        QCOMPARE(editor->table->item(0, type_column), nullptr);
        QCOMPARE(describe(editor->table->item(0, selector_column)->data(Qt::EditRole)), describe(QVariant("")));
        QCOMPARE(console_lines, trace({"unchanged (empty)", "updated (empty)"}, 0, selector_column));
    }
}

QTEST_MAIN(TestCoupling)
#include "test_coupling.moc"
