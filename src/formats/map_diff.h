// What changed between two maps, in a musician's terms: articulations paired across the two maps, then every
// field of each pair compared. Widget-free.
#ifndef VELMORA_FORMATS_MAP_DIFF_H
#define VELMORA_FORMATS_MAP_DIFF_H

#include "formats/map_side.h"

#include <optional>

namespace velmora::formats {

// How a pair of articulations was found: by the number both state, by a name each side holds once, by a name
// that repeats (the k-th of that name in the old map with the k-th in the new: unsure), by the same position.
enum class Pairing { number, name, repeated_name, position };

// One change. `change` is one of: "map name", "root key", "loose switch" (the map itself); "added",
// "removed", "renamed", "moved", "number", "output", "trigger", "channel", "colour", "symbol", "group",
// "flags", "id", "switch id", "other" (an articulation; "other" is what a set holds beyond the map). Rows
// count from 0 and are -1 where that side has none.
struct MapChange {
    QString change;
    int old_row = -1;
    int new_row = -1;
    QString name; // the articulation's name (the new one, else the old one), or the root key
    QString what; // the field that changed where a change has several ("output 2"), else empty
    // the old and the new value as show writes them, empty where that side has none; the texts of "map name",
    // "renamed", "colour", "symbol", "group" and "flags" are the file's own, unquoted (is_text_change)
    QString old_text;
    QString new_text;
    std::optional<Pairing> paired_by;
};

struct DiffOptions {
    bool ignore_order = false; // no "moved" changes
};

// The changes from `old_side` to `new_side`, grouped per articulation in the new map's order (a removed one
// after the articulation that preceded it), the map's own changes first and the loose switches last.
//
// Pairing: first by number where the number occurs once on each side, then by name where the name occurs once
// among the articulations still unpaired on each side, then by a repeated name in order, then by position
// (unless the two state different numbers where numbers are compared).
// Between maps of one format (the same words for colour, symbol, group and flags) every field is compared;
// between formats a number, a channel or a trigger is compared only where both maps state one somewhere, the
// words of one format never, and a set's "ID"s, root keys and what it holds beyond the map only between sets.
// Moves are the fewest that explain the new order (the pairs outside a longest run kept in order). Takes
// O(n log n) in the articulations.
std::vector<MapChange> diff_maps(const MapSide& old_side, const MapSide& new_side, const DiffOptions& options);

// Whether a change's old and new values are a file's texts as they are (names, colours, symbols, groups, flags).
bool is_text_change(const QString& change);

// "number", "name", "repeated name" or "position".
QString pairing_name(Pairing pairing);

} // namespace velmora::formats

#endif
