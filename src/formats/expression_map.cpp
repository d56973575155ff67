// Expression maps. Everything is a typed element (int, float, string with "name" and "value") inside "obj"
// elements with a class; lists are "member" elements holding a "list" of objects. Elements are found by
// name, never by position: the host and the generators order them differently.
#include "expression_map.h"

#include "xml_tree.h"

#include <QXmlStreamWriter>

namespace velmora::formats {

namespace {

// The first child with this tag whose "name" attribute is `name` (any name when `name` is null).
const XmlElement* child(const XmlElement& parent, const char* tag, const char* name = nullptr)
{
    for (const XmlElement& element : parent.children)
        if (element.tag == QLatin1String(tag) && (!name || element.attribute("name") == QLatin1String(name)))
            return &element;
    return nullptr;
}

std::optional<qint64> int_value(const XmlElement* parent, const char* name)
{
    if (!parent)
        return std::nullopt;
    const XmlElement* element = child(*parent, "int", name);
    if (!element)
        return std::nullopt;
    bool ok = false;
    const qint64 value = element->attribute("value").toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The objects of a list member: member name=... > list > obj.
std::vector<const XmlElement*> member_objects(const XmlElement& parent, const char* member_name)
{
    std::vector<const XmlElement*> objects;
    const XmlElement* member = child(parent, "member", member_name);
    const XmlElement* list = member ? child(*member, "list") : nullptr;
    if (list)
        for (const XmlElement& element : list->children)
            if (element.tag == QLatin1String("obj"))
                objects.push_back(&element);
    return objects;
}

const XmlElement* object_of_class(const XmlElement& parent, const char* class_name, const char* name)
{
    for (const XmlElement& element : parent.children)
        if (element.tag == QLatin1String("obj") && element.attribute("class") == QLatin1String(class_name) &&
            element.attribute("name") == QLatin1String(name))
            return &element;
    return nullptr;
}

MapArticulation slot_articulation(const XmlElement& slot, int index, QStringList* warnings)
{
    MapArticulation articulation;
    if (const XmlElement* name_member = child(slot, "member", "name"))
        if (const XmlElement* text = child(*name_member, "string", "s"))
            articulation.name = text->attribute("value");
    const QString where = row_label(index, articulation.name);
    if (const std::optional<qint64> colour = int_value(&slot, "color"))
        articulation.colour = QString::number(*colour);
    if (const XmlElement* remote = object_of_class(slot, "PSlotThruTrigger", "remote")) {
        const std::optional<qint64> key = int_value(remote, "data1");
        const std::optional<qint64> status = int_value(remote, "status");
        if (key && *key >= 0) {
            MapTrigger trigger;
            trigger.event.kind = kind_of_status(status.value_or(0x90)).value_or(EventKind::note_on);
            trigger.event.data1 = key;
            articulation.trigger = trigger;
        }
    }
    if (const XmlElement* action = object_of_class(slot, "PSlotMidiAction", "action")) {
        std::optional<qint64> channel = int_value(action, "channel");
        if (channel && *channel < 0)
            channel.reset();
        for (const XmlElement* message : member_objects(*action, "midiMessages")) {
            if (static_cast<int>(articulation.events.size()) >= FORMAT_MAX_EVENTS)
                break;
            const std::optional<qint64> status = int_value(message, "status");
            const std::optional<EventKind> kind = status ? kind_of_status(*status) : std::nullopt;
            if (!kind) {
                warnings->append(where +
                                 QStringLiteral(": an output event with status %1 is no channel message, left out")
                                     .arg(status ? QString::number(*status) : QStringLiteral("(none)")));
                continue;
            }
            MapEvent event;
            event.kind = *kind;
            event.data1 = int_value(message, "data1");
            // program change and channel pressure have one data byte
            if (*kind != EventKind::program && *kind != EventKind::aftertouch)
                event.data2 = int_value(message, "data2");
            event.channel = channel;
            articulation.events.push_back(event);
        }
        if (articulation.events.empty() && channel) {
            MapEvent event;
            event.kind = EventKind::channel_only;
            event.channel = channel;
            articulation.events.push_back(event);
        }
    }
    const std::vector<const XmlElement*> visuals = member_objects(slot, "sv");
    if (!visuals.empty()) {
        if (const std::optional<qint64> symbol = int_value(visuals.front(), "symbol"))
            articulation.symbol = QString::number(*symbol);
        if (const std::optional<qint64> group = int_value(visuals.front(), "group"))
            articulation.group = QString::number(*group);
    }
    return articulation;
}

} // namespace

ReadOutcome read_expression_map(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const std::optional<XmlElement> root = read_xml_tree(content, &outcome.refusal);
    if (!root)
        return outcome;
    if (root->tag != QLatin1String("InstrumentMap")) {
        outcome.refusal = QStringLiteral("the root element is <%1>, not <InstrumentMap>").arg(root->tag);
        return outcome;
    }
    ArticulationMap map;
    map.vocabulary = QStringLiteral("expressionmap");
    if (const XmlElement* name = child(*root, "string", "name"))
        map.name = name->attribute("value");
    const std::vector<const XmlElement*> sound_slots = member_objects(*root, "slots");
    for (const XmlElement* slot : sound_slots) {
        if (slot->attribute("class") != QLatin1String("PSoundSlot"))
            continue;
        map.articulations.push_back(
            slot_articulation(*slot, static_cast<int>(map.articulations.size()), &outcome.warnings));
    }
    outcome.maps.push_back(std::move(map));
    return outcome;
}

namespace {

class ExpressionMapWriter {
public:
    explicit ExpressionMapWriter(QByteArray* bytes) : xml(bytes)
    {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(2);
    }

