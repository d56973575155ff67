// Apply First Selected Value through the main window: the click, Shift-click and Control-click gestures
// made with real mouse events on the view, the fallback search, equal writes and hidden columns.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"
#include "table_test_support.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace velmora;
using table_test::cell_state;

// the spies below record the table's itemChanged argument
Q_DECLARE_METATYPE(QTableWidgetItem*)

class TestApplyFirstValue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shift_click_spreads_the_first_cell();
    void control_clicks_receive_the_first_cell();
    void control_click_alone_keeps_the_text();
    void other_modifiers_still_remember();
    void text_is_taken_when_the_cell_is_clicked();
    void second_press_searches_the_selection();
    void empty_first_cell_empties_the_selection();
    void nothing_selected_keeps_the_remembered_text();
    void search_follows_range_order();
    void equal_write_keeps_an_integer();
    void range_over_a_hidden_column();
    void cells_without_item_get_one();

private:
    void add_rows(int count);
    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void press_apply();

    // Each test gets a fresh window: init makes it and cleanup destroys it.
    std::unique_ptr<PlistEditor> editor;
    QStringList lines;
};

void TestApplyFirstValue::initTestCase()
{
    // Registering the item pointer type lets the itemChanged spy in the equal-write test keep its
    // arguments.
    qRegisterMetaType<QTableWidgetItem*>();
}

void TestApplyFirstValue::init()
{
    // Dialogs are recorded in dialogs::shown() and the list is emptied, so each test sees only the
    // dialogs its own steps raised.
    dialogs::enable_test_mode();
    dialogs::clear_shown();
    set_console_capture(&lines);
    editor = std::make_unique<PlistEditor>();
    editor->show();
    // Clicks need laid-out geometry, which visualRect only gives once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
}

void TestApplyFirstValue::cleanup()
{
    // The window is destroyed while capture still points at lines, so the list outlives anything
    // that writes to it.
    editor.reset();
    set_console_capture(nullptr);
    lines.clear();
}

void TestApplyFirstValue::add_rows(int count)
{
    for (int i = 0; i < count; ++i)
        editor->add_row();
}

void TestApplyFirstValue::click(int row, int column, Qt::KeyboardModifiers modifiers)
{
    QTableWidget* table = editor->table;
    // A real mouse click at the cell's centre on the viewport runs the window's own selection
    // handling as a user's would; the check fails for a cell with no visible rectangle, such as
    // one in a hidden column.
    const QRect rect = table->visualRect(table->model()->index(row, column));
    QVERIFY(rect.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, rect.center());
}

void TestApplyFirstValue::press_apply()
{
    // A disabled button would ignore the click silently, so the test fails here instead.
    QVERIFY(editor->apply_first_button->isEnabled());
    editor->apply_first_button->click();
}

void TestApplyFirstValue::shift_click_spreads_the_first_cell()
{
    add_rows(6);
    editor->table->item(1, 4)->setText(QStringLiteral("C3"));
    // The plain click remembers "C3"; the Shift-click then selects rows 1 to 5 of column 4 as one
    // range without replacing it.
    click(1, 4);
    click(5, 4, Qt::ShiftModifier);
    QCOMPARE(editor->table->selectedRanges().size(), 1);

    press_apply();

    for (int row = 1; row <= 5; ++row)
        QCOMPARE(cell_state(*editor->table, row, 4), QStringLiteral("str:C3"));
    // Row 0 lies outside the range and keeps a fresh row's selector text.
    QCOMPARE(cell_state(*editor->table, 0, 4), QStringLiteral("str:C-2"));
    // Applying uses up the remembered text.
    QVERIFY(!editor->last_single_selected_value);
    QVERIFY(dialogs::shown().isEmpty());
}

void TestApplyFirstValue::control_clicks_receive_the_first_cell()
{
    add_rows(6);
    // Row 1 holds the default name "Articulation 2"; the two Control-clicks add one range each,
    // three in all.
    click(1, 1);
    click(3, 0, Qt::ControlModifier);
    click(5, 5, Qt::ControlModifier);
    QCOMPARE(editor->table->selectedRanges().size(), 3);

    press_apply();

    QCOMPARE(cell_state(*editor->table, 1, 1), QStringLiteral("str:Articulation 2"));
    QCOMPARE(cell_state(*editor->table, 3, 0), QStringLiteral("str:Articulation 2"));
    QCOMPARE(cell_state(*editor->table, 5, 5), QStringLiteral("str:Articulation 2"));
    // A neighbour outside every range keeps its own name.
    QCOMPARE(cell_state(*editor->table, 2, 1), QStringLiteral("str:Articulation 3"));
}

