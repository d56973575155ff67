// Expression maps. Everything is a typed element (int, float, string with "name" and "value") inside "obj"
// elements with a class; lists are "member" elements holding a "list" of objects. Elements are found by
// name, never by position: the host and the generators order them differently.
#include "expression_map.h"

#include "expression_map_scanner.h"
#include "xml_tree.h"

#include <QXmlStreamReader>

#include <charconv>
#include <string>
#include <string_view>

namespace velmora::formats {

namespace {

// One open element: its tag and the "name" and "class" attributes the format addresses by, as UTF-8. They
// are views of the content when the scanner reads it, else of the frame's own copies.
struct Frame {
    std::string_view tag;
    std::string_view name;
    std::string_view cls;
    std::string tag_copy;
    std::string name_copy;
    std::string cls_copy;
};

std::string_view kept(std::string* copy, std::string_view text)
{
    copy->assign(text);
    return *copy;
}

// The slot being read: where it opened, and what was met inside it so far.
struct SlotState {
    int depth = -1; // stack size of the PSoundSlot element
    MapArticulation articulation;
    std::optional<qint64> remote_status;
    std::optional<qint64> remote_key;
    std::optional<qint64> channel;
    bool visuals_seen = false;
    std::optional<qint64> event_status;
    std::optional<qint64> event_data1;
    std::optional<qint64> event_data2;
};

std::optional<qint64> number_of(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void finish_event(SlotState* slot, QStringList* warnings)
{
    const std::optional<EventKind> kind = slot->event_status ? kind_of_status(*slot->event_status) : std::nullopt;
    if (!kind) {
        warnings->append(
            QStringLiteral("an output event with status %1 is no channel message, left out")
                .arg(slot->event_status ? QString::number(*slot->event_status) : QStringLiteral("(none)")));
    } else if (static_cast<int>(slot->articulation.events.size()) < FORMAT_MAX_EVENTS) {
        MapEvent event;
        event.kind = *kind;
        event.data1 = slot->event_data1;
        // program change and channel pressure have one data byte
        if (*kind != EventKind::program && *kind != EventKind::aftertouch)
            event.data2 = slot->event_data2;
        slot->articulation.events.push_back(event);
    }
    slot->event_status.reset();
    slot->event_data1.reset();
    slot->event_data2.reset();
}

MapArticulation finish_slot(SlotState* slot)
{
    MapArticulation articulation = std::move(slot->articulation);
    if (slot->remote_key && *slot->remote_key >= 0) {
        MapTrigger trigger;
        trigger.event.kind = kind_of_status(slot->remote_status.value_or(0x90)).value_or(EventKind::note_on);
        trigger.event.data1 = slot->remote_key;
        articulation.trigger = trigger;
    }
    const std::optional<qint64> channel = slot->channel && *slot->channel >= 0 ? slot->channel : std::nullopt;
    for (MapEvent& event : articulation.events)
        event.channel = channel;
    if (articulation.events.empty() && channel) {
        MapEvent event;
        event.kind = EventKind::channel_only;
        event.channel = channel;
        articulation.events.push_back(event);
    }
    return articulation;
}

// An element's "value" attribute: a view of the stream reader's text, or the scanner's raw bytes.
struct ValueText {
    QStringView view;
    std::string_view raw;
    bool scanned = false; // then the element's texts are views of the content, alive for the whole reading

    QString text() const { return scanned ? scanned_text(raw) : view.toString(); }
};

// Builds the map from the elements in document order, whoever reads them: each element is recognised by the
// tags and names on the path from its slot (or from the root), whatever the order of its siblings. The open
// frames are kept and reused, so a long map costs no allocation per element.
class MapBuilder : public ScannedElementSink {
public:
    // every frame made at once: a frame's views may point into its own copies, which must never move
    MapBuilder() : stack(FORMAT_MAX_DEPTH) { map.vocabulary = QStringLiteral("expressionmap"); }

    // false with `refusal` set when the content goes beyond a bound or has another root
    bool start_element(std::string_view tag, std::string_view name, std::string_view cls, const ValueText& value)
    {
        if (++elements > XML_MAX_ELEMENTS)
            return refuse(QStringLiteral("more than %1 elements").arg(XML_MAX_ELEMENTS));
        if (depth >= FORMAT_MAX_DEPTH)
            return refuse(QStringLiteral("line %1: elements nested deeper than %2").arg(line).arg(FORMAT_MAX_DEPTH));
        if (!value.scanned && value.view.size() > FORMAT_MAX_TEXT)
            return refuse(QStringLiteral("line %1: a text longer than %2 characters").arg(line).arg(FORMAT_MAX_TEXT));
        if (depth == 0) {
            if (tag != "InstrumentMap")
                return refuse(QStringLiteral("the root element is <%1>, not <InstrumentMap>")
                                  .arg(QString::fromUtf8(tag.data(), static_cast<int>(tag.size()))));
            root_seen = true;
        }
        Frame& top = stack[static_cast<size_t>(depth++)];
        if (value.scanned) {
            top.tag = tag;
            top.name = name;
            top.cls = cls;
        } else {
            top.tag = kept(&top.tag_copy, tag);
            top.name = kept(&top.name_copy, name);
            top.cls = kept(&top.cls_copy, cls);
        }
        if (slot.depth < 0) {
            if (path_is(1, {{"string", "name"}})) {
                map.name = value.text();
            } else if (path_is(1, {{"member", "slots"}, {"list", ""}, {"obj", ""}}) && top.cls == "PSoundSlot") {
                if (static_cast<int>(map.articulations.size()) >= FORMAT_MAX_ARTICULATIONS)
                    return refuse(QStringLiteral("more than %1 slots").arg(FORMAT_MAX_ARTICULATIONS));
                slot = SlotState();
                slot.depth = depth;
            }
            return true;
        }
        const int from = slot.depth;
        if (path_is(from, {{"int", "color"}}))
            slot.articulation.colour = value.text();
        else if (path_is(from, {{"member", "name"}, {"string", "s"}}))
            slot.articulation.name = value.text();
        else if (path_is(from, {{"obj", "remote"}, {"int", "status"}}))
            slot.remote_status = number_of(value.text());
        else if (path_is(from, {{"obj", "remote"}, {"int", "data1"}}))
            slot.remote_key = number_of(value.text());
        else if (path_is(from, {{"obj", "action"}, {"int", "channel"}}))
            slot.channel = number_of(value.text());
        else if (path_is(from,
                         {{"obj", "action"}, {"member", "midiMessages"}, {"list", ""}, {"obj", ""}, {"int", ""}})) {
            if (top.name == "status")
                slot.event_status = number_of(value.text());
            else if (top.name == "data1")
                slot.event_data1 = number_of(value.text());
            else if (top.name == "data2")
                slot.event_data2 = number_of(value.text());
        } else if (!slot.visuals_seen && path_is(from, {{"member", "sv"}, {"list", ""}, {"obj", ""}, {"int", ""}})) {
            if (top.name == "symbol")
                slot.articulation.symbol = value.text();
            else if (top.name == "group")
                slot.articulation.group = value.text();
        }
        return true;
    }

    void end_element()
    {
        if (slot.depth >= 0) {
            const int from = slot.depth;
            if (path_is(from, {{"obj", "action"}, {"member", "midiMessages"}, {"list", ""}, {"obj", ""}})) {
                const QString where = row_label(static_cast<int>(map.articulations.size()), slot.articulation.name);
                const int before = static_cast<int>(warnings.size());
                finish_event(&slot, &warnings);
                for (int i = before; i < warnings.size(); ++i)
                    warnings[i].prepend(where + QStringLiteral(": "));
            } else if (path_is(from, {{"member", "sv"}, {"list", ""}, {"obj", ""}})) {
                slot.visuals_seen = true;
            } else if (depth == from) {
                map.articulations.push_back(finish_slot(&slot));
                slot.depth = -1;
            }
        }
        --depth;
    }

    bool start(const ScannedElement& element) override
    {
        ValueText value;
        value.raw = element.value;
        value.scanned = true;
        return start_element(element.tag, element.name, element.cls, value);
    }
    bool end() override
    {
        end_element();
        return true;
    }

    ArticulationMap map;
    QStringList warnings;
    QString refusal;
    bool root_seen = false;
    qint64 line = 0; // of the element being read, for refusals

private:
    bool refuse(const QString& reason)
    {
        refusal = reason;
        return false;
    }

    // Whether the open frames from `from` on have these tags and names ("" matches any name).
    bool path_is(int from, std::initializer_list<std::pair<std::string_view, std::string_view>> path) const
    {
        if (depth != from + static_cast<int>(path.size()))
            return false;
        size_t i = static_cast<size_t>(from);
        for (const auto& [tag, name] : path) {
            if (stack[i].tag != tag || (!name.empty() && stack[i].name != name))
                return false;
            ++i;
        }
        return true;
    }

    std::vector<Frame> stack;
    int depth = 0;
    int elements = 0;
    SlotState slot;
};

std::string utf8_of(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The full reading with Qt's stream reader, for everything the scanner declines; it alone reports faults.
ReadOutcome read_with_stream_reader(const QByteArray& content)
{
    ReadOutcome outcome;
    QXmlStreamReader reader(content);
    MapBuilder builder;
    const auto fail = [&](const QString& reason) {
        outcome.refusal = reason;
        outcome.maps.clear();
        return outcome;
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return fail(
                QStringLiteral("line %1: a document type declaration or entity is refused").arg(reader.lineNumber()));
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            ValueText value;
            value.view = attributes.value(QLatin1String("value"));
            builder.line = reader.lineNumber();
            const std::string tag = utf8_of(reader.name());
            const std::string name = utf8_of(attributes.value(QLatin1String("name")));
            const std::string cls = utf8_of(attributes.value(QLatin1String("class")));
            if (!builder.start_element(tag, name, cls, value))
                return fail(builder.refusal);
        } else if (token == QXmlStreamReader::EndElement) {
            builder.end_element();
        }
    }
    if (reader.hasError())
        return fail(QStringLiteral("not well-formed XML: line %1, column %2: %3")
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber())
                        .arg(reader.errorString()));
    if (!builder.root_seen)
        return fail(QStringLiteral("no XML element"));
    outcome.warnings = builder.warnings;
    outcome.maps.push_back(std::move(builder.map));
    return outcome;
}

} // namespace

ReadOutcome read_expression_map(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    if (std::optional<ReadOutcome> scanned = scan_expression_map_only(content))
        return std::move(*scanned);
    return read_with_stream_reader(content);
}

std::optional<ReadOutcome> scan_expression_map_only(const QByteArray& content)
{
    if (size_refusal(content))
        return std::nullopt;
    MapBuilder builder;
    if (!scan_expression_map(content, &builder) || !builder.root_seen)
        return std::nullopt;
    ReadOutcome outcome;
    outcome.warnings = builder.warnings;
    outcome.maps.push_back(std::move(builder.map));
    return outcome;
}

ReadOutcome read_expression_map_fully(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    return read_with_stream_reader(content);
}

namespace {

// Writes the XML text directly, two spaces of indent per level: the stream writer's many small writes cost
// more than the rest of a conversion of a large map. Tags, names and numbers go straight into the bytes; each
// text is escaped once (an articulation's name stands in five places).
class ExpressionMapWriter {
public:
    explicit ExpressionMapWriter(QByteArray* bytes) : out(bytes) {}

