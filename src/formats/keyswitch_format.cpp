// Key-switch lists. Each articulation is an "Attributes" element: name, id (the file's own), pitch (the key),
// momentary and activation, the output events joined by "|" ("note0.100|cc1.100|pc34"). In the older layout,
// which has no activation, pitch is the output note; in the newer one it is the input key. Attributes with
// folder="1" are folders, each a map of its own.
#include "keyswitch_format.h"

#include "xml_tree.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace velmora::formats {

namespace {

std::optional<qint64> number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

MapArticulation entry_articulation(const XmlElement& entry, const QString& where, QStringList* warnings)
{
    MapArticulation articulation;
    articulation.name = entry.attribute("name");
    const std::optional<qint64> pitch = entry.has("pitch") ? number(entry.attribute("pitch")) : std::nullopt;
    if (entry.attribute("momentary") == QLatin1String("1"))
        articulation.flags = QStringLiteral("momentary");
    if (!entry.has("activation")) {
        // the older layout: the key is what the instrument receives
        if (pitch) {
            MapEvent event;
            event.data1 = pitch;
            articulation.events.push_back(event);
        }
        return articulation;
    }
    if (pitch) {
        MapTrigger trigger;
        trigger.event.data1 = pitch;
        articulation.trigger = trigger;
    }
    static const QRegularExpression token(QStringLiteral("^(note|cc|pc)(\\d+)(?:\\.(\\d+))?$"));
    for (const QString& part : entry.attribute("activation").split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (static_cast<int>(articulation.events.size()) >= FORMAT_MAX_EVENTS)
            break;
        const QRegularExpressionMatch match = token.match(part.trimmed());
        if (!match.hasMatch()) {
            warnings->append(where + QStringLiteral(": activation \"%1\" is not understood, left out").arg(part));
            continue;
        }
        MapEvent event;
        const QString type = match.captured(1);
        event.kind = type == QLatin1String("note") ? EventKind::note_on
                     : type == QLatin1String("cc") ? EventKind::controller
                                                   : EventKind::program;
        event.data1 = number(match.captured(2));
        if (!match.captured(3).isEmpty())
            event.data2 = number(match.captured(3));
        articulation.events.push_back(event);
    }
    return articulation;
}

} // namespace

ReadOutcome read_keyswitch(const QByteArray& content)
{
    ReadOutcome outcome;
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
    ArticulationMap loose;
    loose.vocabulary = QStringLiteral("keyswitch");
    loose.name = root->attribute("name");
    std::vector<ArticulationMap> folders;
    int count = 0;
    for (const XmlElement& element : root->children) {
        if (element.tag != QLatin1String("Attributes"))
            continue;
        if (element.attribute("folder") == QLatin1String("1")) {
            ArticulationMap folder;
            folder.vocabulary = QStringLiteral("keyswitch");
            folder.name = element.attribute("name");
            for (const XmlElement& entry : element.children)
                if (entry.tag == QLatin1String("Attributes") && ++count <= FORMAT_MAX_ARTICULATIONS)
                    folder.articulations.push_back(entry_articulation(
                        entry,
                        QStringLiteral("folder ") + quoted_name(folder.name) + QStringLiteral(": ") +
                            row_label(static_cast<int>(folder.articulations.size()), entry.attribute("name")),
                        &outcome.warnings));
            folders.push_back(std::move(folder));
        } else if (++count <= FORMAT_MAX_ARTICULATIONS) {
            loose.articulations.push_back(entry_articulation(
                element, row_label(static_cast<int>(loose.articulations.size()), element.attribute("name")),
                &outcome.warnings));
        }
    }
    if (count > FORMAT_MAX_ARTICULATIONS) {
        outcome.refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
        return outcome;
    }
    // entries outside any folder form the list's own map, before the folders
    if (folders.empty() || !loose.articulations.empty())
        outcome.maps.push_back(std::move(loose));
    for (ArticulationMap& folder : folders)
        outcome.maps.push_back(std::move(folder));
    return outcome;
}

WriteOutcome write_keyswitch(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    LossReport losses;
    report_foreign_extras(map, "keyswitch", &losses);
    QXmlStreamWriter xml(&outcome.bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Music.KeySwitchList"));
    xml.writeAttribute(QStringLiteral("name"), map.name.isEmpty() ? options.file_name : map.name);
    // the older layout (name and pitch, the pitch being the output note) where it says all the map holds
    const bool old_layout =
        std::all_of(map.articulations.begin(), map.articulations.end(), [](const MapArticulation& a) {
            return !a.trigger && a.flags.isEmpty() && a.events.size() == 1 &&
                   a.events.front().kind == EventKind::note_on && a.events.front().data1 && !a.events.front().data2 &&
                   !a.events.front().channel && !a.events.front().hold;
        });
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        losses.at_row(row, articulation.name);
        xml.writeEmptyElement(QStringLiteral("Attributes"));
        xml.writeAttribute(QStringLiteral("name"), articulation.name);
        if (!old_layout)
            xml.writeAttribute(QStringLiteral("id"), QString::number(i));
        if (const std::optional<MapTrigger>& trigger = articulation.trigger) {
            if (trigger->event.kind == EventKind::note_on && trigger->event.data1) {
                xml.writeAttribute(QStringLiteral("pitch"), QString::number(*trigger->event.data1));
                if (trigger->event.data2 || trigger->value_high || !trigger->mode.isEmpty() || trigger->event.channel)
                    losses.row(row, articulation.name, QStringLiteral("the trigger keeps only its key"));
            } else {
                losses.row(row, articulation.name,
                           QStringLiteral("%1 trigger cannot be a key, dropped").arg(kind_word(trigger->event.kind)));
            }
        }
        if (!old_layout)
            xml.writeAttribute(QStringLiteral("momentary"), articulation.flags == QLatin1String("momentary")
                                                                ? QStringLiteral("1")
                                                                : QStringLiteral("0"));
        QStringList parts;
        bool channel = false;
        for (const MapEvent& event : articulation.events) {
            channel = channel || event.channel.has_value();
            if (event.hold)
                losses.row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
            if (old_layout) {
                xml.writeAttribute(QStringLiteral("pitch"), QString::number(*event.data1));
                continue;
            }
            if (event.kind != EventKind::note_on && event.kind != EventKind::controller &&
                event.kind != EventKind::program) {
                if (event.kind != EventKind::channel_only)
                    losses.row(row, articulation.name,
                               QStringLiteral("%1 output has no counterpart, dropped")
                                   .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                                       : kind_word(event.kind)));
                continue;
            }
            const FilledBytes bytes = filled_bytes(event, row, articulation.name, &losses);
            if (event.kind == EventKind::note_on)
                parts.append(QStringLiteral("note%1.%2").arg(bytes.data1).arg(bytes.data2));
            else if (event.kind == EventKind::controller)
                parts.append(QStringLiteral("cc%1.%2").arg(bytes.data1).arg(bytes.data2));
            else
                parts.append(QStringLiteral("pc%1").arg(bytes.data1));
        }
        if (channel)
            losses.row(row, articulation.name, QStringLiteral("output channel dropped"));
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
        if (!articulation.flags.isEmpty() && articulation.flags != QLatin1String("momentary"))
            losses.count(QStringLiteral("flags dropped"));
        if (!old_layout)
            xml.writeAttribute(QStringLiteral("activation"), parts.join(QLatin1Char('|')));
    }
    xml.writeEndDocument();
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
