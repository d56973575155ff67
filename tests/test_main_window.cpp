// The main window: start-up state, New Set, "+" and "-", the modes and their columns, Ctrl+D,
// default rows and the table's keys (Backspace clears, typing never starts an edit).
#include "base/build_settings.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace velmora;

// the spies below record the table's itemChanged argument
Q_DECLARE_METATYPE(QTableWidgetItem*)

namespace {

const QString NEW_SET_QUESTION =
    QStringLiteral("This action will clear all current data. This cannot be undone. Are you sure?");

const QList<int> BASIC_COLUMNS = {0, 1, 3, 4, 5, 6, 7, 8};

} // namespace

// Each test gets a newly built PlistEditor with zero rows, with dialogs in test mode and console
// output captured into console_lines. Rows are added only through the "+" button, so every default
// a test checks comes from the editor's own add-row path.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // QSignalSpy can record the table's itemChanged(QTableWidgetItem*) argument only once that
    // pointer type is registered, so this runs once before any test builds a spy.
    void initTestCase();
    // Test mode and console capture are set up before the editor is built, so anything its
    // constructor shows or prints is already recorded and not sent to a real dialog or the
    // terminal.
    void init();
    // Reverses init: the editor is deleted while capture and test mode are still on, then both are
    // switched off, leaving nothing behind for the next test.
    void cleanup();

    void start_up_state();
    void start_up_layout();
    void start_up_buttons_data();
    void start_up_buttons();
    void footer();

    void new_set_data();
    void new_set();
    void add_row_appends_at_the_end();
    void add_row_stops_at_128_rows();
    void remove_row_data();
    void remove_row();
    void remove_row_right_after_start();
    void column_visibility_data();
    void column_visibility();
    void debug_shortcut_twice();
    void default_row_data();
    void default_row();

    void backspace_clears_type_and_selector();
    void backspace_leaves_cells_without_item();
    void backspace_skips_hidden_cells();
    void keys_that_neither_clear_nor_edit_data();
    void keys_that_neither_clear_nor_edit();
    void edit_starts_on_double_click_and_edit_key();

private:
    // Clicks "+" once per row, so each row goes through the same handler as a user's click,
    // including its 128-row limit and the button-enabling rule.
    void add_rows(int count);
    // Adds one index to the selection through the selection model without clearing earlier picks,
    // so calls build up a selection. The selection model takes an index in a hidden column too,
    // which the remove and Backspace tests rely on.
    void select_cell(int row, int column);
    QList<int> shown_columns() const;
    // Needs an item in that column of every row, because it reads item(row, column)->text() with
    // no null check.
    QStringList column_texts(int column) const;
    QList<QPushButton*> row_buttons() const;
    bool editor_open() const;

    // Owned by the test: created in init, deleted and reset to null in cleanup.
    PlistEditor* editor = nullptr;
    // Cleared in init and by tests just before the action whose output they compare, so the list
    // holds only that action's lines.
    QStringList console_lines;
};

void TestMainWindow::initTestCase()
{
    qRegisterMetaType<QTableWidgetItem*>();
}

void TestMainWindow::init()
{
    dialogs::enable_test_mode();
    console_lines.clear();
    set_console_capture(&console_lines);
    editor = new PlistEditor();
}

