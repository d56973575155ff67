// Backspace empties every selected cell that has an item; every other key keeps the toolkit's handling.
#include "custom_table_widget.h"

#include "base/busy_cursor.h"
#include "table_item.h"

#include <QKeyEvent>

namespace velmora {

CustomTableWidget::CustomTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setItemPrototype(new TableItem());
}

CustomTableWidget::CustomTableWidget(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    setItemPrototype(new TableItem());
}

void CustomTableWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Backspace) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    // selectedItems() leaves out hidden columns and cells without an item; each write runs the
    // coupling nested, so the list is taken once before the first write.
    const BusyCursor busy;
    const QList<QTableWidgetItem*> items = selectedItems();
    for (QTableWidgetItem* item : items)
        item->setText(QString());
    event->accept();
}

} // namespace velmora
