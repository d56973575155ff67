// Key-switch lists. Each articulation is an "Attributes" element: name, id (the file's own, counted on over
// the folders of the file), pitch, momentary and activation, the output events joined by "|"
// ("note0.100|cc1.100|pc34"). In every host-written file pitch is the note of the first note output, and left
// out where there is none: it says which key the entry sends, it is not an input. The older layout has only
// name and pitch, the pitch being the one output, a note without a velocity. Attributes with folder="1" are
// folders, each a map of its own; a folder in a folder is read as a map named "Outer / Inner".
#include "keyswitch_format.h"

#include "xml_tree.h"

#include <QRegularExpression>

namespace velmora::formats {

namespace {

std::optional<qint64> number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// An Attributes element is an entry unless its folder attribute is exactly "1"; folder="0", any
// other value or no folder attribute at all makes it an articulation.
bool is_entry(const XmlElement& element)
{
    return element.tag == QLatin1String("Attributes") && element.attribute("folder") != QLatin1String("1");
}

// Fills the ReadOutcome it is given with maps and warnings. The count of entries is one for the
// whole reader, so the articulation limit bounds the file as a whole, not each folder.
class KeyswitchReader {
public:
    explicit KeyswitchReader(ReadOutcome* read) : outcome(read) {}

    // The maps of the list: the entries outside any folder, then each folder (and the folders in it) in order.
    void read(const XmlElement& root)
    {
        // The root's name attribute names the map of the entries that stand outside any folder.
        ArticulationMap loose = map_named(root.attribute("name"));
        std::vector<ArticulationMap> folders;
        read_children(root, QString(), &loose, &folders);
        // The loose map is kept when it has entries, or when there are no folders, so a list with
        // no entries still gives one empty map and a list of only folders gives just the folders.
        if (folders.empty() || !loose.articulations.empty())
            outcome->maps.push_back(std::move(loose));
        for (ArticulationMap& folder : folders)
            outcome->maps.push_back(std::move(folder));
    }

    // The count is raised before it is checked, so going past the limit means reading stopped
    // partway; read_keyswitch then refuses the whole file.
    bool too_many() const { return count > FORMAT_MAX_ARTICULATIONS; }

private:
    ReadOutcome* outcome;
    int count = 0;

    static ArticulationMap map_named(const QString& name)
    {
        ArticulationMap map;
        map.vocabulary = QStringLiteral("keyswitch");
        map.name = name;
        return map;
    }

    void read_children(const XmlElement& parent, const QString& path, ArticulationMap* map,
                       std::vector<ArticulationMap>* folders)
    {
        // Warnings inside a folder are prefixed with "folder" and its quoted path; at the top
        // level they have no prefix.
        const QString label = path.isEmpty() ? QString() : QStringLiteral("folder ") + quoted_name(path);
        std::vector<QString> ids;
        for (const XmlElement& element : parent.children) {
            if (element.tag != QLatin1String("Attributes")) {
                outcome->warnings.append((label.isEmpty() ? QString() : label + QStringLiteral(": ")) +
                                         QStringLiteral("<%1> is no entry, left out").arg(element.tag));
            } else if (is_entry(element)) {
                // Past the limit this level returns at once, without keep_ids. Each outer level
                // goes on to its next element, which raises the count again and also returns. The
                // partial maps are thrown away by read_keyswitch.
                if (++count > FORMAT_MAX_ARTICULATIONS)
                    return;
                // The ids are collected in row order, parallel to this map's articulations, so
                // index i in keep_ids names row i.
                ids.push_back(element.attribute("id"));
                const int row = static_cast<int>(map->articulations.size());
                const QString at = (label.isEmpty() ? QString() : label + QStringLiteral(": ")) +
                                   row_label(row, element.attribute("name")) + QStringLiteral(": ");
                map->articulations.push_back(entry_articulation(element, at));
            } else {
                // A nested folder's map name is the path of names joined with " / ", for example
                // "Outer / Inner".
                const QString name = path.isEmpty() ? element.attribute("name")
                                                    : path + QStringLiteral(" / ") + element.attribute("name");
                ArticulationMap folder = map_named(name);
                std::vector<ArticulationMap> inner;
                read_children(element, name, &folder, &inner);
                // The folder goes in before the folders inside it, so maps come out depth-first in
                // the file's order.
                folders->push_back(std::move(folder));
                folders->insert(folders->end(), std::make_move_iterator(inner.begin()),
                                std::make_move_iterator(inner.end()));
            }
        }
        keep_ids(ids, map);
    }

