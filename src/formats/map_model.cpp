// The articulation map and what every reader and writer shares.
#include "map_model.h"

#include <QHash>

#include <algorithm>

namespace velmora::formats {

// Every field takes part, status_text and hold included, so two events of kind other that differ
// only in their status text are not equal.
bool MapEvent::operator==(const MapEvent& other) const
{
    return kind == other.kind && data1 == other.data1 && data2 == other.data2 && channel == other.channel &&
           status_text == other.status_text && hold == other.hold;
}

bool MapTrigger::operator==(const MapTrigger& other) const
{
    return event == other.event && value_high == other.value_high && mode == other.mode;
}

// extras are compared as a whole alongside the shared fields, so two articulations that differ
// only in what their format holds beyond the map are not equal.
bool MapArticulation::operator==(const MapArticulation& other) const
{
    return name == other.name && number == other.number && events == other.events && trigger == other.trigger &&
           channel == other.channel && set_id == other.set_id && switch_id == other.switch_id &&
           colour == other.colour && symbol == other.symbol && group == other.group && flags == other.flags &&
           extras == other.extras;
}

// A linear scan that returns the first pair with the key, so with a repeated key the later values
// are never returned; nullopt means the key is absent.
std::optional<QString> extra_value(const FormatExtras& extras, const QString& key)
{
    for (const auto& [name, value] : extras)
        if (name == key)
            return value;
    return std::nullopt;
}

// The first table word found anywhere in the lower-cased name wins, in table order. "Legato
// Tremolo" gives "legato", "Pizzicato" matches "pizz", and a name with no table word gives
// "note-whole".
QString bank_icon_for(const QString& name)
{
    static const std::pair<const char*, const char*> words[] = {
        {"legato", "legato"},       {"staccato", "staccato"},
        {"spiccato", "spiccato"},   {"pizz", "pizz"},
        {"tremolo", "tremolo"},     {"trill", "trill"},
        {"marcato", "marcato"},     {"harmonic", "harmonics"},
        {"col legno", "col-legno"}, {"sul pont", "sul-pont"},
        {"sul tasto", "sul-tasto"}, {"con sord", "con-sord"},
        {"flautando", "flautando"}, {"tenuto", "tenuto-quarter"},
        {"cresc", "crescendo"},     {"sfz", "sfz"},
        {"vibrato", "vibrato"},     {"fx", "fx"}};
    const QString lower = name.toLower();
    for (const auto& [word, icon] : words)
        if (lower.contains(QLatin1String(word)))
            return QLatin1String(icon);
    return QStringLiteral("note-whole");
}

// For a bank map, a symbol equal to the one bank_icon_for derives from the name does not count as
// stated. A bank "Staccato" whose symbol is "staccato" gives false; the same symbol in any other
// vocabulary gives true.
bool states_symbol(const ArticulationMap& map, const MapArticulation& articulation)
{
    if (articulation.symbol.isEmpty())
        return false;
    return map.vocabulary != QLatin1String("reabank") || articulation.symbol != bank_icon_for(articulation.name);
}

// Nothing is reported when the map already uses the target vocabulary; otherwise every map and
// articulation extra is reported as dropped, with its keys listed once each.
void report_foreign_extras(const ArticulationMap& map, const char* vocabulary, LossReport* losses)
{
    if (map.vocabulary == QLatin1String(vocabulary))
        return;
    // each key once, in the order first met (an expression map states one "visuals" per visual)
    const auto keys = [](const FormatExtras& extras) {
        QStringList names;
        for (const auto& pair : extras)
            if (!names.contains(pair.first))
                names.append(pair.first);
        return names.join(QStringLiteral(", "));
    };
    const bool bank = map.vocabulary == QLatin1String("reabank");
    const bool expression = map.vocabulary == QLatin1String("expressionmap");
    // Bank maps and expression maps get their own words for a map and an articulation; any other
    // vocabulary is named by its own vocabulary string.
    const QString of_map = bank         ? QStringLiteral("bank")
                           : expression ? QStringLiteral("expression map")
                                        : map.vocabulary;
    const QString of_articulation = bank         ? QStringLiteral("program")
                                    : expression ? QStringLiteral("slot")
                                                 : map.vocabulary;
    // a bank's group equal to its name is what a bank writer makes for a map that has none
    FormatExtras stated = map.extras;
    // Only pairs ("g", map name) are removed: for a map "Strings", g=Strings is not reported but
    // g=Brass is.
    if (bank)
        stated.erase(std::remove(stated.begin(), stated.end(), std::make_pair(QStringLiteral("g"), map.name)),
                     stated.end());
    if (!stated.empty())
        losses->map_line(QStringLiteral("%1 attributes dropped: %2").arg(of_map, keys(stated)));
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        // Articulation losses are reported by their index in the map, shown 1-based through
        // row_label.
        if (!articulation.extras.empty())
            losses->row(static_cast<int>(i), articulation.name,
                        QStringLiteral("%1 attributes dropped: %2").arg(of_articulation, keys(articulation.extras)));
    }
}

