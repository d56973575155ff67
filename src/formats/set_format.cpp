// Articulation sets as maps.
#include "set_format.h"

#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>

namespace velmora::formats {

namespace {

// A set's integer field: an integer that fits 64 bits, or a text or real that reads as a whole number the way
// the editor's Save reads a cell; nullopt (with a warning for a value that is present) otherwise.
std::optional<qint64> integer_field(const PlistValue& dict, const char* key, const QString& where,
                                    QStringList* warnings)
{
    // A missing key gives nullopt without a warning; only a value that is present and fails both
    // readings below is reported.
    const PlistValue* value = dict.find(QLatin1String(key));
    if (!value)
        return std::nullopt;
    // An integer that to_int64 cannot represent is not tried again as text; it falls through to
    // the warning.
    if (value->is_integer()) {
        if (const std::optional<qint64> number = value->to_int64())
            return number;
    } else {
        QString reason;
        // safe_int can yield a value that is not an integer, and that is refused too; its reason
        // text is not used here, since the warning below names the key and the cell text instead.
        const std::optional<PlistValue> read = safe_int(cell_text(*value), &reason);
        if (read && read->is_integer())
            if (const std::optional<qint64> number = read->to_int64())
                return number;
    }
    // For key "MB1" holding the text "abc", this appends where followed by: "MB1" abc is not a
    // whole number the map can hold, left out.
    warnings->append(where + QStringLiteral(": \"%1\" %2 is not a whole number the map can hold, left out")
                                 .arg(QLatin1String(key), cell_text(*value)));
    return std::nullopt;
}

// An absent key and an empty text both give an empty QString; add() later writes neither, so the
// two cases end up the same on write.
QString text_field(const PlistValue& dict, const char* key)
{
    const PlistValue* value = dict.find(QLatin1String(key));
    return value ? cell_text(*value) : QString();
}

// The kind of a set's status text; "Note ON" and "NoteOn" read as note on with a warning.
EventKind kind_of_name(const QString& status, const QString& where, QStringList* warnings)
{
    // The first pass matches these exact, case-sensitive spellings.
    static const std::pair<const char*, EventKind> names[] = {{"Note On", EventKind::note_on},
                                                              {"Note Off", EventKind::note_off},
                                                              {"Poly Aftertouch", EventKind::poly_aftertouch},
                                                              {"Controller", EventKind::controller},
                                                              {"Program", EventKind::program},
                                                              {"Aftertouch", EventKind::aftertouch},
                                                              {"Pitch Bend", EventKind::pitch_bend}};
    for (const auto& [name, kind] : names)
        if (status == QLatin1String(name))
            return kind;
    // Only these two variants are accepted, with a warning; any other text, such as "note on",
    // becomes EventKind::other.
    if (status == QLatin1String("Note ON") || status == QLatin1String("NoteOn")) {
        warnings->append(where + QStringLiteral(": status \"%1\" read as \"Note On\"").arg(status));
        return EventKind::note_on;
    }
    return EventKind::other;
}

// An output or switch dictionary as an event. Program and aftertouch carry their one data byte in "ValueLow".
MapEvent event_of(const PlistValue& dict, const QString& where, QStringList* warnings)
{
    MapEvent event;
    const PlistValue* status = dict.find(QStringLiteral("Status"));
    // The raw status text survives only for EventKind::other; a recognised kind clears it so that
    // the kind alone stands for the status.
    event.status_text = status ? cell_text(*status) : QString();
    event.kind = kind_of_name(event.status_text, where, warnings);
    if (event.kind != EventKind::other)
        event.status_text.clear();
    const std::optional<qint64> mb1 = integer_field(dict, "MB1", where, warnings);
    const std::optional<qint64> low = integer_field(dict, "ValueLow", where, warnings);
    // For program and aftertouch the roles swap: data1 comes from "ValueLow" and data2 from "MB1".
    // Program with ValueLow 5 and MB1 absent reads as data1 5 and no data2; event_dict swaps back
    // the same way, so each key returns to where it was read.
    const bool one_byte = event.kind == EventKind::program || event.kind == EventKind::aftertouch;
    event.data1 = one_byte ? low : mb1;
    event.data2 = one_byte ? mb1 : low;
    event.channel = integer_field(dict, "MidiChannel", where, warnings);
    // A dictionary with no "Status" key, no readable "MB1" or "ValueLow" and a readable channel
    // becomes channel_only; an unreadable MB1 counts as absent here.
    if (!status && !mb1 && !low && event.channel)
        event.kind = EventKind::channel_only;
    return event;
}

// Absent values write no key, so written dictionaries hold only the fields the map has.
void add(PlistValue* dict, const char* key, const std::optional<qint64>& value)
{
    if (value)
        dict->insert(QLatin1String(key), PlistValue::make_integer(*value));
}

// An empty text writes no key.
void add(PlistValue* dict, const char* key, const QString& text)
{
    if (!text.isEmpty())
        dict->insert(QLatin1String(key), PlistValue::make_string(text));
}

PlistValue event_dict(const MapEvent& event)
{
    PlistValue dict = PlistValue::make_dict();
    // A channel_only event writes no "Status", which is the shape event_of reads back as
    // channel_only.
    if (event.kind != EventKind::channel_only)
        add(&dict, "Status", status_name(event));
    const bool one_byte = event.kind == EventKind::program || event.kind == EventKind::aftertouch;
    // Mirrors the swap in event_of: for one-byte kinds data1 goes back to "ValueLow" and data2 to
    // "MB1".
    add(&dict, "MB1", one_byte ? event.data2 : event.data1);
    add(&dict, "ValueLow", one_byte ? event.data1 : event.data2);
    add(&dict, "MidiChannel", event.channel);
    return dict;
}

} // namespace

ArticulationMap map_from_set_document(const PlistValue& root, QStringList* warnings)
{
    ArticulationMap map;
    // The "plist" vocabulary is what set_document checks before it writes the "Symbol" field back.
    map.vocabulary = QStringLiteral("plist");
    if (const PlistValue* name = root.find(QStringLiteral("Name")))
        map.name = cell_text(*name);
    // A missing or non-array "Articulations" or "Switches" is replaced by this empty array, so the
    // loop and the switch index see zero entries instead of a null pointer.
    static const PlistValue empty_array = PlistValue::make_array();
    const PlistValue* articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* switches = root.find(QStringLiteral("Switches"));
    if (!articulations || !articulations->is_array())
        articulations = &empty_array;
    if (!switches || !switches->is_array())
        switches = &empty_array;
    // The index is built once over all switches. find returns a switch position for an
    // articulation dictionary, and a negative result means none is paired.
    const SwitchIndex index(*switches);
    map.articulations.reserve(static_cast<size_t>(articulations->size()));
    for (int i = 0; i < articulations->size(); ++i) {
        const PlistValue& dict = articulations->at(i);
        MapArticulation articulation;
        // A non-dictionary entry still adds an empty articulation, so map rows keep the positions
        // of the set's array.
        if (!dict.is_dict()) {
            warnings->append(row_label(i, QString()) +
                             QStringLiteral(": not a dictionary, read as an empty articulation"));
            map.articulations.push_back(articulation);
            continue;
        }
        articulation.name = text_field(dict, "Name");
        // Every warning for this row starts with this label, built from its index and name.
        const QString where = row_label(i, articulation.name);
        articulation.number = integer_field(dict, "ArticulationID", where, warnings);
        articulation.channel = integer_field(dict, "MidiChannel", where, warnings);
        articulation.set_id = integer_field(dict, "ID", where, warnings);
        articulation.symbol = text_field(dict, "Symbol");
        // "Output" may be a single dictionary or an array of them; any other type is passed over
        // without a warning.
        if (const PlistValue* output = dict.find(QStringLiteral("Output"))) {
            if (output->is_dict())
                articulation.events.push_back(event_of(*output, where, warnings));
            else if (output->is_array())
                for (int e = 0; e < output->size(); ++e) {
                    if (output->at(e).is_dict())
                        articulation.events.push_back(event_of(output->at(e), where, warnings));
                    else
                        warnings->append(where + QStringLiteral(": an output that is not a dictionary, left out"));
                }
        }
        const int paired = index.find(dict);
        // A paired switch that is not a dictionary is passed over without a warning, and the
        // articulation gets no trigger.
        if (paired >= 0 && switches->at(paired).is_dict()) {
            const PlistValue& switch_dict = switches->at(paired);
            MapTrigger trigger;
            trigger.event = event_of(switch_dict, where, warnings);
            trigger.value_high = integer_field(switch_dict, "ValueHigh", where, warnings);
            trigger.mode = text_field(switch_dict, "Mode");
            // The switch's own "ID" is kept apart from set_id, so set_document can write both back
            // unchanged for a map read from a set.
            articulation.switch_id = integer_field(switch_dict, "ID", where, warnings);
            articulation.trigger = trigger;
        }
        map.articulations.push_back(std::move(articulation));
    }
    return map;
}

PlistValue set_document(const ArticulationMap& map, const WriteOptions& options, LossReport* losses)
{
    PlistValue articulations = PlistValue::make_array();
    PlistValue switches = PlistValue::make_array();
    articulations.reserve(static_cast<int>(map.articulations.size()));
    std::vector<std::optional<qint64>> numbers;
    numbers.reserve(map.articulations.size());
    // Numbers are gathered before any row is written, so report_repeated_numbers sees the
    // numbering that will be written. With renumber, rows 0, 1, 2 get 1, 2, 3, and no number can
    // repeat.
    for (size_t i = 0; i < map.articulations.size(); ++i)
        numbers.push_back(options.renumber ? std::optional<qint64>(static_cast<qint64>(i) + 1)
                                           : map.articulations[i].number);
    report_repeated_numbers(map, numbers, losses);
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& source = map.articulations[i];
        const int row = static_cast<int>(i);
        // The row is given to the report first, before any loss counted for it below.
        losses->at_row(row, source.name);
        // IDs pair an articulation with its switch: the set's own where the map came from a set, else the
        // editor's default for the row
        const bool own_ids = map.from_set;
        // A map not read from a set gets IDs 1001, 1002 and so on by row: row 2 gets 1003. The
        // same id goes on the row's switch, so the two stay paired.
        const std::optional<qint64> id = own_ids ? source.set_id : std::optional<qint64>(1000 + row + 1);
        PlistValue dict = PlistValue::make_dict();
        // This is the same value as numbers[i] computed above.
        add(&dict, "ArticulationID", options.renumber ? std::optional<qint64>(row + 1) : source.number);
        add(&dict, "Name", source.name);
        add(&dict, "MidiChannel", source.channel);
        add(&dict, "ID", id);
        // "Symbol" is written only for the set vocabulary. Otherwise a symbol the map states is
        // counted as dropped rather than written.
        const bool own_words = map.vocabulary == QLatin1String("plist");
        if (own_words)
            add(&dict, "Symbol", source.symbol);
        else if (states_symbol(map, source))
            losses->count(QStringLiteral("symbol dropped"));
        PlistValue outputs = PlistValue::make_array();
        // However many events are held, the row gets one loss line.
        int held = 0;
        for (const MapEvent& event : source.events) {
            held += event.hold ? 1 : 0;
            PlistValue out = event_dict(event);
            // An event with every field absent gives an empty dictionary, and that dictionary is
            // not written.
            if (out.size() > 0)
                outputs.append(std::move(out));
        }
        if (held > 0)
            losses->row(row, source.name, QStringLiteral("a held note is sent as a plain note"));
        if (outputs.size() > 0)
            dict.insert(QStringLiteral("Output"), std::move(outputs));
        if (!source.colour.isEmpty())
            losses->count(QStringLiteral("colour dropped"));
        if (!source.group.isEmpty())
            losses->count(QStringLiteral("group dropped"));
        if (!source.flags.isEmpty())
            losses->count(QStringLiteral("flags dropped"));
        // The switch starts from the trigger event's keys, then adds "Mode", "ValueHigh" and "ID".
        // event_dict writes none of those three, so no key is set twice.
        if (source.trigger) {
            PlistValue switch_dict = PlistValue::make_dict();
            const PlistValue values = event_dict(source.trigger->event);
            for (int k = 0; k < values.size(); ++k)
                switch_dict.insert(values.key_at(k), values.at(k));
            add(&switch_dict, "Mode", source.trigger->mode);
            add(&switch_dict, "ValueHigh", source.trigger->value_high);
            // A map read from a set keeps its switch's own ID; any other map reuses the
            // articulation's default id from above.
            add(&switch_dict, "ID", own_ids ? source.switch_id : id);
            if (switch_dict.size() > 0)
                switches.append(std::move(switch_dict));
        }
        // For a map not read from a set, "ID" is always added, so an empty dictionary can arise
        // only for a map read from a set.
        if (dict.size() > 0)
            articulations.append(std::move(dict));
        else
            losses->row(row, source.name, QStringLiteral("an articulation without any field is not written"));
    }
    PlistValue root = PlistValue::make_dict();
    // A map without a name takes options.file_name as the set's "Name".
    root.insert(QStringLiteral("Name"), PlistValue::make_string(map.name.isEmpty() ? options.file_name : map.name));
    // Switching is written as enabled for every set.
    root.insert(QStringLiteral("SwitchingEnabled"), PlistValue::make_integer(1));
    root.insert(QStringLiteral("Articulations"), std::move(articulations));
    root.insert(QStringLiteral("Switches"), std::move(switches));
    return root;
}

