// The events of a set as a keyboard map places them, and the conflicts among them.
#include "keymap_model.h"

#include "files/articulation_document.h"
#include "table/midi_vocabulary.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace velmora::cli {

namespace {

// The function-local static builds the "-" string once, on first use, and hands out references to
// that single copy.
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
    // Non-dictionaries carry their kind name, so an integer and a string with the same text get
    // different forms. Each form contains ':', so none can equal the bare "-" used for a missing
    // value.
    if (!value->is_dict())
        return kind_name(value->kind()) + QLatin1Char(':') + record_text(*value);
    // dictionaries compare by content, whatever the order of their keys in the file
    QStringList entries;
    for (int i = 0; i < value->size(); ++i)
        entries.append(value->key_at(i) + QLatin1Char('=') + exact_form(&value->at(i)));
    // Sorting the "key=form" entries makes dictionaries with the same entries in different key
    // order give the same string. The recursion normalises nested dictionaries the same way.
    entries.sort();
    return QStringLiteral("dict:{") + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString text_or_empty(const PlistValue& dict, const char* key)
{
    // A missing key gives an empty string. A present value passes through cell_text and then
    // label_text, so the result is already fit for drawing.
    const PlistValue* value = dict.find(QLatin1String(key));
    return value ? label_text(cell_text(*value)) : QString();
}

// The key of a note-status event: "MB1" 0-127, or 0 when missing (the table shows a missing "MB1" as "C-2").
int note_of(const PlistValue& event, const QString& status)
{
    // -1 means "not on a key". It is returned for a status that is not a note status, for an MB1
    // that is not an integer, and for an MB1 outside 0..MIDI_NOTE_COUNT-1. Examples for a note
    // status: MB1 60 gives 60, MB1 200 gives -1, and no MB1 gives 0.
    if (!is_note_status(status))
        return -1;
    const PlistValue* first_byte = event.find(QStringLiteral("MB1"));
    if (!first_byte)
        return 0;
    const std::optional<qint64> number = first_byte->to_int64();
    return number && *number >= 0 && *number < MIDI_NOTE_COUNT ? static_cast<int>(*number) : -1;
}

// The elements of an articulation's "Output": an array's elements, or a lone dictionary.
std::vector<const PlistValue*> output_events(const PlistValue& articulation)
{
    std::vector<const PlistValue*> events;
    const PlistValue* output = articulation.find(QStringLiteral("Output"));
    // Any other Output (missing, a string, a number) yields no events. build_keymap then lists the
    // articulation in without_output.
    if (output && output->is_array()) {
        for (int i = 0; i < output->size(); ++i)
            events.push_back(&output->at(i));
    } else if (output && output->is_dict()) {
        events.push_back(output);
    }
    return events;
}

QString articulation_name(const PlistValue& articulation, int position)
{
    const QString name = text_or_empty(articulation, "Name");
    // position counts from 0 and the shown row from 1: an unnamed entry at index 3 gives "(row 4,
    // no name)". A name of only spaces counts as missing, but any other name is returned
    // untrimmed.
    return name.trimmed().isEmpty() ? QStringLiteral("(row %1, no name)").arg(position + 1) : name;
}

MapEvent output_event(const PlistValue& articulation, const PlistValue& output, int position)
{
    MapEvent event;
    event.side = EventSide::output;
    event.articulation = position;
    event.name = articulation_name(articulation, position);
    event.status = text_or_empty(output, "Status");
    event.note = note_of(output, event.status);
    event.first_byte = text_or_empty(output, "MB1");
    event.value = text_or_empty(output, "ValueLow");
    event.exact = exact_form(&output);
    const PlistValue* own = output.find(QStringLiteral("MidiChannel"));
    const PlistValue* inherited = articulation.find(QStringLiteral("MidiChannel"));
    // The channel is shown only when the output overrides its articulation: it has its own
    // MidiChannel, and the articulation has none or one with a different exact form. Repeating the
    // articulation's channel leaves the field empty. cell_text is the fallback when channel_text
    // gives nothing.
    if (own && (!inherited || exact_form(own) != exact_form(inherited)))
        event.channel = label_text(channel_text(*own).value_or(cell_text(*own)));
    return event;
}

// A switch's bound as a number, a missing bound or one that is no integer counting as `fallback`.
qint64 bound_of(const PlistValue& switch_dict, const char* key, qint64 fallback)
{
    const PlistValue* value = switch_dict.find(QLatin1String(key));
    // The callers pass 0 as the fallback for ValueLow and MIDI_VALUE_MAX for ValueHigh, so a
    // switch with no bounds covers the whole value range.
    if (!value || !value->is_integer())
        return fallback;
    return value->to_int64().value_or(std::numeric_limits<qint64>::max());
}

MapEvent switch_event(const PlistValue& switch_dict, int position, const std::vector<int>& articulations,
                      const PlistValue& articulation_list)
{
    MapEvent event;
    event.side = EventSide::switch_event;
    event.switch_position = position;
    // Several articulations can share one ID. All their names are joined with " / ", and the first
    // matching row becomes the event's articulation; it is -1 when none matches.
    event.articulation = articulations.empty() ? -1 : articulations.front();
    QStringList names;
    for (const int i : articulations)
        names.append(articulation_name(articulation_list.at(i), i));
    const PlistValue* id = switch_dict.find(QStringLiteral("ID"));
    event.name = !names.isEmpty() ? names.join(QStringLiteral(" / "))
                                  : QStringLiteral("(switch %1: no articulation has ID %2)")
                                        .arg(position + 1)
                                        .arg(id ? label_text(cell_text(*id)) : QStringLiteral("none"));
    event.status = text_or_empty(switch_dict, "Status");
    event.note = note_of(switch_dict, event.status);
    event.first_byte = text_or_empty(switch_dict, "MB1");
    // A value is given only when at least one bound is present, and the missing one is filled in.
    // Example: ValueLow 64 alone gives "64-" followed by MIDI_VALUE_MAX.
    if (switch_dict.find(QStringLiteral("ValueLow")) || switch_dict.find(QStringLiteral("ValueHigh")))
        event.value = QStringLiteral("%1-%2")
                          .arg(bound_of(switch_dict, "ValueLow", 0))
                          .arg(bound_of(switch_dict, "ValueHigh", MIDI_VALUE_MAX));
    event.mode = text_or_empty(switch_dict, "Mode");
    return event;
}

QString event_place(const MapEvent& event)
{
    const QString status = event.status.isEmpty() ? QStringLiteral("(no status)") : event.status;
    // Events on a key are placed by note name. Others use their raw MB1 text, or the status alone
    // when there is none. Example: a non-note event with MB1 text "1" gives its status followed by
    // " 1".
    if (event.note >= 0)
        return status + QLatin1Char(' ') + MIDI_NOTES.at(event.note);
    return event.first_byte.isEmpty() ? status : status + QLatin1Char(' ') + event.first_byte;
}

QString quoted_names(const KeymapModel& model, const std::vector<int>& events)
{
    QStringList names;
    // events holds indices into model.events. Each name is quoted, and the names are joined with
    // ", ".
    for (const int i : events)
        names.append(QLatin1Char('"') + model.events[static_cast<size_t>(i)].name + QLatin1Char('"'));
    return names.join(QStringLiteral(", "));
}

// Articulations whose output events are exactly the same, one conflict per group of two or more.
void find_duplicate_outputs(int articulation_count, KeymapModel& model)
{
    std::vector<std::vector<int>> events_of(static_cast<size_t>(articulation_count));
    std::vector<QString> forms(static_cast<size_t>(articulation_count));
    // Each articulation's output forms are concatenated in event order with ';' separators. Two
    // rows therefore match only when they send the same events in the same order: outputs [A, B]
    // and [B, A] do not conflict.
    for (size_t e = 0; e < model.events.size(); ++e) {
        const MapEvent& event = model.events[e];
        if (event.side != EventSide::output)
            continue;
        events_of[static_cast<size_t>(event.articulation)].push_back(static_cast<int>(e));
        forms[static_cast<size_t>(event.articulation)] += event.exact + QLatin1Char(';');
    }
    QHash<QString, std::vector<int>> by_outputs;
    QStringList order;
    // Rows without output events are skipped, so two articulations that send nothing are not
    // duplicates. order keeps first-seen row order, so conflicts come out in file order rather
    // than in QHash iteration order.
    for (int i = 0; i < articulation_count; ++i) {
        if (events_of[static_cast<size_t>(i)].empty())
            continue;
        std::vector<int>& group = by_outputs[forms[static_cast<size_t>(i)]];
        if (group.empty())
            order.append(forms[static_cast<size_t>(i)]);
        group.push_back(i);
    }
    for (const QString& form : order) {
        const std::vector<int>& group = by_outputs[form];
        if (group.size() < 2)
            continue;
        MapConflict conflict;
        conflict.rule = QStringLiteral("duplicate-output");
        QStringList rows;
        std::vector<int> first_events;
        // Example: indices 1 and 4 share one form. The message reads "rows 2, 5" with both names,
        // placed at the first event of row 2. Every output event of both rows is flagged
        // in_conflict.
        for (const int row : group) {
            rows.append(QString::number(row + 1));
            const std::vector<int>& events = events_of[static_cast<size_t>(row)];
            first_events.push_back(events.front());
            for (const int e : events) {
                model.events[static_cast<size_t>(e)].in_conflict = true;
                conflict.events.push_back(e);
            }
        }
        conflict.message = QStringLiteral("rows %1 (%2) send the same output: %3")
                               .arg(rows.join(QStringLiteral(", ")), quoted_names(model, first_events),
                                    event_place(model.events[static_cast<size_t>(first_events.front())]));
        model.conflicts.push_back(std::move(conflict));
    }
}

// event indexes model.events. low and high are inclusive value bounds taken from the switch.
struct SwitchSpan {
    int event;
    qint64 low;
    qint64 high;
};

void add_switch_conflict(const std::vector<SwitchSpan>& spans, KeymapModel& model)
{
    MapConflict conflict;
    conflict.rule = QStringLiteral("switch-conflict");
    QStringList positions;
    QStringList ranges;
    // Switch events were appended in switch order, so sorting a copy by event index lists the
    // switches in file order. The message's place comes from the first of them.
    std::vector<SwitchSpan> by_position = spans;
    std::sort(by_position.begin(), by_position.end(),
              [](const SwitchSpan& a, const SwitchSpan& b) { return a.event < b.event; });
    for (const SwitchSpan& span : by_position) {
        MapEvent& event = model.events[static_cast<size_t>(span.event)];
        event.in_conflict = true;
        conflict.events.push_back(span.event);
        positions.append(QString::number(event.switch_position + 1));
        ranges.append(QStringLiteral("%1-%2").arg(span.low).arg(span.high));
    }
    conflict.message = QStringLiteral("switches %1 (%2) answer the same event: %3, values %4")
                           .arg(positions.join(QStringLiteral(", ")), quoted_names(model, conflict.events),
                                event_place(model.events[static_cast<size_t>(conflict.events.front())]),
                                ranges.join(QStringLiteral(", ")));
    model.conflicts.push_back(std::move(conflict));
}

// Switches with the same "Status" and "MB1" whose value ranges overlap (a missing bound counts as 0 or 127);
// switches chained by overlaps make one conflict.
void find_switch_conflicts(const PlistValue& switches, const std::vector<int>& event_of_switch, KeymapModel& model)
{
    QHash<QString, std::vector<SwitchSpan>> by_event;
    QStringList order;
    for (int i = 0; i < switches.size(); ++i) {
        const PlistValue& switch_dict = switches.at(i);
        // Non-dictionary switches got no event in build_keymap and are skipped here too, so their
        // -1 entries in event_of_switch are never read. The bucket key joins the exact forms of
        // Status and MB1, so a missing MB1 only matches another missing MB1, not an explicit 0.
        if (!switch_dict.is_dict())
            continue;
        const QString form = exact_form(switch_dict.find(QStringLiteral("Status"))) + QLatin1Char('|') +
                             exact_form(switch_dict.find(QStringLiteral("MB1")));
        std::vector<SwitchSpan>& bucket = by_event[form];
        if (bucket.empty())
            order.append(form);
        bucket.push_back({event_of_switch[static_cast<size_t>(i)], bound_of(switch_dict, "ValueLow", 0),
                          bound_of(switch_dict, "ValueHigh", MIDI_VALUE_MAX)});
    }
    for (const QString& form : order) {
        // The bucket is copied, so the removal and sorting below leave the hash's vectors as they
        // were.
        std::vector<SwitchSpan> bucket = by_event[form];
        // a range whose low end lies above its high end answers no value
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [](const SwitchSpan& s) { return s.low > s.high; }),
                     bucket.end());
        // A sweep follows the sort by low: a span joins the current chain while its low is at most
        // reach, the highest high so far; otherwise the chain closes. Example: 0-63, 60-90 and
        // 100-127 make one conflict of the first two, and 100-127 stands alone. Since bounds are
        // inclusive, 0-10 and 10-20 also overlap. The stable sort keeps file order among equal
        // lows.
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const SwitchSpan& a, const SwitchSpan& b) { return a.low < b.low; });
        std::vector<SwitchSpan> chain;
        // The starting value is never compared, because the first span finds the chain empty and
        // sets reach from its own high.
        qint64 reach = std::numeric_limits<qint64>::min();
        for (const SwitchSpan& span : bucket) {
            if (!chain.empty() && span.low > reach) {
                if (chain.size() > 1)
                    add_switch_conflict(chain, model);
                chain.clear();
            }
            reach = chain.empty() ? span.high : std::max(reach, span.high);
            chain.push_back(span);
        }
        if (chain.size() > 1)
            add_switch_conflict(chain, model);
    }
}