    void typed(const char* tag, const char* name, const QString& value, bool wide = false)
    {
        xml.writeEmptyElement(QLatin1String(tag));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(name));
        xml.writeAttribute(QStringLiteral("value"), value);
        if (wide)
            xml.writeAttribute(QStringLiteral("wide"), QStringLiteral("true"));
    }
    void integer(const char* name, qint64 value) { typed("int", name, QString::number(value)); }

    void open_object(const char* class_name, const char* name = nullptr)
    {
        xml.writeStartElement(QStringLiteral("obj"));
        xml.writeAttribute(QStringLiteral("class"), QLatin1String(class_name));
        if (name)
            xml.writeAttribute(QStringLiteral("name"), QLatin1String(name));
        xml.writeAttribute(QStringLiteral("ID"), QString::number(next_id++));
    }
    void open_list(const char* member, int ownership)
    {
        xml.writeStartElement(QStringLiteral("member"));
        xml.writeAttribute(QStringLiteral("name"), QLatin1String(member));
        integer("ownership", ownership);
        xml.writeStartElement(QStringLiteral("list"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("obj"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("obj"));
    }
    void close(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            xml.writeEndElement();
    }

    void visuals(const MapArticulation& articulation)
    {
        open_object("USlotVisuals");
        integer("displaytype", 1);
        integer("articulationtype", 1);
        integer("symbol", own_words ? articulation.symbol.toLongLong() : 0);
        integer("group", own_words ? articulation.group.toLongLong() : 0);
        typed("string", "text", articulation.name, true);
        typed("string", "description", articulation.name, true);
        close();
    }

    void limits()
    {
        integer("minVelocity", 0);
        integer("maxVelocity", 127);
        integer("transpose", 0);
        integer("minPitch", 0);
        integer("maxPitch", 127);
    }

    QXmlStreamWriter xml;
    qint64 next_id = 1000001;
    bool own_words = false; // symbols and groups are score numbers only when they come from an expression map
};

bool small_number(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

} // namespace

WriteOutcome write_expression_map(const ArticulationMap& map, const WriteOptions& options)
{
    (void)options;
    WriteOutcome outcome;
    LossReport losses;
    ExpressionMapWriter out(&outcome.bytes);
    out.xml.writeStartDocument();
    out.xml.writeStartElement(QStringLiteral("InstrumentMap"));
    out.typed("string", "name", map.name.isEmpty() ? options.file_name : map.name, true);
    out.xml.writeStartElement(QStringLiteral("member"));
    out.xml.writeAttribute(QStringLiteral("name"), QStringLiteral("controller"));
    out.integer("ownership", 1);
    out.close();
    const bool own_words = map.vocabulary == QLatin1String("expressionmap");
    out.own_words = own_words;
    out.open_list("slotvisuals", 1);
    for (const MapArticulation& articulation : map.articulations)
        out.visuals(articulation);
    out.close(2);
    out.open_list("slots", 1);
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        if (articulation.number && !options.renumber)
            losses.count(QStringLiteral("articulation number dropped"));
        if (articulation.channel)
            losses.row(row, articulation.name, QStringLiteral("articulation channel dropped"));
        const bool colour_kept = own_words && small_number(articulation.colour, 0, 1000000);
        if (!articulation.colour.isEmpty() && !colour_kept)
            losses.count(QStringLiteral("colour dropped"));
        if (!articulation.symbol.isEmpty() && !(own_words && small_number(articulation.symbol, 0, 1000000)))
            losses.count(QStringLiteral("symbol dropped"));
        if (!articulation.group.isEmpty() && !(own_words && small_number(articulation.group, 0, 3)))
            losses.count(QStringLiteral("group dropped"));
        if (!articulation.flags.isEmpty())
            losses.count(QStringLiteral("flags dropped"));
        out.open_object("PSoundSlot");
        out.integer("color", colour_kept ? articulation.colour.toLongLong() : 0);
        out.open_object("PSlotThruTrigger", "remote");
        qint64 remote_status = 144;
        qint64 remote_key = -1;
        if (const std::optional<MapTrigger>& trigger = articulation.trigger) {
            const bool note_or_cc = is_note_kind(trigger->event.kind) || trigger->event.kind == EventKind::controller;
            if (note_or_cc && trigger->event.data1) {
                remote_status = status_byte(trigger->event.kind);
                remote_key = *trigger->event.data1;
                if (trigger->event.data2 || trigger->value_high || !trigger->mode.isEmpty() || trigger->event.channel)
                    losses.row(row, articulation.name, QStringLiteral("the trigger keeps only its status and key"));
            } else {
                losses.row(
                    row, articulation.name,
                    QStringLiteral("%1 trigger cannot be a remote key, dropped").arg(kind_word(trigger->event.kind)));
            }
        }
        out.integer("status", remote_status);
        out.integer("data1", remote_key);
        out.close();
        // one channel for the slot's whole action
        std::optional<qint64> channel;
        std::vector<const MapEvent*> events;
        for (const MapEvent& event : articulation.events) {
            if (event.channel) {
                if (channel && *channel != *event.channel)
                    losses.row(row, articulation.name,
                               QStringLiteral("output events on different channels, the target sends all on channel %1")
                                   .arg(*channel + 1));
                else
                    channel = event.channel;
            }
            if (event.kind == EventKind::other) {
                losses.row(row, articulation.name,
                           QStringLiteral("status \"%1\" has no counterpart, dropped").arg(event.status_text));
                continue;
            }
            if (event.hold)
                losses.row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
            if (event.kind != EventKind::channel_only)
                events.push_back(&event);
        }
        out.open_object("PSlotMidiAction", "action");
        out.integer("version", 600);
        out.integer("channel", channel ? *channel : -1);
        out.limits();
        out.integer("key", -1);
        out.typed("float", "velocityFact", QStringLiteral("1"));
        out.typed("float", "lengthFact", QStringLiteral("1"));
        out.open_list("noteChanger", 1);
        out.open_object("PSlotNoteChanger");
        out.integer("channel", -1);
        out.limits();
        out.typed("float", "velocityFact", QStringLiteral("1"));
        out.typed("float", "lengthFact", QStringLiteral("1"));
        out.close(3);
        out.open_list("midiMessages", 1);
        for (const MapEvent* event : events) {
            const FilledBytes bytes = filled_bytes(*event, row, articulation.name, &losses);
            out.open_object("POutputEvent");
            out.integer("status", status_byte(event->kind));
            out.integer("data1", bytes.data1);
            out.integer("data2", bytes.data2);
            out.close();
        }
        out.close(3);
        out.xml.writeStartElement(QStringLiteral("member"));
        out.xml.writeAttribute(QStringLiteral("name"), QStringLiteral("name"));
        out.typed("string", "s", articulation.name, true);
        out.close();
        out.open_list("sv", 2);
        out.visuals(articulation);
        out.close(2);
        out.close();
    }
    out.close(2);
    out.xml.writeEndDocument();
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
