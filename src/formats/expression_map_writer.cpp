// The expression-map writer: the XML written directly, what the target cannot hold reported row by row.
#include "expression_map.h"

#include "expression_map_extras.h"

#include <charconv>

namespace velmora::formats {

namespace {

// Writes the XML text directly, two spaces of indent per level: the stream writer's many small writes cost
// more than the rest of a conversion of a large map. Tags, names and numbers go straight into the bytes; each
// text is escaped once (an articulation's name stands in five places).
class ExpressionMapWriter {
public:
    // The writer only appends to `bytes` and does not own it, so the buffer must outlive the
    // writer; write_expression_map passes its outcome's own bytes.
    explicit ExpressionMapWriter(QByteArray* bytes) : out(bytes) {}

    // The declaration goes out unindented because it is written before open_root, while depth is
    // still 0.
    void start_document() { out->append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"); }

    // "<tag": the attributes follow, then end_element
    void begin(const char* tag)
    {
        // The indent uses the depth at the moment of writing, so an element opened by
        // end_element(false) indents only what follows it, not itself.
        out->append(depth * 2, ' ').append('<').append(tag);
        // Only the pointer is kept, and open_tags copies it on end_element(false), so every tag
        // passed in must outlive the writer; all callers here pass string literals.
        last_tag = tag;
    }
    void attribute(const char* key, const char* plain_value)
    {
        // The value is written as given with no escaping, so it must already be valid attribute
        // text; callers pass fixed words such as "true" or a setting's written text.
        out->append(' ').append(key).append("=\"").append(plain_value).append('"');
    }
    void attribute(const char* key, const QByteArray& escaped_value)
    {
        // The byte array is expected to come from escaped() already; it is appended unchanged.
        out->append(' ').append(key).append("=\"").append(escaped_value).append('"');
    }
    void number_attribute(const char* key, qint64 value)
    {
        char digits[24];
        // Any qint64 needs at most 20 characters with its sign, so 24 always fits and the result's
        // ptr gives the length; for example -1 becomes the two bytes "-1".
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        out->append(' ').append(key).append("=\"").append(digits, static_cast<int>(written.ptr - digits)).append('"');
    }
    // ">" and one level deeper, or " />" when `empty`
    void end_element(bool empty)
    {
        // A self-closing element changes neither depth nor open_tags, so it needs no close().
        if (empty) {
            out->append(" />\n");
            return;
        }
        out->append(">\n");
        // The tag is remembered so that close() can write the matching end tag at this element's
        // indent.
        open_tags.push_back(last_tag);
        ++depth;
    }

    void open_root()
    {
        // The root stays open until the final close(3) in write_expression_map.
        begin("InstrumentMap");
        end_element(false);
    }

    // Every text element carries wide="true"; `escaped_value` must already be escaped.
    void text(const char* tag, const char* name, const QByteArray& escaped_value)
    {
        begin(tag);
        attribute("name", name);
        attribute("value", escaped_value);
        attribute("wide", "true");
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
        // IDs start at 1000001 and rise by one for each object, in the order the objects are
        // written.
        number_attribute("ID", next_id++);
        end_element(false);
    }
    void open_member(const char* member)
    {
        begin("member");
        attribute("name", member);
        end_element(false);
    }
    // This opens two elements: the member and the list inside it, with a self-closed ownership int
    // between them. Each open_list therefore needs close(2), or close(3) when an object inside the
    // list is still open.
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
        // A count larger than the open elements stops at the outermost one instead of driving
        // depth below zero.
        for (int i = 0; i < count && !open_tags.empty(); ++i) {
            --depth;
            out->append(depth * 2, ' ').append("</").append(open_tags.back()).append(">\n");
            open_tags.pop_back();
        }
    }

    // The visual made for a slot that states none of its own: the name as text and description.
    void made_visual(const MapArticulation& articulation, const QByteArray& escaped_name)
    {
        open_object("USlotVisuals");
        integer("displaytype", 1);
        integer("articulationtype", 1);
        // Symbol and group are taken from the articulation only for the expression-map vocabulary;
        // toLongLong gives 0 for text that is not a number.
        integer("symbol", own_words ? articulation.symbol.toLongLong() : 0);
        integer("group", own_words ? articulation.group.toLongLong() : 0);
        text("string", "text", escaped_name);
        text("string", "description", escaped_name);
        close();
    }