    // The ids as the writer numbers them (on from the first, where that is a number) are kept as no value.
    static void keep_ids(const std::vector<QString>& ids, ArticulationMap* map)
    {
        // The first id comes from the first entry; a missing or non-numeric one counts as 0.
        // Example: ids "5", "6", "9" keep "first id" 5, and row 2 expects 7, so "9" is kept as
        // that row's id. Empty ids are never kept.
        const qint64 first = ids.empty() ? 0 : number(ids.front()).value_or(0);
        // A first id of 0 is not stored, because the writer starts from 0 when the map has no
        // "first id".
        if (first != 0)
            map->extras.emplace_back(QStringLiteral("first id"), QString::number(first));
        for (size_t i = 0; i < ids.size(); ++i)
            if (!ids[i].isEmpty() && ids[i] != QString::number(first + static_cast<qint64>(i)))
                map->articulations[i].extras.emplace_back(QStringLiteral("id"), ids[i]);
    }

    // A data byte of the file: within 0-127, clamped with a warning beyond it.
    qint64 data_byte(const QString& text, const QString& what, const QString& at)
    {
        const std::optional<qint64> value = number(text);
        if (value && *value >= 0 && *value <= 127)
            return *value;
        // A negative number clamps to 0. Anything else out of range, including text that is no
        // number at all, clamps to 127: "-3" gives 0, while "200" and "x" give 127.
        const qint64 clamped = value && *value < 0 ? 0 : 127;
        outcome->warnings.append(at +
                                 QStringLiteral("%1 %2 is outside 0-127, read as %3").arg(what, text).arg(clamped));
        return clamped;
    }

    MapArticulation entry_articulation(const XmlElement& entry, const QString& at)
    {
        MapArticulation articulation;
        articulation.name = entry.attribute("name");
        // Only "1" sets the momentary flag. Any value other than "0" or "1" is kept as an extra so
        // the writer can put it back; "0" or a missing attribute leaves nothing.
        const QString momentary = entry.attribute("momentary");
        if (momentary == QLatin1String("1"))
            articulation.flags = QStringLiteral("momentary");
        else if (entry.has("momentary") && momentary != QLatin1String("0"))
            articulation.extras.emplace_back(QStringLiteral("momentary"), momentary);
        const QString pitch_text = entry.attribute("pitch");
        bool has_pitch = false;
        // has_pitch is false both when pitch is missing and when it is not a number; only the
        // second case is warned about.
        const qint64 pitch = pitch_text.toLongLong(&has_pitch);
        if (entry.has("pitch") && !has_pitch)
            outcome->warnings.append(at + QStringLiteral("pitch \"%1\" is not a number, left out").arg(pitch_text));
        if (!entry.has("activation")) {
            // the older layout: the key is what the instrument receives
            if (has_pitch) {
                // Only data1 is set, clamped by data_byte; the event's kind and data2 stay at
                // MapEvent's defaults. This layout returns before the extras loop, so its other
                // attributes are not kept.
                MapEvent event;
                event.data1 = data_byte(pitch_text, QStringLiteral("pitch"), at);
                articulation.events.push_back(event);
            }
            return articulation;
        }
        read_activation(entry.attribute("activation"), at, &articulation);
        // With an activation, an out-of-range pitch is dropped rather than clamped, unlike the
        // older layout.
        if (has_pitch && (pitch < 0 || pitch > 127)) {
            outcome->warnings.append(at + QStringLiteral("pitch %1 is outside 0-127, left out").arg(pitch));
            has_pitch = false;
        }
        // a pitch other than the first note's is kept as the file has it
        const auto note = std::find_if(articulation.events.begin(), articulation.events.end(),
                                       [](const MapEvent& event) { return event.kind == EventKind::note_on; });
        // The writer takes pitch from the first note output, so a pitch is kept only where that
        // would not give it back. Example: with activation "cc1.100|note36.90", pitch 36 keeps
        // nothing and pitch 40 keeps "pitch"="40".
        if (has_pitch && (note == articulation.events.end() || note->data1 != pitch))
            articulation.extras.emplace_back(QStringLiteral("pitch"), QString::number(pitch));
        // Every other attribute, folder included when its value is not "1", is kept in file order;
        // the writer writes them after activation.
        for (const auto& [key, value] : entry.attributes)
            if (key != QLatin1String("name") && key != QLatin1String("id") && key != QLatin1String("pitch") &&
                key != QLatin1String("momentary") && key != QLatin1String("activation"))
                articulation.extras.emplace_back(key, value);
        return articulation;
    }

