// The column editors driven through the real table of a shown main window: open, type or choose,
// commit, then check the stored value, its kind and the selector coupling's console lines.
#include "base/console.h"
#include "app/plist_editor.h"
#include "table/combo_box_delegate.h"
#include "table/custom_table_widget.h"
#include "table/dependent_combo_box_delegate.h"
#include "table/midi_vocabulary.h"
#include "table/ranged_int_delegate.h"
#include "table/selector_kind.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using velmora::PlistEditor;
using velmora::SelectorKind;

namespace {

// The console lines of the coupling for one selector cell.
QString unchanged(int row, int column, const QString& value)
{
    // Builds the exact console line for a selector cell whose coupling leaves the shown value as
    // it is. Row, column and value fill the placeholders in that order, so unchanged(1, 4, "C-2")
    // gives "Display value unchanged for row 1, column 4: C-2". Every test compares the whole
    // console list, so the text must match the coupling's output word for word.
    return QStringLiteral("Display value unchanged for row %1, column %2: %3").arg(row).arg(column).arg(value);
}

// The same format with "updated". The order in which unchanged and updated lines appear in an
// expected list is asserted, so a coupling that prints one more line, one fewer, or in another
// order fails the test that lists them.
QString updated(int row, int column, const QString& value)
{
    return QStringLiteral("Display value updated for row %1, column %2: %3").arg(row).arg(column).arg(value);
}

// Stores a value in an existing cell the way a file or another tool would leave it.
void hold(QTableWidget& table, int row, int column, const QVariant& value)
{
    // Writes the QVariant under Qt::EditRole without going through an editor, so the cell keeps
    // the exact kind it is given: an integer, a text, or an invalid value for "no value". The item
    // is dereferenced without a check, so the cell must already hold an item.
    table.item(row, column)->setData(Qt::EditRole, value);
}

} // namespace

// Each slot runs against a fresh window built by init with two rows, and cleanup destroys that
// window. Each _data slot fills a table, and QtTest runs the slot of the same name once per row of
// it. Cells are reached by column number, and the data tags give the column names.
class TestCellEditors : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editor_fits_its_column_data();
    void editor_fits_its_column();
    void type_cell_opened_empty_commits_first_entry_data();
    void type_cell_opened_empty_commits_first_entry();
    void typed_status_outside_list_disables_selector();
    void status_outside_list_reopens_as_is_data();
    void status_outside_list_reopens_as_is();
    void mode_cell_data();
    void mode_cell();
    void note_selector_opens_and_commits_data();
    void note_selector_opens_and_commits();
    void note_selector_typed_text_data();
    void note_selector_typed_text();
    void controller_selector_through_view_data();
    void controller_selector_through_view();
    void controller_commit_reaching_set_model_data_data();
    void controller_commit_reaching_set_model_data();
    void selector_editor_outlived_type_change();
    void selector_opens_nothing_data();
    void selector_opens_nothing();
    void channel_typed_sixteen();
    void ranged_commit_reaching_set_model_data_data();
    void ranged_commit_reaching_set_model_data();
    void value_cell_opens_showing_data();
    void value_cell_opens_showing();
    void typing_over_cell_opens_no_editor_data();
    void typing_over_cell_opens_no_editor();
    void plain_text_columns_store_text_data();
    void plain_text_columns_store_text();

private:
    QWidget* open_editor() const;
    QWidget* double_click(int row, int column) const;
    QWidget* press_edit_key(int row, int column) const;
    void commit_with_return(QWidget* editor) const;
    void commit_through_view(QWidget* editor, int column) const;
    void show_all_columns();

    // Owned here and reset in cleanup, so no slot sees table state, editors or modes left over
    // from an earlier slot.
    std::unique_ptr<PlistEditor> window;
    // Borrowed from the window and only valid while window lives; cleanup sets it back to nullptr.
    velmora::CustomTableWidget* table = nullptr;
    // Filled with every line the console writes while set_console_capture points at it; tests
    // compare it as a whole list.
    QStringList console;
};

