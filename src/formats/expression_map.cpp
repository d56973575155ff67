// Expression maps. Everything is a typed element (int, float, string with "name" and "value") inside "obj"
// elements with a class; lists are "member" elements holding a "list" of objects. Elements are found by
// name, never by position: the host and the generators order them differently.
#include "expression_map.h"

#include "expression_map_extras.h"
#include "expression_map_scanner.h"
#include "xml_tree.h"

#include <QXmlStreamReader>

#include <array>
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
    size_t first_visual = 0;     // where the slot's visuals begin among the builder's
    int note_changers = 0;       // those read so far; the first alone is understood
    bool visuals_member = false; // a slot without the member states no visuals; one with it empty, none
    std::array<std::optional<QString>, SLOT_SETTING_COUNT> settings; // texts other than the writer's own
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

// Adds to `articulation` what its slot holds beyond the shared fields: the first visual's symbol and group
// (0, which every visual has unless the map says otherwise and which the writer writes for a slot without its
// own, is not stated), the visuals unless they are the one the writer makes from the name, the settings.
void add_slot_extras(const SlotState& slot, const SlotVisual* visuals, size_t count, MapArticulation* articulation)
{
    if (count > 0) {
        if (visuals[0].symbol != 0)
            articulation->symbol = QString::number(visuals[0].symbol);
        if (visuals[0].group != 0)
            articulation->group = QString::number(visuals[0].group);
    }
    FormatExtras& extras = articulation->extras;
    const bool made = count == 1 && visuals[0].display == 1 && visuals[0].type == 1 &&
                      visuals[0].text == articulation->name && visuals[0].description == articulation->name;
    if (count == 0 && slot.visuals_member)
        extras.emplace_back(QLatin1String(VISUALS_KEY), QLatin1String(NO_VISUALS));
    else if (!made)
        for (size_t i = 0; i < count; ++i)
            extras.emplace_back(QLatin1String(VISUALS_KEY), visual_text(visuals[i]));
    // the writer gives the note changer the action's channel, as the hosts do
    const qint64 action_channel = slot.channel && *slot.channel >= 0 && *slot.channel <= 15 ? *slot.channel : -1;
    for (int i = 0; i < SLOT_SETTING_COUNT; ++i) {
        const std::optional<QString>& text = slot.settings[static_cast<size_t>(i)];
        if (text && (SLOT_SETTINGS[i].written || number_of(*text) != action_channel))
            extras.emplace_back(QLatin1String(SLOT_SETTINGS[i].key), *text);
    }
}

MapArticulation finish_slot(SlotState* slot, const SlotVisual* visuals, size_t count)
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
    add_slot_extras(*slot, visuals, count, &articulation);
    return articulation;
}

// An element's "value" attribute: a view of the stream reader's text, or the scanner's raw bytes.
struct ValueText {
    QStringView view;
    std::string_view raw;
    bool scanned = false; // then the element's texts are views of the content, alive for the whole reading

    QString text() const { return scanned ? scanned_text(raw) : view.toString(); }

    // the value as number_of reads its text; plain digits are read without making the text
    std::optional<qint64> number() const
    {
        if (scanned && !raw.empty()) {
            qint64 value = 0;
            const std::from_chars_result read = std::from_chars(raw.data(), raw.data() + raw.size(), value);
            if (read.ec == std::errc() && read.ptr == raw.data() + raw.size())
                return value;
        }
        return number_of(text());
    }

