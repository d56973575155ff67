// The table's cells and their equality rule.
#include "table_item.h"

#include "table/int_text.h"

#include <QSignalBlocker>
#include <QTableWidget>

namespace velmora {

namespace {

bool is_unsigned_integer(const QVariant& value)
{
    return value.userType() == QMetaType::UInt || value.userType() == QMetaType::ULongLong;
}

// Two integers of any width compare by their numbers; a negative one never equals an unsigned one.
bool same_integer(const QVariant& a, const QVariant& b)
{
    const bool a_unsigned = is_unsigned_integer(a);
    const bool b_unsigned = is_unsigned_integer(b);
    if (a_unsigned && b_unsigned)
        return a.toULongLong() == b.toULongLong();
    if (!a_unsigned && !b_unsigned)
        return a.toLongLong() == b.toLongLong();
    const QVariant& signed_one = a_unsigned ? b : a;
    const QVariant& unsigned_one = a_unsigned ? a : b;
    return signed_one.toLongLong() >= 0 &&
           static_cast<qulonglong>(signed_one.toLongLong()) == unsigned_one.toULongLong();
}

// The text read as an integer of the held one's kind, as the toolkit converts a text: decimal, white space
// around it and a sign allowed.
bool text_equals_integer(const QString& text, const QVariant& held)
{
    bool ok = false;
    if (is_unsigned_integer(held)) {
        const qulonglong number = text.toULongLong(&ok);
        return ok && number == held.toULongLong();
    }
    const qlonglong number = text.toLongLong(&ok);
    return ok && number == held.toLongLong();
}

} // namespace

bool equal_cell_value(const QVariant& held, const QVariant& next)
{
    if (!held.isValid() || !next.isValid())
        return held.isValid() == next.isValid();
    const bool held_text = held.userType() == QMetaType::QString;
    const bool next_text = next.userType() == QMetaType::QString;
    const bool held_integer = is_integer_value(held);
    const bool next_integer = is_integer_value(next);
    if (held_text && next_text)
        return held.toString() == next.toString();
    if (held_integer && next_integer)
        return same_integer(held, next);
    if (held_integer && next_text)
        return text_equals_integer(next.toString(), held);
    if (held_text && next_integer)
        return held.toString() == next.toString();
    return held == next;
}

TableItem::TableItem(const QString& text) : QTableWidgetItem(text) {}

QTableWidgetItem* TableItem::clone() const
{
    return new TableItem(*this);
}

void TableItem::setData(int role, const QVariant& value)
{
    // the shown and the edited value are one value (the toolkit stores both under the display role)
    if (role != Qt::EditRole && role != Qt::DisplayRole) {
        QTableWidgetItem::setData(role, value);
        return;
    }
    const QVariant held = data(Qt::DisplayRole);
    if (equal_cell_value(held, value))
        return;
    if (held == value) {
        // the toolkit would call these equal and keep the held value (Qt 6 reads the text " 24" as the integer
        // 24): clear it first, unseen, so that the write below replaces it and raises one notification
        QTableWidget* table = tableWidget();
        const QSignalBlocker blocker(table ? table->model() : nullptr);
        QTableWidgetItem::setData(role, QVariant());
    }
    QTableWidgetItem::setData(role, value);
}

} // namespace velmora