ReadOutcome read_set(const QByteArray& content)
{
    ReadOutcome outcome;
    // The checks run in order: parse, root type, check_document. Only a document that passes all
    // three is turned into a map.
    const ArticulationSetRead read = read_set_document(content);
    if (!read.ok()) {
        outcome.refusal = read.message;
        return outcome;
    }
    if (!read.document->is_dict()) {
        outcome.refusal = QStringLiteral("the property list's root is not a dictionary");
        return outcome;
    }
    if (const std::optional<QString> fault = check_document(*read.document)) {
        outcome.refusal = *fault;
        return outcome;
    }
    // A document without articulations is still read, as an empty map with not_a_set set, rather
    // than refused.
    outcome.not_a_set = !holds_articulations(*read.document);
    ArticulationMap map = map_from_set_document(*read.document, &outcome.warnings);
    // from_set makes set_document write the set's own "ID" values back instead of the defaults.
    map.from_set = true;
    outcome.maps.push_back(std::move(map));
    return outcome;
}

WriteOutcome write_set(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    LossReport losses;
    report_foreign_extras(map, "plist", &losses);
    const PlistValue root = set_document(map, options, &losses);
    // The buffer writes straight into outcome.bytes. If the writer fails, the partial bytes are
    // cleared and refusal carries its message, but the losses are still returned.
    QBuffer buffer(&outcome.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write_plist_xml(root, &buffer, &outcome.refusal))
        outcome.bytes.clear();
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