    // whether the text is `written`
    bool is(const char* written) const
    {
        if (scanned ? raw == written : view == QLatin1String(written))
            return true;
        return (!scanned || raw.find('&') != std::string_view::npos) && text() == QLatin1String(written);
    }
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
            } else if (path_is(1, {{"member", "slotvisuals"}})) {
                pool_seen = true;
            } else if (path_is(1, {{"member", "slotvisuals"}, {"list", ""}, {"obj", ""}})) {
                pool.emplace_back();
            } else if (path_is(1, {{"member", "slotvisuals"}, {"list", ""}, {"obj", ""}, {"", ""}})) {
                read_visual(&pool.back(), top, value);
            } else if (path_is(1, {{"member", "slots"}, {"list", ""}, {"obj", ""}}) && top.cls == "PSoundSlot") {
                if (static_cast<int>(map.articulations.size()) >= FORMAT_MAX_ARTICULATIONS)
                    return refuse(QStringLiteral("more than %1 slots").arg(FORMAT_MAX_ARTICULATIONS));
                slot = SlotState();
                slot.depth = depth;
                slot.first_visual = visuals.size();
            }
            return true;
        }
        const int from = slot.depth;
        if (path_is(from, {{"int", "color"}})) {
            if (!value.is("0"))
                slot.articulation.colour = value.text();
        } else if (path_is(from, {{"member", "name"}, {"string", "s"}})) {
            slot.articulation.name = value.text();
        } else if (path_is(from, {{"obj", "remote"}, {"int", "status"}})) {
            slot.remote_status = value.number();
        } else if (path_is(from, {{"obj", "remote"}, {"int", "data1"}})) {
            slot.remote_key = value.number();
        } else if (path_is(from, {{"obj", "action"}, {"int", "channel"}})) {
            slot.channel = value.number();
        } else if (path_is(from,
                           {{"obj", "action"}, {"member", "midiMessages"}, {"list", ""}, {"obj", ""}, {"int", ""}})) {
            if (top.name == "status")
                slot.event_status = value.number();
            else if (top.name == "data1")
                slot.event_data1 = value.number();
            else if (top.name == "data2")
                slot.event_data2 = value.number();
        } else if (path_is(from, {{"obj", "action"}, {"", ""}})) {
            read_setting(false, top, value);
        } else if (slot.note_changers == 0 &&
                   path_is(from, {{"obj", "action"}, {"member", "noteChanger"}, {"list", ""}, {"obj", ""}, {"", ""}})) {
            read_setting(true, top, value);
        } else if (path_is(from, {{"member", "sv"}})) {
            slot.visuals_member = true;
        } else if (path_is(from, {{"member", "sv"}, {"list", ""}, {"obj", ""}})) {
            visuals.emplace_back();
        } else if (path_is(from, {{"member", "sv"}, {"list", ""}, {"obj", ""}, {"", ""}})) {
            read_visual(&visuals.back(), top, value);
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
            } else if (path_is(from, {{"obj", "action"}, {"member", "noteChanger"}, {"list", ""}, {"obj", ""}})) {
                ++slot.note_changers;
            } else if (depth == from) {
                const size_t first = std::min(slot.first_visual, visuals.size());
                map.articulations.push_back(finish_slot(&slot, visuals.data() + first, visuals.size() - first));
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

    // The map read, with the map's list of visuals among its extras unless it is the slots' visuals in order
    // (what the writer writes).
    ArticulationMap take_map()
    {
        if (pool_seen && pool != visuals) {
            if (pool.empty())
                map.extras.emplace_back(QLatin1String(VISUALS_KEY), QLatin1String(NO_VISUALS));
            for (const SlotVisual& visual : pool)
                map.extras.emplace_back(QLatin1String(VISUALS_KEY), visual_text(visual));
        }
        return std::move(map);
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

    // Whether the open frames from `from` on have these tags and names ("" matches any tag or name).
    bool path_is(int from, std::initializer_list<std::pair<std::string_view, std::string_view>> path) const
    {
        if (depth != from + static_cast<int>(path.size()))
            return false;
        size_t i = static_cast<size_t>(from);
        for (const auto& [tag, name] : path) {
            if ((!tag.empty() && stack[i].tag != tag) || (!name.empty() && stack[i].name != name))
                return false;
            ++i;
        }
        return true;
    }

    void read_setting(bool note_changer, const Frame& element, const ValueText& value)
    {
        if (element.tag != "int" && element.tag != "float")
            return;
        const int index = slot_setting_of(element.name, note_changer);
        if (index < 0)
            return;
        const char* written = SLOT_SETTINGS[index].written;
        if (!written || !value.is(written))
            slot.settings[static_cast<size_t>(index)] = value.text();
    }

    static void read_visual(SlotVisual* visual, const Frame& element, const ValueText& value)
    {
        if (element.tag == "string") {
            if (element.name == "text")
                visual->text = value.text();
            else if (element.name == "description")
                visual->description = value.text();
            return;
        }
        if (element.tag != "int")
            return;
        qint64* field = element.name == "displaytype"        ? &visual->display
                        : element.name == "articulationtype" ? &visual->type
                        : element.name == "symbol"           ? &visual->symbol
                        : element.name == "group"            ? &visual->group
                                                             : nullptr;
        if (field)
            if (const std::optional<qint64> number = value.number())
                *field = *number;
    }

    std::vector<Frame> stack;
    int depth = 0;
    int elements = 0;
    SlotState slot;
    std::vector<SlotVisual> visuals; // every slot's in order
    std::vector<SlotVisual> pool;    // the map's own list
    bool pool_seen = false;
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
    outcome.maps.push_back(builder.take_map());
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
    outcome.maps.push_back(builder.take_map());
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

} // namespace velmora::formats
