// Apply First Selected Value: writes the text of the cell a selection began with into every selected cell.
#include "apply_first_value.h"

#include <QTableWidget>

namespace velmora::editing {

void on_selection_changed(QTableWidget& table, std::optional<QString>& last_single_selected_value)
{
    Q_UNUSED(table)
    Q_UNUSED(last_single_selected_value)
}

void apply_first_selected_values(QTableWidget& table, QWidget* parent,
                                 std::optional<QString>& last_single_selected_value)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
    Q_UNUSED(last_single_selected_value)
}

std::optional<QString> find_first_nonempty_value(const QTableWidget& table,
                                                 const QList<QTableWidgetSelectionRange>& ranges)
{
    Q_UNUSED(table)
    Q_UNUSED(ranges)
    return std::nullopt;
}

void apply_value_to_selected_cells(QTableWidget& table, const QList<QTableWidgetSelectionRange>& ranges,
                                   const QString& value)
{
    Q_UNUSED(table)
    Q_UNUSED(ranges)
    Q_UNUSED(value)
}

} // namespace velmora::editing
