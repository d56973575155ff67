// Saving the table as an XML articulation set.
#ifndef VELMORA_FILES_SAVE_H
#define VELMORA_FILES_SAVE_H

#include <QString>

#include <optional>

class QTableWidget;
class QWidget;

namespace velmora::files {

// The whole save: asks for a path, writes the table, shows the success dialog. Gives the path on success;
// on cancel or failure (its box shown) gives nullopt, and an existing file is left as it was, unless its folder
// takes no new file, so that it is written in place, and the disk fails part-way (it then holds the start).
std::optional<QString> save_to_plist(const QTableWidget& table, QWidget* parent);

} // namespace velmora::files

#endif