void TestMainWindow::cleanup()
{
    delete editor;
    editor = nullptr;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

void TestMainWindow::add_rows(int count)
{
    for (int i = 0; i < count; ++i)
        editor->add_row_button->click();
}

void TestMainWindow::select_cell(int row, int column)
{
    editor->table->selectionModel()->select(editor->table->model()->index(row, column), QItemSelectionModel::Select);
}

QList<int> TestMainWindow::shown_columns() const
{
    QList<int> columns;
    for (int column = 0; column < editor->table->columnCount(); ++column)
        if (!editor->table->isColumnHidden(column))
            columns << column;
    return columns;
}

QStringList TestMainWindow::column_texts(int column) const
{
    QStringList texts;
    for (int row = 0; row < editor->table->rowCount(); ++row)
        texts << editor->table->item(row, column)->text();
    return texts;
}

// The four buttons that need rows.
QList<QPushButton*> TestMainWindow::row_buttons() const
{
    // The tests expect these four to be disabled exactly when a "-" click leaves the table empty,
    // and enabled again once a row exists.
    return {editor->save_button, editor->remove_row_button, editor->batch_button, editor->apply_first_button};
}

// A closed editor is hidden at once and deleted later, so only a visible one counts.
bool TestMainWindow::editor_open() const
{
    // Searches the viewport's children because that is where the table creates its cell editors. A
    // line edit found there means an edit was started.
    const QList<QLineEdit*> editors = editor->table->viewport()->findChildren<QLineEdit*>();
    return std::any_of(editors.begin(), editors.end(),
                       [](const QLineEdit* line_edit) { return line_edit->isVisible(); });
}

void TestMainWindow::start_up_state()
{
    // A new editor has no file, so the title ends in "Untitled"; new_set expects the same title
    // after clearing.
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    QCOMPARE(editor->geometry(), QRect(100, 100, 1200, 600));
    QVERIFY(editor->file_name.isEmpty());
    // There is no remembered single-selected value until a selection sets one.
    QVERIFY(!editor->last_single_selected_value.has_value());
    QVERIFY(!editor->advanced_mode);
    QVERIFY(!editor->debug_mode);

    QCOMPARE(editor->table->rowCount(), 0);
    // Fifteen columns, always present. Modes and debug only hide or show them, so the column
    // indexes used in every test below stay fixed.
    QCOMPARE(editor->table->columnCount(), 15);
    QStringList headers;
    for (int column = 0; column < editor->table->columnCount(); ++column)
        headers << editor->table->horizontalHeaderItem(column)->text();
    // Maps each index to its header: 2 is Art CH, 9 to 11 the switch mode and range, 12 Art
    // Symbol, 13 and 14 the two IDs. BASIC_COLUMNS leaves out 2 and 9 to 14.
    QCOMPARE(headers, QStringList({"Art ID", "Art Name", "Art CH", "Out Type", "Out Selector", "Out Value",
                                   "Out Midi CH", "Switch Type", "Switch Selector", "Switch Mode", "Switch ValueStart",
                                   "Switch ValueEnd", "Art Symbol", "ID", "Switch ID"}));
    QCOMPARE(shown_columns(), BASIC_COLUMNS);

    // Copy and Paste use the platform's standard key sequences, not fixed keys.
    QCOMPARE(editor->copy_shortcut->key(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(editor->paste_shortcut->key(), QKeySequence(QKeySequence::Paste));
    QCOMPARE(editor->debug_shortcut->key(), QKeySequence(QStringLiteral("Ctrl+D")));
    // Window context makes each shortcut fire while focus is anywhere inside the editor window,
    // the table included.
    for (const QShortcut* shortcut : {editor->copy_shortcut, editor->paste_shortcut, editor->debug_shortcut})
        QCOMPARE(shortcut->context(), Qt::WindowShortcut);

    // a central widget and nothing else
    QVERIFY(!editor->findChild<QMenuBar*>());
    QVERIFY(!editor->findChild<QStatusBar*>());
    QVERIFY(!editor->findChild<QToolBar*>());
}

// Pins the layout tree the other tests walk by index: a vertical main layout holding content, a
// sunken horizontal line and the footer label, with content holding the button row above the
// table.
void TestMainWindow::start_up_layout()
{
    auto* main_layout = qobject_cast<QVBoxLayout*>(editor->centralWidget()->layout());
    QVERIFY(main_layout);
    QCOMPARE(main_layout->count(), 3);
    auto* content = qobject_cast<QVBoxLayout*>(main_layout->itemAt(0)->layout());
    QVERIFY(content);
    QCOMPARE(content->count(), 2);
    QVERIFY(qobject_cast<QHBoxLayout*>(content->itemAt(0)->layout()));
    QCOMPARE(content->itemAt(1)->widget(), editor->table);
    auto* line = qobject_cast<QFrame*>(main_layout->itemAt(1)->widget());
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    QVERIFY(qobject_cast<QLabel*>(main_layout->itemAt(2)->widget()));
}

// place is the button's index in the button row, so this data also pins the buttons' left-to-right
// order.
void TestMainWindow::start_up_buttons_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 New Set") << 0 << "New Set";
    QTest::newRow("2 Load") << 1 << "Load Articulation set";
    QTest::newRow("3 Save") << 2 << "Save Articulation set";
    QTest::newRow("4 +") << 3 << "+";
    QTest::newRow("5 -") << 4 << "-";
    QTest::newRow("6 Batch Increase") << 5 << "Batch Increase";
    QTest::newRow("7 Apply First Selected Value") << 6 << "Apply First Selected Value";
    QTest::newRow("8 mode") << 7 << "Switch to Advanced Mode";
}

void TestMainWindow::start_up_buttons()
{
    QFETCH(int, place);
    QFETCH(QString, text);

    // Listed in the same order as the places in the data, so fields.at(place) is the member
    // expected at that layout index.
    const QList<QPushButton*> fields = {editor->new_set_button,     editor->load_button,       editor->save_button,
                                        editor->add_row_button,     editor->remove_row_button, editor->batch_button,
                                        editor->apply_first_button, editor->mode_button};
    auto* content = editor->centralWidget()->layout()->itemAt(0)->layout();
    auto* button_row = qobject_cast<QHBoxLayout*>(content->itemAt(0)->layout());
    QVERIFY(button_row);
    // eight buttons, then a stretch that keeps them at the left
    QCOMPARE(button_row->count(), 9);
    // Index 8 is the spacer after the eight buttons. Its stretch of 1 takes the spare width.
    QVERIFY(button_row->itemAt(8)->spacerItem());
    QCOMPARE(button_row->stretch(8), 1);

    auto* button = qobject_cast<QPushButton*>(button_row->itemAt(place)->widget());
    QCOMPARE(button, fields.at(place));
    QCOMPARE(button->text(), text);
    // the enabling rule has not run yet: every button starts enabled
    QVERIFY(button->isEnabled());
}

void TestMainWindow::footer()
{
    auto* label = qobject_cast<QLabel*>(editor->centralWidget()->layout()->itemAt(2)->widget());
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::RichText);
    // Links open in the system browser directly from the label, with no handler of the editor's
    // own.
    QVERIFY(label->openExternalLinks());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->contentsMargins(), QMargins(5, 5, 5, 5));

    // Both addresses come from build settings, so the test follows whatever values the build
    // defines.
    const QString site = QStringLiteral(VELMORA_OWNER_SITE);
    const QString donation = QStringLiteral(VELMORA_DONATION_URL);
    QTextDocument document;
    // Parsing the label's HTML into a document lets the test compare the visible text and the
    // links separately from the markup.
    document.setHtml(label->text());
    // The separator is three non-breaking spaces, a bar and three more. toRawText keeps them as
    // U+00A0, so plain spaces would not match.
    const QString nbsp3 = QString(3, QChar::Nbsp);
    QCOMPARE(document.toRawText(), QStringLiteral(VELMORA_OWNER_LINE) + ". Visit: " + site + " " + nbsp3 + "|" + nbsp3 +
                                       " Buy me a coffee: " + donation);

    // two links, each showing its own address
    QStringList hrefs;
    QStringList shown;
    // Walks every text fragment of every block and keeps the ones formatted as anchors, in
    // document order: the site first, then the donation link.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isAnchor()) {
                hrefs << fragment.fragment().charFormat().anchorHref();
                shown << fragment.fragment().text();
            }
    QCOMPARE(hrefs, QStringList({site, donation}));
    QCOMPARE(shown, hrefs);
}

