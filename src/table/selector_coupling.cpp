// The selector coupling. Every write below raises itemChanged synchronously, so these functions run
// nested inside the writes they make; they end because an equal text is never written again.
#include "selector_coupling.h"

#include "base/console.h"
#include "table/columns.h"
#include "table/int_text.h"
#include "table/midi_vocabulary.h"
#include "table/selector_kind.h"

#include <QTableWidget>

namespace velmora::coupling {

namespace {

std::optional<QString> status_of(const QTableWidget& table, int row, int type_column)
{
    const QTableWidgetItem* type_item = table.item(row, type_column);
    if (!type_item)
        return std::nullopt;
    return type_item->text();
}

// The integer held by `value` when it lies in [0, limit), else -1.
long long integer_below(const QVariant& value, long long limit)
{
    if (!is_integer_value(value))
        return -1;
    if (value.userType() == QMetaType::ULongLong)
        return value.toULongLong() < static_cast<qulonglong>(limit) ? value.toLongLong() : -1;
    const long long number = value.toLongLong();
    return number >= 0 && number < limit ? number : -1;
}

// Makes the selector editable again and resets a value outside [0, limit) to the integer 0.
void enable_selector(QTableWidget& table, QTableWidgetItem* selector, int row, int column, long long limit)
{
    // setting the flags raises itemChanged, which refreshes the shown text before the value is read
    selector->setFlags(selector->flags() | Qt::ItemIsEditable);
    if (integer_below(selector->data(Qt::EditRole), limit) < 0) {
        selector->setData(Qt::EditRole, 0);
        update_display_value(table, row, column);
    }
}

} // namespace

void on_item_changed(QTableWidget& table, QTableWidgetItem* item)
{
    const int column = item->column();
    if (is_type_column(column))
        update_dependent_columns(table, item->row(), column);
    else if (is_selector_column(column))
        update_display_value(table, item->row(), column);
}

void update_dependent_columns(QTableWidget& table, int row, int column)
{
    const int selector_column = selector_column_for(column);
    if (selector_column < 0)
        return;
    const std::optional<QString> status = status_of(table, row, column);
    QTableWidgetItem* selector = table.item(row, selector_column);
    if (!selector)
        return;
    switch (selector_kind(status)) {
    case SelectorKind::note:
        enable_selector(table, selector, row, selector_column, MIDI_NOTE_COUNT);
        break;
    case SelectorKind::integer:
        enable_selector(table, selector, row, selector_column, MIDI_VALUE_MAX + 1);
        break;
    case SelectorKind::disabled:
        selector->setFlags(selector->flags() & ~Qt::ItemIsEditable);
        selector->setData(Qt::EditRole, QVariant());
        selector->setText(QString());
        break;
    }
}

void update_display_value(QTableWidget& table, int row, int column)
{
    QTableWidgetItem* item = table.item(row, column);
    if (!item)
        return;
    const QVariant value = item->data(Qt::EditRole);
    QString display;
    switch (selector_kind(status_of(table, row, type_column_for(column)))) {
    case SelectorKind::note: {
        const long long index = integer_below(value, MIDI_NOTE_COUNT);
        display = index >= 0 ? MIDI_NOTES.at(static_cast<int>(index)) : value.toString();
        break;
    }
    case SelectorKind::integer:
        display = value.toString();
        break;
    case SelectorKind::disabled:
        break;
    }
    if (display != item->text()) {
        item->setText(display);
        console_cell_line(QLatin1String("Display value updated for row "), row, column, display);
    } else {
        console_cell_line(QLatin1String("Display value unchanged for row "), row, column, display);
    }
}

} // namespace velmora::coupling