// Gives the status with a zero channel nibble; channel-only and other have no status byte and give
// 0.
int status_byte(EventKind kind)
{
    switch (kind) {
    case EventKind::note_off:
        return 0x80;
    case EventKind::note_on:
        return 0x90;
    case EventKind::poly_aftertouch:
        return 0xA0;
    case EventKind::controller:
        return 0xB0;
    case EventKind::program:
        return 0xC0;
    case EventKind::aftertouch:
        return 0xD0;
    case EventKind::pitch_bend:
        return 0xE0;
    case EventKind::channel_only:
    case EventKind::other:
        break;
    }
    return 0;
}

// Any channel nibble is accepted: 0x93 gives note_on. Bytes below 0x80 and from 0xF0 up give
// nullopt, so after the range check the default branch can only be 0xE0, pitch bend.
std::optional<EventKind> kind_of_status(qint64 status)
{
    if (status < 0x80 || status > 0xEF)
        return std::nullopt;
    switch (status & 0xF0) {
    case 0x80:
        return EventKind::note_off;
    case 0x90:
        return EventKind::note_on;
    case 0xA0:
        return EventKind::poly_aftertouch;
    case 0xB0:
        return EventKind::controller;
    case 0xC0:
        return EventKind::program;
    case 0xD0:
        return EventKind::aftertouch;
    default:
        return EventKind::pitch_bend;
    }
}

// Kind other falls through to the file's own status text, and channel-only has no name.
QString status_name(const MapEvent& event)
{
    switch (event.kind) {
    case EventKind::note_on:
        return QStringLiteral("Note On");
    case EventKind::note_off:
        return QStringLiteral("Note Off");
    case EventKind::poly_aftertouch:
        return QStringLiteral("Poly Aftertouch");
    case EventKind::controller:
        return QStringLiteral("Controller");
    case EventKind::program:
        return QStringLiteral("Program");
    case EventKind::aftertouch:
        return QStringLiteral("Aftertouch");
    case EventKind::pitch_bend:
        return QStringLiteral("Pitch Bend");
    case EventKind::channel_only:
        return QString();
    case EventKind::other:
        break;
    }
    return event.status_text;
}

QString kind_word(EventKind kind)
{
    switch (kind) {
    case EventKind::note_on:
        return QStringLiteral("note");
    case EventKind::note_off:
        return QStringLiteral("note off");
    case EventKind::poly_aftertouch:
        return QStringLiteral("poly aftertouch");
    case EventKind::controller:
        return QStringLiteral("controller");
    case EventKind::program:
        return QStringLiteral("program change");
    case EventKind::aftertouch:
        return QStringLiteral("aftertouch");
    case EventKind::pitch_bend:
        return QStringLiteral("pitch bend");
    case EventKind::channel_only:
        return QStringLiteral("channel change");
    case EventKind::other:
        break;
    }
    return QStringLiteral("status");
}

// Poly aftertouch counts as a note kind because its first data byte is a note number.
bool is_note_kind(EventKind kind)
{
    return kind == EventKind::note_on || kind == EventKind::note_off || kind == EventKind::poly_aftertouch;
}

