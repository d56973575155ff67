// The main window: builds the layout and routes every user action to its subsystem's workers.
#include "plist_editor.h"

#include "base/build_settings.h"
#include "base/busy_cursor.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "editing/apply_first_value.h"
#include "editing/batch_increase.h"
#include "editing/clipboard.h"
#include "files/articulation_set.h"
#include "files/load.h"
#include "files/save.h"
#include "table/columns.h"
#include "table/combo_box_delegate.h"
#include "table/custom_table_widget.h"
#include "table/dependent_combo_box_delegate.h"
#include "table/midi_vocabulary.h"
#include "table/ranged_int_delegate.h"
#include "table/selector_coupling.h"
#include "table/table_item.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// New rows take their selector names from MIDI_NOTES, so "+" stops at this many rows.
constexpr int DEFAULT_ROW_LIMIT = 128;

} // namespace

// Copy and paste are window shortcuts, so Ctrl+C and Ctrl+V reach the clipboard tools in editing::
// from anywhere in the window. Ctrl+D is made last and only toggles the debug columns.
PlistEditor::PlistEditor(QWidget* parent) : QMainWindow(parent)
{
    copy_shortcut = new QShortcut(QKeySequence::Copy, this);
    connect(copy_shortcut, &QShortcut::activated, this, &PlistEditor::copy_to_clipboard);
    paste_shortcut = new QShortcut(QKeySequence::Paste, this);
    connect(paste_shortcut, &QShortcut::activated, this, &PlistEditor::copy_paste_handler);
    init_ui();
    // The same title set_title_from_path gives for an empty path, since a new window holds no
    // file.
    setWindowTitle(QStringLiteral("Velmora - Untitled"));
    debug_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), this);
    connect(debug_shortcut, &QShortcut::activated, this, &PlistEditor::toggle_debug_mode);
}

// Hiding the window on its way out can still commit an open cell editor: the table's signals must not reach
// this object once its own part is destroyed.
PlistEditor::~PlistEditor()
{
    // Removes every connection from the table to this window, both itemChanged and
    // itemSelectionChanged.
    disconnect(table, nullptr, this, nullptr);
}

// Top to bottom: the content (button row above the table), a sunken rule, then the footer.
void PlistEditor::init_ui()
{
    setGeometry(100, 100, 1200, 600);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* main_layout = new QVBoxLayout(central);
    auto* content_layout = new QVBoxLayout();
    auto* button_row = new QHBoxLayout();
    create_buttons(button_row);
    content_layout->addLayout(button_row);
    create_table();
    content_layout->addWidget(table);
    main_layout->addLayout(content_layout);
    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    main_layout->addWidget(line);
    main_layout->addWidget(create_footer());
    // With advanced_mode and debug_mode both false, every advanced and debug column starts hidden.
    update_column_visibility();
}

void PlistEditor::create_buttons(QHBoxLayout* layout)
{
    new_set_button = create_button(QStringLiteral("New Set"), &PlistEditor::new_set);
    load_button = create_button(QStringLiteral("Load Articulation set"), &PlistEditor::load_from_plist);
    save_button = create_button(QStringLiteral("Save Articulation set"), &PlistEditor::save_to_plist);
    add_row_button = create_button(QStringLiteral("+"), &PlistEditor::add_row);
    remove_row_button = create_button(QStringLiteral("-"), &PlistEditor::remove_row);
    batch_button = create_button(QStringLiteral("Batch Increase"), &PlistEditor::batch_edit);
    apply_first_button =
        create_button(QStringLiteral("Apply First Selected Value"), &PlistEditor::apply_first_selected_values);
    mode_button = create_button(QStringLiteral("Switch to Advanced Mode"), &PlistEditor::toggle_mode);
    // The order of this list is the buttons' order from left to right.
    for (QPushButton* button : {new_set_button, load_button, save_button, add_row_button, remove_row_button,
                                batch_button, apply_first_button, mode_button})
        layout->addWidget(button);
    // The stretch takes up spare width, so the buttons stay packed at the left when the window
    // widens.
    layout->addStretch(1);
    // The tips dereference every button pointer, so they are set only after all buttons exist.
    set_button_tips();
}