void TestMainWindow::new_set_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("debug");
    // 0: no preset answer, which is how Escape (or closing the box) comes back
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");

    // StandardButton values are stored as int because the data column is int. Zero stands for no
    // preset answer.
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // An empty table needs no confirmation and is still reset. With rows, only Yes clears; No and
    // Escape keep everything, in basic as well as advanced-with-debug mode.
    QTest::newRow("empty table asks nothing") << 0 << false << false << 0 << false << true;
    QTest::newRow("rows, answered Yes") << 3 << false << false << yes << true << true;
    QTest::newRow("rows, answered No") << 3 << false << false << no << true << false;
    QTest::newRow("rows, Escape") << 3 << false << false << 0 << true << false;
    QTest::newRow("advanced and debug, answered Yes") << 3 << true << true << yes << true << true;
    QTest::newRow("advanced and debug, answered No") << 3 << true << true << no << true << false;
    QTest::newRow("advanced and debug, Escape") << 3 << true << true << 0 << true << false;
    QTest::newRow("empty table in advanced and debug mode") << 0 << true << true << 0 << false << true;
}

void TestMainWindow::new_set()
{
    QFETCH(int, rows);
    QFETCH(bool, advanced);
    QFETCH(bool, debug);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);

    add_rows(rows);
    // Editing a cell lets the test tell a kept table from one rebuilt with defaults, whose row 0
    // name is "Articulation 1".
    if (rows > 0)
        editor->table->item(0, 1)->setText(QStringLiteral("Edited"));
    // A file name and matching title are set first, so a reset shows as an empty file name and the
    // "Untitled" title.
    editor->file_name = QStringLiteral("/sets/strings.plist");
    editor->set_title_from_path(editor->file_name);
    if (advanced)
        editor->mode_button->click();
    if (debug)
        editor->toggle_debug_mode();
    if (answer != 0)
        dialogs::preset_answer(static_cast<QMessageBox::StandardButton>(answer));
    // Only dialogs shown from here on are counted, so the assertions see just what the New Set
    // click showed.
    dialogs::clear_shown();

    editor->new_set_button->click();

    if (asked) {
        QCOMPARE(dialogs::shown().size(), 1);
        QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("question"));
        QCOMPARE(dialogs::shown().at(0).title, QStringLiteral("Warning"));
        QCOMPARE(dialogs::shown().at(0).text, NEW_SET_QUESTION);
    } else {
        QVERIFY(dialogs::shown().isEmpty());
    }
    // Debug mode survives New Set whether or not the set was cleared. Advanced mode does not: a
    // cleared set is back in basic mode.
    QCOMPARE(editor->debug_mode, debug);
    if (cleared) {
        // Clearing leaves one default row, not an empty table, so the four row buttons end up
        // enabled.
        QCOMPARE(editor->table->rowCount(), 1);
        QCOMPARE(editor->table->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(editor->table->item(0, 1)->text(), QStringLiteral("Articulation 1"));
        QCOMPARE(editor->table->item(0, 4)->text(), QStringLiteral("C-2"));
        QVERIFY(editor->file_name.isEmpty());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
        QVERIFY(!editor->advanced_mode);
        QCOMPARE(editor->mode_button->text(), QStringLiteral("Switch to Advanced Mode"));
        // Columns 13 and 14 stay shown after the reset when debug mode was on, on top of the basic
        // columns.
        QCOMPARE(shown_columns(), debug ? QList<int>({0, 1, 3, 4, 5, 6, 7, 8, 13, 14}) : BASIC_COLUMNS);
        for (const QPushButton* button : row_buttons())
            QVERIFY(button->isEnabled());
    } else {
        QCOMPARE(editor->table->rowCount(), rows);
        QCOMPARE(editor->table->item(0, 1)->text(), QStringLiteral("Edited"));
        QCOMPARE(editor->file_name, QStringLiteral("/sets/strings.plist"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - strings.plist"));
        QCOMPARE(editor->advanced_mode, advanced);
        QCOMPARE(editor->mode_button->text(),
                 advanced ? QStringLiteral("Switch to Basic Mode") : QStringLiteral("Switch to Advanced Mode"));
    }
}

void TestMainWindow::add_row_appends_at_the_end()
{
    add_rows(3);
    // A selected row does not choose where "+" inserts: the fourth row still lands at the end, and
    // Art IDs read 1 to 4.
    editor->table->selectRow(1);
    add_rows(1);
    QCOMPARE(column_texts(0), QStringList({"1", "2", "3", "4"}));

    // a new row takes the defaults of its index, even where that repeats an existing row's identifiers
    editor->table->clearSelection();
    // Removing index 1 (ID 1002) leaves 1001, 1003 and 1004. The next row gets index 3 and
    // defaults of 1001 + 3 = 1004, repeating the last row's IDs.
    select_cell(1, 0);
    editor->remove_row_button->click();
    add_rows(1);
    QCOMPARE(column_texts(13), QStringList({"1001", "1003", "1004", "1004"}));
    QCOMPARE(column_texts(14), QStringList({"1001", "1003", "1004", "1004"}));
}

// 128 rows is the limit. The 129th click leaves the table as it is, shows one warning whose text
// names 128, and prints nothing.
void TestMainWindow::add_row_stops_at_128_rows()
{
    add_rows(128);
    QCOMPARE(editor->table->rowCount(), 128);
    QVERIFY(dialogs::shown().isEmpty());
    // Cleared so the console check covers only the refused click; the 128 accepted clicks printed
    // their own lines.
    console_lines.clear();

    add_rows(1);
    QCOMPARE(editor->table->rowCount(), 128);
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("warning"));
    QCOMPARE(dialogs::shown().at(0).title, QStringLiteral("Warning"));
    QVERIFY(dialogs::shown().at(0).text.contains(QStringLiteral("128")));
    QVERIFY(console_lines.isEmpty());
    // Row 127 still holds its default selector G8, so the refused click did not touch the last
    // row.
    QCOMPARE(editor->table->item(127, 4)->text(), QStringLiteral("G8"));
}

void TestMainWindow::remove_row_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // QPoint(row, column)
    QTest::addColumn<int>("whole_column");    // -1: none
    // When true, the cells are picked in advanced mode and the editor goes back to basic before
    // "-", so a cell of hidden column 9 stays selected.
    QTest::addColumn<bool>("select_in_advanced_mode");
    QTest::addColumn<QStringList>("remaining");

    const QList<QPoint> none;
    // Column 0 holds Art ID, index + 1 by default. Removing indexes 2 and 5 drops IDs 3 and 6,
    // leaving 1, 2, 4, 5, 7, 8.
    QTest::newRow("rows 2 and 5 selected")
        << QList<QPoint>{{2, 1}, {5, 3}} << -1 << false << QStringList{"1", "2", "4", "5", "7", "8"};
    QTest::newRow("two cells of one row remove it once")
        << QList<QPoint>{{4, 0}, {4, 6}} << -1 << false << QStringList{"1", "2", "3", "4", "6", "7", "8"};
    // A whole selected column covers every row, so all eight go and the row buttons become
    // disabled.
    QTest::newRow("whole column selected") << none << 1 << false << QStringList{};
    QTest::newRow("nothing selected removes the last row")
        << none << -1 << false << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    // A selection made only of hidden cells counts as no selection, so the last row (ID 8) is
    // removed, as with nothing selected.
    QTest::newRow("cell of column 9 hidden by basic mode removes the last row")
        << QList<QPoint>{{2, 9}} << -1 << true << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    // Only the shown cell (5, 1) counts, so ID 6 alone is removed, not row 2.
    QTest::newRow("hidden cell ignored beside a shown one")
        << QList<QPoint>{{2, 9}, {5, 1}} << -1 << true << QStringList{"1", "2", "3", "4", "5", "7", "8"};
}