// The window is shown and exposed before anything else, because double_click sends its events
// through the window handle. Capture is installed before the two add_row calls and then cleared,
// so each slot starts with two rows and an empty console list.
void TestCellEditors::init()
{
    window = std::make_unique<PlistEditor>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    table = window->table;
    velmora::set_console_capture(&console);
    window->add_row();
    window->add_row();
    console.clear();
}

// Capture is detached before the window is destroyed, so the console no longer writes into this
// object's list once the slot's window is gone.
void TestCellEditors::cleanup()
{
    velmora::set_console_capture(nullptr);
    window.reset();
    table = nullptr;
}

// The one editor the view has open, or nullptr; a closed editor is hidden before it is deleted.
QWidget* TestCellEditors::open_editor() const
{
    // Only direct children of the viewport count, which is where the view places an open editor.
    // Hidden widgets are skipped. If two are visible, it warns and returns the last one found, so
    // the checks that follow still run against a widget.
    QWidget* found = nullptr;
    for (QWidget* child : table->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        if (found)
            qWarning("more than one open editor");
        found = child;
    }
    return found;
}

// Double-clicks through the window system, so the view sees press, release, double click, release.
QWidget* TestCellEditors::double_click(int row, int column) const
{
    // scrollTo comes first so that visualRect gives a point inside the visible viewport. The point
    // is then mapped into window coordinates, because mouseDClick on the window handle takes a
    // position relative to the window, not to the viewport.
    const QModelIndex index = table->model()->index(row, column);
    table->scrollTo(index);
    const QPoint in_window = table->viewport()->mapTo(window.get(), table->visualRect(index).center());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, in_window);
    return open_editor();
}

// Makes the cell current and presses F2 on the table. This returns nullptr when no editor opens,
// which is what selector_opens_nothing expects for a refused cell.
QWidget* TestCellEditors::press_edit_key(int row, int column) const
{
    table->setCurrentCell(row, column);
    QTest::keyClick(table, Qt::Key_F2);
    return open_editor();
}

// Return is seen by the editor first; the view's commit and close then arrive queued.
void TestCellEditors::commit_with_return(QWidget* editor) const
{
    // After processEvents returns, the item holds the committed value and open_editor should find
    // nothing. Several tests check exactly that.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// What the view does when the editor loses focus, without the validator's veto on Return.
void TestCellEditors::commit_through_view(QWidget* editor, int column) const
{
    // Emits the delegate's own signals with this editor, as the view does when focus leaves it.
    // commitData comes first, so the view still maps the editor to its cell when it writes the
    // value. Closing first would release the editor before its text is read.
    QAbstractItemDelegate* delegate = table->itemDelegateForColumn(column);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor);
    QCoreApplication::processEvents();
}

void TestCellEditors::show_all_columns()
{
    // Both toggles run once each. The slots that use this go on to reach columns from 9 upward.
    // The console is cleared afterwards, so any line the toggles print stays out of the
    // comparisons.
    window->toggle_mode();
    window->toggle_debug_mode();
    console.clear();
}

void TestCellEditors::editor_fits_its_column_data()
{
    // An entries value of 0 marks a row whose editor must be a line edit, checked by bottom and
    // top. A value above 0 means a combo box, checked by count and first_entry.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("first_entry");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");

    QTest::newRow("Art CH is a channel field 1-16") << 2 << "Note On" << QString() << 0 << 1 << 16;
    QTest::newRow("Out Type lists the statuses") << 3 << "Note On"
                                                 << "Note On" << 7 << 0 << 0;
    QTest::newRow("Out Selector under a note status lists the notes") << 4 << "Note Off"
                                                                      << "C-2" << 128 << 0 << 0;
    QTest::newRow("Out Value is a field 0-127") << 5 << "Note On" << QString() << 0 << 0 << 127;
    QTest::newRow("Out Midi CH is a channel field 1-16") << 6 << "Note On" << QString() << 0 << 1 << 16;
    QTest::newRow("Switch Type lists the statuses") << 7 << "Note On"
                                                    << "Note On" << 7 << 0 << 0;
    QTest::newRow("Switch Selector under Poly Aftertouch lists the notes") << 8 << "Poly Aftertouch"
                                                                           << "C-2" << 128 << 0 << 0;
    QTest::newRow("Switch Selector under Controller is a field 0-127")
        << 8 << "Controller" << QString() << 0 << 0 << 127;
    // The mode list opens with an empty entry before the named modes, 10 entries in all. mode_cell
    // relies on index 0 being that empty entry.
    QTest::newRow("Switch Mode lists the modes, empty first") << 9 << "Note On"
                                                              << "" << 10 << 0 << 0;
    QTest::newRow("Switch ValueStart is a field 0-127") << 10 << "Note On" << QString() << 0 << 0 << 127;
    QTest::newRow("Switch ValueEnd is a field 0-127") << 11 << "Note On" << QString() << 0 << 0 << 127;
}