    void start_document() { out->append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"); }

    // "<tag": the attributes follow, then end_element
    void begin(const char* tag)
    {
        out->append(depth * 2, ' ').append('<').append(tag);
        last_tag = tag;
    }
    void attribute(const char* key, const char* plain_value)
    {
        out->append(' ').append(key).append("=\"").append(plain_value).append('"');
    }
    void attribute(const char* key, const QByteArray& escaped_value)
    {
        out->append(' ').append(key).append("=\"").append(escaped_value).append('"');
    }
    void number_attribute(const char* key, qint64 value)
    {
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        out->append(' ').append(key).append("=\"").append(digits, static_cast<int>(written.ptr - digits)).append('"');
    }
    // ">" and one level deeper, or " />" when `empty`
    void end_element(bool empty)
    {
        if (empty) {
            out->append(" />\n");
            return;
        }
        out->append(">\n");
        open_tags.push_back(last_tag);
        ++depth;
    }

    void open_root()
    {
        begin("InstrumentMap");
        end_element(false);
    }

    void text(const char* tag, const char* name, const QByteArray& escaped_value)
    {
        begin(tag);
        attribute("name", name);
        attribute("value", escaped_value);
        attribute("wide", "true");
        end_element(true);
    }
    void factor(const char* name)
    {
        begin("float");
        attribute("name", name);
        attribute("value", "1");
        end_element(true);
    }
    void integer(const char* name, qint64 value)
    {
        begin("int");
        attribute("name", name);
        number_attribute("value", value);
        end_element(true);
    }

    void open_object(const char* class_name, const char* name = nullptr)
    {
        begin("obj");
        attribute("class", class_name);
        if (name)
            attribute("name", name);
        number_attribute("ID", next_id++);
        end_element(false);
    }
    void open_member(const char* member)
    {
        begin("member");
        attribute("name", member);
        end_element(false);
    }
    void open_list(const char* member, int ownership)
    {
        open_member(member);
        integer("ownership", ownership);
        begin("list");
        attribute("name", "obj");
        attribute("type", "obj");
        end_element(false);
    }
    void close(int count = 1)
    {
        for (int i = 0; i < count && !open_tags.empty(); ++i) {
            --depth;
            out->append(depth * 2, ' ').append("</").append(open_tags.back()).append(">\n");
            open_tags.pop_back();
        }
    }

    void visuals(const MapArticulation& articulation, const QByteArray& escaped_name)
    {
        open_object("USlotVisuals");
        integer("displaytype", 1);
        integer("articulationtype", 1);
        integer("symbol", own_words ? articulation.symbol.toLongLong() : 0);
        integer("group", own_words ? articulation.group.toLongLong() : 0);
        text("string", "text", escaped_name);
        text("string", "description", escaped_name);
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

    // An attribute value: markup characters as entities, tab and line breaks as character references (so
    // they survive the reader's normalisation of attribute values); other control characters have no XML
    // form and are left out.
    QByteArray escaped(const QString& text)
    {
        QByteArray ascii;
        ascii.reserve(text.size() + 16);
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code >= 0x80)
                return escaped_unicode(text);
            switch (code) {
            case '&':
                ascii.append("&amp;");
                break;
            case '<':
                ascii.append("&lt;");
                break;
            case '>':
                ascii.append("&gt;");
                break;
            case '"':
                ascii.append("&quot;");
                break;
            case '\t':
                ascii.append("&#9;");
                break;
            case '\n':
                ascii.append("&#10;");
                break;
            case '\r':
                ascii.append("&#13;");
                break;
            default:
                if (code < 0x20)
                    dropped_control = true;
                else
                    ascii.append(static_cast<char>(code));
            }
        }
        return ascii;
    }