void TestMainWindow::remove_row()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(int, whole_column);
    QFETCH(bool, select_in_advanced_mode);
    QFETCH(QStringList, remaining);

    add_rows(8);
    // Cleared so the selection holds only the cells the data names.
    editor->table->clearSelection();
    if (select_in_advanced_mode)
        editor->mode_button->click();
    if (whole_column >= 0)
        editor->table->selectColumn(whole_column);
    for (const QPoint& cell : cells)
        select_cell(cell.x(), cell.y());
    if (select_in_advanced_mode)
        editor->mode_button->click();
    // Both remove variants must run in basic mode, or the hidden-cell rows would not test hiding.
    QVERIFY(!editor->advanced_mode);

    editor->remove_row_button->click();
    QCOMPARE(editor->table->rowCount(), remaining.size());
    QCOMPARE(column_texts(0), remaining);
    // After any removal, the four row buttons are enabled exactly when rows remain.
    for (const QPushButton* button : row_buttons())
        QCOMPARE(button->isEnabled(), !remaining.isEmpty());
}

// On a fresh editor, "-" removes nothing from the empty table but still runs the enabling rule.
// Only the four row buttons become disabled, unlike start-up, where every button is enabled.
void TestMainWindow::remove_row_right_after_start()
{
    editor->remove_row_button->click();
    QCOMPARE(editor->table->rowCount(), 0);
    for (const QPushButton* button : row_buttons())
        QVERIFY(!button->isEnabled());
    for (const QPushButton* button :
         {editor->new_set_button, editor->load_button, editor->add_row_button, editor->mode_button})
        QVERIFY(button->isEnabled());

    // the first row enables them again
    add_rows(1);
    for (const QPushButton* button : row_buttons())
        QVERIFY(button->isEnabled());
}