void TestCellEditors::editor_fits_its_column()
{
    QFETCH(int, column);
    QFETCH(QString, status);
    QFETCH(QString, first_entry);
    QFETCH(int, entries);
    QFETCH(int, bottom);
    QFETCH(int, top);
    show_all_columns();
    // Only the two selector columns take their editor from the status in their paired type column.
    // Writing the status with setText lets the coupling react as it does to an ordinary edit.
    if (column == 4 || column == 8)
        table->item(0, velmora::type_column_for(column))->setText(status);

    QWidget* editor = double_click(0, column);
    QVERIFY(editor);
    // For a combo box, the test checks editability, a 20-entry popup and insertion at the bottom.
    // Bottom insertion is what makes text typed outside the list land at the position after the
    // last entry, as note_selector_typed_text checks.
    if (entries > 0) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->count(), entries);
        QCOMPARE(combo->itemText(0), first_entry);
        QCOMPARE(combo->maxVisibleItems(), 20);
        QCOMPARE(combo->insertPolicy(), QComboBox::InsertAtBottom);
        return;
    }
    // The line-edit path: the editor must carry an integer validator with the row's bounds, for
    // example 1 to 16 for a channel column.
    auto* line_edit = qobject_cast<QLineEdit*>(editor);
    QVERIFY(line_edit);
    auto* validator = qobject_cast<const QIntValidator*>(line_edit->validator());
    QVERIFY(validator);
    QCOMPARE(validator->bottom(), bottom);
    QCOMPARE(validator->top(), top);
}

void TestCellEditors::type_cell_opened_empty_commits_first_entry_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("held");

    // Empty text and an invalid QVariant are two different "empty" values. Both rows must open the
    // type editor on its first entry.
    QTest::newRow("Out Type holding empty text") << 3 << QVariant(QString(""));
    QTest::newRow("Switch Type holding no value") << 7 << QVariant();
}

void TestCellEditors::type_cell_opened_empty_commits_first_entry()
{
    QFETCH(int, column);
    QFETCH(QVariant, held);
    // For the two type columns used here, the paired selector is the column right after: 3 gives 4
    // and 7 gives 8, as other tests pair them.
    const int selector_column = velmora::selector_column_for(column);
    hold(*table, 1, column, held);
    // This precondition is checked before editing: a type cell without a status leaves its
    // selector uneditable. Only the commit below makes the selector editable again.
    QVERIFY(!(table->item(1, selector_column)->flags() & Qt::ItemIsEditable));
    console.clear();

    auto* combo = qobject_cast<QComboBox*>(double_click(1, column));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("Note On"));
    // The editor must cover exactly the cell's rectangle in the viewport.
    QCOMPARE(combo->geometry(), table->visualRect(table->model()->index(1, column)));
    commit_with_return(combo);

    QVERIFY(!open_editor());
    const QVariant type_value = table->item(1, column)->data(Qt::EditRole);
    QCOMPARE(type_value.userType(), int(QMetaType::QString));
    QCOMPARE(type_value.toString(), QStringLiteral("Note On"));
    const QTableWidgetItem* selector = table->item(1, selector_column);
    QCOMPARE(selector->data(Qt::EditRole), QVariant(QStringLiteral("C-2")));
    QVERIFY(selector->flags() & Qt::ItemIsEditable);
    // The exact sequence is asserted: empty, then C-2 unchanged, C-2 updated, and a final C-2
    // unchanged. Any extra, missing or reordered coupling line fails the test.
    const QStringList expected = {unchanged(1, selector_column, QString()), unchanged(1, selector_column, "C-2"),
                                  updated(1, selector_column, "C-2"), unchanged(1, selector_column, "C-2")};
    QCOMPARE(console, expected);
}

