// The file names of maps written into a folder, one file per map: chosen before anything is written, so every
// map gets its own file and no file already in the folder is replaced. Widget-free.
#ifndef VELMORA_FORMATS_MAP_FILE_NAMES_H
#define VELMORA_FORMATS_MAP_FILE_NAMES_H

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::formats {

// The longest file name, in bytes of UTF-8, that the users' file systems all take.
inline constexpr int MAP_FILE_NAME_MAX_BYTES = 255;

// A file name for each of `map_names` (in order) with `extension`: the name with characters no file system
// takes (`/\:*?"<>|`, control characters) as "_", a leading dot as "_" (no hidden files), white space at the
// ends left out, an empty name as "map N" (N its position from 1), shortened to MAP_FILE_NAME_MAX_BYTES; a
// name taken by an earlier map or by an entry of `taken` (the folder's own entries) gets " (2)", " (3)"...,
// the first free one. Names are compared as the users' file systems compare them: case-insensitively, in
// one Unicode normal form.
QStringList map_file_names(const std::vector<QString>& map_names, const QStringList& taken, const QString& extension);

} // namespace velmora::formats

#endif
