// Batch Increase: numbers a one-column run of cells from its top cell downwards.
#ifndef VELMORA_EDITING_BATCH_INCREASE_H
#define VELMORA_EDITING_BATCH_INCREASE_H

class QTableWidget;
class QWidget;

namespace velmora::editing {

// The whole tool on the table's first selected range; boxes are shown with `parent`.
void batch_edit(QTableWidget& table, QWidget* parent);

// Integer count of a column whose rule (table/columns.h) is unbounded, channel or value, from the top cell
// (start_row) to end_row inclusive.
void batch_edit_integers(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row);

// Note step of a selector column through the 128 notes.
void batch_edit_notes(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row);

} // namespace velmora::editing

#endif