QString quoted_name(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Rows are stored from 0 and shown from 1: index 0 gives "row 1 "name"".
QString row_label(int index, const QString& name)
{
    return QStringLiteral("row %1 ").arg(index + 1) + quoted_name(name);
}

QString map_label(int index, const QString& name)
{
    return QStringLiteral("map %1 ").arg(index + 1) + quoted_name(name);
}

void LossReport::row(int index, const QString& name, const QString& what)
{
    row_lines.append(row_label(index, name) + QStringLiteral(": ") + what);
}

// Identical messages are merged into one entry. Only the first occurrence records current_row and
// current_name as they stand at that call, which is why callers call at_row first. indexOf is a
// linear scan over the distinct messages.
void LossReport::count(const QString& what)
{
    const int at = static_cast<int>(counted.indexOf(what));
    if (at >= 0) {
        ++counts[static_cast<size_t>(at)];
        return;
    }
    counted.append(what);
    counts.push_back(1);
    first_rows.push_back(current_row);
    first_names.append(current_name);
}

// Map lines come first, then row lines, then counted messages. A message seen once with a row of 0
// or more reads like a row line; otherwise it carries its count, e.g. "note without a velocity,
// written with 100 (3 articulations)".
QStringList LossReport::lines() const
{
    QStringList out = map_lines + row_lines;
    for (int i = 0; i < counted.size(); ++i) {
        const size_t at = static_cast<size_t>(i);
        if (counts[at] == 1 && first_rows[at] >= 0)
            out.append(row_label(first_rows[at], first_names.at(i)) + QStringLiteral(": ") + counted.at(i));
        else
            out.append(counted.at(i) + (counts[at] == 1 ? QStringLiteral(" (1 articulation)")
                                                        : QStringLiteral(" (%1 articulations)").arg(counts[at])));
    }
    return out;
}

// A missing first byte becomes 0 and is reported only for notes, controllers and programs. A
// missing velocity on a note kind becomes 100 and is counted, a missing controller value becomes 0
// and is reported, and other kinds fill 0 without a word.
FilledBytes filled_bytes(const MapEvent& event, int row, const QString& name, LossReport* losses)
{
    FilledBytes bytes{event.data1.value_or(0), event.data2.value_or(0)};
    const bool note = is_note_kind(event.kind);
    if (!event.data1 && (note || event.kind == EventKind::controller || event.kind == EventKind::program))
        losses->row(row, name, QStringLiteral("%1 without a number, written as 0").arg(kind_word(event.kind)));
    if (!event.data2 && note) {
        bytes.data2 = 100;
        losses->at_row(row, name);
        losses->count(QStringLiteral("note without a velocity, written with 100"));
    } else if (!event.data2 && event.kind == EventKind::controller) {
        losses->row(row, name, QStringLiteral("controller without a value, written as 0"));
    }
    return bytes;
}

namespace {

// What a data byte of an event is called in lines ("velocity", "controller number").
QString byte_name(EventKind kind, bool second)
{
    switch (kind) {
    case EventKind::note_on:
    case EventKind::note_off:
        return second ? QStringLiteral("velocity") : QStringLiteral("note number");
    case EventKind::poly_aftertouch:
        return second ? QStringLiteral("pressure") : QStringLiteral("note number");
    case EventKind::controller:
        return second ? QStringLiteral("controller value") : QStringLiteral("controller number");
    case EventKind::program:
        return QStringLiteral("program number");
    case EventKind::aftertouch:
        return QStringLiteral("pressure");
    case EventKind::pitch_bend:
        return second ? QStringLiteral("pitch bend MSB") : QStringLiteral("pitch bend LSB");
    default:
        break;
    }
    return QStringLiteral("data byte");
}

} // namespace

// Unstated bytes go to made_up and clamped bytes go to losses. A value of 200 is written as 127
// and -3 as 0. The fill for a missing second byte is 127 for note on, 64 for pitch bend and 0
// otherwise.
FilledBytes written_bytes(const MapEvent& event, int row, const QString& name, LossReport* losses, LossReport* made_up)
{
    const auto byte = [&](const std::optional<qint64>& value, bool second, qint64 fill) {
        if (!value) {
            made_up->at_row(row, name);
            made_up->count(QStringLiteral("%1 not stated, written as %2").arg(byte_name(event.kind, second)).arg(fill));
            return fill;
        }
        if (*value < 0 || *value > 127) {
            const qint64 clamped = std::clamp<qint64>(*value, 0, 127);
            losses->row(row, name,
                        QStringLiteral("%1 %2 is outside 0-127, written as %3")
                            .arg(byte_name(event.kind, second))
                            .arg(*value)
                            .arg(clamped));
            return clamped;
        }
        return *value;
    };
    FilledBytes bytes{byte(event.data1, false, 0), 0};
    // Program and aftertouch have one data byte, so data2 stays 0 and nothing is reported for it.
    if (event.kind != EventKind::program && event.kind != EventKind::aftertouch)
        bytes.data2 = byte(event.data2, true,
                           event.kind == EventKind::note_on      ? 127
                           : event.kind == EventKind::pitch_bend ? 64
                                                                 : 0);
    return bytes;
}

// Only the first min(numbers, articulations) rows are checked and rows without a number are
// skipped. Each repeat names the first row that holds that number: with 5 at rows 0 and 2, row 3
// reports "number 5 repeats row 1's".
void report_repeated_numbers(const ArticulationMap& map, const std::vector<std::optional<qint64>>& numbers,
                             LossReport* losses)
{
    QHash<qint64, int> first;
    for (size_t i = 0; i < numbers.size() && i < map.articulations.size(); ++i) {
        if (!numbers[i])
            continue;
        const auto seen = first.constFind(*numbers[i]);
        if (seen != first.constEnd())
            losses->row(static_cast<int>(i), map.articulations[i].name,
                        QStringLiteral("number %1 repeats row %2's").arg(*numbers[i]).arg(*seen + 1));
        else
            first.insert(*numbers[i], static_cast<int>(i));
    }
}

// With renumber, rows get 1, 2, 3... and their stated numbers are ignored. Otherwise the first
// number outside 0-127 stops the loop with an error, leaving `numbers` filled only up to that row.
// Absent numbers are kept as nullopt, and nullopt is returned on success.
std::optional<QString> program_numbers(const ArticulationMap& map, bool renumber,
                                       std::vector<std::optional<qint64>>* numbers)
{
    numbers->clear();
    numbers->reserve(map.articulations.size());
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        if (renumber) {
            numbers->push_back(static_cast<qint64>(i) + 1);
            continue;
        }
        if (articulation.number && (*articulation.number < 0 || *articulation.number > 127))
            return row_label(static_cast<int>(i), articulation.name) +
                   QStringLiteral(": number %1 is outside 0-127 (--renumber numbers the articulations 1, 2, 3...)")
                       .arg(*articulation.number);
        numbers->push_back(articulation.number);
    }
    return std::nullopt;
}

