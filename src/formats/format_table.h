// The one table of map formats: each format's name, file extensions, reader, writer and what it holds. The
// commands look formats up here and know nothing of any format.
#ifndef VELMORA_FORMATS_FORMAT_TABLE_H
#define VELMORA_FORMATS_FORMAT_TABLE_H

#include "formats/map_model.h"

#include <vector>

namespace velmora::formats {

struct MapFormat {
    const char* name;       // what --from and --to take
    QStringList extensions; // without the dot, lower case; the first is what a written file gets
    const char* holds;      // what a file of this format holds, for help texts
    ReadOutcome (*read)(const QByteArray& content);
    WriteOutcome (*write)(const ArticulationMap& map, const WriteOptions& options);
};

const std::vector<MapFormat>& map_formats();

// The format of this name, or nullptr.
const MapFormat* format_named(const QString& name);
// The format of a path's extension (case-insensitive; ".reabank.txt" and ".txt" are banks only with --from),
// or nullptr.
const MapFormat* format_of_path(const QString& path);
// The names of the formats joined with ", ".
QString format_names();

// The articulation set (XML) of a map file's map `position` (from 0): what check, keymap and export read.
// A set is given back as it is. Gives nullopt with the reason.
struct SetInput {
    QByteArray set_bytes;
    QStringList warnings;
    QString refusal;
    int map_count = 0;
};
SetInput set_of_map_file(const QString& path, const QByteArray& content, const MapFormat* format);

} // namespace velmora::formats

#endif