void PlistEditor::set_button_tips()
{
    new_set_button->setToolTip(QStringLiteral("Start again with one default row (asks first when the table holds "
                                              "rows)"));
    load_button->setToolTip(QStringLiteral("Open an articulation set (XML or binary property list) into the table"));
    save_button->setToolTip(QStringLiteral("Write the whole table as an XML property list under a name you choose"));
    // The limit in the tip comes from DEFAULT_ROW_LIMIT, the same constant add_row checks.
    add_row_button->setToolTip(QStringLiteral("Add a default row at the end of the table; stops at %1 rows, one "
                                              "for each MIDI note")
                                   .arg(DEFAULT_ROW_LIMIT));
    remove_row_button->setToolTip(QStringLiteral("Remove the rows of the selected cells, or the last row when "
                                                 "nothing is selected"));
    batch_button->setToolTip(QStringLiteral("Number the selected column downwards from its top cell"));
    apply_first_button->setToolTip(QStringLiteral("Write the first cell you selected into every selected cell"));
    // the less used columns by their headers, so the tip never disagrees with the table
    QStringList less_used;
    // Each entry of hidden_columns must be a valid index into COLUMN_HEADERS, since QList::at has
    // that precondition.
    for (const int column : hidden_columns)
        less_used.append(COLUMN_HEADERS.at(column));
    mode_button->setToolTip(QStringLiteral("Show or hide the less used columns: ") +
                            less_used.join(QStringLiteral(", ")));
}

