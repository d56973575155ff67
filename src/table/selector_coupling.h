// Keeps each row's selector cells consistent with their type cells, writing the console trace.
#ifndef VELMORA_TABLE_SELECTOR_COUPLING_H
#define VELMORA_TABLE_SELECTOR_COUPLING_H

class QTableWidget;
class QTableWidgetItem;

namespace velmora::coupling {

// Handler of the table's itemChanged: a type column re-evaluates its selector, a selector column
// refreshes its shown text, other columns are ignored.
void on_item_changed(QTableWidget& table, QTableWidgetItem* item);

// Re-evaluates the selector of `row` after its type cell in `column` (3 or 7) changed.
void update_dependent_columns(QTableWidget& table, int row, int column);

// Sets the text that the selector cell (row, column) shows from its row's status, and writes one line.
void update_display_value(QTableWidget& table, int row, int column);

} // namespace velmora::coupling

#endif
