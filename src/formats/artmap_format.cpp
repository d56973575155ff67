// Articulation-map lists. Each map has a name, groups and articulations: id (the file's own), name, index,
// groupId, color ("ffff0000"), duration, events (raw MIDI: b1 the status byte with the channel in its low
// nibble, b2, b3, b4, and flags) and transforms. The channel nibble counts as stated only where the event says
// its channel does not follow the track ("allowTransposeMidiCh": 0).
#include "artmap_format.h"

#include "plist/json_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmora::formats {

namespace {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<qint64>(number)) || number > 1e15 || number < -1e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The nesting depth of JSON text, counted over brackets outside strings; the parser's own limit is deeper.
int json_depth(const QByteArray& content)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (int i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

ReadOutcome read_artmap(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const QByteArray text = without_bom(content);
    if (json_depth(text) > FORMAT_MAX_DEPTH) {
        outcome.refusal = QStringLiteral("nested deeper than %1").arg(FORMAT_MAX_DEPTH);
        return outcome;
    }
    if (const std::optional<RepeatedJsonKey> repeated = find_repeated_json_key(text)) {
        outcome.refusal = repeated_json_key_reason(*repeated);
        return outcome;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        outcome.refusal = QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
        return outcome;
    }
    const QJsonValue list = document.object().value(QStringLiteral("ArticulationMaps"));
    if (!list.isArray()) {
        outcome.refusal = QStringLiteral("no \"ArticulationMaps\" list");
        return outcome;
    }
    int count = 0;
    // names and colours longer than a text may be are refused, never cut
    const auto bounded_text = [&outcome](const QJsonObject& object, const char* key) {
        const QString value = object.value(QLatin1String(key)).toString();
        if (value.size() > FORMAT_MAX_TEXT && outcome.refusal.isEmpty())
            outcome.refusal =
                QStringLiteral("a \"%1\" longer than %2 characters").arg(QLatin1String(key)).arg(FORMAT_MAX_TEXT);
        return value;
    };
    if (list.toArray().size() > FORMAT_MAX_MAPS) {
        outcome.refusal = QStringLiteral("more than %1 maps").arg(FORMAT_MAX_MAPS);
        return outcome;
    }
    for (const QJsonValue& map_value : list.toArray()) {
        const QJsonObject map_object = map_value.toObject();
        ArticulationMap map;
        map.vocabulary = QStringLiteral("artmap");
        map.name = bounded_text(map_object, "name");
        for (const QJsonValue& articulation_value : map_object.value(QStringLiteral("articulations")).toArray()) {
            if (++count > FORMAT_MAX_ARTICULATIONS) {
                outcome.refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
                outcome.maps.clear();
                return outcome;
            }
            const QJsonObject object = articulation_value.toObject();
            MapArticulation articulation;
            articulation.name = bounded_text(object, "name");
            const QString where = map_label(static_cast<int>(outcome.maps.size()), map.name) + QStringLiteral(": ") +
                                  row_label(static_cast<int>(map.articulations.size()), articulation.name);
            articulation.colour = bounded_text(object, "color");
            if (const std::optional<qint64> group = integer(object.value(QStringLiteral("groupId"))))
                articulation.group = QString::number(*group);
            for (const QJsonValue& event_value : object.value(QStringLiteral("events")).toArray()) {
                if (static_cast<int>(articulation.events.size()) >= FORMAT_MAX_EVENTS)
                    break;
                const QJsonObject event_object = event_value.toObject();
                const std::optional<qint64> status = integer(event_object.value(QStringLiteral("b1")));
                const std::optional<EventKind> kind = status ? kind_of_status(*status) : std::nullopt;
                if (!kind) {
                    outcome.warnings.append(where +
                                            QStringLiteral(": an event whose b1 is no channel message, left out"));
                    continue;
                }
                MapEvent event;
                event.kind = *kind;
                event.data1 = integer(event_object.value(QStringLiteral("b2")));
                if (*kind != EventKind::program && *kind != EventKind::aftertouch)
                    event.data2 = integer(event_object.value(QStringLiteral("b3")));
                if (integer(event_object.value(QStringLiteral("allowTransposeMidiCh"))) == std::optional<qint64>(0))
                    event.channel = *status & 0x0F;
                articulation.events.push_back(event);
            }
            map.articulations.push_back(std::move(articulation));
        }
        outcome.maps.push_back(std::move(map));
    }
    if (!outcome.ok())
        outcome.maps.clear();
    return outcome;
}

QByteArray json_quoted(const QString& text)
{
    QByteArray out("\"");
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort unit = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2).toUtf8());
            ++i;
        } else if (unit == '"' || unit == '\\') {
            out.append('\\').append(static_cast<char>(unit));
        } else if (unit == '\n') {
            out.append("\\n");
        } else if (unit == '\r') {
            out.append("\\r");
        } else if (unit == '\t') {
            out.append("\\t");
        } else if (unit < 0x20 || c.isSurrogate()) {
            out.append("\\u").append(QByteArray::number(unit, 16).rightJustified(4, '0'));
        } else {
            out.append(QString(c).toUtf8());
        }
    }
    return out.append('"');
}

