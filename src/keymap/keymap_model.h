// What a keyboard map shows of a set: every output event and switch with the key or controller it sits on,
// the conflicts among them, and the keys the map spans. The SVG and HTML writers draw from it.
#ifndef VELMORA_KEYMAP_KEYMAP_MODEL_H
#define VELMORA_KEYMAP_KEYMAP_MODEL_H

#include "plist/plist_value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::keymap {

enum class EventSide { output, switch_event };

// One event of the set: an element of an articulation's "Output", or an element of "Switches". Texts are
// single-line and safe to write into XML (control characters and broken surrogates replaced).
struct MapEvent {
    EventSide side = EventSide::output;
    // an output's articulation; for a switch the first articulation with its "ID" (-1 when none has it)
    int articulation = -1;
    // a switch's position in "Switches"; -1 for an output
    int switch_position = -1;
    // the articulation's name; for a switch the names of every articulation with its "ID", joined by " / "
    QString name;
    QString status;
    // the key under a note status: "MB1" 0-127, a missing "MB1" counting as 0 as the editor shows it;
    // -1 when the event sits on no key (another status, or an "MB1" that is no note)
    int note = -1;
    // "MB1" as the table shows its text; empty when missing
    QString first_byte;
    // an output's "ValueLow"; a switch's range "low-high" (missing bounds 0 and 127), empty when neither is set
    QString value;
    // an output's channel (shown 1-16) where it differs from its articulation's; empty otherwise
    QString channel;
    // a switch's "Mode"
    QString mode;
    bool in_conflict = false;
    // a status the editor does not offer that still names a note status ("Note ON", "NoteOn"): the event is
    // drawn on its key and marked
    bool unknown_status = false;
};

// Events that collide, found by check's own rules (files/set_check.h), so the map marks what check reports
// and nothing else: `rule` is "duplicate-output" (articulations that send exactly the same output events) or
// "switch-conflict" (switches that answer the same incoming event). Check names, for each later item, one
// earlier item it collides with; a conflict is a group of items linked by such pairs, directly or in a chain.
struct MapConflict {
    QString rule;
    std::vector<int> events; // positions in KeymapModel::events
    QString message;
};

struct KeymapModel {
    QString set_name;
    QString file_name;
    int articulation_count = 0;
    int switch_count = 0;
    std::vector<MapEvent> events;
    std::vector<MapConflict> conflicts;
    // articulations that send nothing (no "Output", an empty one, or one without a dictionary): "Name (row N)"
    QStringList without_output;
};

// Builds the map of a set that read_articulation_set accepted (`root` a dictionary whose "Articulations" and
// "Switches" are arrays or missing). Every output event of every articulation counts, not only the first
// one the editor's table shows; elements that are not dictionaries are left out.
KeymapModel build_keymap(const PlistValue& root, const QString& file_name);

enum class RangeMode { used, all };

struct NoteRange {
    int first = 0;
    int last = 127;
};

// The notes the keyboard shows. `all`: 0-127. `used`: the whole octaves from the lowest to the highest note
// an event sits on, at least two (the octave above is added, or below at the top end); C3-B4 when no event
// sits on a key. Always begins on a C.
NoteRange shown_range(const KeymapModel& model, RangeMode mode);

// "1 articulation, 2 switches": the counts of the set, each noun singular or plural.
QString counts_text(const KeymapModel& model);

// Texts from the file are quoted short (plist/short_text.h): a name at most this long, the set's name in the
// title at most TITLE_LENGTH characters. Lists of names, rows or switches show their first LISTED_MOST
// entries (the rows the editor adds, so any set it makes is listed whole) and how many there are in all, so
// nothing a file repeats makes the map grow with rows times names.
inline constexpr int TITLE_LENGTH = 256;
inline constexpr int LISTED_MOST = 128;

// `items` joined by `separator`; past `most` entries, the first `most` and "… (N in all)".
QString listed(const QStringList& items, const QString& separator, int most = LISTED_MOST);

// A name made safe for a one-line label: line breaks and tabs become spaces, other control characters,
// broken surrogates and the two non-characters U+FFFE/U+FFFF become U+FFFD.
QString label_text(const QString& text);

} // namespace velmora::keymap

#endif