    QByteArray* out;
    int depth = 0;
    std::vector<const char*> open_tags;
    const char* last_tag = "";
    qint64 next_id = 1000001;
    bool own_words = false; // symbols and groups are score numbers only when they come from an expression map
    bool dropped_control = false;

private:
    // The same for a text beyond ASCII: escaped as UTF-16 first, so that characters left out never join the
    // halves of a surrogate pair around them differently, then encoded.
    QByteArray escaped_unicode(const QString& text)
    {
        QString out_text;
        out_text.reserve(text.size());
        for (const QChar c : text) {
            switch (c.unicode()) {
            case '&':
                out_text.append(QLatin1String("&amp;"));
                break;
            case '<':
                out_text.append(QLatin1String("&lt;"));
                break;
            case '>':
                out_text.append(QLatin1String("&gt;"));
                break;
            case '"':
                out_text.append(QLatin1String("&quot;"));
                break;
            case '\t':
                out_text.append(QLatin1String("&#9;"));
                break;
            case '\n':
                out_text.append(QLatin1String("&#10;"));
                break;
            case '\r':
                out_text.append(QLatin1String("&#13;"));
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                    dropped_control = true;
                else
                    out_text.append(c);
            }
        }
        return out_text.toUtf8();
    }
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
    report_foreign_extras(map, "expressionmap", &losses);
    ExpressionMapWriter out(&outcome.bytes);
    outcome.bytes.reserve(static_cast<int>(map.articulations.size()) * 3000 + 1000);
    out.start_document();
    out.open_root();
    out.text("string", "name", out.escaped(map.name.isEmpty() ? options.file_name : map.name));
    out.open_member("controller");
    out.integer("ownership", 1);
    out.close();
    const bool own_words = map.vocabulary == QLatin1String("expressionmap");
    out.own_words = own_words;
    out.open_list("slotvisuals", 1);
    std::vector<QByteArray> names;
    names.reserve(map.articulations.size());
    for (const MapArticulation& articulation : map.articulations) {
        names.push_back(out.escaped(articulation.name));
        out.visuals(articulation, names.back());
    }
    out.close(2);
    out.open_list("slots", 1);
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        losses.at_row(row, articulation.name);
        if (articulation.number && !options.renumber)
            losses.count(QStringLiteral("articulation number dropped"));
        if (articulation.channel)
            losses.row(row, articulation.name, QStringLiteral("articulation channel dropped"));
        const bool colour_kept = own_words && small_number(articulation.colour, 0, 1000000);
        if (!articulation.colour.isEmpty() && !colour_kept)
            losses.count(QStringLiteral("colour dropped"));
        if (states_symbol(map, articulation) && !(own_words && small_number(articulation.symbol, 0, 1000000)))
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
        out.factor("velocityFact");
        out.factor("lengthFact");
        out.open_list("noteChanger", 1);
        out.open_object("PSlotNoteChanger");
        out.integer("channel", -1);
        out.limits();
        out.factor("velocityFact");
        out.factor("lengthFact");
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
        out.open_member("name");
        out.text("string", "s", names[i]);
        out.close();
        out.open_list("sv", 2);
        out.visuals(articulation, names[i]);
        out.close(2);
        out.close();
    }
    out.close(3);
    if (out.dropped_control)
        losses.map_line(QStringLiteral("a control character in a text has no XML form, left out"));
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
