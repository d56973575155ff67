// The events of a set as a keyboard map places them, and the conflicts among them.
#include "keymap_model.h"

#include "files/articulation_document.h"
#include "files/set_check.h"
#include "plist/short_text.h"
#include "table/int_text.h"
#include "table/midi_vocabulary.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace velmora::keymap {

namespace {

// The form of a missing value. It is built once and returned by reference on every call.
const QString& missing_text()
{
    static const QString text = QStringLiteral("-");
    return text;
}

// A value in a form where two values are equal exactly when their kinds and contents are; a missing value
// has its own form.
QString exact_form(const PlistValue* value)
{
    if (!value)
        return missing_text();
    // A value that is not a dictionary becomes its kind name, a colon, then its record text, so
    // two values of different kinds never give the same form.
    if (!value->is_dict())
        return kind_name(value->kind()) + QLatin1Char(':') + record_text(*value);
    // dictionaries compare by content, whatever the order of their keys in the file
    QStringList entries;
    for (int i = 0; i < value->size(); ++i)
        entries.append(value->key_at(i) + QLatin1Char('=') + exact_form(&value->at(i)));
    // Entries are sorted after each nested value has its own form. Dictionaries with the same
    // pairs in another order, or nested that way, therefore give one form, e.g.
    // "dict:{a=...,b=...}".
    entries.sort();
    return QStringLiteral("dict:{") + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString text_or_empty(const PlistValue& dict, const char* key)
{
    // Returns empty for a missing key. Otherwise the cell text is shortened, then cleaned by
    // label_text.
    const PlistValue* value = dict.find(QLatin1String(key));
    return value ? label_text(short_text(cell_text(*value))) : QString();
}

// A status the editor does not offer that differs from a note status only in case and spaces ("Note ON",
// "NoteOn").
bool loose_note_status(const QString& status)
{
    if (is_note_status(status))
        return false;
    // Both the status and each offered option are case-folded with spaces removed before
    // comparing. "Note ON" and "NoteOn" then match the option "Note On", and the result is whether
    // that option is a note status.
    QString plain = status.toCaseFolded();
    plain.remove(QLatin1Char(' '));
    for (int i = 0; i < STATUS_OPTIONS.size(); ++i) {
        QString known = STATUS_OPTIONS.at(i).toCaseFolded();
        known.remove(QLatin1Char(' '));
        if (plain == known)
            return is_note_status(STATUS_OPTIONS.at(i));
    }
    return false;
}

// The key of a note-status event: "MB1" 0-127, or 0 when missing (the table shows a missing "MB1" as "C-2").
int note_of(const PlistValue& event, const QString& status)
{
    // -1 means the event is not on a key: a status that is no note status, even loosely. An "MB1"
    // that is no integer or lies outside 0 to MIDI_NOTE_COUNT - 1 also gives -1.
    if (!is_note_status(status) && !loose_note_status(status))
        return -1;
    const PlistValue* first_byte = event.find(QStringLiteral("MB1"));
    if (!first_byte)
        return 0;
    const std::optional<qint64> number = first_byte->to_int64();
    return number && *number >= 0 && *number < MIDI_NOTE_COUNT ? static_cast<int>(*number) : -1;
}

QString articulation_name(const PlistValue& articulation, int position)
{
    const QString name = text_or_empty(articulation, "Name");
    // A name that is empty or only spaces becomes "(row N, no name)". N is one-based, so position
    // 2 gives "(row 3, no name)".
    return name.trimmed().isEmpty() ? QStringLiteral("(row %1, no name)").arg(position + 1) : name;
}

MapEvent output_event(const PlistValue& articulation, const PlistValue& output, int position)
{
    MapEvent event;
    event.side = EventSide::output;
    event.articulation = position;
    event.name = articulation_name(articulation, position);
    event.status = text_or_empty(output, "Status");
    // The key and whether the status is a loose spelling both come from the same status text, so a
    // loosely spelled note status still gets its key.
    event.note = note_of(output, event.status);
    event.unknown_status = loose_note_status(event.status);
    event.first_byte = text_or_empty(output, "MB1");
    event.value = text_or_empty(output, "ValueLow");
    const PlistValue* own = output.find(QStringLiteral("MidiChannel"));
    const PlistValue* inherited = articulation.find(QStringLiteral("MidiChannel"));
    // A channel is shown only when the output has its own "MidiChannel" and the articulation has
    // none or a different one by exact form. An inherited channel adds no label.
    if (own && (!inherited || exact_form(own) != exact_form(inherited)))
        event.channel = label_text(short_text(channel_text(*own).value_or(cell_text(*own))));
    return event;
}

// A switch's bound as check reads it: an integer, or a text that reads as a whole number; a missing bound or
// one of another kind counts as `fallback`.
qint64 bound_of(const PlistValue& switch_dict, const char* key, qint64 fallback)
{
    const PlistValue* value = switch_dict.find(QLatin1String(key));
    // A text bound is read as a whole number, and one that does not read falls back.
    if (value && value->is_string())
        return read_int(value->text()).value_or(fallback);
    if (!value || !value->is_integer())
        return fallback;
    // An integer that does not fit qint64 counts as the largest qint64.
    return value->to_int64().value_or(std::numeric_limits<qint64>::max());
}

MapEvent switch_event(const PlistValue& switch_dict, int position, const std::vector<int>& articulations,
                      const PlistValue& articulation_list)
{
    MapEvent event;
    event.side = EventSide::switch_event;
    event.switch_position = position;
    // The first articulation with the same ID form stands for the switch, or -1 when no
    // articulation has it. Every matching name joins the label, separated by " / ".
    event.articulation = articulations.empty() ? -1 : articulations.front();
    QStringList names;
    for (const int i : articulations)
        names.append(articulation_name(articulation_list.at(i), i));
    const PlistValue* id = switch_dict.find(QStringLiteral("ID"));
    event.name = !names.isEmpty() ? listed(names, QStringLiteral(" / "))
                                  : QStringLiteral("(switch %1: no articulation has ID %2)")
                                        .arg(position + 1)
                                        .arg(id ? label_text(short_text(cell_text(*id))) : QStringLiteral("none"));
    event.status = text_or_empty(switch_dict, "Status");
    event.note = note_of(switch_dict, event.status);
    event.unknown_status = loose_note_status(event.status);
    event.first_byte = text_or_empty(switch_dict, "MB1");
    // A range is shown only when either bound is present; the missing one takes its default. For
    // example, only "ValueLow" 10 gives "10-127".
    if (switch_dict.find(QStringLiteral("ValueLow")) || switch_dict.find(QStringLiteral("ValueHigh")))
        event.value = QStringLiteral("%1-%2")
                          .arg(bound_of(switch_dict, "ValueLow", 0))
                          .arg(bound_of(switch_dict, "ValueHigh", MIDI_VALUE_MAX));
    event.mode = text_or_empty(switch_dict, "Mode");
    return event;
}

// Where an event sits, for conflict messages: its status with the note's name when it is on a key.
// Otherwise the status with its raw "MB1" text, or the status alone.
QString event_place(const MapEvent& event)
{
    const QString status = event.status.isEmpty() ? QStringLiteral("(no status)") : event.status;
    if (event.note >= 0)
        return status + QLatin1Char(' ') + MIDI_NOTES.at(event.note);
    return event.first_byte.isEmpty() ? status : status + QLatin1Char(' ') + event.first_byte;
}

QString quoted_names(const KeymapModel& model, const std::vector<int>& events)
{
    QStringList names;
    for (const int i : events)
        names.append(QLatin1Char('"') + model.events[static_cast<size_t>(i)].name + QLatin1Char('"'));
    return listed(names, QStringLiteral(", "));
}

// The groups that check's pairs link: every problem joins its place with the earlier one it names, and the
// places joined directly or through others make one group. Groups come in the order of their first place,
// each in the order of the file.
std::vector<std::vector<int>> linked_groups(int count, const std::vector<SetProblem>& pairs, bool by_switch)
{
    // A union-find over `count` places, each starting as its own root.
    std::vector<int> parent(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parent[static_cast<size_t>(i)] = i;
    const auto root_of = [&parent](int i) {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        return i;
    };
    std::vector<bool> linked(static_cast<size_t>(count), false);
    for (const SetProblem& pair : pairs) {
        const int place = by_switch ? pair.switch_index : pair.articulation;
        // Pairs naming a place outside 0 to count - 1 are skipped.
        if (place < 0 || place >= count || pair.other < 0 || pair.other >= count)
            continue;
        linked[static_cast<size_t>(place)] = linked[static_cast<size_t>(pair.other)] = true;
        // the smaller position stays the root, so a group's root is its first place
        const int a = root_of(place);
        const int b = root_of(pair.other);
        parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
    std::vector<std::vector<int>> groups;
    std::vector<int> group_of(static_cast<size_t>(count), -1);
    // Places are visited in ascending order, so groups come out in order of their smallest place,
    // each sorted. For example, with pairs 3-1, 5-3 and 4-2 over six places, the result is {1, 3,
    // 5}, {2, 4}. Places in no pair form no group.
    for (int i = 0; i < count; ++i) {
        if (!linked[static_cast<size_t>(i)])
            continue;
        int& group = group_of[static_cast<size_t>(root_of(i))];
        if (group < 0) {
            group = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        groups[static_cast<size_t>(group)].push_back(i);
    }
    return groups;
}

// duplicate-output as check finds it: articulations that send exactly the same output events, one conflict
// per group. Every output event of the group's articulations is marked.
void add_duplicate_outputs(const PlistValue& articulations, KeymapModel& model)
{
    // The output event positions of each articulation, by row. Events were built in row order, so
    // each list keeps file order.
    std::vector<std::vector<int>> events_of(static_cast<size_t>(articulations.size()));
    for (size_t e = 0; e < model.events.size(); ++e) {
        const MapEvent& event = model.events[e];
        if (event.side == EventSide::output)
            events_of[static_cast<size_t>(event.articulation)].push_back(static_cast<int>(e));
    }
    for (const std::vector<int>& group :
         linked_groups(articulations.size(), velmora::find_duplicate_outputs(articulations), false)) {
        MapConflict conflict;
        conflict.rule = QStringLiteral("duplicate-output");
        QStringList rows;
        QStringList names;
        for (const int row : group) {
            rows.append(QString::number(row + 1));
            names.append(QLatin1Char('"') + articulation_name(articulations.at(row), row) + QLatin1Char('"'));
            for (const int e : events_of[static_cast<size_t>(row)]) {
                model.events[static_cast<size_t>(e)].in_conflict = true;
                conflict.events.push_back(e);
            }
        }
        // outputs that hold no dictionary sit nowhere on the map
        const std::vector<int>& first = events_of[static_cast<size_t>(group.front())];
        const QString place =
            first.empty() ? QString()
                          : QStringLiteral(": ") + event_place(model.events[static_cast<size_t>(first.front())]);
        conflict.message = QStringLiteral("rows %1 (%2) send the same output%3")
                               .arg(listed(rows, QStringLiteral(", ")), listed(names, QStringLiteral(", ")), place);
        model.conflicts.push_back(std::move(conflict));
    }
}

// switch-conflict by check's rule: switches that answer the same incoming event, one conflict per group of
// switches linked by overlapping pairs (every pair, where check names only the first earlier switch).
void add_switch_conflicts(const PlistValue& switches, const std::vector<int>& event_of_switch, KeymapModel& model)
{
    for (const std::vector<int>& group :
         linked_groups(switches.size(), velmora::find_switch_conflicts(switches, true), true)) {
        MapConflict conflict;
        conflict.rule = QStringLiteral("switch-conflict");
        QStringList positions;
        QStringList ranges;
        for (const int position : group) {
            // Maps a switch position to its event in model.events; build_keymap fills this for
            // each dictionary switch.
            const int e = event_of_switch[static_cast<size_t>(position)];
            model.events[static_cast<size_t>(e)].in_conflict = true;
            conflict.events.push_back(e);
            positions.append(QString::number(position + 1));
            const PlistValue& switch_dict = switches.at(position);
            // The range is read with the same bounds and defaults as the switch's label, so the
            // message and the map agree.
            ranges.append(QStringLiteral("%1-%2")
                              .arg(bound_of(switch_dict, "ValueLow", 0))
                              .arg(bound_of(switch_dict, "ValueHigh", MIDI_VALUE_MAX)));
        }
        conflict.message = QStringLiteral("switches %1 (%2) answer the same event: %3, values %4")
                               .arg(listed(positions, QStringLiteral(", ")), quoted_names(model, conflict.events),
                                    event_place(model.events[static_cast<size_t>(conflict.events.front())]),
                                    listed(ranges, QStringLiteral(", ")));
        model.conflicts.push_back(std::move(conflict));
    }
}

// The key under which an "ID" pairs: kinds never equal each other, a missing "ID" has its own.
QString id_form(const PlistValue& dict)
{
    return exact_form(dict.find(QStringLiteral("ID")));
}

} // namespace

KeymapModel build_keymap(const PlistValue& root, const QString& file_name)
{
    KeymapModel model;
    const PlistValue* name = root.find(QStringLiteral("Name"));
    model.set_name = name ? label_text(short_text(cell_text(*name), TITLE_LENGTH)) : QString();
    model.file_name = label_text(file_name);
    // A missing list reads as an empty array, so its count is 0 and the loops over it do nothing.
    const PlistValue none = PlistValue::make_array();
    const PlistValue* found_articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const PlistValue& articulations = found_articulations ? *found_articulations : none;
    const PlistValue& switches = found_switches ? *found_switches : none;
    model.articulation_count = articulations.size();
    model.switch_count = switches.size();

    QHash<QString, std::vector<int>> articulations_by_id;
    for (int i = 0; i < articulations.size(); ++i) {
        const PlistValue& articulation = articulations.at(i);
        // An item that is not a dictionary adds no event, no ID entry and no "without output"
        // line, but it still counts in articulation_count.
        if (!articulation.is_dict())
            continue;
        articulations_by_id[id_form(articulation)].push_back(i);
        const size_t before = model.events.size();
        for (const PlistValue* output : output_events(articulation)) {
            if (output->is_dict())
                model.events.push_back(output_event(articulation, *output, i));
        }
        // No event was added, either because there are no outputs or because none is a dictionary,
        // so the articulation is listed as having no output.
        if (model.events.size() == before)
            model.without_output.append(
                QStringLiteral("%1 (row %2)").arg(articulation_name(articulation, i)).arg(i + 1));
    }
    // Switch events are added after all output events, so model.events holds every output in row
    // order, then every switch. -1 marks a switch that is not a dictionary.
    std::vector<int> event_of_switch(static_cast<size_t>(switches.size()), -1);
    for (int i = 0; i < switches.size(); ++i) {
        const PlistValue& switch_dict = switches.at(i);
        if (!switch_dict.is_dict())
            continue;
        event_of_switch[static_cast<size_t>(i)] = static_cast<int>(model.events.size());
        model.events.push_back(
            switch_event(switch_dict, i, articulations_by_id.value(id_form(switch_dict)), articulations));
    }
    // Conflicts are found only once every event exists, because they mark events and record them
    // by their position in model.events.
    add_duplicate_outputs(articulations, model);
    add_switch_conflicts(switches, event_of_switch, model);
    return model;
}

NoteRange shown_range(const KeymapModel& model, RangeMode mode)
{
    constexpr int OCTAVE = 12;
    // The whole 0-127 range, whatever the events.
    if (mode == RangeMode::all)
        return {0, MIDI_NOTE_COUNT - 1};
    int lowest = MIDI_NOTE_COUNT;
    int highest = -1;
    for (const MapEvent& event : model.events) {
        if (event.note < 0)
            continue;
        lowest = std::min(lowest, event.note);
        highest = std::max(highest, event.note);
    }
    // C3 (note 60) and the octave above it when nothing sits on a key
    int first_octave = highest < 0 ? 5 : lowest / OCTAVE;
    int last_octave = highest < 0 ? 6 : highest / OCTAVE;
    const int top_octave = (MIDI_NOTE_COUNT - 1) / OCTAVE;
    // At least two octaves are shown. A single octave grows upward, or downward when it is already
    // the top one. For example, notes 62-65 sit in octave 5 only, so the range becomes 60-83.
    if (first_octave == last_octave) {
        if (last_octave < top_octave)
            ++last_octave;
        else
            --first_octave;
    }
    // The last octave may run past the final MIDI note, so the end is clamped. Octave 10 would
    // reach 131 and is cut to MIDI_NOTE_COUNT - 1.
    return {first_octave * OCTAVE, std::min(MIDI_NOTE_COUNT - 1, last_octave * OCTAVE + OCTAVE - 1)};
}

QString counts_text(const KeymapModel& model)
{
    const auto counted = [](int count, const char* singular, const char* plural) {
        // The singular is used only for exactly 1, so 0 reads "0 articulations".
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? singular : plural);
    };
    return counted(model.articulation_count, "articulation", "articulations") + QStringLiteral(", ") +
           counted(model.switch_count, "switch", "switches");
}

QString listed(const QStringList& items, const QString& separator, int most)
{
    if (items.size() <= most)
        return items.join(separator);
    // Beyond `most` items, the first `most` are joined, then an ellipsis with the full count. For
    // example, five items with most 3 give "a, b, c, … (5 in all)".
    return QStringList(items.mid(0, most)).join(separator) + separator +
           QStringLiteral("\u2026 (%1 in all)").arg(items.size());
}

QString label_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Line breaks and tabs become spaces, so a label stays on one line.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
            out.append(QLatin1Char(' '));
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffe || c.unicode() == 0xffff) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace velmora::keymap