void TestMainWindow::column_visibility_data()
{
    // Each mode click flips basic and advanced, and each debug toggle flips columns 13 and 14, so
    // two of each bring back the starting state.
    QTest::addColumn<int>("mode_clicks");
    QTest::addColumn<int>("debug_toggles");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QString>("mode_text");

    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    QTest::newRow("basic") << 0 << 0 << BASIC_COLUMNS << "Switch to Advanced Mode";
    // all.mid(0, 13) is columns 0 to 12: advanced mode shows everything but the two ID columns.
    QTest::newRow("advanced") << 1 << 0 << all.mid(0, 13) << "Switch to Basic Mode";
    QTest::newRow("basic with debug") << 0 << 1 << QList<int>{0, 1, 3, 4, 5, 6, 7, 8, 13, 14}
                                      << "Switch to Advanced Mode";
    QTest::newRow("advanced with debug") << 1 << 1 << all << "Switch to Basic Mode";
    QTest::newRow("both switched on and off again") << 2 << 2 << BASIC_COLUMNS << "Switch to Advanced Mode";
}

void TestMainWindow::column_visibility()
{
    QFETCH(int, mode_clicks);
    QFETCH(int, debug_toggles);
    QFETCH(QList<int>, shown);
    QFETCH(QString, mode_text);

    add_rows(1);
    // Column 12 is hidden in basic mode. Its text is set here and read back afterwards to show
    // that hiding keeps the cell's content.
    editor->table->item(0, 12)->setText(QStringLiteral("sym"));
    for (int i = 0; i < mode_clicks; ++i)
        editor->mode_button->click();
    for (int i = 0; i < debug_toggles; ++i)
        editor->toggle_debug_mode();
    QCOMPARE(shown_columns(), shown);
    QCOMPARE(editor->mode_button->text(), mode_text);
    // hiding changes what is shown, never what the cells hold
    QCOMPARE(editor->table->item(0, 12)->text(), QStringLiteral("sym"));
    // 1001 is row 0's default ID, set by "+" and untouched by hiding column 13.
    QCOMPARE(editor->table->item(0, 13)->text(), QStringLiteral("1001"));
}

