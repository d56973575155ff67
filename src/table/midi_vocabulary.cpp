// Builds the note names and answers the vocabulary's questions.
#include "midi_vocabulary.h"

#include <QHash>

namespace velmora {

QStringList make_midi_notes()
{
    // The pitch class is i % 12: note 61 gives 61 % 12 = 1, "C#".
    static const char* const pitch_classes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    QStringList names;
    names.reserve(MIDI_NOTE_COUNT);
    for (int i = 0; i < MIDI_NOTE_COUNT; ++i) {
        // note 60 is "C3": octaves run from -2 to 8
        names.append(QLatin1String(pitch_classes[i % 12]) + QString::number(i / 12 - 2));
    }
    return names;
}

bool is_note_status(const QString& status)
{
    // Compares against the first three STATUS_OPTIONS entries, so reordering that list changes
    // which statuses count as notes.
    return status == STATUS_OPTIONS.at(0) || status == STATUS_OPTIONS.at(1) || status == STATUS_OPTIONS.at(2);
}

bool is_controller_status(const QString& status)
{
    return status == STATUS_OPTIONS.at(3);
}

int note_index(const QString& name)
{
    // Built from MIDI_NOTES once, on the first call; each lookup after that is one hash probe.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < MIDI_NOTES.size(); ++i)
            map.insert(MIDI_NOTES.at(i), i);
        return map;
    }();
    return index.value(name, -1);
}

} // namespace velmora