    void read_activation(const QString& activation, const QString& at, MapArticulation* articulation)
    {
        // The number groups take digits only, so a negative or signed number does not match.
        // Surrounding whitespace of a part is trimmed before matching.
        static const QRegularExpression token(QStringLiteral("^(note|cc|pc)(\\d+)(?:\\.(\\d+))?$"));
        for (const QString& part : activation.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // Events past FORMAT_MAX_EVENTS are left out without a warning.
            if (static_cast<int>(articulation->events.size()) >= FORMAT_MAX_EVENTS)
                break;
            const QRegularExpressionMatch match = token.match(part.trimmed());
            if (!match.hasMatch()) {
                outcome->warnings.append(at +
                                         QStringLiteral("activation \"%1\" is not understood, left out").arg(part));
                continue;
            }
            MapEvent event;
            const QString type = match.captured(1);
            event.kind = type == QLatin1String("note") ? EventKind::note_on
                         : type == QLatin1String("cc") ? EventKind::controller
                                                       : EventKind::program;
            const QString shown = QStringLiteral("activation \"%1\":").arg(part);
            event.data1 = data_byte(match.captured(2), shown, at);
            // A program change with a ".value" keeps only its number, and a warning says the value
            // was left out.
            if (!match.captured(3).isEmpty() && event.kind == EventKind::program)
                outcome->warnings.append(at + shown + QStringLiteral(" a program change has no value, left out"));
            else if (!match.captured(3).isEmpty())
                event.data2 = data_byte(match.captured(3), shown, at);
            articulation->events.push_back(event);
        }
    }
};

// A text as an XML attribute value: markup characters escaped, a tab, line feed and carriage return as
// character references (so a reader keeps them as they are); the characters XML cannot hold at all (the other
// control characters, U+FFFE, U+FFFF, a lone surrogate) are left out and counted in `left_out`.
QByteArray attribute_text(const QString& text, int* left_out)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort unit = c.unicode();
        // A high surrogate followed by a low one is a valid pair and is copied as a whole; i moves
        // past both.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(++i));
        } else if (unit == '&') {
            out.append(QLatin1String("&amp;"));
        } else if (unit == '<') {
            out.append(QLatin1String("&lt;"));
        } else if (unit == '>') {
            out.append(QLatin1String("&gt;"));
        } else if (unit == '"') {
            out.append(QLatin1String("&quot;"));
        } else if (unit == '\t' || unit == '\n' || unit == '\r') {
            // These three become numeric references, "&#9;", "&#10;" and "&#13;", so an XML reader
            // does not normalise them to spaces.
            out.append(QStringLiteral("&#%1;").arg(unit));
        } else if (unit < 0x20 || c.isSurrogate() || unit == 0xFFFE || unit == 0xFFFF) {
            ++*left_out;
        } else {
            out.append(c);
        }
    }
    return out.toUtf8();
}

// Writes one map as a whole list file. Only a map of the "keyswitch" vocabulary (`own`) has its
// extras and first id used; any other map is written from the shared fields alone.
class KeyswitchWriter {
public:
    KeyswitchWriter(const ArticulationMap& written, const WriteOptions& chosen)
        : map(written), options(chosen), own(written.vocabulary == QLatin1String("keyswitch"))
    {
    }

    WriteOutcome write()
    {
        WriteOutcome outcome;
        report_foreign_extras(map, "keyswitch", &losses);
        QByteArray& out = outcome.bytes;
        out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Music.KeySwitchList name=\"";
        int left_out = 0;
        // An unnamed map takes the file name from the options as the list's name.
        out += attribute_text(map.name.isEmpty() ? options.file_name : map.name, &left_out);
        out += "\">\n";
        if (left_out > 0)
            losses.map_line(QStringLiteral("a control character in the name is left out"));
        // toLongLong of a missing or non-numeric "first id" gives 0, so the ids then run from 0.
        const qint64 first =
            own ? extra_value(map.extras, QStringLiteral("first id")).value_or(QString()).toLongLong() : 0;
        for (size_t i = 0; i < map.articulations.size(); ++i)
            append_entry(&out, static_cast<int>(i), first);
        out += "</Music.KeySwitchList>\n";
        outcome.losses = losses.lines();
        outcome.notes = made_up.lines();
        return outcome;
    }

private:
    const ArticulationMap& map;
    const WriteOptions& options;
    const bool own;
    // Lines for what the file cannot hold; `made_up` gathers the notes from written_bytes, for
    // values it had to fill in.
    LossReport losses;
    LossReport made_up;

