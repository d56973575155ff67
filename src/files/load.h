// Loading an articulation set into the table.
#ifndef VELMORA_FILES_LOAD_H
#define VELMORA_FILES_LOAD_H

#include <QString>

#include <optional>

class QTableWidget;
class QWidget;

namespace velmora::files {

// The whole load: asks for a file, reads it and fills the table, writing the console trace. Gives the
// chosen path on success; on cancel or failure (its box shown) gives nullopt and leaves the table as it was.
std::optional<QString> load_from_plist(QTableWidget& table, QWidget* parent);

} // namespace velmora::files

#endif
