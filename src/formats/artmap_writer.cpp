// Articulation-map lists written in the layout of the host-written files, with what a map read from one holds
// beyond the shared fields written back under its own keys.
#include "artmap_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::formats {

namespace {

// A run of `count` spaces, used to indent every line the writer lays out by hand.
QByteArray spaces(int count)
{
    return QByteArray(count, ' ');
}

// A JSON value in the writer's layout, its lines `indent` spaces deep.
QByteArray pretty(const QJsonValue& value, int indent)
{
    QByteArray out;
    if (value.isArray() && !value.toArray().isEmpty()) {
        out += "[";
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            out += (i == 0 ? "\n" : ",\n") + spaces(indent + 2) + pretty(array.at(i), indent + 2);
        out += "\n" + spaces(indent) + "]";
    } else if (value.isObject() && !value.toObject().isEmpty()) {
        out += "{";
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out += (it == object.begin() ? "\n" : ",\n") + spaces(indent + 2) + json_quoted(it.key()) + ": " +
                   pretty(it.value(), indent + 2);
        out += "\n" + spaces(indent) + "}";
    } else {
        out += json_compact(value);
    }
    return out;
}

// An object of `fields` (key and value already in the layout), its lines `indent` spaces deep.
using Fields = std::vector<std::pair<QString, QByteArray>>;
// Callers always pass at least one field; the closing brace goes on its own line `indent` deep,
// matching pretty's layout so hand-built and parsed values nest alike.
void append_object(QByteArray* out, const Fields& fields, int indent)
{
    out->append('{');
    for (size_t i = 0; i < fields.size(); ++i) {
        out->append(i == 0 ? "\n" : ",\n").append(indent + 2, ' ').append(json_quoted(fields[i].first));
        out->append(": ").append(fields[i].second);
    }
    out->append('\n').append(indent, ' ').append('}');
}

// Writes one map; `losses` and `made_up` collect lines during one write() and become the outcome's
// losses and notes.
class ArtmapWriter {
public:
    // `own` is true only for a map read from an articulation-map list; only then are its extras
    // and colours used as the file's own.
    ArtmapWriter(const ArticulationMap& written, const WriteOptions& chosen)
        : map(written), options(chosen), own(written.vocabulary == QLatin1String("artmap"))
    {
    }

    WriteOutcome write()
    {
        WriteOutcome outcome;
        report_foreign_extras(map, "artmap", &losses);
        // A foreign map's extras are replaced by the empty `none`, so every field falls back to
        // the writer's defaults.
        const FormatExtras& extras = own ? map.extras : none;
        // A map without a name takes the file name from the options.
        Fields fields{{QStringLiteral("name"), json_quoted(map.name.isEmpty() ? options.file_name : map.name)}};
        // Row -1 makes a non-JSON "groups" text a map line rather than a row line.
        const std::optional<QJsonValue> groups = extra(extras, QStringLiteral("groups"), -1, map.name);
        fields.emplace_back(QStringLiteral("groups"),
                            pretty(groups ? *groups : QJsonDocument::fromJson(ARTMAP_GROUPS).array(), 6));
        // Built by hand because each item is laid out by append_articulation: items 8 deep, the
        // closing bracket 6 deep; an empty list is "[]", as pretty writes it.
        QByteArray articulations = "[";
        for (size_t i = 0; i < map.articulations.size(); ++i) {
            articulations.append(i == 0 ? "\n" : ",\n").append(8, ' ');
            append_articulation(&articulations, static_cast<int>(i));
        }
        articulations += map.articulations.empty() ? "]" : "\n" + spaces(6) + "]";
        fields.emplace_back(QStringLiteral("articulations"), articulations);
        // Map-level extras not already written are added after the articulations; "file " and
        // "event " keys are left for the root and the events.
        append_unknown(&fields, extras, {"name", "groups", "articulations"}, QStringLiteral("file "), 6, -1);
        QByteArray list = "[\n" + spaces(4);
        append_object(&list, fields, 4);
        list += "\n" + spaces(2) + "]";
        Fields root{{QStringLiteral("ArticulationMaps"), list}};
        // "file KEY" extras become root keys after "ArticulationMaps", e.g. "file version" is
        // written as "version".
        for (const auto& [key, value] : extras)
            if (key.startsWith(QLatin1String("file ")))
                if (const std::optional<QJsonValue> json = extra(extras, key, -1, map.name))
                    root.emplace_back(key.mid(5), pretty(*json, 2));
        append_object(&outcome.bytes, root, 0);
        outcome.bytes += "\n";
        outcome.losses = losses.lines();
        outcome.notes = made_up.lines();
        return outcome;
    }

private:
    const ArticulationMap& map;
    const WriteOptions& options;
    const bool own;
    // Always empty; stands in for the extras of a map from another format.
    const FormatExtras none;
    LossReport losses;
    LossReport made_up;