WriteOutcome write_artmap(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    LossReport losses;
    report_foreign_extras(map, "artmap", &losses);
    static const QRegularExpression argb(QStringLiteral("^[0-9a-fA-F]{8}$"));
    QByteArray& out = outcome.bytes;
    out +=
        "{\n  \"ArticulationMaps\": [\n    {\n      \"name\": " +
        json_quoted(map.name.isEmpty() ? options.file_name : map.name) +
        ",\n      \"groups\": [\n        {\n          \"id\": 1,\n          \"name\": \"Main\"\n        }\n      ],\n"
        "      \"articulations\": [";
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        losses.at_row(row, articulation.name);
        const bool colour_kept =
            map.vocabulary == QLatin1String("artmap") && argb.match(articulation.colour).hasMatch();
        if (!articulation.colour.isEmpty() && !colour_kept)
            losses.count(QStringLiteral("colour dropped"));
        if (articulation.number && !options.renumber)
            losses.count(QStringLiteral("articulation number dropped"));
        if (articulation.channel)
            losses.count(QStringLiteral("articulation channel dropped"));
        if (states_symbol(map, articulation))
            losses.count(QStringLiteral("symbol dropped"));
        if (!articulation.group.isEmpty() &&
            (map.vocabulary != QLatin1String("artmap") || articulation.group != QLatin1String("1")))
            losses.count(QStringLiteral("group dropped"));
        if (articulation.trigger)
            losses.count(QStringLiteral("input trigger dropped"));
        if (!articulation.flags.isEmpty())
            losses.count(QStringLiteral("flags dropped"));
        out += i == 0 ? "\n" : ",\n";
        out += "        {\n          \"id\": " + QByteArray::number(row + 1) +
               ",\n          \"name\": " + json_quoted(articulation.name) +
               ",\n          \"index\": " + QByteArray::number(row) +
               ",\n          \"groupId\": 1,\n          \"color\": " +
               json_quoted(colour_kept ? articulation.colour : QStringLiteral("ffff0000")) +
               ",\n          \"duration\": 0,\n          \"events\": [";
        int written = 0;
        for (const MapEvent& event : articulation.events) {
            const int status = status_byte(event.kind);
            if (status == 0) {
                losses.row(row, articulation.name,
                           QStringLiteral("%1 output has no counterpart, dropped")
                               .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                                   : kind_word(event.kind)));
                continue;
            }
            if (event.hold)
                losses.row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
            const bool channel = event.channel && *event.channel >= 0 && *event.channel <= 15;
            const FilledBytes bytes = filled_bytes(event, row, articulation.name, &losses);
            out += written++ == 0 ? "\n" : ",\n";
            out += "            {\n              \"b1\": " +
                   QByteArray::number(status | (channel ? static_cast<int>(*event.channel) : 0)) +
                   ",\n              \"b2\": " + QByteArray::number(bytes.data1) +
                   ",\n              \"b3\": " + QByteArray::number(bytes.data2) +
                   ",\n              \"b4\": 0,\n              \"allowTranspose\": 0,\n              "
                   "\"allowTransposeMidiCh\": " +
                   (channel ? "0" : "1") +
                   ",\n              \"triggerAt\": 4,\n              \"chaseMode\": 2\n            }";
        }
        out += written > 0 ? "\n          ],\n" : "],\n";
        out += "          \"transforms\": []\n        }";
    }
    out += map.articulations.empty() ? "]\n    }\n  ]\n}\n" : "\n      ]\n    }\n  ]\n}\n";
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
