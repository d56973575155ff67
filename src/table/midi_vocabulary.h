// The MIDI vocabulary: note names, status names, switch modes, channels and data values.
#ifndef VELMORA_TABLE_MIDI_VOCABULARY_H
#define VELMORA_TABLE_MIDI_VOCABULARY_H

#include <QString>
#include <QStringList>

namespace velmora {

// Builds the 128 note names "C-2" .. "G8"; a name's position is its MIDI note number.
QStringList make_midi_notes();

inline const QStringList MIDI_NOTES = make_midi_notes();

inline const QStringList STATUS_OPTIONS = {QStringLiteral("Note On"),         QStringLiteral("Note Off"),
                                           QStringLiteral("Poly Aftertouch"), QStringLiteral("Controller"),
                                           QStringLiteral("Program"),         QStringLiteral("Aftertouch"),
                                           QStringLiteral("Pitch Bend")};

// The first mode is the empty text: a switch without a mode.
inline const QStringList SWITCH_MODE_OPTIONS = {QString(),
                                                QStringLiteral("Permanent"),
                                                QStringLiteral("Permanent (Retrigger)"),
                                                QStringLiteral("Permanent (Trigger)"),
                                                QStringLiteral("Momentary"),
                                                QStringLiteral("Momentary (Retrigger)"),
                                                QStringLiteral("Momentary (Trigger)"),
                                                QStringLiteral("Toggle"),
                                                QStringLiteral("Toggle (Retrigger)"),
                                                QStringLiteral("Toggle (Trigger)")};

inline constexpr int MIDI_NOTE_COUNT = 128;
inline constexpr int MIDI_VALUE_MIN = 0;
inline constexpr int MIDI_VALUE_MAX = 127;
inline constexpr int MIDI_CHANNEL_MIN = 1;
inline constexpr int MIDI_CHANNEL_MAX = 16;

// True exactly for "Note On", "Note Off" and "Poly Aftertouch" (whole text, case-sensitive, untrimmed).
bool is_note_status(const QString& status);

// True exactly for "Controller".
bool is_controller_status(const QString& status);

// Position of `name` in MIDI_NOTES, or -1 when no entry equals it exactly.
int note_index(const QString& name);

} // namespace velmora

#endif