QByteArray without_bom(const QByteArray& content)
{
    // The UTF-8 byte order mark is removed only at the very start; anywhere else it is left in
    // place.
    return content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
}

std::optional<QString> utf8_fault(const QByteArray& content)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.constData());
    const qsizetype size = content.size();
    int line = 1;
    // The line number counts the newlines before the bad sequence, and the message always names
    // the lead byte even when a later byte is the one at fault.
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            line += lead == '\n';
            ++i;
            continue;
        }
        // the length of the sequence and the range its second byte must fall in (no overlong form, no
        // surrogate, nothing beyond U+10FFFF)
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Lead bytes 0x80-0xC1 and 0xF5-0xFF leave length at 0 and fail at once.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of at least A0 (E0 80 80 fails), ED allows at most 9F (ED A0
            // 80 fails), F0 needs at least 90 and F4 allows at most 8F.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool good = length > 0;
        for (int k = 1; good && k < length; ++k)
            good = i + k < size && bytes[i + k] >= (k == 1 ? low : 0x80) && bytes[i + k] <= (k == 1 ? high : 0xBF);
        if (!good)
            return QStringLiteral("line %1: not valid UTF-8 (byte 0x%2)")
                .arg(line)
                .arg(QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        i += length;
    }
    return std::nullopt;
}

std::optional<QString> size_refusal(const QByteArray& content)
{
    // The limit is strict, so content of exactly FORMAT_MAX_BYTES passes; the MiB figure in the
    // message is rounded down by integer division.
    if (content.size() > FORMAT_MAX_BYTES)
        return QStringLiteral("the file is larger than %1 MiB").arg(FORMAT_MAX_BYTES / (1024 * 1024));
    return std::nullopt;
}

} // namespace velmora::formats