void TestCellEditors::typed_status_outside_list_disables_selector()
{
    // Row 0 is opened with F2 on the Out Type column, with no status set first, so the editor
    // starts from whatever add_row left there.
    auto* combo = qobject_cast<QComboBox*>(press_edit_key(0, 3));
    QVERIFY(combo);
    // The line edit is cleared first, so the typed text replaces the shown entry instead of being
    // appended to it.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Sysex"));
    commit_with_return(combo);

    // A status outside the list is kept as the typed text. Its selector ends as empty text and is
    // not editable, which the console lines below follow step by step.
    QCOMPARE(table->item(0, 3)->data(Qt::EditRole), QVariant(QStringLiteral("Sysex")));
    const QTableWidgetItem* selector = table->item(0, 4);
    QCOMPARE(selector->data(Qt::EditRole), QVariant(QString("")));
    QVERIFY(!(selector->flags() & Qt::ItemIsEditable));
    const QStringList expected = {unchanged(0, 4, QString()), updated(0, 4, QString()), unchanged(0, 4, QString()),
                                  unchanged(0, 4, QString())};
    QCOMPARE(console, expected);
}

void TestCellEditors::status_outside_list_reopens_as_is_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("commit_key");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Sysex from a file, Return keeps it") << "Sysex" << int(Qt::Key_Return) << "Sysex";
    QTest::newRow("note on, Tab keeps it") << "note on" << int(Qt::Key_Tab) << "note on";
    // the list's own Return handling matches a listed entry regardless of letter case
    QTest::newRow("note on, Return selects the entry Note On") << "note on" << int(Qt::Key_Return) << "Note On";
}

void TestCellEditors::status_outside_list_reopens_as_is()
{
    QFETCH(QString, held);
    QFETCH(int, commit_key);
    QFETCH(QString, stored);
    // The status is set before the console is cleared and before the spy is attached. That way
    // only changes made by opening and committing the editor are counted.
    table->item(0, 7)->setText(held);
    console.clear();
    QSignalSpy changes(table, &QTableWidget::itemChanged);

    auto* combo = qobject_cast<QComboBox*>(double_click(0, 7));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), held);
    // Opening on a text outside the list adds no entry; the count stays that of the status list.
    QCOMPARE(combo->count(), velmora::STATUS_OPTIONS.size());
    // The data table stores the key as an int, so it is cast back to Qt::Key for the click.
    QTest::keyClick(combo, static_cast<Qt::Key>(commit_key));
    QCoreApplication::processEvents();

    QVERIFY(!open_editor());
    QCOMPARE(table->item(0, 7)->text(), stored);
    // Only when the committed text equals the held one: such a commit must emit no itemChanged and
    // print no coupling line. The Return row that changes the case to "Note On" skips these
    // checks.
    if (stored == held) {
        QCOMPARE(changes.count(), 0);
        QVERIFY(console.isEmpty());
    }
}

void TestCellEditors::mode_cell_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<int>("opening_index");
    QTest::addColumn<int>("down_presses");
    QTest::addColumn<QString>("stored");

    // Index 0 is the empty mode entry. Opening on it and committing keeps an empty text, and a
    // single Down press moves to the next entry.
    QTest::newRow("empty text opens on the empty entry and stays empty") << QVariant(QString("")) << 0 << 0 << "";
    QTest::newRow("no value commits the empty text") << QVariant() << 0 << 0 << "";
    QTest::newRow("Down from the empty entry chooses Permanent") << QVariant(QString("")) << 0 << 1 << "Permanent";
    QTest::newRow("a listed mode opens selected") << QVariant(QStringLiteral("Toggle")) << 7 << 0 << "Toggle";
}