    void append_entry(QByteArray* out, int row, qint64 first)
    {
        const MapArticulation& articulation = map.articulations[static_cast<size_t>(row)];
        static const FormatExtras none;
        // A foreign map's extras are replaced by an empty set, so none of its attributes reach the
        // file.
        const FormatExtras& extras = own ? articulation.extras : none;
        losses.at_row(row, articulation.name);
        report_fields(articulation);
        QStringList parts;
        std::optional<qint64> pitch;
        bool channel = false;
        for (const MapEvent& event : articulation.events) {
            // One "output channel dropped" line is written per row, however many events state a
            // channel.
            channel = channel || event.channel.has_value();
            if (event.hold)
                losses.row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
            if (event.kind != EventKind::note_on && event.kind != EventKind::controller &&
                event.kind != EventKind::program) {
                // A channel_only event is skipped silently; every other kind without a counterpart
                // gets a loss line naming it.
                if (event.kind != EventKind::channel_only)
                    losses.row(row, articulation.name,
                               QStringLiteral("%1 output has no counterpart, dropped")
                                   .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                                       : kind_word(event.kind)));
                continue;
            }
            const FilledBytes bytes = written_bytes(event, row, articulation.name, &losses, &made_up);
            if (event.kind == EventKind::note_on) {
                parts.append(QStringLiteral("note%1.%2").arg(bytes.data1).arg(bytes.data2));
                // The first note's number becomes the pitch, which is the rule the reader relies
                // on.
                if (!pitch)
                    pitch = bytes.data1;
            } else if (event.kind == EventKind::controller) {
                parts.append(QStringLiteral("cc%1.%2").arg(bytes.data1).arg(bytes.data2));
            } else {
                parts.append(QStringLiteral("pc%1").arg(bytes.data1));
            }
        }
        if (channel)
            losses.row(row, articulation.name, QStringLiteral("output channel dropped"));
        int left_out = 0;
        *out += "  <Attributes name=\"" + attribute_text(articulation.name, &left_out);
        if (left_out > 0)
            losses.row(row, articulation.name, QStringLiteral("a control character in the name is left out"));
        // From here the id, pitch, momentary and extra attributes share one counter, so they give
        // at most one loss line.
        left_out = 0;
        *out += "\" id=\"";
        *out +=
            attribute_text(extra_value(extras, QStringLiteral("id")).value_or(QString::number(first + row)), &left_out);
        const std::optional<QString> stated_pitch = extra_value(extras, QStringLiteral("pitch"));
        // Pitch is written when an extra states one or a note gives one, and the stated value
        // wins. With neither, the attribute is left out.
        if (stated_pitch || pitch)
            *out +=
                "\" pitch=\"" + attribute_text(stated_pitch.value_or(QString::number(pitch.value_or(0))), &left_out);
        const QString momentary =
            articulation.flags == QLatin1String("momentary") ? QStringLiteral("1") : QStringLiteral("0");
        *out += "\" momentary=\"" +
                attribute_text(extra_value(extras, QStringLiteral("momentary")).value_or(momentary), &left_out);
        *out += "\" activation=\"" + parts.join(QLatin1Char('|')).toUtf8() + '"';
        for (const auto& [key, value] : extras)
            if (key != QLatin1String("id") && key != QLatin1String("pitch") && key != QLatin1String("momentary"))
                *out += ' ' + attribute_text(key, &left_out) + "=\"" + attribute_text(value, &left_out) + '"';
        *out += " />\n";
        if (left_out > 0)
            losses.row(row, articulation.name, QStringLiteral("a control character in an attribute is left out"));
    }

    // Lines for the fields a key-switch list has no place for.
    void report_fields(const MapArticulation& articulation)
    {
        if (articulation.trigger)
            losses.count(QStringLiteral("input trigger dropped"));
        // With renumber set, numbers are not reported as lost, since the options ask for them to
        // be replaced.
        if (articulation.number && !options.renumber)
            losses.count(QStringLiteral("articulation number dropped"));
        if (articulation.channel)
            losses.count(QStringLiteral("articulation channel dropped"));
        if (!articulation.colour.isEmpty())
            losses.count(QStringLiteral("colour dropped"));
        if (states_symbol(map, articulation))
            losses.count(QStringLiteral("symbol dropped"));
        if (!articulation.group.isEmpty())
            losses.count(QStringLiteral("group dropped"));
        // The momentary flag has its own attribute, so only other flags count as lost.
        if (!articulation.flags.isEmpty() && articulation.flags != QLatin1String("momentary"))
            losses.count(QStringLiteral("flags dropped"));
    }
};

} // namespace

ReadOutcome read_keyswitch(const QByteArray& content)
{
    ReadOutcome outcome;
    // The size check comes before any parsing.
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const std::optional<XmlElement> root = read_xml_tree(content, &outcome.refusal);
    if (!root)
        return outcome;
    if (root->tag != QLatin1String("Music.KeySwitchList")) {
        outcome.refusal = QStringLiteral("the root element is <%1>, not <Music.KeySwitchList>").arg(root->tag);
        return outcome;
    }
    KeyswitchReader reader(&outcome);
    reader.read(*root);
    // Going over the limit refuses the file and clears the maps and warnings, so no partial result
    // is given back.
    if (reader.too_many()) {
        outcome.refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
        outcome.maps.clear();
        outcome.warnings.clear();
    }
    return outcome;
}

WriteOutcome write_keyswitch(const ArticulationMap& map, const WriteOptions& options)
{
    // A new writer per call, because the writer holds this write's loss reports.
    return KeyswitchWriter(map, options).write();
}

} // namespace velmora::formats
