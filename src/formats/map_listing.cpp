// The text of a map for diff and show.
#include "map_listing.h"

#include "table/midi_vocabulary.h"

namespace velmora::formats {

namespace {

// An absent number gives an empty text rather than "0", so a field that one side lacks reads as
// empty wherever these texts are compared or shown.
QString number_text(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

// A note by its name where it is one of the 128, by its number otherwise.
QString note_text(qint64 note)
{
    // Only notes inside the MIDI_NOTES table take a name; a note such as -1 or 200, which is
    // outside it, is written as the plain number "-1" or "200".
    return note >= 0 && note < MIDI_NOTE_COUNT ? MIDI_NOTES.at(static_cast<int>(note)) : QString::number(note);
}

// The status and first data byte of an event, shared by outputs and triggers.
QString event_head(const MapEvent& event)
{
    // A channel-only event has no status or data byte, so the head is empty; event_text writes its
    // own "channel N" text, and trigger_text may fall back to "(empty)".
    if (event.kind == EventKind::channel_only)
        return QString();
    // A status of kind other is the file's own text, so it is quoted; known kinds take their fixed
    // name from status_name.
    QString text = event.kind == EventKind::other ? quoted_text(event.status_text) : status_name(event);
    // The first data byte is shown as a note only for note on, note off and poly aftertouch; a
    // controller or program number stays numeric.
    if (event.data1)
        text += QLatin1Char(' ') + (is_note_kind(event.kind) ? note_text(*event.data1) : QString::number(*event.data1));
    return text;
}

// Parts are joined by a single space, with none added before the first part, so an empty head
// gives no leading space.
void append_part(QString* text, const QString& part)
{
    if (!text->isEmpty())
        *text += QLatin1Char(' ');
    *text += part;
}

// Channels are stored as 0-15 and shown as 1-16, so a stored 2 is written "ch 3"; a missing
// channel adds nothing.
void append_channel(QString* text, const std::optional<qint64>& channel)
{
    // channels are stored 0-15 and shown 1-16
    if (channel)
        append_part(text, QStringLiteral("ch %1").arg(*channel + 1));
}

} // namespace

QString event_text(const MapEvent& event, bool with_channel)
{
    // with_channel is not consulted here, because the channel is the whole content of such an
    // event: a stored 2 gives "channel 3", and no channel gives "channel".
    if (event.kind == EventKind::channel_only)
        return event.channel ? QStringLiteral("channel %1").arg(*event.channel + 1) : QStringLiteral("channel");
    QString text = event_head(event);
    // Only note on and note off call their second byte "vel"; poly aftertouch, controllers and the
    // rest say "value".
    if (event.data2)
        append_part(&text,
                    (event.kind == EventKind::note_on || event.kind == EventKind::note_off ? QLatin1String("vel ")
                                                                                           : QLatin1String("value ")) +
                        QString::number(*event.data2));
    if (event.hold)
        append_part(&text, QStringLiteral("held"));
    // The channel comes last in an output, after the value and "held".
    if (with_channel)
        append_channel(&text, event.channel);
    return text;
}

QString trigger_text(const MapTrigger& trigger, bool with_channel)
{
    QString text = event_head(trigger.event);
    // In a trigger the channel sits before the value range, e.g. "Note On C0 ch 1 values 0..127".
    if (with_channel)
        append_channel(&text, trigger.event.channel);
    // The range is written when either end is known, and a missing end shows as "?": data2 5 with
    // no value_high gives "values 5..?".
    if (trigger.event.data2 || trigger.value_high) {
        const QString low = trigger.event.data2 ? QString::number(*trigger.event.data2) : QStringLiteral("?");
        const QString high = trigger.value_high ? QString::number(*trigger.value_high) : QStringLiteral("?");
        append_part(&text, QStringLiteral("values %1..%2").arg(low, high));
    }
    if (!trigger.mode.isEmpty())
        append_part(&text, QStringLiteral("mode ") + quoted_text(trigger.mode));
    // Falls back to "(empty)" so a trigger never writes blank text, e.g. a channel-only trigger
    // shown without its channel.
    return text.isEmpty() ? QStringLiteral("(empty)") : text;
}

// The name is always the first field, even when it is empty; every other field appears only where
// it is stated. articulation_line filters this list by label, so labels must keep these exact
// spellings.
std::vector<std::pair<QString, QString>> articulation_fields(const MapArticulation& articulation, bool with_channels)
{
    std::vector<std::pair<QString, QString>> fields;
    fields.reserve(articulation.events.size() + 4);
    fields.emplace_back(QStringLiteral("name"), quoted_text(articulation.name));
    if (articulation.number)
        fields.emplace_back(QStringLiteral("number"), number_text(articulation.number));
    // Output labels count from 1 in the order of the events, so they follow the file's event
    // order.
    for (size_t e = 0; e < articulation.events.size(); ++e)
        fields.emplace_back(QStringLiteral("output %1").arg(e + 1), event_text(articulation.events[e], with_channels));
    if (articulation.trigger)
        fields.emplace_back(QStringLiteral("trigger"), trigger_text(*articulation.trigger, with_channels));
    if (articulation.channel)
        fields.emplace_back(QStringLiteral("channel"), QString::number(*articulation.channel + 1));
    // The four word fields are kept in a fixed order, and an empty text means not stated.
    const std::pair<const char*, const QString*> words[] = {{"colour", &articulation.colour},
                                                            {"symbol", &articulation.symbol},
                                                            {"group", &articulation.group},
                                                            {"flags", &articulation.flags}};
    for (const auto& [label, text] : words)
        if (!text->isEmpty())
            fields.emplace_back(QLatin1String(label), quoted_text(*text));
    // what the format holds beyond the shared fields, in the file's order
    for (const auto& [key, value] : articulation.extras)
        fields.emplace_back(key, quoted_text(value));
    if (articulation.set_id)
        fields.emplace_back(QStringLiteral("id"), number_text(articulation.set_id));
    if (articulation.switch_id)
        fields.emplace_back(QStringLiteral("switch id"), number_text(articulation.switch_id));
    return fields;
}

QString articulation_line(const MapArticulation& articulation, const QString& other)
{
    // An articulation without a number starts with "-", so each line begins with a number column.
    QString line = articulation.number ? QString::number(*articulation.number) : QStringLiteral("-");
    line += QLatin1Char(' ') + quoted_text(articulation.name);
    QString outputs;
    // Outputs are always written with their channels (the default) and joined by ", ", separately
    // from the "; " between parts.
    for (const MapEvent& event : articulation.events)
        outputs += (outputs.isEmpty() ? QString() : QStringLiteral(", ")) + event_text(event);
    QStringList parts;
    if (!outputs.isEmpty())
        parts.append(QStringLiteral("out ") + outputs);
    // the fields after the name, the number and the outputs, each with its label
    for (const auto& [label, text] : articulation_fields(articulation))
        if (label != QLatin1String("name") && label != QLatin1String("number") &&
            !label.startsWith(QLatin1String("output ")))
            parts.append(label + QLatin1Char(' ') + text);
    if (!other.isEmpty())
        parts.append(QStringLiteral("other ") + other);
    // The colon is added only when a part follows, so a bare articulation reads "3 "Legato"".
    if (!parts.isEmpty())
        line += QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    return line;
}

QStringList map_listing(const MapSide& side)
{
    QStringList lines;
    // One line for the map name, plus one per root key, articulation and loose switch; the map's
    // extras are not counted in this reservation.
    lines.reserve(static_cast<int>(side.root_keys.size() + side.map.articulations.size()) + 1 +
                  side.loose_switches.size());
    lines.append(QStringLiteral("map ") + quoted_text(side.map.name));
    for (const auto& [key, value] : side.root_keys)
        lines.append(QStringLiteral("key ") + quoted_text(key) + QLatin1Char(' ') + value);
    // what the format holds for the map beyond the shared fields (a bank's numbers and attributes), in its order
    for (const auto& [key, value] : side.map.extras)
        lines.append(QStringLiteral("attribute ") + quoted_text(key) + QLatin1Char(' ') + quoted_text(value));
    for (size_t i = 0; i < side.map.articulations.size(); ++i) {
        const int row = static_cast<int>(i);
        // unread is looked up by row, and rows past its end get no "other" part.
        lines.append(
            articulation_line(side.map.articulations[i], row < side.unread.size() ? side.unread.at(row) : QString()));
    }
    for (const QString& loose : side.loose_switches)
        lines.append(QStringLiteral("switch without articulation ") + loose);
    return lines;
}

} // namespace velmora::formats