// The key under which an "ID" pairs: kinds never equal each other, a missing "ID" has its own.
QString id_form(const PlistValue& dict)
{
    // Because exact_form includes the kind, the integer 5 and the string "5" do not pair, while
    // two missing IDs do.
    return exact_form(dict.find(QStringLiteral("ID")));
}

} // namespace

KeymapModel build_keymap(const PlistValue& root, const QString& file_name)
{
    KeymapModel model;
    const PlistValue* name = root.find(QStringLiteral("Name"));
    model.set_name = name ? label_text(cell_text(*name)) : QString();
    model.file_name = label_text(file_name);
    // An empty array stands in for a missing "Articulations" or "Switches", so the counts come out
    // 0 and the loops run zero times.
    const PlistValue none = PlistValue::make_array();
    const PlistValue* found_articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const PlistValue& articulations = found_articulations ? *found_articulations : none;
    const PlistValue& switches = found_switches ? *found_switches : none;
    model.articulation_count = articulations.size();
    model.switch_count = switches.size();

    QHash<QString, std::vector<int>> articulations_by_id;
    // Every dictionary row is recorded by ID, even one without outputs, so switches can still name
    // it. Output events are appended in row order and then in Output order.
    for (int i = 0; i < articulations.size(); ++i) {
        const PlistValue& articulation = articulations.at(i);
        if (!articulation.is_dict())
            continue;
        articulations_by_id[id_form(articulation)].push_back(i);
        const size_t before = model.events.size();
        for (const PlistValue* output : output_events(articulation)) {
            if (output->is_dict())
                model.events.push_back(output_event(articulation, *output, i));
        }
        // If no dictionary output was added, the row is listed in without_output as "Name (row
        // N)".
        if (model.events.size() == before)
            model.without_output.append(
                QStringLiteral("%1 (row %2)").arg(articulation_name(articulation, i)).arg(i + 1));
    }
    // Maps each switch position to its event index, -1 for non-dictionary entries. All switch
    // events come after all output events in model.events.
    std::vector<int> event_of_switch(static_cast<size_t>(switches.size()), -1);
    for (int i = 0; i < switches.size(); ++i) {
        const PlistValue& switch_dict = switches.at(i);
        if (!switch_dict.is_dict())
            continue;
        event_of_switch[static_cast<size_t>(i)] = static_cast<int>(model.events.size());
        model.events.push_back(
            switch_event(switch_dict, i, articulations_by_id.value(id_form(switch_dict)), articulations));
    }
    // Both conflict passes run only after every event exists, because they flag events by index
    // and read their names and places.
    find_duplicate_outputs(articulations.size(), model);
    find_switch_conflicts(switches, event_of_switch, model);
    return model;
}

NoteRange shown_range(const KeymapModel& model, RangeMode mode)
{
    constexpr int OCTAVE = 12;
    // Example for "used": events on notes 62 and 64 both fall in octave 5, so the range widens to
    // {60, 83}. Events on 120 and 127 sit in the top octave, 10, so the range widens downward to
    // {108, 127}. The std::min keeps the top octave's end at the last note. Either way the range
    // starts on a C.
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
    if (first_octave == last_octave) {
        if (last_octave < top_octave)
            ++last_octave;
        else
            --first_octave;
    }
    return {first_octave * OCTAVE, std::min(MIDI_NOTE_COUNT - 1, last_octave * OCTAVE + OCTAVE - 1)};
}

QString label_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Line breaks and tabs become spaces so a label stays on one line. The remaining C0
        // controls, U+FFFE and U+FFFF cannot appear in XML 1.0 text and, like DEL, become U+FFFD.
        // A matched surrogate pair is copied whole, and a lone surrogate is replaced.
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

} // namespace velmora::cli
