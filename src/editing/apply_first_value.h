// Apply First Selected Value: writes the text of the cell a selection began with into every selected cell.
#ifndef VELMORA_EDITING_APPLY_FIRST_VALUE_H
#define VELMORA_EDITING_APPLY_FIRST_VALUE_H

#include <QList>
#include <QString>

#include <optional>

class QTableWidget;
class QTableWidgetSelectionRange;
class QWidget;

namespace velmora::editing {

// Remembers the text of a single selected cell in `last_single_selected_value`, unless exactly Shift or
// exactly Control is held.
void on_selection_changed(QTableWidget& table, std::optional<QString>& last_single_selected_value);

// The button: applies the remembered text (or the first non-blank one) to the selection, then forgets it.
void apply_first_selected_values(QTableWidget& table, QWidget* parent,
                                 std::optional<QString>& last_single_selected_value);

// The first cell text, in range order, that is not blank; nullopt when there is none.
std::optional<QString> find_first_nonempty_value(const QTableWidget& table,
                                                 const QList<QTableWidgetSelectionRange>& ranges);

// Writes `value` as text into every cell of the ranges, in range order, creating items where missing.
void apply_value_to_selected_cells(QTableWidget& table, const QList<QTableWidgetSelectionRange>& ranges,
                                   const QString& value);

} // namespace velmora::editing

#endif
