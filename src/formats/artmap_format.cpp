// Articulation-map lists. Each map has a name, groups and articulations: id (the file's own), name, index,
// groupId, color ("ffff0000"), duration, events (raw MIDI: b1 the status byte with the channel in its low
// nibble, b2, b3, b4, and flags) and transforms. The channel nibble counts as stated only where the event says
// its channel does not follow the track ("allowTransposeMidiCh": 0). A pitch bend's b2 and b3 are its two
// data bytes, least significant first, as a set holds them.
#include "artmap_format.h"

#include "plist/json_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora::formats {

namespace {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // the range first: a number beyond 64 bits has no integer to compare with
    if (!(number <= 1e15 && number >= -1e15) || number != std::trunc(number))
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

bool one_of(const QString& key, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&key](const char* name) { return key == QLatin1String(name); });
}

// Keeps `value` under `key` unless it is what the writer writes for nothing.
void keep_unless(FormatExtras* extras, const QString& key, const QJsonValue& value, const QJsonValue& written)
{
    if (value != written)
        extras->emplace_back(key, QString::fromUtf8(json_compact(value)));
}

// Keeps `value` under the key `prefix()` + `key` unless it is what the writer writes for nothing.
template <typename Prefix, typename Key>
void keep_unless(FormatExtras* extras, const Prefix& prefix, const Key& key, const QJsonValue& value,
                 const QJsonValue& written)
{
    if (value != written)
        extras->emplace_back(prefix() + key, QString::fromUtf8(json_compact(value)));
}

// Reads one articulation-map list; `outcome` gathers its maps, warnings and refusal.
class ArtmapReader {
public:
    // The reader does not own `read`; the outcome must outlive the reader.
    explicit ArtmapReader(ReadOutcome* read) : outcome(read) {}

    // Every top-level key other than "ArticulationMaps" is kept with a "file " prefix and copied
    // into each map's extras, so every map carries the file's own keys.
    void read(const QJsonObject& root)
    {
        FormatExtras file_extras;
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != QLatin1String("ArticulationMaps"))
                file_extras.emplace_back(QStringLiteral("file ") + it.key(),
                                         QString::fromUtf8(json_compact(it.value())));
        for (const QJsonValue& map_value : root.value(QStringLiteral("ArticulationMaps")).toArray()) {
            ArticulationMap map = read_map(map_value.toObject());
            map.extras.insert(map.extras.end(), file_extras.begin(), file_extras.end());
            outcome->maps.push_back(std::move(map));
            // Reading stops after the first map whose reading leaves the outcome not ok; later
            // maps are never read.
            if (!outcome->ok())
                return;
        }
    }

