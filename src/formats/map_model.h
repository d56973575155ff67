// The articulation map every format is read into and written from: a name, and articulations in order, each
// with its name, its number, the MIDI events that select it in the instrument, an optional input trigger, and
// what some formats carry beyond that (colour, symbol, group). Widget-free.
#ifndef VELMORA_FORMATS_MAP_MODEL_H
#define VELMORA_FORMATS_MAP_MODEL_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::formats {

// What a MIDI event is, by its status byte; `channel_only` is an output that only moves the notes to a
// channel; `other` is a set's status text that names no MIDI status (kept as the text).
enum class EventKind {
    note_on,
    note_off,
    poly_aftertouch,
    controller,
    program,
    aftertouch,
    pitch_bend,
    channel_only,
    other
};

// One MIDI event. Data bytes and channel are unset where the file states none; channels are 0-15.
struct MapEvent {
    EventKind kind = EventKind::note_on;
    std::optional<qint64> data1;
    std::optional<qint64> data2;
    std::optional<qint64> channel;
    QString status_text; // the set's own status text for EventKind::other
    bool hold = false;   // a note held while the articulation is active (a bank's note-hold)

    bool operator==(const MapEvent& other) const;
    bool operator!=(const MapEvent& other) const { return !(*this == other); }
};

// The incoming event that picks an articulation (a set's switch, an expression map's remote key).
struct MapTrigger {
    MapEvent event;
    std::optional<qint64> value_high; // a set's "ValueHigh"; the event's data2 is its "ValueLow"
    QString mode;                     // a set's switch mode, empty for none

    bool operator==(const MapTrigger& other) const;
};

// What a format carries beyond the shared fields, in its own words and in the file's order: a bank's
// attributes ("g", "n", "chase", "transpose", ...) and the Bank line's numbers. The writer of the same format
// writes them back; every other writer drops them with a line.
using FormatExtras = std::vector<std::pair<QString, QString>>;

// The value of `key` among `extras`, or nullopt.
std::optional<QString> extra_value(const FormatExtras& extras, const QString& key);

struct MapArticulation {
    QString name;
    std::optional<qint64> number; // the number a host stores to pick it (a set's "ArticulationID")
    std::vector<MapEvent> events;
    std::optional<MapTrigger> trigger;
    std::optional<qint64> channel; // a set's articulation "MidiChannel"
    std::optional<qint64> set_id;  // a set's "ID" and its switch's "ID", kept for set to set
    std::optional<qint64> switch_id;
    QString colour; // as the source writes it ("ffff0000", "long-light", "5")
    QString symbol; // a set's "Symbol", a bank's icon, a score symbol number
    QString group;  // an exclusivity or score group
    QString flags;  // a bank's "f=" flags
    FormatExtras extras;

    bool operator==(const MapArticulation& other) const;
};

struct ArticulationMap {
    QString name;
    std::vector<MapArticulation> articulations;
    bool from_set = false; // read from a set: its "ID"s are kept as they are
    // the format whose words the colours, symbols and groups are ("reabank": "long-light"; "expressionmap":
    // score symbol numbers): a writer keeps them only in their own format, never translating one guess into
    // another
    QString vocabulary;
    FormatExtras extras; // of the format named by `vocabulary`
    // a set without a "Name", named after its file: nothing is lost where a target cannot keep the name
    bool named_after_file = false;
};

// The outcome of a reader: the maps of the file in order, or the reason it is refused; warnings name what
// the reader met and read in a way the user should know (a misspelt status, a repeated number).
struct ReadOutcome {
    std::vector<ArticulationMap> maps;
    QStringList warnings;
    QString refusal;
    // a property list read as a set that holds no "Articulations" array (an application's Info.plist, say):
    // its one map is empty, which the reader of the file should be told
    bool not_a_set = false;

    bool ok() const { return refusal.isEmpty(); }
};

// How a map is written: the file name of the output (a set without a name is named after it, as the editor's
// Save names it) and whether articulations are numbered 1, 2, 3... in order.
struct WriteOptions {
    QString file_name;
    bool renumber = false;
};

// The outcome of a writer: the bytes, the lines that name what the target could not hold, or the reason the
// map cannot be written at all.
struct WriteOutcome {
    QByteArray bytes;
    QStringList losses;
    QStringList notes; // what the writer made up because the target needs it: said, but nothing is lost
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
};

// The MIDI status byte of a kind without channel (0x90 note on ... 0xE0 pitch bend); 0 for the others.
int status_byte(EventKind kind);
// The kind of a status byte's high nibble, or nullopt for a byte that is no channel message.
std::optional<EventKind> kind_of_status(qint64 status);
// The set's status text of a kind ("Note On", "Controller", ...), the event's own text for `other`.
QString status_name(const MapEvent& event);
// A kind's name in loss lines ("note", "controller", "program change").
QString kind_word(EventKind kind);
bool is_note_kind(EventKind kind);

