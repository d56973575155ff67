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

// The format of this name in any case ("REABANK"), or nullptr.
const MapFormat* format_named(const QString& name);
// The format of a path's extension (case-insensitive; ".reabank.txt" and ".txt" are banks only with --from),
// or nullptr.
const MapFormat* format_of_path(const QString& path);
// The names of the formats joined with ", ".
QString format_names();
// Whether a format is the set's own.
bool is_set_format(const MapFormat& format);

// The most a written file of `format` may hold: what its reader takes back (a set 256 MiB, every other format
// FORMAT_MAX_BYTES).
qint64 written_bytes_limit(const MapFormat& format);

// The least bytes the writer of `format` spends on `map`: what write_map holds against the limit.
qint64 least_written_bytes(const MapFormat& format, const ArticulationMap& map);

// Writes `map` in `format`, bounded: a map whose file would be larger than the format's reader takes (so,
// in proportion to what was read) is refused before anything is made, from the least the writer spends per
// articulation, per output event and per character of a name; a file that still comes out larger is refused
// after. Every command writes maps through here.
WriteOutcome write_map(const MapFormat& format, const ArticulationMap& map, const WriteOptions& options);

// The positions (from 0) of the maps `choice` names: the one map of that name, or the map at that position
// from 1 (a repeated name must be given by its position). An empty choice takes the only map, or with
// `every` all of them. Gives nullopt with `fault`; `no_map` tells a file that holds no map at all, which is
// the file's fault rather than the choice's.
std::optional<std::vector<int>> chosen_maps(const std::vector<ArticulationMap>& maps, const QString& choice, bool every,
                                            QString* fault, bool* no_map = nullptr);

// The articulation set (XML) of one map of a map file: the map `choice` names, or the first (with a warning
// when there are several). A set is given back as it is. `refusal` is the file's fault (not readable, no map),
// `choice_fault` the choice's (no map of that name or position); `not_a_set` a property list without an
// "Articulations" array, read as an empty set. `file_name` names a set made from another format.
struct SetInput {
    QByteArray set_bytes;
    QStringList warnings;
    QString refusal;
    QString choice_fault;
    int map_count = 0;
    bool not_a_set = false;

    bool ok() const { return refusal.isEmpty() && choice_fault.isEmpty(); }
};
SetInput set_of_map_file(const QString& file_name, const QByteArray& content, const MapFormat& format,
                         const QString& choice);

} // namespace velmora::formats

#endif
