// Loading an articulation set into the table.
#include "load.h"

#include <QTableWidget>

namespace velmora::files {

std::optional<QString> load_from_plist(QTableWidget& table, QWidget* parent)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
    return std::nullopt;
}

} // namespace velmora::files