    // The JSON value of `key` among `extras`; a text that is not JSON is dropped with a line.
    std::optional<QJsonValue> extra(const FormatExtras& extras, const QString& key, int row, const QString& name)
    {
        // Returns nullopt, with no line, when the key is absent.
        const std::optional<QString> text = extra_value(extras, key);
        if (!text)
            return std::nullopt;
        // Wrapping in brackets lets a bare number or string parse, since the document must be an
        // array; "1,2" parses as two items and is refused by the size check.
        const QJsonDocument document = QJsonDocument::fromJson("[" + text->toUtf8() + "]");
        if (document.isArray() && document.array().size() == 1)
            return document.array().at(0);
        const QString line = QStringLiteral("\"%1\" is not JSON, dropped").arg(key);
        if (row < 0)
            losses.map_line(line);
        else
            losses.row(row, name, line);
        return std::nullopt;
    }

    // The value of `prefix` and `key` among `extras` in the layout, else `otherwise`.
    QByteArray field(const FormatExtras& extras, const QString& prefix, const char* key, const QByteArray& otherwise,
                     int indent, int row)
    {
        // Empty extras return `otherwise` without a lookup; `row` must index an articulation, as
        // the name for a loss line is taken from it.
        if (extras.empty())
            return otherwise;
        const std::optional<QJsonValue> value =
            extra(extras, prefix + QLatin1String(key), row, map.articulations[static_cast<size_t>(row)].name);
        return value ? pretty(*value, indent) : otherwise;
    }

    // Adds the extras that are no field the writer writes itself (of this object: without `prefix`).
    void append_unknown(Fields* fields, const FormatExtras& extras, std::initializer_list<const char*> known,
                        const QString& prefix, int indent, int row)
    {
        for (const auto& pair : extras) {
            const QString& key = pair.first;
            // Keys with `prefix`, event keys and the fields the caller writes itself are skipped,
            // so no key is written twice.
            if (key.startsWith(prefix) || key.startsWith(QLatin1String("event ")) ||
                std::any_of(known.begin(), known.end(), [&key](const char* k) { return key == QLatin1String(k); }))
                continue;
            const QString name = row < 0 ? map.name : map.articulations[static_cast<size_t>(row)].name;
            if (const std::optional<QJsonValue> json = extra(extras, key, row, name))
                fields->emplace_back(key, pretty(*json, indent));
        }
    }

    void append_articulation(QByteArray* out, int row)
    {
        const MapArticulation& articulation = map.articulations[static_cast<size_t>(row)];
        const FormatExtras& extras = own ? articulation.extras : none;
        losses.at_row(row, articulation.name);
        made_up.at_row(row, articulation.name);
        // An own map keeps its colour and group below, so only a foreign map loses them.
        if (!own && !articulation.colour.isEmpty())
            losses.count(QStringLiteral("colour dropped"));
        if (!own && !articulation.group.isEmpty())
            losses.count(QStringLiteral("group dropped"));
        // With renumbering asked for, the writer's own numbering replaces the number, so it is not
        // counted as lost.
        if (articulation.number && !options.renumber)
            losses.count(QStringLiteral("articulation number dropped"));
        if (articulation.channel)
            losses.count(QStringLiteral("articulation channel dropped"));
        if (states_symbol(map, articulation))
            losses.count(QStringLiteral("symbol dropped"));
        if (articulation.trigger)
            losses.count(QStringLiteral("input trigger dropped"));
        if (!articulation.flags.isEmpty())
            losses.count(QStringLiteral("flags dropped"));
        // Written bare, as a JSON number; the default 1 is the "Main" group of ARTMAP_GROUPS.
        const QByteArray group = own && !articulation.group.isEmpty() ? articulation.group.toUtf8() : "1";
        const QByteArray colour =
            json_quoted(own && !articulation.colour.isEmpty() ? articulation.colour : QLatin1String(ARTMAP_COLOUR));
        QByteArray events = "[";
        int written = 0;
        // Dropped events leave no gap: `written` counts only those emitted, for the separators and
        // for "[]" when none are.
        for (size_t e = 0; e < articulation.events.size(); ++e)
            if (std::optional<QByteArray> event = event_text(articulation, row, static_cast<int>(e)))
                events.append(written++ == 0 ? "\n" : ",\n").append(12, ' ').append(*event);
        events += written > 0 ? "\n" + spaces(10) + "]" : "]";
        // Without extras the object is written at once in the same layout append_object gives at
        // 8; row 0 gets id 1 and index 0.
        if (extras.empty()) {
            *out += "{\n          \"id\": " + QByteArray::number(row + 1) +
                    ",\n          \"name\": " + json_quoted(articulation.name) +
                    ",\n          \"index\": " + QByteArray::number(row) + ",\n          \"groupId\": " + group +
                    ",\n          \"color\": " + colour + ",\n          \"duration\": 0,\n          \"events\": ";
            *out += events;
            *out += ",\n          \"transforms\": []\n        }";
            return;
        }
        // Each field may be overridden by the stored value of the same key, except the name, which
        // always comes from the articulation.
        Fields fields{{QStringLiteral("id"), field(extras, QString(), "id", QByteArray::number(row + 1), 10, row)},
                      {QStringLiteral("name"), json_quoted(articulation.name)},
                      {QStringLiteral("index"), field(extras, QString(), "index", QByteArray::number(row), 10, row)},
                      {QStringLiteral("groupId"), field(extras, QString(), "groupId", group, 10, row)},
                      {QStringLiteral("color"), field(extras, QString(), "color", colour, 10, row)},
                      {QStringLiteral("duration"), field(extras, QString(), "duration", "0", 10, row)},
                      {QStringLiteral("events"), field(extras, QString(), "events", events, 10, row)},
                      {QStringLiteral("transforms"), field(extras, QString(), "transforms", "[]", 10, row)}};
        append_unknown(&fields, extras, {"id", "name", "index", "groupId", "color", "duration", "events", "transforms"},
                       QStringLiteral("file "), 10, row);
        append_object(out, fields, 8);
    }

