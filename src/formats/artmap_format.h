// Articulation-map lists (JSON, {"ArticulationMaps": [...]}): each entry is a map.
#ifndef VELMORA_FORMATS_ARTMAP_FORMAT_H
#define VELMORA_FORMATS_ARTMAP_FORMAT_H

#include "formats/map_model.h"

#include <QJsonValue>

namespace velmora::formats {

// The maps of an articulation-map list, or the reason it is refused. What the shared fields do not hold is
// kept in the maps' and articulations' extras under the file's own keys (an event's as "event N KEY", a
// key of the list itself as "file KEY"), each value as compact JSON, and only where it differs from what
// the writer writes for a map that says nothing (the colour "ffff0000", group 1 "Main", duration 0, no
// transforms, an event's b4 0, allowTranspose 0, triggerAt 4, chaseMode 2). Data bytes outside 0-127 are read
// clamped, with a warning.
ReadOutcome read_artmap(const QByteArray& content);
// One map as an articulation-map list, with the extras of a map read from one; a map of another format gets
// the values above, and loses with a line what the format cannot hold.
WriteOutcome write_artmap(const ArticulationMap& map, const WriteOptions& options);

// A JSON string literal for `text` in UTF-8: quotes, backslashes and control characters escaped.
QByteArray json_quoted(const QString& text);

// The colour, group list and event settings the writer gives a map that states none.
inline constexpr char ARTMAP_COLOUR[] = "ffff0000";
inline constexpr char ARTMAP_GROUPS[] = R"([{"id":1,"name":"Main"}])";
struct ArtmapSetting {
    const char* key;
    int value;
};
inline constexpr ArtmapSetting ARTMAP_EVENT_SETTINGS[] = {
    {"b4", 0}, {"allowTranspose", 0}, {"triggerAt", 4}, {"chaseMode", 2}};

// A JSON value as compact text ("4", "\"x\"", "[]").
QByteArray json_compact(const QJsonValue& value);

} // namespace velmora::formats

#endif