void TestMainWindow::debug_shortcut_twice()
{
    // The window is shown and made active first, because a window-context shortcut fires only in
    // the active window.
    editor->show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));

    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    // Each toggle prints one line saying the new state, and turning debug on shows columns 13 and
    // 14.
    QCOMPARE(console_lines, QStringList({"Debug mode enabled"}));
    QVERIFY(editor->debug_mode);
    QVERIFY(!editor->table->isColumnHidden(13));
    QVERIFY(!editor->table->isColumnHidden(14));

    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(console_lines, QStringList({"Debug mode enabled", "Debug mode disabled"}));
    QVERIFY(!editor->debug_mode);
    QCOMPARE(shown_columns(), BASIC_COLUMNS);
}

// The selector follows the row index as a note name, C-2 for 0, F-2 for 5, G8 for 127. Art ID is
// index + 1, and both IDs are 1001 + index.
void TestMainWindow::default_row_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("row 0") << 0 << QStringList{"1", "Articulation 1", "",    "Note On", "C-2", "",
                                               "",  "Note On",        "C-2", "",        "",    "",
                                               "",  "1001",           "1001"};
    QTest::newRow("row 5") << 5 << QStringList{"6", "Articulation 6", "",    "Note On", "F-2", "",
                                               "",  "Note On",        "F-2", "",        "",    "",
                                               "",  "1006",           "1006"};
    QTest::newRow("row 127")
        << 127
        << QStringList{"128", "Articulation 128", "", "Note On", "G8", "", "", "Note On", "G8", "", "", "", "", "1128",
                       "1128"};
}

