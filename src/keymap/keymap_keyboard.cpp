// Keys laid out and drawn as on a piano, with the marks of the outputs and switches on them.
#include "keymap_keyboard.h"

#include "table/midi_vocabulary.h"

namespace velmora::keymap {

namespace {

// Semitones per octave. Each octave has seven white keys and five black ones.
constexpr int OCTAVE = 12;
constexpr double WHITE_W = WHITE_KEY_WIDTH;
constexpr double WHITE_H = WHITE_KEY_HEIGHT;
// Black keys are narrower and shorter than white ones. The mark offsets in write_key are chosen
// per key colour for that reason.
constexpr double BLACK_W = 16;
constexpr double BLACK_H = 96;
// labels stand in twelve even columns per octave, each as wide as a semitone on the keyboard
constexpr double COLUMN_W = WHITE_W * 7 / OCTAVE;
const char* const OUTPUT_TINT = "#d4e4f7";
const char* const SWITCH_TINT = "#fde0bd";

// The pitch classes of C#, D#, F#, G# and A#. The % gives 0-11 only for a note that is not
// negative.
bool is_black(int note)
{
    const int pitch = note % OCTAVE;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

// white keys before a note within its octave (C 0, C# 1, D 1, ... B 6)
constexpr int WHITES_BEFORE[OCTAVE] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
// black keys sit off the line between their white neighbours, as on a piano: C# and F# to the left,
// D# and A# to the right, G# in the middle
constexpr double BLACK_OFFSET[OCTAVE] = {0, -3, 0, 3, 0, 0, -4, 0, 0, 0, 4, 0};

// The key's tooltip: the note name, then one line per non-empty side listing its event labels,
// e.g. "<note>\noutput: A, B\nswitch: C". A long list is cut short by `listed`.
QString key_title(const KeymapModel& model, int note, const std::vector<int>& outputs, const std::vector<int>& switches)
{
    QString title = MIDI_NOTES.at(note);
    for (const auto* group : {&outputs, &switches}) {
        if (group->empty())
            continue;
        QStringList names;
        for (const int e : *group)
            names.append(event_label(model.events[static_cast<size_t>(e)]));
        title += (group == &outputs ? QStringLiteral("\noutput: ") : QStringLiteral("\nswitch: ")) +
                 listed(names, QStringLiteral(", "));
    }
    return title;
}

// The rule names of the key's conflicting events, each at most once and joined by spaces.
// write_key writes them as data-conflict and searches them to choose which mark turns red.
QString conflict_rules(const KeymapModel& model, const std::vector<int>& outputs, const std::vector<int>& switches)
{
    QStringList rules;
    for (const int e : outputs) {
        if (model.events[static_cast<size_t>(e)].in_conflict && !rules.contains(QLatin1String("duplicate-output")))
            rules.append(QStringLiteral("duplicate-output"));
    }
    for (const int e : switches) {
        if (model.events[static_cast<size_t>(e)].in_conflict && !rules.contains(QLatin1String("switch-conflict")))
            rules.append(QStringLiteral("switch-conflict"));
    }
    return rules.join(QLatin1Char(' '));
}

// Holds references into the EventsByNote vectors, so it must not outlive the call it is built for.
struct KeyMarks {
    const std::vector<int>& outputs;
    const std::vector<int>& switches;
    QString conflicts;
};

// A black key keeps its dark fill whatever it carries, so only its marks show its events. A white
// key with both sides gets the split tint defined in write_keyboard_defs.
QString key_fill(bool black, const KeyMarks& marks)
{
    if (black)
        return QStringLiteral("#1a1a1a");
    if (!marks.outputs.empty() && !marks.switches.empty())
        return QStringLiteral("url(#both-tint)");
    if (!marks.outputs.empty())
        return QLatin1String(OUTPUT_TINT);
    return !marks.switches.empty() ? QLatin1String(SWITCH_TINT) : QStringLiteral("#ffffff");
}

// The key's group gets its data-conflict attribute through svg.xml() right after start, and so
// does each rect's fill. A stream writer attribute attaches only to an element that has no child
// written yet.
void write_key(SvgWriter& svg, const KeymapModel& model, const KeyboardGeometry& geometry, int note,
               const KeyMarks& marks)
{
    const bool black = is_black(note);
    const double center = geometry.key_center(note);
    // x is the rectangle's left edge: the centre minus half the width of the key's colour.
    const double x = black ? center - BLACK_W / 2 : center - WHITE_W / 2;
    const double height = black ? BLACK_H : WHITE_H;
    svg.start("g", {{"class", black ? "key black" : "key white"},
                    {"data-note", QString::number(note)},
                    {"data-name", MIDI_NOTES.at(note)}});
    if (!marks.conflicts.isEmpty())
        svg.xml().writeAttribute(QStringLiteral("data-conflict"), marks.conflicts);
    svg.text("title", {}, key_title(model, note, marks.outputs, marks.switches));
    const SvgAttributes shape = {{"x", svg_number(x)},
                                 {"y", svg_number(geometry.keys_top)},
                                 {"width", svg_number(black ? BLACK_W : WHITE_W)},
                                 {"height", svg_number(height)},
                                 {"rx", "2"}};
    svg.start("rect", shape);
    svg.xml().writeAttribute(QStringLiteral("fill"), key_fill(black, marks));
    svg.xml().writeAttribute(QStringLiteral("stroke"), QStringLiteral("#000000"));
    svg.end();
    // The hatch is a second rect of the same shape drawn over the fill, with a thicker red
    // outline, so the tint still shows between the stripes.
    if (!marks.conflicts.isEmpty()) {
        svg.start("rect", shape);
        svg.xml().writeAttribute(QStringLiteral("fill"), QStringLiteral("url(#conflict-hatch)"));
        svg.xml().writeAttribute(QStringLiteral("stroke"), QLatin1String(CONFLICT_COLOUR));
        svg.xml().writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("2.5"));
        svg.end();
    }
    const double bottom = geometry.keys_top + height;
    const bool output_conflict = marks.conflicts.contains(QLatin1String("duplicate-output"));
    const bool switch_conflict = marks.conflicts.contains(QLatin1String("switch-conflict"));
    // The output circle sits above the switch diamond, each a fixed distance up from the key's
    // foot. The distances are smaller on the shorter black keys.
    if (!marks.outputs.empty())
        write_output_mark(svg, center, bottom - (black ? 34 : 46), output_conflict, black);
    if (!marks.switches.empty())
        write_switch_mark(svg, center, bottom - (black ? 14 : 28), switch_conflict, black);
    // Only the C of each octave carries its note name at the foot of the key.
    if (note % OCTAVE == 0)
        svg.text("text",
                 {{"x", svg_number(center)},
                  {"y", svg_number(bottom - 6)},
                  {"font-size", "9"},
                  {"text-anchor", "middle"},
                  {"fill", "#000000"}},
                 MIDI_NOTES.at(note));
    svg.end();
}

} // namespace

// Counts white keys from the C of range.first's octave. For example, with range.first 60 and note
// 64 (E): (5 - 5) * 7 + 2 = 2.
int KeyboardGeometry::whites_before(int note) const
{
    return (note / OCTAVE - range.first / OCTAVE) * 7 + WHITES_BEFORE[note % OCTAVE];
}

int KeyboardGeometry::white_count() const
{
    // Adds one when the last key is white, to count the key itself. For range 48-71: (5 - 4) * 7 +
    // 6 = 13, and 71 is a white B, so the result is 14.
    return whites_before(range.last) + (is_black(range.last) ? 0 : 1);
}

double KeyboardGeometry::key_center(int note) const
{
    // The edge is where the note's white keys before it end. For a white key this is its left
    // side, so its middle is half a key further. For a black key it is the line between its
    // neighbours (C#: one white before, the C|D line), then shifted by BLACK_OFFSET, -3 for C#.
    const double edge = left + whites_before(note) * WHITE_W;
    return is_black(note) ? edge + BLACK_OFFSET[note % OCTAVE] : edge + WHITE_W / 2;
}

double KeyboardGeometry::column_x(int note) const
{
    // One column per semitone from range.first, and the 0.5 puts x at the column's middle. For
    // example, note range.first + 2 lies at left + 2.5 * 16.33.
    return left + (note - range.first + 0.5) * COLUMN_W;
}

EventsByNote events_by_note(const KeymapModel& model, EventSide side)
{
    // One list per MIDI note, indexed by note number. An event with note -1 appears in none, and
    // each list keeps the order of model.events.
    EventsByNote by_note(MIDI_NOTE_COUNT);
    for (size_t i = 0; i < model.events.size(); ++i) {
        const MapEvent& event = model.events[i];
        if (event.side == side && event.note >= 0)
            by_note[static_cast<size_t>(event.note)].push_back(static_cast<int>(i));
    }
    return by_note;
}

QString event_label(const MapEvent& event, bool with_value)
{
    // Pieces are added in a fixed order: name, status, value, channel, switch range.
    QString piece = event.name;
    // "Note On" is what a key normally means; the other note statuses say so
    if (event.unknown_status)
        piece += QStringLiteral(" [%1: unknown status]").arg(event.status);
    else if (event.status != QLatin1String("Note On"))
        piece += QStringLiteral(" [%1]").arg(event.status);
    // An output's value is shown only on request; a switch's range is added below whenever it is
    // set and not the full 0-127.
    if (with_value && event.side == EventSide::output && !event.value.isEmpty())
        piece += QStringLiteral(" [value %1]").arg(event.value);
    if (!event.channel.isEmpty())
        piece += QStringLiteral(" [ch %1]").arg(event.channel);
    if (event.side == EventSide::switch_event && !event.value.isEmpty() && event.value != QLatin1String("0-127"))
        piece += QStringLiteral(" [%1]").arg(event.value);
    return event.in_conflict ? QStringLiteral("! ") + piece : piece;
}

void write_keyboard_defs(SvgWriter& svg)
{
    svg.start("defs");
    // A 6 x 6 tile with one 2.5-wide stripe, turned 45 degrees, gives diagonal hatching in user
    // units.
    svg.start("pattern", {{"id", "conflict-hatch"},
                          {"width", "6"},
                          {"height", "6"},
                          {"patternUnits", "userSpaceOnUse"},
                          {"patternTransform", "rotate(45)"}});
    svg.empty("rect", {{"width", "2.5"}, {"height", "6"}, {"fill", CONFLICT_COLOUR}});
    svg.end();
    // A top-to-bottom gradient with both stops at 0.5 makes a hard split: the output tint on the
    // upper half, the switch tint on the lower.
    svg.start("linearGradient", {{"id", "both-tint"}, {"x1", "0"}, {"y1", "0"}, {"x2", "0"}, {"y2", "1"}});
    svg.empty("stop", {{"offset", "0.5"}, {"stop-color", OUTPUT_TINT}});
    svg.empty("stop", {{"offset", "0.5"}, {"stop-color", SWITCH_TINT}});
    svg.end();
    svg.end();
}

void write_output_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black)
{
    svg.empty("circle", {{"class", "output-mark"},
                         {"cx", svg_number(x)},
                         {"cy", svg_number(y)},
                         {"r", "6"},
                         {"fill", conflict ? CONFLICT_COLOUR : OUTPUT_COLOUR},
                         {"stroke", on_black ? "#ffffff" : "#000000"},
                         {"stroke-width", "1.2"}});
}

