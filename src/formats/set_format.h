// Articulation sets (XML or binary property lists) as maps: read with the editor's reader, written with its
// writer. A set is one map.
#ifndef VELMORA_FORMATS_SET_FORMAT_H
#define VELMORA_FORMATS_SET_FORMAT_H

#include "formats/map_model.h"
#include "plist/plist_value.h"

namespace velmora::formats {

// A set as a map; a property list without an "Articulations" array is read as an empty map, `not_a_set` set.
ReadOutcome read_set(const QByteArray& content);
WriteOutcome write_set(const ArticulationMap& map, const WriteOptions& options);

// The map a set document holds: every articulation, every output event of each, its paired switch. Warnings
// name what was read with a rule the user should know (a misspelt status, a value that is no integer).
ArticulationMap map_from_set_document(const PlistValue& root, QStringList* warnings);

// The set document of a map: root "Name" the map's name (the file name for a map without one), the
// articulations with all their output events, one switch per trigger. `losses` gets what a set cannot hold.
PlistValue set_document(const ArticulationMap& map, const WriteOptions& options, LossReport* losses);

} // namespace velmora::formats

#endif