void TestCellEditors::mode_cell()
{
    QFETCH(QVariant, held);
    QFETCH(int, opening_index);
    QFETCH(int, down_presses);
    QFETCH(QString, stored);
    show_all_columns();
    hold(*table, 0, 9, held);

    auto* combo = qobject_cast<QComboBox*>(double_click(0, 9));
    QVERIFY(combo);
    // The index the editor opens on, before any Down press moves it.
    QCOMPARE(combo->currentIndex(), opening_index);
    for (int i = 0; i < down_presses; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    commit_with_return(combo);

    const QVariant value = table->item(0, 9)->data(Qt::EditRole);
    // The result is always stored as a text. A cell that held no value therefore ends as empty
    // text, not as an invalid QVariant.
    QCOMPARE(value.userType(), int(QMetaType::QString));
    QCOMPARE(value.toString(), stored);
}

void TestCellEditors::note_selector_opens_and_commits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<int>("opening_index");

    // opening_index is the note's position in MIDI_NOTES. Only an exact listed name selects its
    // note; digits, a different letter case, empty text, no value and an out-of-list integer all
    // fall back to index 0.
    QTest::newRow("name D3 opens on D3") << 4 << QVariant(QStringLiteral("D3")) << 62;
    QTest::newRow("switch selector name G8 opens on G8") << 8 << QVariant(QStringLiteral("G8")) << 127;
    QTest::newRow("digits 60 as text open on C-2") << 4 << QVariant(QStringLiteral("60")) << 0;
    QTest::newRow("lower-case c3 opens on C-2") << 4 << QVariant(QStringLiteral("c3")) << 0;
    QTest::newRow("empty text opens on C-2") << 8 << QVariant(QString("")) << 0;
    QTest::newRow("no value opens on C-2") << 4 << QVariant() << 0;
    QTest::newRow("integer 200 beyond the names opens on C-2") << 4 << QVariant(200) << 0;
}

void TestCellEditors::note_selector_opens_and_commits()
{
    QFETCH(int, column);
    QFETCH(QVariant, held);
    QFETCH(int, opening_index);
    hold(*table, 1, column, held);
    // Confirms that hold kept the exact kind and value before the editor opens.
    QCOMPARE(table->item(1, column)->data(Qt::EditRole), held);
    console.clear();

    auto* combo = qobject_cast<QComboBox*>(double_click(1, column));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), opening_index);
    commit_with_return(combo);

    // the position is written as an integer, then the coupling shows (and keeps) the name
    const QString name = velmora::MIDI_NOTES.at(opening_index);
    const QVariant value = table->item(1, column)->data(Qt::EditRole);
    QCOMPARE(value.userType(), int(QMetaType::QString));
    QCOMPARE(value.toString(), name);
    // Two lines in this order: the name unchanged, then the name updated.
    QCOMPARE(console, QStringList({unchanged(1, column, name), updated(1, column, name)}));
}

void TestCellEditors::note_selector_typed_text_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a listed name selects its note")
        << "E4" << QVariant(QStringLiteral("E4")) << QStringList({unchanged(0, 4, "E4"), updated(0, 4, "E4")});
    // X9 is not a listed name. The editable combo appends it after the 128 names, so it becomes
    // position 128, and the coupling has no name to show for it. Only one unchanged line, carrying
    // "128", is printed.
    QTest::newRow("a new entry is position 128, held as the integer")
        << "X9" << QVariant(128) << QStringList({unchanged(0, 4, "128")});
}

void TestCellEditors::note_selector_typed_text()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, lines);

    auto* combo = qobject_cast<QComboBox*>(press_edit_key(0, 4));
    QVERIFY(combo);
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), typed);
    commit_with_return(combo);

    const QTableWidgetItem* selector = table->item(0, 4);
    // The stored kind is compared on its own first, then the value, then the text the cell
    // displays.
    QCOMPARE(selector->data(Qt::EditRole).userType(), stored.userType());
    QCOMPARE(selector->data(Qt::EditRole), stored);
    QCOMPARE(selector->text(), stored.toString());
    QCOMPARE(console, lines);
}

void TestCellEditors::controller_selector_through_view_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QString>("opening_text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");

    // An emptied field is written as 0, not as no value. Typed numbers are kept as they are.
    QTest::newRow("holding 12 opens on 12, an emptied field writes 0") << QVariant(12) << "12"
                                                                       << "" << 0;
    QTest::newRow("holding no value opens empty, typed 99 is kept") << QVariant() << ""
                                                                    << "99" << 99;
    QTest::newRow("holding the text 7 opens on 7, typed 127 is kept") << QVariant(QStringLiteral("7")) << "7"
                                                                      << "127" << 127;
}