    // One event as an object in the layout, or nullopt with a line when the format has no such event.
    std::optional<QByteArray> event_text(const MapArticulation& articulation, int row, int index)
    {
        const MapEvent& event = articulation.events[static_cast<size_t>(index)];
        const int status = status_byte(event.kind);
        // A status of 0 means the event kind has no byte in this format; an unrecognised event is
        // named by its own status text.
        if (status == 0) {
            losses.row(row, articulation.name,
                       QStringLiteral("%1 output has no counterpart, dropped")
                           .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                               : kind_word(event.kind)));
            return std::nullopt;
        }
        if (event.hold)
            losses.row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
        // Channels are 0-based; one outside 0-15 is reported 1-based, so 16 reads "channel 17",
        // and the event is written without one.
        const bool channel = event.channel && *event.channel >= 0 && *event.channel <= 15;
        if (event.channel && !channel)
            losses.row(row, articulation.name,
                       QStringLiteral("channel %1 is outside 1-16, written as the track's").arg(*event.channel + 1));
        const FilledBytes bytes = written_bytes(event, row, articulation.name, &losses, &made_up);
        const FormatExtras& extras = own ? articulation.extras : none;
        // the extras of this event are "event N KEY", N from 1
        const QString prefix = extras.empty() ? QString() : QStringLiteral("event %1 ").arg(index + 1);
        // Status and channel share the first byte, e.g. 144 with channel 2 gives 146. A stored
        // "b1" is used only when the event states no usable channel.
        QByteArray b1 = QByteArray::number(status | (channel ? static_cast<int>(*event.channel) : 0));
        if (!channel && !extras.empty())
            b1 = field(extras, prefix, "b1", b1, 14, row);
        // Program change and aftertouch have one data byte, so b3 is 0 or the stored value.
        const bool one_byte = event.kind == EventKind::program || event.kind == EventKind::aftertouch;
        if (extras.empty()) {
            // the common case, written at once: every setting as the writer writes it for nothing
            return "{\n              \"b1\": " + b1 + ",\n              \"b2\": " + QByteArray::number(bytes.data1) +
                   ",\n              \"b3\": " + QByteArray::number(one_byte ? 0 : bytes.data2) +
                   ",\n              \"b4\": 0,\n              \"allowTranspose\": 0,\n              "
                   "\"allowTransposeMidiCh\": " +
                   (channel ? "0" : "1") + ",\n              \"triggerAt\": 4,\n              \"chaseMode\": 2\n" +
                   spaces(12) + "}";
        }
        // Reached only with extras, so `prefix` is never empty below.
        Fields fields{{QStringLiteral("b1"), b1},
                      {QStringLiteral("b2"), QByteArray::number(bytes.data1)},
                      {QStringLiteral("b3"),
                       one_byte ? field(extras, prefix, "b3", "0", 14, row) : QByteArray::number(bytes.data2)}};
        // allowTransposeMidiCh goes right after allowTranspose, as in the fast path; it is 0
        // whenever the event states a channel and otherwise defaults to 1.
        for (const ArtmapSetting& setting : ARTMAP_EVENT_SETTINGS) {
            fields.emplace_back(QLatin1String(setting.key),
                                field(extras, prefix, setting.key, QByteArray::number(setting.value), 14, row));
            if (qstrcmp(setting.key, "allowTranspose") == 0)
                fields.emplace_back(QStringLiteral("allowTransposeMidiCh"),
                                    channel ? QByteArray("0")
                                            : field(extras, prefix, "allowTransposeMidiCh", "1", 14, row));
        }
        // Stored keys of this event that no field above took are added at the end, without their
        // "event N " prefix.
        for (const auto& [key, value] : extras) {
            if (!key.startsWith(prefix))
                continue;
            const QString own_key = key.mid(prefix.size());
            if (std::any_of(fields.begin(), fields.end(), [&own_key](const auto& f) { return f.first == own_key; }))
                continue;
            if (const std::optional<QJsonValue> json = extra(extras, key, row, articulation.name))
                fields.emplace_back(own_key, pretty(*json, 14));
        }
        QByteArray out;
        append_object(&out, fields, 12);
        return out;
    }
};

} // namespace

// The writer holds references to `map` and `options`, so it lives only for this call.
WriteOutcome write_artmap(const ArticulationMap& map, const WriteOptions& options)
{
    return ArtmapWriter(map, options).write();
}

} // namespace velmora::formats
