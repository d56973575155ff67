// Batch Increase: numbers a one-column run of cells from its top cell downwards.
#include "batch_increase.h"

#include <QTableWidget>

namespace velmora::editing {

void batch_edit(QTableWidget& table, QWidget* parent)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
}

void batch_edit_integers(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
    Q_UNUSED(column)
    Q_UNUSED(start_row)
    Q_UNUSED(end_row)
}

void batch_edit_notes(QTableWidget& table, QWidget* parent, int column, int start_row, int end_row)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
    Q_UNUSED(column)
    Q_UNUSED(start_row)
    Q_UNUSED(end_row)
}

} // namespace velmora::editing