    void visual(const SlotVisual& stated)
    {
        // A stated visual's numbers are written as they stand; its two texts are escaped here each
        // time.
        open_object("USlotVisuals");
        integer("displaytype", stated.display);
        integer("articulationtype", stated.type);
        integer("symbol", stated.symbol);
        integer("group", stated.group);
        text("string", "text", escaped(stated.text));
        text("string", "description", escaped(stated.description));
        close();
    }

    // The settings from `first` to before `last`: the slot's own text from `extras` (when given), else what the
    // writer writes, the note changer's channel being the action's.
    void settings(int first, int last, const FormatExtras* extras, qint64 channel)
    {
        // SLOT_SETTINGS is split at FIRST_NOTE_CHANGER_SETTING: write_slot writes the settings
        // before that index directly in the action, and the rest inside the note changer.
        for (int i = first; i < last; ++i) {
            const SlotSetting& setting = SLOT_SETTINGS[i];
            // The lookup happens only when extras are given. write_slot gives them only for an
            // expression-map vocabulary with extras, so other maps always get the written default
            // or the channel.
            const std::optional<QString> stated =
                extras ? extra_value(*extras, QLatin1String(setting.key)) : std::nullopt;
            begin(setting.is_float ? "float" : "int");
            // The value chosen below goes in this order: the slot's stated text, escaped; then the
            // setting's fixed written text; then the action's channel number (for example -1 when
            // the action has the track's channel).
            attribute("name", setting.element);
            if (stated)
                attribute("value", escaped(*stated));
            else if (setting.written)
                attribute("value", setting.written);
            else
                number_attribute("value", channel);
            end_element(true);
        }
    }

    // An attribute value: markup characters as entities, tab and line breaks as character references (so
    // they survive the reader's normalisation of attribute values); other control characters have no XML
    // form and are left out.
    QByteArray escaped(const QString& text)
    {
        // The ASCII fast path works straight into bytes. Example: "a<b" becomes "a&lt;b".
        QByteArray ascii;
        ascii.reserve(text.size() + 16);
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            // At the first character beyond ASCII, the work so far is thrown away and the whole
            // text is escaped again by escaped_unicode.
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
                // dropped_control is never reset, so a character dropped from any text in the map
                // leads to a single line at the end of write_expression_map.
                if (code < 0x20)
                    dropped_control = true;
                else
                    ascii.append(static_cast<char>(code));
            }
        }
        return ascii;
    }

    // The fields are public so that the free functions and write_expression_map can set own_words
    // and read dropped_control.
    QByteArray* out;
    int depth = 0;
    std::vector<const char*> open_tags;
    const char* last_tag = "";
    qint64 next_id = 1000001;
    // write_expression_map sets this before any visual is written.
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
                // U+FFFE and U+FFFF are dropped along with the C0 controls, because neither is an
                // XML character; surrogate halves pass one by one and toUtf8 joins them.
                if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                    dropped_control = true;
                else
                    out_text.append(c);
            }
        }
        return out_text.toUtf8();
    }
};