void TestApplyFirstValue::control_click_alone_keeps_the_text()
{
    add_rows(4);
    click(0, 1);
    editor->table->clearSelection();
    // a Control-click into an empty selection makes a single cell, which is not remembered
    click(2, 0, Qt::ControlModifier);
    QCOMPARE(editor->table->selectedRanges().size(), 1);
    // This makes two single-cell ranges, both filled with the "Articulation 1" remembered from the
    // first click.
    click(3, 0, Qt::ControlModifier);

    press_apply();

    QCOMPARE(cell_state(*editor->table, 2, 0), QStringLiteral("str:Articulation 1"));
    QCOMPARE(cell_state(*editor->table, 3, 0), QStringLiteral("str:Articulation 1"));
}

void TestApplyFirstValue::other_modifiers_still_remember()
{
    add_rows(4);
    click(0, 1);
    // only exactly Shift or exactly Control keeps the remembered text; Alt selects and remembers
    click(3, 0, Qt::AltModifier);
    // The Alt-click replaced "Articulation 1" with the text of row 3, column 0.
    QCOMPARE(editor->last_single_selected_value, std::optional<QString>(QStringLiteral("4")));
    click(1, 1, Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(editor->table->selectedRanges().size(), 1);
    QCOMPARE(editor->last_single_selected_value, std::optional<QString>(QStringLiteral("4")));
}

void TestApplyFirstValue::text_is_taken_when_the_cell_is_clicked()
{
    add_rows(3);
    click(0, 1);
    // The cell is edited after its click, but the remembered text is the one read at the click.
    editor->table->item(0, 1)->setText(QStringLiteral("Edited"));
    click(2, 1, Qt::ShiftModifier);

    press_apply();

    for (int row = 0; row < 3; ++row)
        QCOMPARE(cell_state(*editor->table, row, 1), QStringLiteral("str:Articulation 1"));
}

void TestApplyFirstValue::second_press_searches_the_selection()
{
    add_rows(3);
    editor->table->item(0, 12)->setText(QStringLiteral("  "));
    editor->toggle_mode(); // advanced mode shows column 12
    click(0, 12);
    click(2, 12, Qt::ShiftModifier);

    // The first press writes the remembered two spaces and uses them up.
    press_apply();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(cell_state(*editor->table, row, 12), QStringLiteral("str:  "));

    // nothing remembered and nothing but blanks selected: the empty text
    press_apply();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(cell_state(*editor->table, row, 12), QStringLiteral("str:"));
}

void TestApplyFirstValue::empty_first_cell_empties_the_selection()
{
    add_rows(3);
    click(0, 5); // a default row's value cell holds the empty text
    click(2, 0, Qt::ShiftModifier);

    // The clicked cell (0, 5) is empty, so the empty text is written over rows 0 to 2, columns 0
    // to 5.
    press_apply();

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column <= 5; ++column)
            QVERIFY2(editor->table->item(row, column)->text().isEmpty() || column == 4,
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
    // emptying a type cell disables its selector, which the coupling then empties too
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:"));
    QVERIFY(!(editor->table->item(1, 4)->flags() & Qt::ItemIsEditable));
}

void TestApplyFirstValue::nothing_selected_keeps_the_remembered_text()
{
    add_rows(2);
    click(1, 1);
    editor->table->clearSelection();

    press_apply();

    // With nothing selected the press only warns, and the remembered text is not used up.
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("warning"));
    QCOMPARE(dialogs::shown().at(0).title, QStringLiteral("Warning"));
    QCOMPARE(dialogs::shown().at(0).text, QStringLiteral("No cells selected to apply values from."));
    QCOMPARE(editor->last_single_selected_value, std::optional<QString>(QStringLiteral("Articulation 2")));
}

