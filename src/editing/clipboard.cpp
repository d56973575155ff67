// Copy and paste of table cells through the system clipboard.
#include "clipboard.h"

#include <QTableWidget>

namespace velmora::editing {

void copy_to_clipboard(QTableWidget& table)
{
    Q_UNUSED(table)
}

void copy_paste_handler(QTableWidget& table, const std::function<void()>& add_row)
{
    Q_UNUSED(table)
    Q_UNUSED(add_row)
}

} // namespace velmora::editing