private:
    ReadOutcome* outcome;
    // This count runs across all maps of one file, so the articulation limit applies to the whole
    // file, not to each map.
    int count = 0;

    // names and colours longer than a text may be are refused, never cut
    QString bounded_text(const QJsonObject& object, const char* key)
    {
        // A non-string value reads as an empty text. Only the first refusal is recorded, and the
        // full value is still returned.
        const QString value = object.value(QLatin1String(key)).toString();
        if (value.size() > FORMAT_MAX_TEXT && outcome->refusal.isEmpty())
            outcome->refusal =
                QStringLiteral("a \"%1\" longer than %2 characters").arg(QLatin1String(key)).arg(FORMAT_MAX_TEXT);
        return value;
    }

    ArticulationMap read_map(const QJsonObject& object)
    {
        ArticulationMap map;
        // The groups default comes from ARTMAP_GROUPS, so a map whose groups equal it keeps no
        // "groups" extra. Every key except "name" and "articulations" is kept verbatim.
        map.vocabulary = QStringLiteral("artmap");
        map.name = bounded_text(object, "name");
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("groups"))
                keep_unless(&map.extras, it.key(), it.value(),
                            QJsonDocument::fromJson(QByteArray(ARTMAP_GROUPS)).array());
            else if (!one_of(it.key(), {"name", "articulations"}))
                map.extras.emplace_back(it.key(), QString::fromUtf8(json_compact(it.value())));
        }
        const QJsonArray articulations = object.value(QStringLiteral("articulations")).toArray();
        // The reservation is capped at the limit, so a huge array cannot force a large allocation
        // before the refusal.
        map.articulations.reserve(
            static_cast<size_t>(std::min<qsizetype>(articulations.size(), FORMAT_MAX_ARTICULATIONS)));
        for (const QJsonValue& value : articulations) {
            // The count is raised before the test. With a limit of N, the file's (N+1)th
            // articulation sets the refusal and ends this map.
            if (++count > FORMAT_MAX_ARTICULATIONS) {
                outcome->refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
                break;
            }
            map.articulations.push_back(read_articulation(value.toObject(), map));
        }
        return map;
    }

    MapArticulation read_articulation(const QJsonObject& object, const ArticulationMap& map)
    {
        MapArticulation articulation;
        articulation.name = bounded_text(object, "name");
        // The row is this articulation's position in the map, counted from 0 because it is taken
        // before the push.
        const int row = static_cast<int>(map.articulations.size());
        const QString where = map_label(static_cast<int>(outcome->maps.size()), map.name) + QStringLiteral(": ") +
                              row_label(row, articulation.name);
        FormatExtras& extras = articulation.extras;
        const auto none = []() { return QString(); };
        // the known keys are looked up; the others only where the object holds more than those
        int known = object.contains(QLatin1String("name")) ? 1 : 0;
        const auto look = [&object, &known](const char* key) {
            const QJsonValue value = object.value(QLatin1String(key));
            known += value.isUndefined() ? 0 : 1;
            return value;
        };
        if (const QJsonValue id = look("id"); !id.isUndefined())
            keep_unless(&extras, none, QStringLiteral("id"), id, row + 1);
        if (const QJsonValue index = look("index"); !index.isUndefined())
            keep_unless(&extras, none, QStringLiteral("index"), index, row);
        const QJsonValue group = look("groupId");
        // A whole-number groupId of 1 is the default and leaves `group` empty. Any other whole
        // number becomes its decimal text, and any non-integer value is kept raw in extras.
        if (integer(group)) {
            if (*integer(group) != 1)
                articulation.group = QString::number(*integer(group));
        } else if (!group.isUndefined()) {
            extras.emplace_back(QStringLiteral("groupId"), QString::fromUtf8(json_compact(group)));
        }
        const QJsonValue colour = look("color");
        if (colour.isString()) {
            // the colour every articulation gets that was given none
            if (colour.toString() != QLatin1String(ARTMAP_COLOUR))
                articulation.colour = bounded_text(object, "color");
        } else if (!colour.isUndefined()) {
            extras.emplace_back(QStringLiteral("color"), QString::fromUtf8(json_compact(colour)));
        }
        if (const QJsonValue duration = look("duration"); !duration.isUndefined())
            keep_unless(&extras, none, QStringLiteral("duration"), duration, 0);
        if (const QJsonValue transforms = look("transforms"); !transforms.isUndefined())
            keep_unless(&extras, none, QStringLiteral("transforms"), transforms, QJsonArray());
        const QJsonValue events = look("events");
        // An "events" value that is not an array is kept raw, and its toArray() is empty, so no
        // events are read from it.
        if (!events.isUndefined() && !events.isArray())
            extras.emplace_back(QStringLiteral("events"), QString::fromUtf8(json_compact(events)));
        if (object.size() > known)
            for (auto it = object.begin(); it != object.end(); ++it)
                if (!one_of(it.key(), {"id", "name", "index", "groupId", "color", "duration", "events", "transforms"}))
                    extras.emplace_back(it.key(), QString::fromUtf8(json_compact(it.value())));
        for (const QJsonValue& event_value : events.toArray()) {
            // Events past FORMAT_MAX_EVENTS are dropped with neither a warning nor a refusal.
            if (static_cast<int>(articulation.events.size()) >= FORMAT_MAX_EVENTS)
                break;
            read_event(event_value.toObject(), where, &articulation);
        }
        return articulation;
    }

    // A data byte: a number within 0-127, clamped with a warning beyond it; left out with a warning when it is
    // not a whole number.
    std::optional<qint64> data_byte(const QJsonObject& object, const char* key, const QString& where)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return std::nullopt;
        const std::optional<qint64> number = integer(value);
        if (!number) {
            outcome->warnings.append(where + QStringLiteral(": %1 %2 is not a whole number, left out")
                                                 .arg(QLatin1String(key), QString::fromUtf8(json_compact(value))));
            return std::nullopt;
        }
        if (*number < 0 || *number > 127) {
            const qint64 clamped = std::clamp<qint64>(*number, 0, 127);
            outcome->warnings.append(where + QStringLiteral(": %1 %2 is outside 0-127, read as %3")
                                                 .arg(QLatin1String(key))
                                                 .arg(*number)
                                                 .arg(clamped));
            return clamped;
        }
        return number;
    }

    void read_event(const QJsonObject& object, const QString& where, MapArticulation* articulation)
    {
        // A b1 that is missing, not an integer, or that kind_of_status does not recognise makes
        // the whole event be skipped with a warning.
        const std::optional<qint64> status = integer(object.value(QLatin1String("b1")));
        const std::optional<EventKind> kind = status ? kind_of_status(*status) : std::nullopt;
        if (!kind) {
            outcome->warnings.append(where + QStringLiteral(": an event whose b1 is no channel message, left out"));
            return;
        }
        // The number is counted from 1 and names the event in extra keys, as in "event 1 b3".
        const size_t number = articulation->events.size() + 1;
        const auto prefix = [number]() { return QStringLiteral("event %1 ").arg(number); };
        FormatExtras& extras = articulation->extras;
        MapEvent event;
        event.kind = *kind;
        event.data1 = data_byte(object, "b2", where);
        // Program change and aftertouch carry one data byte, so b3 is not read as data for them.
        const bool one_byte = *kind == EventKind::program || *kind == EventKind::aftertouch;
        if (!one_byte)
            event.data2 = data_byte(object, "b3", where);
        // The 1 counts "b1", which must be present for `status` to exist.
        int known = 1 + (object.contains(QLatin1String("b2")) ? 1 : 0) + (object.contains(QLatin1String("b3")) ? 1 : 0);
        const QJsonValue follows = object.value(QLatin1String("allowTransposeMidiCh"));
        known += follows.isUndefined() ? 0 : 1;
        // The channel is taken only when allowTransposeMidiCh is exactly 0. For example, b1 = 146
        // (0x92) gives channel 2. Otherwise a non-zero channel nibble is saved as the full status
        // text, so the nibble is not lost.
        if (follows == QJsonValue(0))
            event.channel = *status & 0x0F;
        else if (*status & 0x0F)
            extras.emplace_back(prefix() + QStringLiteral("b1"), QString::number(*status));
        // The values 0 and 1 are both understood. Any other value is kept as raw JSON.
        if (!follows.isUndefined() && follows != QJsonValue(0) && follows != QJsonValue(1))
            extras.emplace_back(prefix() + QStringLiteral("allowTransposeMidiCh"),
                                QString::fromUtf8(json_compact(follows)));
        // a program change's or aftertouch's b3 is no data byte: kept unless it is the 0 the writer writes
        if (const QJsonValue b3 = object.value(QLatin1String("b3")); one_byte && !b3.isUndefined())
            keep_unless(&extras, prefix, QStringLiteral("b3"), b3, 0);
        // Each event setting found in the object is counted as known and kept only when it differs
        // from that setting's default.
        for (const ArtmapSetting& setting : ARTMAP_EVENT_SETTINGS) {
            const QJsonValue value = object.value(QLatin1String(setting.key));
            if (value.isUndefined())
                continue;
            ++known;
            keep_unless(&extras, prefix, QLatin1String(setting.key), value, setting.value);
        }
        // "b4" is excluded here, so when it is not an ARTMAP_EVENT_SETTINGS key it is neither read
        // nor kept.
        if (object.size() > known)
            for (auto it = object.begin(); it != object.end(); ++it)
                if (!one_of(it.key(), {"b1", "b2", "b3", "b4", "allowTranspose", "allowTransposeMidiCh", "triggerAt",
                                       "chaseMode"}))
                    extras.emplace_back(prefix() + it.key(), QString::fromUtf8(json_compact(it.value())));
        articulation->events.push_back(event);
    }
};

} // namespace

