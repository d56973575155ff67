// Batch Increase: numbers a one-column run of cells from its top cell downwards. Every refusal happens
// before the first cell is written.
#include "batch_increase.h"

#include "base/console.h"
#include "base/dialogs.h"
#include "editing/number_step.h"
#include "table/int_text.h"
#include "table/selector_coupling.h"
#include "table/table_item.h"

#include <QTableWidget>

namespace velmora::editing {

namespace {

// A cell value as the note step's trace shows it: a text unchanged, an integer in decimal, "None".
QString traced_value(const QVariant& value)
{
    return value.isValid() ? value.toString() : QStringLiteral("None");
}

void trace_start_item(const QTableWidgetItem* item, int row, int column)
{
    if (!item) {
        console_line(QStringLiteral("Debug: start_item = None"));
        return;
    }
    console_line(QStringLiteral("Debug: start_item = QTableWidgetItem(row %1, column %2)").arg(row).arg(column));
    console_line(QStringLiteral("Debug: start_item.text() = ") + item->text());
    console_line(QStringLiteral("Debug: start_item.data(Qt.EditRole) = ") + traced_value(item->data(Qt::EditRole)));
    console_line(QStringLiteral("Debug: start_item.data(Qt.DisplayRole) = ") +
                 traced_value(item->data(Qt::DisplayRole)));
}

} // namespace

void batch_edit(QTableWidget& table, QWidget* parent)
{
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty()) {
        dialogs::warning(parent, QStringLiteral("Warning"), QStringLiteral("No cells selected for batch editing."));
        return;
    }
    // later ranges are ignored, whatever they cover
    const QTableWidgetSelectionRange& range = ranges.first();
    if (range.leftColumn() != range.rightColumn()) {
        dialogs::warning(parent, QStringLiteral("Warning"),
                         QStringLiteral("Batch editing is only supported for a single column at a time."));
        return;
    }
    const int column = range.leftColumn();
    switch (batch_rule(column)) {
    case BatchRule::unbounded:
    case BatchRule::channel:
    case BatchRule::value:
        batch_edit_integers(table, parent, column, range.topRow(), range.bottomRow());
        break;
    case BatchRule::note:
        batch_edit_notes(table, parent, column, range.topRow(), range.bottomRow());
        break;
    case BatchRule::refused:
        dialogs::warning(parent, QStringLiteral("Warning"),
                         QStringLiteral("Batch editing is not supported for this column."));
        break;
    }
}

void batch_edit_integers(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row)
{
    const QTableWidgetItem* start_item = table.item(start_row, column);
    const std::optional<qint64> start = start_item ? read_int(start_item->text()) : std::nullopt;
    // a start or a result beyond 64 bits is refused like a text that is no number
    const std::optional<QList<qint64>> values =
        start ? counted_run(batch_rule(column), *start, end_row - start_row + 1) : std::nullopt;
    if (!values) {
        dialogs::critical(parent, QStringLiteral("Error"),
                          QStringLiteral("The top cell must contain a valid integer."));
        return;
    }
    for (int row = start_row; row <= end_row; ++row)
        table.setItem(row, column, new TableItem(QString::number(values->at(row - start_row))));
}

void batch_edit_notes(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row)
{
    const QTableWidgetItem* start_item = table.item(start_row, column);
    trace_start_item(start_item, start_row, column);
    const NoteStart start = read_note_start(start_item ? start_item->data(Qt::EditRole) : QVariant());
    if (!start.index) {
        dialogs::critical(parent, QStringLiteral("Error"),
                          QStringLiteral("The top cell must contain a valid note value. Current value: ") +
                              start.shown);
        return;
    }
    for (int row = start_row; row <= end_row; ++row) {
        auto* item = new TableItem();
        item->setData(Qt::EditRole, stepped_note(*start.index, row - start_row));
        // placing the item lets the coupling show it by the row's own type; then refresh once more
        table.setItem(row, column, item);
        coupling::update_display_value(table, row, column);
    }
    table.viewport()->update();
}

} // namespace velmora::editing