void TestApplyFirstValue::search_follows_range_order()
{
    add_rows(4);
    editor->table->item(3, 1)->setText(QStringLiteral(" later "));
    editor->table->item(0, 12)->setText(QStringLiteral("\t"));
    // Row 1 has no item in column 12, so the search passes over it, yet the apply still writes a
    // new item there.
    delete editor->table->takeItem(1, 12);
    editor->table->item(1, 1)->setText(QStringLiteral(" first "));
    // the range made first is searched first, although it lies further right
    editor->table->setRangeSelected(QTableWidgetSelectionRange(0, 12, 1, 12), true);
    editor->table->setRangeSelected(QTableWidgetSelectionRange(3, 1, 3, 1), true);
    editor->table->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
    // Forgetting the remembered text makes the press fall back to searching the selection.
    editor->last_single_selected_value.reset();

    // The search finds only a tab at (0, 12), which counts as blank, and no item at (1, 12), so
    // the second range's " later " wins before " first " is reached; it is written with its spaces
    // kept.
    press_apply();

    QCOMPARE(cell_state(*editor->table, 0, 12), QStringLiteral("str: later "));
    QCOMPARE(cell_state(*editor->table, 1, 12), QStringLiteral("str: later "));
    QCOMPARE(cell_state(*editor->table, 1, 1), QStringLiteral("str: later "));
}

void TestApplyFirstValue::equal_write_keeps_an_integer()
{
    add_rows(3);
    for (int row = 0; row < 3; ++row)
        editor->table->item(row, 3)->setText(QStringLiteral("Controller"));
    editor->table->item(0, 4)->setData(Qt::EditRole, 64);
    editor->table->item(1, 4)->setData(Qt::EditRole, 10);
    editor->table->item(2, 4)->setText(QStringLiteral("64"));
    click(0, 4);
    click(2, 4, Qt::ShiftModifier);
    // The spy starts after the clicks, so it counts only what the apply writes.
    QSignalSpy changes(editor->table, &QTableWidget::itemChanged);
    QVERIFY(changes.isValid());

    press_apply();

    // Row 0 held the integer 64 and the written "64" equals it, so its integer kind is kept.
    QCOMPARE(cell_state(*editor->table, 0, 4), QStringLiteral("int:64"));
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:64"));
    QCOMPARE(cell_state(*editor->table, 2, 4), QStringLiteral("str:64"));
    // only row 1 changed: the equal writes into rows 0 and 2 raised nothing
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<QTableWidgetItem*>()->row(), 1);
}

void TestApplyFirstValue::range_over_a_hidden_column()
{
    add_rows(3);
    // Column 2 is hidden in the starting mode, yet it lies inside the range from column 1 to 3 and
    // is written like the rest.
    QVERIFY(editor->table->isColumnHidden(2));
    editor->table->item(0, 1)->setText(QStringLiteral("Note Off"));
    editor->table->item(1, 4)->setText(QStringLiteral("D3"));
    click(0, 1);
    click(1, 3, Qt::ShiftModifier);

    press_apply();

    for (int row = 0; row < 2; ++row) {
        QCOMPARE(cell_state(*editor->table, row, 2), QStringLiteral("str:Note Off"));
        QCOMPARE(cell_state(*editor->table, row, 3), QStringLiteral("str:Note Off"));
    }
    // the type change put the selector of row 1 back on note 0
    QCOMPARE(cell_state(*editor->table, 1, 4), QStringLiteral("str:C-2"));
    // Row 2 lies outside the range.
    QCOMPARE(cell_state(*editor->table, 2, 2), QStringLiteral("str:"));
}

void TestApplyFirstValue::cells_without_item_get_one()
{
    add_rows(3);
    // Row 1 loses its items in columns 3 to 6, so cell_state would give "none" for those cells
    // before the apply.
    for (int column = 3; column <= 6; ++column)
        delete editor->table->takeItem(1, column);
    editor->table->item(0, 1)->setText(QStringLiteral("Controller"));
    click(0, 1);
    click(2, 6, Qt::ShiftModifier);

    press_apply();

    // row 1 gets its type before its selector: the selector item is new and keeps the text
    for (int column = 1; column <= 6; ++column)
        QCOMPARE(cell_state(*editor->table, 1, column), QStringLiteral("str:Controller"));
    // row 0 already had a selector when its type changed: it was reset to 0, then written
    QCOMPARE(cell_state(*editor->table, 0, 4), QStringLiteral("str:Controller"));
}

QTEST_MAIN(TestApplyFirstValue)
#include "test_apply_first_value.moc"
