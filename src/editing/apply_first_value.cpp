// Apply First Selected Value: remembers the text of the cell a selection began with and writes it into
// every selected cell when the button is pressed.
#include "apply_first_value.h"

#include "base/dialogs.h"
#include "table/table_item.h"

#include <QApplication>
#include <QTableWidget>

namespace velmora::editing {

void on_selection_changed(QTableWidget& table, std::optional<QString>& last_single_selected_value)
{
    // a Shift-click or Control-click (Command on macOS) extends the selection: keep its first cell's text
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier)
        return;
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.size() != 1 || ranges.first().rowCount() * ranges.first().columnCount() != 1)
        return;
    const QTableWidgetItem* item = table.item(ranges.first().topRow(), ranges.first().leftColumn());
    last_single_selected_value = item ? std::optional<QString>(item->text()) : std::nullopt;
}

void apply_first_selected_values(QTableWidget& table, QWidget* parent,
                                 std::optional<QString>& last_single_selected_value)
{
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty()) {
        dialogs::warning(parent, QStringLiteral("Warning"), QStringLiteral("No cells selected to apply values from."));
        return;
    }
    // a remembered empty text is a value of its own and is applied as it is
    const QString value = last_single_selected_value ? *last_single_selected_value
                                                     : find_first_nonempty_value(table, ranges).value_or(QString());
    apply_value_to_selected_cells(table, ranges, value);
    last_single_selected_value.reset();
    table.viewport()->update();
}

std::optional<QString> find_first_nonempty_value(const QTableWidget& table,
                                                 const QList<QTableWidgetSelectionRange>& ranges)
{
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
                const QTableWidgetItem* item = table.item(row, column);
                if (item && !item->text().trimmed().isEmpty())
                    return item->text();
            }
        }
    }
    return std::nullopt;
}

void apply_value_to_selected_cells(QTableWidget& table, const QList<QTableWidgetSelectionRange>& ranges,
                                   const QString& value)
{
    // a cell in several ranges is written once per range; the second write is equal and raises nothing
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
                if (!table.item(row, column))
                    table.setItem(row, column, new TableItem());
                // an equal write (the text 64 over the integer 64) keeps the held value and raises nothing
                table.item(row, column)->setText(value);
            }
        }
    }
}

} // namespace velmora::editing