void TestCellEditors::controller_selector_through_view()
{
    QFETCH(QVariant, held);
    QFETCH(QString, opening_text);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // With Controller as the Out Type, the Out Selector opens a line edit instead of a note list.
    table->item(0, 3)->setText(QStringLiteral("Controller"));
    hold(*table, 0, 4, held);
    console.clear();

    auto* line_edit = qobject_cast<QLineEdit*>(double_click(0, 4));
    QVERIFY(line_edit);
    QCOMPARE(line_edit->text(), opening_text);
    line_edit->clear();
    QTest::keyClicks(line_edit, typed);
    // the validator holds Return back on an empty field, so commit as losing focus would
    commit_through_view(line_edit, 4);

    const QVariant value = table->item(0, 4)->data(Qt::EditRole);
    // Whatever kind was held before, including the text "7", the commit stores an Int.
    QCOMPARE(value.userType(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), stored);
    // A single unchanged line carrying the stored number; no updated line follows.
    QCOMPARE(console, QStringList({unchanged(0, 4, QString::number(stored))}));
}

void TestCellEditors::controller_commit_reaching_set_model_data_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");

    // Controller text is parsed as a whole integer. Letters, a decimal point and a number past 64
    // bits give 0. Surrounding spaces are ignored, and values outside 0 to 127 are stored without
    // clamping.
    QTest::newRow("letters give 0") << "abc" << QVariant(0);
    QTest::newRow("a decimal point gives 0") << "1.5" << QVariant(0);
    QTest::newRow("white space around digits reads") << " 12 " << QVariant(12);
    QTest::newRow("500 is not clamped") << "500" << QVariant(500);
    QTest::newRow("-3 is not clamped") << "-3" << QVariant(-3);
    QTest::newRow("a number wider than 64 bits gives 0") << "99999999999999999999" << QVariant(0);
}

void TestCellEditors::controller_commit_reaching_set_model_data()
{
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    table->item(0, 7)->setText(QStringLiteral("Controller"));
    // Starting from the integer 64 makes a written 0 distinguishable from the value already held.
    hold(*table, 0, 8, 64);

    // A stand-alone line edit is handed straight to setModelData, skipping the view and the
    // validator. This lets text the validator would refuse reach the delegate's parsing.
    QLineEdit line_edit(text);
    window->switch_selector_delegate->setModelData(&line_edit, table->model(), table->model()->index(0, 8));

    const QVariant value = table->item(0, 8)->data(Qt::EditRole);
    QCOMPARE(value.userType(), int(QMetaType::Int));
    QCOMPARE(value, stored);
}

void TestCellEditors::selector_editor_outlived_type_change()
{
    // The test expects a note list here, so the row's starting Out Type gives a note status.
    auto* combo = qobject_cast<QComboBox*>(double_click(0, 4));
    QVERIFY(combo);
    // The status changes while the editor is still open, so the commit below meets the new status.
    table->item(0, 3)->setText(QStringLiteral("Program"));
    commit_with_return(combo);

    // a note list committed under "Program" stores no value rather than a position
    QVERIFY(!table->item(0, 4)->data(Qt::EditRole).isValid());

    table->item(1, 7)->setText(QStringLiteral("Controller"));
    // Same sequence on the Switch pair: a Controller line edit is opened, then its status becomes
    // a note status before the commit. The commit must also store no value.
    auto* line_edit = qobject_cast<QLineEdit*>(double_click(1, 8));
    QVERIFY(line_edit);
    table->item(1, 7)->setText(QStringLiteral("Note Off"));
    commit_through_view(line_edit, 8);
    QVERIFY(!table->item(1, 8)->data(Qt::EditRole).isValid());
}

void TestCellEditors::selector_opens_nothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("type_item");

    // Program and Pitch Bend are neither note statuses nor Controller. The lower-case and
    // trailing-space rows show that status matching is exact.
    QTest::newRow("Out Selector under Program") << 4 << "Program" << true;
    QTest::newRow("Switch Selector under Pitch Bend") << 8 << "Pitch Bend" << true;
    QTest::newRow("a lower-case note status is no note status") << 4 << "note on" << true;
    QTest::newRow("Controller with a trailing space") << 8 << "Controller " << true;
    QTest::newRow("Out Selector whose type cell has no item") << 4 << QString() << false;
}