void TestMainWindow::default_row()
{
    QFETCH(int, row);
    QFETCH(QStringList, texts);

    // Adds the rows before the one under test, then clears the console so only the new row's lines
    // are compared.
    add_rows(row);
    console_lines.clear();
    add_rows(1);
    QCOMPARE(editor->table->rowCount(), row + 1);
    for (int column = 0; column < 15; ++column) {
        const QTableWidgetItem* item = editor->table->item(row, column);
        QVERIFY2(item, qPrintable(QStringLiteral("column %1 has no item").arg(column)));
        QCOMPARE(item->text(), texts.at(column));
        // even the empty cells hold a text, not "no value"
        QCOMPARE(item->data(Qt::EditRole).userType(), int(QMetaType::QString));
    }
    const QString name = texts.at(4);
    // Adding a row prints exactly two lines, one for each selector column (4 and 8), naming the
    // row index and the selector's text.
    QCOMPARE(console_lines,
             QStringList({QStringLiteral("Display value unchanged for row %1, column 4: %2").arg(row).arg(name),
                          QStringLiteral("Display value unchanged for row %1, column 8: %2").arg(row).arg(name)}));
}

void TestMainWindow::backspace_clears_type_and_selector()
{
    add_rows(2);
    // Both cells of the output pair (type and selector) in row 1 are selected, so Backspace clears
    // the pair together.
    select_cell(1, 3);
    select_cell(1, 4);
    QTest::keyClick(editor->table, Qt::Key_Backspace);

    QCOMPARE(editor->table->item(1, 3)->text(), QString());
    QCOMPARE(editor->table->item(1, 4)->text(), QString());
    // Once cleared, the selector cell is made read-only.
    QVERIFY(!editor->table->item(1, 4)->flags().testFlag(Qt::ItemIsEditable));
    // the switch pair and the other row are left alone
    QCOMPARE(editor->table->item(1, 7)->text(), QStringLiteral("Note On"));
    // C#-2 is row 1's default switch selector (index 1); the switch pair keeps it.
    QCOMPARE(editor->table->item(1, 8)->text(), QStringLiteral("C#-2"));
    QCOMPARE(editor->table->item(0, 3)->text(), QStringLiteral("Note On"));
}