// A name in double quotes as messages show it, a quote or backslash in it escaped: "Legato \"soft\"".
QString quoted_name(const QString& name);
// "row 4 "Legato"": how loss lines and warnings name an articulation (rows from 1).
QString row_label(int index, const QString& name);
// "map 2 "Strings"": how messages name a map of a file of several (positions from 1).
QString map_label(int index, const QString& name);

// Gathers what a writer drops: lines about single rows, and counts of things dropped everywhere, written once
// each ("colour dropped (5 articulations)").
class LossReport {
public:
    void row(int index, const QString& name, const QString& what);
    // the articulation the next counted losses concern
    void at_row(int index, const QString& name)
    {
        current_row = index;
        current_name = name;
    }
    // a loss counted over the map; one that only one articulation has is written as a line about its row
    void count(const QString& what);
    // a line about the whole map
    void map_line(const QString& what) { map_lines.append(what); }
    QStringList lines() const;

private:
    QStringList map_lines;
    QStringList row_lines;
    QStringList counted;
    std::vector<int> counts;
    std::vector<int> first_rows; // the row each counted loss was first met at, -1 for none
    QStringList first_names;
    int current_row = -1;
    QString current_name;
};

// The icon a bank writer gives an articulation that has none, from the words of its name ("legato",
// "pizz", else "note-whole").
QString bank_icon_for(const QString& name);

// Whether the articulation's symbol says something: not empty, and not the icon a bank writer makes from its
// name (a bank needs one; one made so is no loss when another format leaves it out).
bool states_symbol(const ArticulationMap& map, const MapArticulation& articulation);

// A line for what a map read from another format carries beyond the shared fields and a writer of
// `vocabulary` cannot keep ("bank attributes dropped: Bank MSB, g, n"; "row 2 "Legato": program attributes
// dropped: spacer").
void report_foreign_extras(const ArticulationMap& map, const char* vocabulary, LossReport* losses);

// The data bytes a target must write for an event whose file left them out: a missing note or controller
// number becomes 0, a missing velocity 100, a missing controller value 0; each such fill is reported.
struct FilledBytes {
    qint64 data1;
    qint64 data2;
};
FilledBytes filled_bytes(const MapEvent& event, int row, const QString& name, LossReport* losses);

// The data bytes a target writes for an event, each within 0-127. A byte the event leaves out is made up and
// said in `made_up` (a note or controller number 0, a velocity 127, as a note without one is sent; a controller
// value or pressure 0; a pitch bend's centre, 0 and 64); a byte outside 0-127 is written clamped, with a line in
// `losses`. A program change and aftertouch have one data byte: the second is 0.
FilledBytes written_bytes(const MapEvent& event, int row, const QString& name, LossReport* losses, LossReport* made_up);

// A line for every articulation whose number repeats an earlier one's ("number 3 repeats row 1's"): the
// number is kept as it is.
void report_repeated_numbers(const ArticulationMap& map, const std::vector<std::optional<qint64>>& numbers,
                             LossReport* losses);

// Checks a number against 0-127 for a target that stores it as a MIDI value; with `renumber` the
// articulations' numbers are replaced by their positions from 1. Gives the reason of a failed conversion.
std::optional<QString> program_numbers(const ArticulationMap& map, bool renumber,
                                       std::vector<std::optional<qint64>>* numbers);

// Reader bounds shared by every format: input size, maps, articulations, events per articulation, text length.
inline constexpr int FORMAT_MAX_BYTES = 64 * 1024 * 1024;
inline constexpr int FORMAT_MAX_MAPS = 10000;
inline constexpr int FORMAT_MAX_ARTICULATIONS = 200000;
inline constexpr int FORMAT_MAX_EVENTS = 256;
inline constexpr int FORMAT_MAX_TEXT = 4096;
inline constexpr int FORMAT_MAX_DEPTH = 64;

// The content without a UTF-8 byte-order mark.
QByteArray without_bom(const QByteArray& content);
// "line N: not valid UTF-8 (byte 0xFF)" for the first byte of `content` that is not part of a well-formed
// UTF-8 sequence (overlong forms, surrogates and values beyond U+10FFFF included), or nullopt.
std::optional<QString> utf8_fault(const QByteArray& content);
// A refusal of content beyond FORMAT_MAX_BYTES, or nullopt.
std::optional<QString> size_refusal(const QByteArray& content);

} // namespace velmora::formats

#endif