void TestCellEditors::selector_opens_nothing()
{
    QFETCH(int, column);
    QFETCH(QString, status);
    QFETCH(bool, type_item);
    const int type_column = velmora::type_column_for(column);
    if (type_item)
        table->item(0, type_column)->setText(status);
    else
        delete table->takeItem(0, type_column);
    // a fresh item is editable by its flags whatever the status: only the editor can refuse
    table->setItem(0, column, new QTableWidgetItem(QStringLiteral("D3")));
    QVERIFY(table->item(0, column)->flags() & Qt::ItemIsEditable);

    auto* delegate = qobject_cast<velmora::DependentComboBoxDelegate*>(table->itemDelegateForColumn(column));
    QVERIFY(delegate);
    // The delegate classifies the cell from its type column as disabled. Both ways of opening an
    // editor must then produce none.
    QCOMPARE(delegate->get_cell_type(table->model()->index(0, column)), SelectorKind::disabled);
    QVERIFY(!double_click(0, column));
    QVERIFY(!press_edit_key(0, column));
}

void TestCellEditors::channel_typed_sixteen()
{
    // Row 1's channel cell opens frameless and empty, so the typed digits are the whole text.
    auto* line_edit = qobject_cast<QLineEdit*>(press_edit_key(1, 6));
    QVERIFY(line_edit);
    QVERIFY(!line_edit->hasFrame());
    QVERIFY(line_edit->text().isEmpty());
    QTest::keyClicks(line_edit, QStringLiteral("16"));
    commit_with_return(line_edit);

    const QVariant value = table->item(1, 6)->data(Qt::EditRole);
    // Stored as an Int at the top of the 1 to 16 channel range, and displayed as "16".
    QCOMPARE(value.userType(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), 16);
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("16"));
}

void TestCellEditors::ranged_commit_reaching_set_model_data_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("has_item");
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");

    // Channels are clamped to 1 to 16 and values to 0 to 127, with overflow clamped to the top.
    // Text that is not an integer, or an empty field, removes the value. An equal write leaves the
    // held kind untouched.
    const QVariant empty = QVariant(QString(""));
    QTest::newRow("channel 0 is clamped to 1") << 6 << true << empty << "0" << QVariant(1);
    QTest::newRow("channel 17 is clamped to 16") << 2 << true << empty << "17" << QVariant(16);
    QTest::newRow("channel -5 is clamped to 1") << 6 << true << empty << "-5" << QVariant(1);
    QTest::newRow("a channel wider than 64 bits is clamped to 16")
        << 6 << true << empty << "99999999999999999999" << QVariant(16);
    QTest::newRow("value 128 is clamped to 127") << 5 << true << empty << "128" << QVariant(127);
    QTest::newRow("value -1 is clamped to 0") << 10 << true << empty << "-1" << QVariant(0);
    QTest::newRow("value +7 with spaces reads 7") << 11 << true << empty << " +7 " << QVariant(7);
    QTest::newRow("value letters remove the value") << 5 << true << QVariant(12) << "abc" << QVariant();
    QTest::newRow("value 1.5 removes the value") << 5 << true << QVariant(12) << "1.5" << QVariant();
    QTest::newRow("an empty channel removes the value") << 6 << true << QVariant(3) << "" << QVariant();
    // an equal write keeps the held kind: the text "5" stays a text
    QTest::newRow("value 5 over the text 5 keeps the text")
        << 5 << true << QVariant(QStringLiteral("5")) << "5" << QVariant(QStringLiteral("5"));
    // A cell with no item gets one only when the text parses as a number.
    QTest::newRow("a cell without item given a number gets one") << 5 << false << QVariant() << "3" << QVariant(3);
    QTest::newRow("a cell without item given letters stays without") << 5 << false << QVariant() << "x" << QVariant();
}

