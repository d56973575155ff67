// The keyboard of a keymap: where each key and each label column lies (white and black keys as on a piano),
// the keys drawn with their marks, tints and conflict hatching, and the marks and colours that the legend and
// the labels share.
#ifndef VELMORA_KEYMAP_KEYMAP_KEYBOARD_H
#define VELMORA_KEYMAP_KEYMAP_KEYBOARD_H

#include "keymap_model.h"
#include "svg_writer.h"

#include <QString>

#include <vector>

namespace velmora::keymap {

inline constexpr double WHITE_KEY_WIDTH = 28;
inline constexpr double WHITE_KEY_HEIGHT = 150;
inline const char* const OUTPUT_COLOUR = "#1f63b4";
inline const char* const SWITCH_COLOUR = "#f08c00";
inline const char* const CONFLICT_COLOUR = "#d0021b";

// Where the keys of `range` lie: white keys side by side from `left`, their tops at `keys_top`; label columns
// one semitone wide each, from the first key.
struct KeyboardGeometry {
    NoteRange range;
    double left = 0;
    double keys_top = 0;

    int white_count() const;
    // the middle of a key: a white key's middle, or a black key's, which lies off the line between its
    // white neighbours as on a piano
    double key_center(int note) const;
    double column_x(int note) const;
    double keys_bottom() const { return keys_top + WHITE_KEY_HEIGHT; }

private:
    int whites_before(int note) const;
};

// For every note 0-127, the positions in KeymapModel::events of the events of one side on that key.
using EventsByNote = std::vector<std::vector<int>>;
EventsByNote events_by_note(const KeymapModel& model, EventSide side);

// The text of one event on its key: the name, then the status when it is not "Note On" (marked "unknown
// status" when the editor does not offer it), a channel that differs from the articulation's ("[ch 3]"), a
// switch's range when it is not 0-127; "! " before a conflict. With `with_value` (several events share the
// key), an output's value too ("[value 100]"), so the events tell apart.
QString event_label(const MapEvent& event, bool with_value = false);

// The hatching of conflicts and the two-colour tint of a key with both outputs and switches, for <defs>.
void write_keyboard_defs(SvgWriter& svg);

// The marks of an output (a circle) and of a switch (a diamond) centred on x, y.
void write_output_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black);
void write_switch_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black);

// Every key of the geometry's range as a group with class "key" and data-note, white keys first.
void write_keys(SvgWriter& svg, const KeymapModel& model, const KeyboardGeometry& geometry, const EventsByNote& outputs,
                const EventsByNote& switches);

} // namespace velmora::keymap

#endif