// Both bounds are inclusive; empty or non-numeric text gives false. For example, "1000001" against
// a high of 1000000 gives false.
bool small_number(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

// The visuals `extras` state, in order (an empty list for "none"), or nullopt when they state none and the
// writer makes one from the name. An entry that is not a visual is left out with a line (for the map when
// `row` is -1).
std::optional<std::vector<SlotVisual>> stated_visuals(const FormatExtras& extras, int row, const QString& name,
                                                      LossReport* losses)
{
    // The result stays nullopt until the first VISUALS_KEY entry, which creates an empty list.
    // NO_VISUALS then adds nothing, so a map or slot stating only that ends with an empty list. An
    // unreadable entry also adds nothing, but the list still exists.
    std::optional<std::vector<SlotVisual>> visuals;
    for (const auto& [key, value] : extras) {
        if (key != QLatin1String(VISUALS_KEY))
            continue;
        if (!visuals)
            visuals.emplace();
        if (value == QLatin1String(NO_VISUALS))
            continue;
        if (std::optional<SlotVisual> visual = visual_from_text(value)) {
            visuals->push_back(std::move(*visual));
            continue;
        }
        const QString line = QStringLiteral("visual %1 cannot be read, left out").arg(quoted_name(value));
        // Row -1 marks the map's own visuals, so the line goes to the map rather than to a row.
        if (row < 0)
            losses->map_line(line);
        else
            losses->row(row, name, line);
    }
    return visuals;
}

// Says what a slot cannot hold of the shared fields; gives whether its colour is kept.
bool report_shared_fields(const ArticulationMap& map, const MapArticulation& articulation, int row, bool renumber,
                          LossReport* losses)
{
    // Colour, symbol and group count as score numbers only when the map came from an expression
    // map; in any other vocabulary they are counted as dropped whenever they are set.
    const bool own_words = map.vocabulary == QLatin1String("expressionmap");
    losses->at_row(row, articulation.name);
    if (articulation.number && !renumber)
        losses->count(QStringLiteral("articulation number dropped"));
    if (articulation.channel)
        losses->row(row, articulation.name, QStringLiteral("articulation channel dropped"));
    // A colour is kept only when it is a whole number from 0 to 1000000; write_slot writes 0
    // otherwise.
    const bool colour_kept = own_words && small_number(articulation.colour, 0, 1000000);
    if (!articulation.colour.isEmpty() && !colour_kept)
        losses->count(QStringLiteral("colour dropped"));
    if (states_symbol(map, articulation) && !(own_words && small_number(articulation.symbol, 0, 1000000)))
        losses->count(QStringLiteral("symbol dropped"));
    // A group survives only as a number from 0 to 3.
    if (!articulation.group.isEmpty() && !(own_words && small_number(articulation.group, 0, 3)))
        losses->count(QStringLiteral("group dropped"));
    if (!articulation.flags.isEmpty())
        losses->count(QStringLiteral("flags dropped"));
    return colour_kept;
}

struct Remote {
    // These defaults go into every slot whose trigger is missing or cannot become a remote key.
    qint64 status = 144;
    qint64 key = -1; // none
};

// The remote key of a slot: a note or controller trigger's status and key.
Remote remote_of(const MapArticulation& articulation, int row, LossReport* losses)
{
    Remote remote;
    const std::optional<MapTrigger>& trigger = articulation.trigger;
    // A slot with no trigger keeps the defaults and gives no loss line.
    if (!trigger)
        return remote;
    const MapEvent& event = trigger->event;
    const bool note_or_cc = is_note_kind(event.kind) || event.kind == EventKind::controller;
    // Only note kinds and controllers that have a first data byte can become a remote key; any
    // other trigger is dropped with a line naming its kind.
    if (!note_or_cc || !event.data1) {
        losses->row(row, articulation.name,
                    QStringLiteral("%1 trigger cannot be a remote key, dropped").arg(kind_word(event.kind)));
    } else if (*event.data1 < 0 || *event.data1 > 127) {
        losses->row(
            row, articulation.name,
            QStringLiteral("%1 trigger %2 is outside 0-127, dropped").arg(kind_word(event.kind)).arg(*event.data1));
    } else {
        remote.status = status_byte(event.kind);
        remote.key = *event.data1;
        // A trigger that carries more than a status and a key still becomes the remote key, with
        // one line for everything else it loses.
        if (event.data2 || trigger->value_high || !trigger->mode.isEmpty() || event.channel)
            losses->row(row, articulation.name, QStringLiteral("the trigger keeps only its status and key"));
    }
    return remote;
}

// The one channel of a slot's action (-1: the track's) and the events it sends; says what sending them all on
// that channel changes.
qint64 action_channel(const MapArticulation& articulation, int row, LossReport* losses,
                      std::vector<const MapEvent*>* events)
{
    // The action's channel is the first channel any event states. Example: stored channels 2, 2
    // and 5 give channel 2, and "different" then adds a line saying all events go on channel 3.
    std::optional<qint64> channel;
    bool different = false;
    bool without = false;
    for (const MapEvent& event : articulation.events) {
        // Events of kind `other` are reported and take no part in the channel, the flags or the
        // events that are sent.
        if (event.kind == EventKind::other) {
            losses->row(row, articulation.name,
                        QStringLiteral("status \"%1\" has no counterpart, dropped").arg(event.status_text));
            continue;
        }
        if (event.hold)
            losses->row(row, articulation.name, QStringLiteral("a held note is sent as a plain note"));
        if (event.channel)
            different = different || (channel && *channel != *event.channel);
        else
            without = without || event.kind != EventKind::channel_only;
        if (!channel)
            channel = event.channel;
        // Channel-only events can supply the channel but are never sent as messages.
        if (event.kind != EventKind::channel_only)
            events->push_back(&event);
    }
    // When no event states a channel, the action uses the track's channel (-1), and no mixing line
    // is written.
    if (!channel)
        return -1;
    // channels are stored 0-15 and shown 1-16
    const bool in_range = *channel >= 0 && *channel <= 15;
    const QString target = in_range ? QStringLiteral("channel %1").arg(*channel + 1) : QStringLiteral("the track's");
    if (!in_range)
        losses->row(row, articulation.name,
                    QStringLiteral("output channel %1 is outside 1-16, the target sends on the track's channel")
                        .arg(*channel + 1));
    if (different)
        losses->row(row, articulation.name,
                    QStringLiteral("output events on different channels, the target sends all on %1").arg(target));
    if (without)
        losses->row(row, articulation.name,
                    QStringLiteral("output events with and without a channel, the target sends all on %1").arg(target));
    // A channel outside 0-15 falls back to the track's channel (-1), and the lines above name "the
    // track's" as the target.
    return in_range ? *channel : -1;
}

// `second` picks the word for the second data byte. Program change and channel pressure have one
// word for both, and other kinds fall back to "data byte".
QString byte_word(EventKind kind, bool second)
{
    switch (kind) {
    case EventKind::note_on:
    case EventKind::note_off:
        return second ? QStringLiteral("velocity") : QStringLiteral("note");
    case EventKind::poly_aftertouch:
        return second ? QStringLiteral("pressure") : QStringLiteral("note");
    case EventKind::controller:
        return second ? QStringLiteral("controller value") : QStringLiteral("controller");
    case EventKind::program:
        return QStringLiteral("program");
    case EventKind::aftertouch:
        return QStringLiteral("pressure");
    case EventKind::pitch_bend:
        return second ? QStringLiteral("pitch bend MSB") : QStringLiteral("pitch bend LSB");
    case EventKind::channel_only:
    case EventKind::other:
        break;
    }
    return QStringLiteral("data byte");
}

// A data byte as MIDI holds it: 0-127, else the nearest with a line.
qint64 data_byte(qint64 value, EventKind kind, bool second, int row, const QString& name, LossReport* losses)
{
    // Values are clamped to the nearest end. Example: a note of 200 becomes 127, with the line
    // "note 200 is outside 0-127, written as 127".
    if (value >= 0 && value <= 127)
        return value;
    const qint64 written = value < 0 ? 0 : 127;
    losses->row(
        row, name,
        QStringLiteral("%1 %2 is outside 0-127, written as %3").arg(byte_word(kind, second)).arg(value).arg(written));
    return written;
}

void write_events(ExpressionMapWriter* out, const std::vector<const MapEvent*>& events, int row, const QString& name,
                  LossReport* losses)
{
    // The events go inside the action object that write_slot opened; close(2) below ends the list
    // and its member.
    out->open_list("midiMessages", 1);
    for (const MapEvent* event : events) {
        const FilledBytes bytes = filled_bytes(*event, row, name, losses);
        // program change and channel pressure have one data byte: the second is no part of the message
        const bool one_byte = event->kind == EventKind::program || event->kind == EventKind::aftertouch;
        out->open_object("POutputEvent");
        out->integer("status", status_byte(event->kind));
        out->integer("data1", data_byte(bytes.data1, event->kind, false, row, name, losses));
        // For the one-byte kinds, an out-of-range second byte becomes 0 with no loss line, since
        // it is not part of the message.
        out->integer("data2", one_byte ? (bytes.data2 >= 0 && bytes.data2 <= 127 ? bytes.data2 : 0)
                                       : data_byte(bytes.data2, event->kind, true, row, name, losses));
        out->close();
    }
    out->close(2);
}

// One sound slot; `visuals` are the slot's own when it states them.
void write_slot(ExpressionMapWriter* out, const ArticulationMap& map, int row, const QByteArray& name,
                const std::vector<SlotVisual>* visuals, bool renumber, LossReport* losses)
{
    // `row` must index map.articulations; write_expression_map passes every index once, in order.
    const MapArticulation& articulation = map.articulations[static_cast<size_t>(row)];
    // Loss lines for the shared fields are written before anything of the slot, so they come first
    // among this row's lines.
    const bool colour_kept = report_shared_fields(map, articulation, row, renumber, losses);
    out->open_object("PSoundSlot");
    out->integer("color", colour_kept ? articulation.colour.toLongLong() : 0);
    out->open_object("PSlotThruTrigger", "remote");
    const Remote remote = remote_of(articulation, row, losses);
    out->integer("status", remote.status);
    out->integer("data1", remote.key);
    out->close();
    std::vector<const MapEvent*> events;
    const qint64 channel = action_channel(articulation, row, losses, &events);
    // Stated setting values are used only for the expression-map vocabulary and only when the slot
    // has extras.
    const FormatExtras* extras = out->own_words && !articulation.extras.empty() ? &articulation.extras : nullptr;
    out->open_object("PSlotMidiAction", "action");
    out->integer("version", 600);
    out->integer("channel", channel);
    out->settings(0, FIRST_NOTE_CHANGER_SETTING, extras, channel);
    out->open_list("noteChanger", 1);
    out->open_object("PSlotNoteChanger");
    out->settings(FIRST_NOTE_CHANGER_SETTING, SLOT_SETTING_COUNT, extras, channel);
    // This closes the note changer object, its list and its member, and returns to the action
    // object so its output events follow inside it.
    out->close(3);
    write_events(out, events, row, articulation.name, losses);
    // This closes the action object.
    out->close();
    out->open_member("name");
    out->text("string", "s", name);
    out->close();
    // An empty stated list means "none": the sv member gets ownership 2 and no list. Otherwise the
    // stated visuals, or one made from the name, fill a list.
    if (visuals && visuals->empty()) {
        out->open_member("sv");
        out->integer("ownership", 2);
        out->close();
    } else {
        out->open_list("sv", 2);
        if (visuals)
            for (const SlotVisual& visual : *visuals)
                out->visual(visual);
        else
            out->made_visual(articulation, name);
        out->close(2);
    }
    // This closes the PSoundSlot object.
    out->close();
}

} // namespace