void TestCellEditors::ranged_commit_reaching_set_model_data()
{
    QFETCH(int, column);
    QFETCH(bool, has_item);
    QFETCH(QVariant, held);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    if (has_item)
        hold(*table, 0, column, held);
    else
        delete table->takeItem(0, column);

    QLineEdit line_edit(text);
    // The table's own delegate for the column receives the line edit directly, without the view or
    // the validator.
    table->itemDelegateForColumn(column)->setModelData(&line_edit, table->model(), table->model()->index(0, column));

    const QTableWidgetItem* item = table->item(0, column);
    // Only the no-item row whose text does not parse expects the cell to stay without an item.
    if (!has_item && !stored.isValid()) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    // The kind is compared before the value because the "text 5" row expects the held text to
    // survive an equal write, not an integer 5.
    QCOMPARE(item->data(Qt::EditRole).userType(), stored.userType());
    QCOMPARE(item->data(Qt::EditRole), stored);
}

void TestCellEditors::value_cell_opens_showing_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QString>("shown");

    // The line edit shows the held value as text, even one its validator would refuse. No value
    // opens an empty field.
    QTest::newRow("the integer 0") << QVariant(0) << "0";
    QTest::newRow("the text 0, as loaded") << QVariant(QStringLiteral("0")) << "0";
    QTest::newRow("the integer 127") << QVariant(127) << "127";
    QTest::newRow("no value opens cleared") << QVariant() << "";
    QTest::newRow("a text the validator refuses is shown as it is") << QVariant(QStringLiteral("loud")) << "loud";
}

void TestCellEditors::value_cell_opens_showing()
{
    QFETCH(QVariant, held);
    QFETCH(QString, shown);
    // No console clear here: this slot checks only the editor's opening text.
    hold(*table, 0, 5, held);

    auto* line_edit = qobject_cast<QLineEdit*>(double_click(0, 5));
    QVERIFY(line_edit);
    QCOMPARE(line_edit->text(), shown);
}

void TestCellEditors::typing_over_cell_opens_no_editor_data()
{
    QTest::addColumn<int>("column");

    QTest::newRow("Art Name") << 1;
    QTest::newRow("Out Type") << 3;
    QTest::newRow("Out Selector") << 4;
    QTest::newRow("Out Value") << 5;
}

void TestCellEditors::typing_over_cell_opens_no_editor()
{
    QFETCH(int, column);
    const QString before = table->item(0, column)->text();
    table->setCurrentCell(0, column);
    // Typing a letter and a digit on a current cell must neither open an editor nor change its
    // text. The F2 check afterwards shows the cell can still be edited.
    QTest::keyClick(table, Qt::Key_A);
    QTest::keyClick(table, Qt::Key_5);

    QVERIFY(!open_editor());
    QCOMPARE(table->item(0, column)->text(), before);
    QVERIFY(press_edit_key(0, column));
}

void TestCellEditors::plain_text_columns_store_text_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");

    // These columns take free text. Digits stay a text and are not turned into integers.
    QTest::newRow("Art ID keeps digits as text") << 0 << "42";
    QTest::newRow("Art Name takes any text") << 1 << "Legato, sul tasto";
    QTest::newRow("Art Symbol takes any text") << 12 << "+x~";
    QTest::newRow("ID keeps digits as text") << 13 << "2001";
    QTest::newRow("Switch ID takes letters too") << 14 << "id 7";
}

void TestCellEditors::plain_text_columns_store_text()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    show_all_columns();

    auto* line_edit = qobject_cast<QLineEdit*>(press_edit_key(0, column));
    QVERIFY(line_edit);
    // No validator is set, so the typed text, punctuation included, reaches the cell untouched.
    QVERIFY(!line_edit->validator());
    line_edit->clear();
    QTest::keyClicks(line_edit, typed);
    commit_with_return(line_edit);

    const QVariant value = table->item(0, column)->data(Qt::EditRole);
    // Stored as a QString even when the typed text is only digits.
    QCOMPARE(value.userType(), int(QMetaType::QString));
    QCOMPARE(value.toString(), typed);
}

// Creates the widget application and runs every private slot in turn. The moc include is needed
// because the Q_OBJECT class is declared inside this source file.
QTEST_MAIN(TestCellEditors)
#include "test_cell_editors.moc"
