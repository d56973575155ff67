// Helpers for the widget suites: a table cell's value and kind as one comparable text.
#ifndef VELMORA_TESTS_TABLE_TEST_SUPPORT_H
#define VELMORA_TESTS_TABLE_TEST_SUPPORT_H

#include "table/int_text.h"

#include <QStringList>
#include <QTableWidget>

namespace table_test {

// A cell as "none" (no item), "null" (an item without value), "str:<text>" or "int:<number>".
inline QString cell_state(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    if (!item)
        return QStringLiteral("none");
    const QVariant value = item->data(Qt::EditRole);
    if (!value.isValid())
        return QStringLiteral("null");
    return (velmora::is_integer_value(value) ? QStringLiteral("int:") : QStringLiteral("str:")) + value.toString();
}

// Every cell of the table, row by row.
inline QStringList table_state(const QTableWidget& table)
{
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(cell_state(table, row, column));
    return cells;
}

} // namespace table_test

#endif
