// Saving the table as an XML articulation set.
#ifndef VELMORA_FILES_SAVE_H
#define VELMORA_FILES_SAVE_H

#include <QString>

#include <optional>

class QTableWidget;
class QWidget;

namespace velmora::files {

// The whole save: asks for a path, writes the table, shows the success dialog. Gives the path on success;
// on cancel or failure (its box shown) gives nullopt, and an existing file is left as it was, unless it had to
// be written in place (see base/file_access.h) and the disk failed part-way (it then holds the start). A pipe
// or a device at the path is written into, never replaced.
std::optional<QString> save_to_plist(const QTableWidget& table, QWidget* parent);

} // namespace velmora::files

#endif
