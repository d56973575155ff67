// One map as diff and show read it: the articulation map, and for a set what the map model leaves out but the
// file holds (its other root keys, the switches no articulation shows). Widget-free.
#ifndef VELMORA_FORMATS_MAP_SIDE_H
#define VELMORA_FORMATS_MAP_SIDE_H

#include "formats/format_table.h"
#include "formats/map_model.h"
#include "plist/plist_value.h"

#include <utility>
#include <vector>

namespace velmora::formats {

struct MapSide {
    ArticulationMap map;
    // a set's root keys other than "Name", "Articulations" and "Switches", sorted, each with its value's text
    std::vector<std::pair<QString, QString>> root_keys;
    // a set's switches that no articulation shows (no articulation has their "ID", or an earlier switch has
    // it), each as the text of its dictionary, in file order
    QStringList loose_switches;
    // for each articulation of a set, what the map leaves out of it, its output events and its switch (keys
    // the editor does not know, a value of a kind the map does not read as it stands), as the text of one
    // dictionary; empty where there is none. Empty for other formats.
    QStringList unread;
    bool is_set = false;
};

// The outcome of reading a file for diff and show: every map of the file in order, or the reason it is refused.
struct SidesRead {
    std::vector<MapSide> sides;
    QStringList warnings;
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
};

// Reads `content` as `format` (a set when `format` is nullptr or the set format): a set with the editor's
// reader and checks, any other format with its reader. A refusal is the reader's reason.
SidesRead read_sides(const QByteArray& content, const MapFormat* format);

// The text of a property-list value on one line: texts quoted as quoted_text quotes them, integers in
// decimal, booleans true/false, reals in their shortest form, dates in ISO form, data as hexadecimal,
// arrays and dictionaries (keys sorted) in brackets; cut short past FORMAT_MAX_TEXT characters.
QString value_text(const PlistValue& value);

// A text from a file in double quotes, `"`, `\` and line breaks escaped (as check's messages quote them),
// cut short past FORMAT_MAX_TEXT characters. Other control characters are left for the caller's output to
// escape.
QString quoted_text(const QString& text);

} // namespace velmora::formats

#endif