WriteOutcome write_expression_map(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    LossReport losses;
    report_foreign_extras(map, "expressionmap", &losses);
    ExpressionMapWriter out(&outcome.bytes);
    // The reservation is only an estimate, about 3000 bytes per articulation plus 1000; a larger
    // map just grows the buffer.
    outcome.bytes.reserve(static_cast<int>(map.articulations.size()) * 3000 + 1000);
    out.start_document();
    out.open_root();
    // A map without a name takes the file name from the options.
    out.text("string", "name", out.escaped(map.name.isEmpty() ? options.file_name : map.name));
    out.open_member("controller");
    out.integer("ownership", 1);
    out.close();
    // own_words must be set before any visual or slot is written, because made_visual and
    // write_slot read it.
    out.own_words = map.vocabulary == QLatin1String("expressionmap");
    // the visuals an expression map's slots and the map itself state
    std::vector<std::optional<std::vector<SlotVisual>>> stated;
    std::optional<std::vector<SlotVisual>> pool;
    if (out.own_words) {
        stated.reserve(map.articulations.size());
        for (size_t i = 0; i < map.articulations.size(); ++i)
            stated.push_back(map.articulations[i].extras.empty()
                                 ? std::nullopt
                                 : stated_visuals(map.articulations[i].extras, static_cast<int>(i),
                                                  map.articulations[i].name, &losses));
        // Visuals the map itself states form a shared pool that replaces every slot's visuals in
        // the top list; the slots still carry their own in their sv member.
        pool = stated_visuals(map.extras, -1, map.name, &losses);
    }
    // Without the expression-map vocabulary, `stated` stays empty, so every slot gets null and has
    // its visual made from its name.
    const auto own_visuals = [&](size_t i) { return i < stated.size() && stated[i] ? &*stated[i] : nullptr; };
    out.open_list("slotvisuals", 1);
    std::vector<QByteArray> names;
    names.reserve(map.articulations.size());
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        // Each name is escaped once here and reused in the slot's name and its made visuals.
        names.push_back(out.escaped(map.articulations[i].name));
        if (pool)
            continue;
        if (const std::vector<SlotVisual>* visuals = own_visuals(i))
            for (const SlotVisual& visual : *visuals)
                out.visual(visual);
        else
            out.made_visual(map.articulations[i], names.back());
    }
    if (pool)
        for (const SlotVisual& visual : *pool)
            out.visual(visual);
    // This closes the slotvisuals list and its member.
    out.close(2);
    out.open_list("slots", 1);
    for (size_t i = 0; i < map.articulations.size(); ++i)
        write_slot(&out, map, static_cast<int>(i), names[i], own_visuals(i), options.renumber, &losses);
    // This closes the slots list, its member and the InstrumentMap root.
    out.close(3);
    if (out.dropped_control)
        losses.map_line(QStringLiteral("a control character in a text has no XML form, left out"));
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
