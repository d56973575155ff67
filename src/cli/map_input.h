// The one way check, keymap and export read their input: a set as it is, any other map format the table of
// formats knows (by the file's extension) as the set it converts to.
#ifndef VELMORA_CLI_MAP_INPUT_H
#define VELMORA_CLI_MAP_INPUT_H

#include "files/set_check.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::cli {

// The set of `path`: its bytes when it is a set, otherwise the set its first map converts to (a file of
// several maps says so on standard error). Gives nullopt after writing the reason to standard error, with
// `status` EXIT_USAGE for a path that cannot be read and EXIT_FOUND for content that is refused.
std::optional<QByteArray> read_input_as_set(const QString& path, int* status);

// Whether `path` is read as a set: a set's extension, or one no other format claims.
bool is_set_path(const QString& path);

// The check of a file's content: a set by every rule; any other format map by map (row numbers running on
// through the file, each message naming its map where there are several), by the rules about the map itself
// and not those about a set's own keys, which the conversion writes.
SetCheck check_map_content(const QString& path, const QByteArray& content);

} // namespace velmora::cli

#endif
