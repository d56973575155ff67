// What an expression map holds beyond the shared fields, kept among the map's and the slots' extras so that a
// map written back as an expression map loses nothing: the score visuals, and the settings of each slot's
// action and note changer. The reader keeps only what differs from what the writer writes by itself, so a map
// our writer made carries none.
#ifndef VELMORA_FORMATS_EXPRESSION_MAP_EXTRAS_H
#define VELMORA_FORMATS_EXPRESSION_MAP_EXTRAS_H

#include "formats/map_model.h"

#include <optional>
#include <string_view>

namespace velmora::formats {

// One score visual (a USlotVisuals object): what the score shows for a slot.
struct SlotVisual {
    qint64 display = 1; // "displaytype"
    qint64 type = 1;    // "articulationtype": 1 attribute, 0 direction
    qint64 symbol = 0;
    qint64 group = 0;
    QString text;
    QString description;

    bool operator==(const SlotVisual& other) const;
    bool operator!=(const SlotVisual& other) const { return !(*this == other); }
};

// The key of the visuals among the extras: one entry per visual in order, or one entry "none" for a slot (or a
// map's list of visuals) that holds none.
inline constexpr char VISUALS_KEY[] = "visuals";
inline constexpr char NO_VISUALS[] = "none";

// A visual as its extras value: display 1, type 1, symbol 73, group 0, text "leg", description "Legato".
QString visual_text(const SlotVisual& visual);
// The visual of such a value, or nullopt when the text is not one.
std::optional<SlotVisual> visual_from_text(const QString& text);

// A setting of a slot's action or of its note changer: an int or float element the writer always writes.
struct SlotSetting {
    const char* key;     // its name among the extras
    const char* element; // its name in the file
    bool is_float;
    bool note_changer;
    const char* written; // what the writer writes when the extras hold none; nullptr: the action's channel
};

// In the order the writer writes them: the action's, then the note changer's.
inline constexpr SlotSetting SLOT_SETTINGS[] = {
    {"min velocity", "minVelocity", false, false, "0"},
    {"max velocity", "maxVelocity", false, false, "127"},
    {"transpose", "transpose", false, false, "0"},
    {"min pitch", "minPitch", false, false, "0"},
    {"max pitch", "maxPitch", false, false, "127"},
    {"key", "key", false, false, "-1"},
    {"velocity factor", "velocityFact", true, false, "1"},
    {"length factor", "lengthFact", true, false, "1"},
    {"note changer channel", "channel", false, true, nullptr},
    {"note changer min velocity", "minVelocity", false, true, "0"},
    {"note changer max velocity", "maxVelocity", false, true, "127"},
    {"note changer transpose", "transpose", false, true, "0"},
    {"note changer min pitch", "minPitch", false, true, "0"},
    {"note changer max pitch", "maxPitch", false, true, "127"},
    {"note changer velocity factor", "velocityFact", true, true, "1"},
    {"note changer length factor", "lengthFact", true, true, "1"},
};
inline constexpr int SLOT_SETTING_COUNT = static_cast<int>(sizeof SLOT_SETTINGS / sizeof SLOT_SETTINGS[0]);
inline constexpr int FIRST_NOTE_CHANGER_SETTING = 8;

// The index in SLOT_SETTINGS of the element named `element` of the action (or of its note changer), or -1.
int slot_setting_of(std::string_view element, bool note_changer);

} // namespace velmora::formats

#endif