// A QJsonDocument holds only an array or an object, so the value is wrapped in a one-element array
// and the brackets are cut off. For example, the text a becomes ["a"] and is returned as "a".
QByteArray json_compact(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The checks run in order: size, then BOM removal, then depth before parsing (this limit is below
// the parser's own), then repeated keys, then the parse, then the list, then the map count. Each
// failure returns at once with a refusal and no maps.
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
    // A QJsonObject holds one value per key, so repeated keys must be found in the raw text before
    // parsing.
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
    // When the document is an array, document.object() is empty, so the value here is undefined
    // and the missing-list refusal is given.
    const QJsonValue list = document.object().value(QStringLiteral("ArticulationMaps"));
    if (!list.isArray()) {
        outcome.refusal = QStringLiteral("no \"ArticulationMaps\" list");
        return outcome;
    }
    if (list.toArray().size() > FORMAT_MAX_MAPS) {
        outcome.refusal = QStringLiteral("more than %1 maps").arg(FORMAT_MAX_MAPS);
        return outcome;
    }
    ArtmapReader(&outcome).read(document.object());
    // A refusal raised partway through clears every map already read, so callers see the refusal
    // alone.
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
        } else if (unit < 0x80) {
            out.append(static_cast<char>(unit));
        } else {
            out.append(QString(c).toUtf8());
        }
    }
    return out.append('"');
}

} // namespace velmora::formats