void TestMainWindow::backspace_leaves_cells_without_item()
{
    add_rows(1);
    // insertRow on the widget directly adds a row with no items, which "+" never does.
    editor->table->insertRow(1);
    select_cell(1, 0);
    select_cell(1, 4);
    select_cell(0, 1);
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    QTest::keyClick(editor->table, Qt::Key_Backspace);

    QCOMPARE(editor->table->item(1, 0), nullptr);
    QCOMPARE(editor->table->item(1, 4), nullptr);
    QCOMPARE(editor->table->item(0, 1)->text(), QString());
    // Exactly one itemChanged, for (0, 1): Backspace creates no items in the empty row's selected
    // cells.
    QCOMPARE(spy.count(), 1);
}

void TestMainWindow::backspace_skips_hidden_cells()
{
    add_rows(2);
    for (int row = 0; row < 2; ++row) {
        // Hidden columns 9 and 12 get text so the test can show Backspace leaves them alone.
        editor->table->item(row, 9)->setText(QStringLiteral("Toggle"));
        editor->table->item(row, 12)->setText(QStringLiteral("sym"));
    }

    // a whole row in basic mode: only the shown cells are cleared
    editor->table->selectRow(0);
    QTest::keyClick(editor->table, Qt::Key_Backspace);
    for (int column : BASIC_COLUMNS)
        QCOMPARE(editor->table->item(0, column)->text(), QString());
    QCOMPARE(editor->table->item(0, 9)->text(), QStringLiteral("Toggle"));
    QCOMPARE(editor->table->item(0, 12)->text(), QStringLiteral("sym"));
    QCOMPARE(editor->table->item(0, 13)->text(), QStringLiteral("1001"));
    QCOMPARE(editor->table->item(0, 14)->text(), QStringLiteral("1001"));

    // a cell selected in advanced mode and then hidden is not cleared
    editor->table->clearSelection();
    // Picks (1, 12) while column 12 is shown, then hides it again, so the only selected cell is
    // hidden.
    editor->mode_button->click();
    select_cell(1, 12);
    editor->mode_button->click();
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    QTest::keyClick(editor->table, Qt::Key_Backspace);
    // No signal at all: a selection made only of hidden cells clears nothing.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(editor->table->item(1, 12)->text(), QStringLiteral("sym"));
}

void TestMainWindow::keys_that_neither_clear_nor_edit_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Delete clears nothing") << int(Qt::Key_Delete);
    QTest::newRow("typing a letter opens no editor") << int(Qt::Key_X);
    QTest::newRow("typing a digit opens no editor") << int(Qt::Key_7);
}

void TestMainWindow::keys_that_neither_clear_nor_edit()
{
    QFETCH(int, key);

    add_rows(2);
    // The window must be exposed for key clicks to reach the table and for an opened editor to
    // count as visible.
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->table->setFocus();
    // With (1, 1) current, any key that started an edit would open the editor in that cell.
    editor->table->setCurrentCell(1, 1);
    QSignalSpy spy(editor->table, &QTableWidget::itemChanged);
    QTest::keyClick(editor->table, static_cast<Qt::Key>(key));
    QVERIFY(!editor_open());
    QCOMPARE(spy.count(), 0);
    // Articulation 2 is row 1's default name, so the key left the cell unchanged.
    QCOMPARE(editor->table->item(1, 1)->text(), QStringLiteral("Articulation 2"));
}

void TestMainWindow::edit_starts_on_double_click_and_edit_key()
{
    add_rows(2);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->table->setFocus();
    editor->table->setCurrentCell(1, 1);
    // F2 is the platform's edit key, and it still starts an edit.
    QTest::keyClick(editor->table, Qt::Key_F2);
    QVERIFY(editor_open());
    // The focus widget is then the open line edit, so Escape goes to it and cancels the edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!editor_open());

    const QRect cell = editor->table->visualItemRect(editor->table->item(0, 1));
    // a real double click starts with a press and a release on the same cell
    QTest::mouseClick(editor->table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // A single click selects the cell but opens no editor.
    QVERIFY(!editor_open());
    QTest::mouseDClick(editor->table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QVERIFY(editor_open());
}

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
