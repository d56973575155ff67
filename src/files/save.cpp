// Saving the table as an XML articulation set.
#include "save.h"

#include <QTableWidget>

namespace velmora::files {

std::optional<QString> save_to_plist(const QTableWidget& table, QWidget* parent)
{
    Q_UNUSED(table)
    Q_UNUSED(parent)
    return std::nullopt;
}

} // namespace velmora::files