void write_switch_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black)
{
    // The points go top (x, y - 7), right (x + 7, y), bottom (x, y + 7), left (x - 7, y), which
    // gives a diamond 14 wide and 14 high.
    const QString path = QStringLiteral("M %1 %2 L %3 %4 L %1 %5 L %6 %4 Z")
                             .arg(svg_number(x), svg_number(y - 7), svg_number(x + 7), svg_number(y), svg_number(y + 7),
                                  svg_number(x - 7));
    svg.empty("path", {{"class", "switch-mark"},
                       {"d", path},
                       {"fill", conflict ? CONFLICT_COLOUR : SWITCH_COLOUR},
                       {"stroke", on_black ? "#ffffff" : "#000000"},
                       {"stroke-width", "1.2"}});
}

void write_keys(SvgWriter& svg, const KeymapModel& model, const KeyboardGeometry& geometry, const EventsByNote& outputs,
                const EventsByNote& switches)
{
    svg.start("g", {{"class", "keyboard"}});
    // white keys first: the black keys lie over their edges
    for (const bool black : {false, true}) {
        for (int note = geometry.range.first; note <= geometry.range.last; ++note) {
            if (is_black(note) != black)
                continue;
            // Indexed by note, so the geometry's range must stay within the notes that
            // events_by_note covers.
            const std::vector<int>& on_outputs = outputs[static_cast<size_t>(note)];
            const std::vector<int>& on_switches = switches[static_cast<size_t>(note)];
            write_key(svg, model, geometry, note,
                      KeyMarks{on_outputs, on_switches, conflict_rules(model, on_outputs, on_switches)});
        }
    }
    svg.end();
}

// Labels rotated to read upwards: outputs start above the keys, switches end below them.

} // namespace velmora::keymap