// The button is parented to the window, so Qt deletes it with the window. The bool that clicked
// carries is dropped, because the slot takes no arguments.
QPushButton* PlistEditor::create_button(const QString& text, void (PlistEditor::*slot)())
{
    auto* button = new QPushButton(text, this);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

void PlistEditor::create_table()
{
    table = new CustomTableWidget(this);
    table->setColumnCount(COLUMN_COUNT);
    table->setHorizontalHeaderLabels(COLUMN_HEADERS);
    // AnyKeyPressed is left out, so typing on a selected cell does not start editing. Only a
    // double click or the platform's edit key opens an editor.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Keeps last_single_selected_value in step with the selection, for the "Apply First Selected
    // Value" tool.
    connect(table, &QTableWidget::itemSelectionChanged, this, &PlistEditor::on_selection_changed);
    setup_delegates();
    update_column_visibility();
    // connected last: the table has no rows yet, so no change is missed
    connect(table, &QTableWidget::itemChanged, this, &PlistEditor::on_item_changed);
}

// Every delegate is parented to the table and deleted with it. One status delegate serves all type
// columns, and each selector column gets its own dependent combo box. That combo box is told
// through parent_column which type column of the row it depends on.
void PlistEditor::setup_delegates()
{
    status_delegate = new ComboBoxDelegate(table);
    status_delegate->set_items(STATUS_OPTIONS);
    for (int column : TYPE_COLUMNS)
        table->setItemDelegateForColumn(column, status_delegate);

    out_selector_delegate = new DependentComboBoxDelegate(table);
    out_selector_delegate->parent_column = type_column_for(columns::OUT_SELECTOR);
    table->setItemDelegateForColumn(columns::OUT_SELECTOR, out_selector_delegate);

    switch_selector_delegate = new DependentComboBoxDelegate(table);
    switch_selector_delegate->parent_column = type_column_for(columns::SWITCH_SELECTOR);
    table->setItemDelegateForColumn(columns::SWITCH_SELECTOR, switch_selector_delegate);

    switch_mode_delegate = new ComboBoxDelegate(table);
    switch_mode_delegate->set_items(SWITCH_MODE_OPTIONS);
    table->setItemDelegateForColumn(columns::SWITCH_MODE, switch_mode_delegate);

    // Channel cells and value cells each get one shared editor, limited to the MIDI channel range
    // and the MIDI value range respectively.
    midi_channel_delegate = new RangedIntDelegate(MIDI_CHANNEL_MIN, MIDI_CHANNEL_MAX, table);
    for (int column : CHANNEL_COLUMNS)
        table->setItemDelegateForColumn(column, midi_channel_delegate);

    value_delegate = new RangedIntDelegate(MIDI_VALUE_MIN, MIDI_VALUE_MAX, table);
    for (int column : VALUE_COLUMNS)
        table->setItemDelegateForColumn(column, value_delegate);
}

QLabel* PlistEditor::create_footer()
{
    const QString site = QStringLiteral(VELMORA_OWNER_SITE);
    const QString donation = QStringLiteral(VELMORA_DONATION_URL);
    // Rich text collapses runs of ordinary spaces, so no-break spaces keep the visible gap on both
    // sides of the bar.
    const QString separator = QStringLiteral(" \u00a0\u00a0\u00a0|\u00a0\u00a0\u00a0 ");
    // Each link shows its own address as its text, because %1 fills both the href and the label.
    const QString text = QStringLiteral(VELMORA_OWNER_LINE) + QStringLiteral(". Visit: ") +
                         QStringLiteral("<a href=\"%1\">%1</a>").arg(site) + separator +
                         QStringLiteral("Buy me a coffee: ") + QStringLiteral("<a href=\"%1\">%1</a>").arg(donation);
    auto* footer = new QLabel(text, this);
    footer->setTextFormat(Qt::RichText);
    // Clicking a link opens it with the desktop's handler instead of emitting linkActivated to
    // this window.
    footer->setOpenExternalLinks(true);
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(5, 5, 5, 5);
    return footer;
}

void PlistEditor::set_title_from_path(const QString& path)
{
    if (path.isEmpty()) {
        setWindowTitle(QStringLiteral("Velmora - Untitled"));
        return;
    }
    setWindowTitle(QStringLiteral("Velmora - ") + file_name_of(path));
}

// The question comes only when rows exist. Any answer but Yes leaves everything as it was, and the
// box's default is No.
void PlistEditor::new_set()
{
    if (table->rowCount() > 0 &&
        dialogs::ask_yes_no(this, QStringLiteral("Warning"),
                            QStringLiteral("This action will clear all current data. This cannot be undone. "
                                           "Are you sure?")) != QMessageBox::Yes)
        return;
    // After the table is cleared, the file name, the title and basic mode are reset, so the button
    // text and the visible columns agree again. debug_mode is kept.
    table->setRowCount(0);
    file_name.clear();
    set_title_from_path(QString());
    advanced_mode = false;
    mode_button->setText(QStringLiteral("Switch to Advanced Mode"));
    update_column_visibility();
    // Leaves exactly one default row, row 0: ID "1", name "Articulation 1", identifier "1001".
    add_row();
    update_button_states();
}

// row is the count before the insert, so it is the zero-based index of the new row. With 127 rows
// the 128th row is added at index 127. At 128 rows the call only warns, because set_default_values
// reads MIDI_NOTES.at(row).
void PlistEditor::add_row()
{
    const int row = table->rowCount();
    if (row >= DEFAULT_ROW_LIMIT) {
        dialogs::warning(this, QStringLiteral("Warning"),
                         QStringLiteral("New rows can only be added up to row 128: each new row takes its "
                                        "selector note from the 128 MIDI notes."));
        return;
    }
    table->insertRow(row);
    set_default_values(row);
    update_button_states();
}

// With nothing visible selected, the last row goes, and an empty table stays empty. Otherwise
// every row holding a selected visible cell is removed.
void PlistEditor::remove_row()
{
    // the selected cells as the view reports them: cells of hidden columns do not count
    QSet<int> rows;
    // selectedIndexes lists one index per cell, so a row with several selected cells would appear
    // several times. The set keeps each row once.
    for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
        if (!table->isColumnHidden(index.column()) && !table->isRowHidden(index.row()))
            rows.insert(index.row());
    if (rows.isEmpty()) {
        if (table->rowCount() > 0)
            table->removeRow(table->rowCount() - 1);
    } else {
        QList<int> ordered = rows.values();
        // Rows are removed from the bottom up, so each removal leaves the indexes still to be
        // removed unchanged. For rows {2, 5}, removing row 2 first would move row 5 to index 4 and
        // delete the wrong row.
        std::sort(ordered.begin(), ordered.end(), std::greater<int>());
        for (int row : ordered)
            table->removeRow(row);
    }
    update_button_states();
}

void PlistEditor::toggle_mode()
{
    advanced_mode = !advanced_mode;
    // The button names the mode a click switches to, not the mode in force.
    mode_button->setText(
        QStringLiteral("Switch to %1 Mode").arg(advanced_mode ? QStringLiteral("Basic") : QStringLiteral("Advanced")));
    update_column_visibility();
}

void PlistEditor::toggle_debug_mode()
{
    debug_mode = !debug_mode;
    update_column_visibility();
    console_line(QStringLiteral("Debug mode ") + (debug_mode ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

// The two groups are set independently and the debug group second. A column listed in both groups
// follows debug_mode.
void PlistEditor::update_column_visibility()
{
    for (int column : hidden_columns)
        table->setColumnHidden(column, !advanced_mode);
    for (int column : always_hidden_columns)
        table->setColumnHidden(column, !debug_mode);
}

void PlistEditor::update_button_states()
{
    // Save, "-", Batch Increase and Apply need at least one row. New Set, Load, "+" and the mode
    // button are never touched here.
    const bool has_rows = table->rowCount() > 0;
    for (QPushButton* button : {save_button, remove_row_button, batch_button, apply_first_button})
        button->setEnabled(has_rows);
}

// row is zero-based and the shown numbers are one-based. Row 4 gets ID "5", name "Articulation 5",
// ID and SWITCH_ID "1005", and MIDI_NOTES.at(4) in every selector column. row must be below
// MIDI_NOTES' size.
void PlistEditor::set_default_values(int row)
{
    const QString number = QString::number(row + 1);
    const QString identifier = QString::number(1000 + row + 1);
    // every cell gets an item holding a text, the empty ones too
    QStringList values;
    // Starting from one empty text per column lets the loop below make an item for every cell.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        values.append(QString());
    values[columns::ART_ID] = number;
    values[columns::ART_NAME] = QStringLiteral("Articulation ") + number;
    for (int column : TYPE_COLUMNS)
        values[column] = STATUS_OPTIONS.at(0);
    for (int column : SELECTOR_COLUMNS)
        values[column] = MIDI_NOTES.at(row);
    values[columns::ID] = identifier;
    values[columns::SWITCH_ID] = identifier;
    // placed in column order, so each type cell stands before its selector
    for (int column = 0; column < COLUMN_COUNT; ++column)
        table->setItem(row, column, new TableItem(values.at(column)));
}

// These three methods only forward to the selector coupling, which works on the table alone.
void PlistEditor::update_dependent_columns(int row, int column)
{
    coupling::update_dependent_columns(*table, row, column);
}

void PlistEditor::update_display_value(int row, int column)
{
    coupling::update_display_value(*table, row, column);
}

void PlistEditor::on_item_changed(QTableWidgetItem* item)
{
    coupling::on_item_changed(*table, item);
}

void PlistEditor::load_from_plist()
{
    // The wait cursor and the console batch last until the method returns, including the early
    // return.
    BusyCursor busy;
    const std::optional<QString> path = files::load_from_plist(*table, this);
    // With no path returned, the title, file_name and button states stay as they were.
    if (!path)
        return;
    file_name = *path;
    set_title_from_path(*path);
    update_button_states();
}

// The row count does not change here, so unlike a load, the button states are not updated.
void PlistEditor::save_to_plist()
{
    BusyCursor busy;
    const std::optional<QString> path = files::save_to_plist(*table, this);
    if (!path)
        return;
    file_name = *path;
    set_title_from_path(*path);
}

void PlistEditor::batch_edit()
{
    BusyCursor busy;
    editing::batch_edit(*table, this);
}

void PlistEditor::apply_first_selected_values()
{
    BusyCursor busy;
    // The editing code receives the stored value of the last single selection along with the
    // table.
    editing::apply_first_selected_values(*table, this, last_single_selected_value);
}

void PlistEditor::on_selection_changed()
{
    editing::on_selection_changed(*table, last_single_selected_value);
}

void PlistEditor::copy_to_clipboard()
{
    BusyCursor busy;
    editing::copy_to_clipboard(*table);
}

void PlistEditor::copy_paste_handler()
{
    BusyCursor busy;
    // Paste grows the table through add_row, so the 128-row limit and its warning apply to pasted
    // rows too.
    editing::copy_paste_handler(*table, [this] { add_row(); });
}

} // namespace velmora
