// Drawing the keyboard map. Output names stand above the keys and switch names below them, one column per
// semitone, rotated so that neighbouring keys never share room; a name longer than its column is cut short
// and given in full in a numbered list under the keyboard.
#include "keymap_svg.h"

#include "keymap_table.h"
#include "svg_writer.h"

#include "table/midi_vocabulary.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli {

namespace {

constexpr int OCTAVE = 12;
constexpr double MARGIN = 24;
// Sizes are in SVG user units. Seven white keys make an octave 196 wide, which is the same width
// as twelve label columns.
constexpr double WHITE_W = 28;
constexpr double WHITE_H = 150;
constexpr double BLACK_W = 16;
constexpr double BLACK_H = 96;
// labels stand in twelve even columns per octave, each as wide as a semitone on the keyboard
constexpr double COLUMN_W = WHITE_W * 7 / OCTAVE;
constexpr double LABEL_FONT = 11;
constexpr double TEXT_FONT = 12;
// Labels longer than this are cut and given a footnote number; label_room never needs more than
// this much space.
constexpr double LABEL_MAX = 300;
// The length of the leader line from a key's edge to its label, and the gap kept for it above and
// below the keyboard.
constexpr double LEADER = 16;
constexpr double LINE_HEIGHT = 17;

// Blue marks outputs and orange marks switches. The tints fill keys, and CONFLICT_COLOUR overrides
// marks, labels and outlines.
const char* const OUTPUT_FILL = "#1f63b4";
const char* const OUTPUT_TINT = "#d4e4f7";
const char* const SWITCH_FILL = "#f08c00";
const char* const SWITCH_TINT = "#fde0bd";
const char* const CONFLICT_COLOUR = "#d0021b";

bool is_black(int note)
{
    // Example: note 61 has pitch 1 and is black; note 64 has pitch 4 and is white.
    const int pitch = note % OCTAVE;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

// white keys before a note within its octave (C 0, C# 1, D 1, ... B 6)
constexpr int WHITES_BEFORE[OCTAVE] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
// black keys sit off the line between their white neighbours, as on a piano: C# and F# to the left,
// D# and A# to the right, G# in the middle
constexpr double BLACK_OFFSET[OCTAVE] = {0, -3, 0, 3, 0, 0, -4, 0, 0, 0, 4, 0};

// Example with range {60, 83}. whites_before(64) is 2, so key_center(64) is left+70. C# 61 has 1
// white before it and offset -3, so its centre is left+25. column_x(61) is about left+24.5.
// white_count() is 14. whites_before assumes range.first is a C, as shown_range ensures.
struct Geometry {
    NoteRange range;
    double left = 0;
    double keys_top = 0;
    double width = 0;

    int whites_before(int note) const
    {
        return (note / OCTAVE - range.first / OCTAVE) * 7 + WHITES_BEFORE[note % OCTAVE];
    }
    int white_count() const { return whites_before(range.last) + (is_black(range.last) ? 0 : 1); }
    double key_center(int note) const
    {
        const double edge = left + whites_before(note) * WHITE_W;
        return is_black(note) ? edge + BLACK_OFFSET[note % OCTAVE] : edge + WHITE_W / 2;
    }
    double column_x(int note) const { return left + (note - range.first + 0.5) * COLUMN_W; }
    double keys_bottom() const { return keys_top + WHITE_H; }
};

// full is every event on the note; shown is what fits. footnote is 0 when the label was not cut,
// otherwise its number in the list under the keyboard.
struct Label {
    int note = 0;
    QString shown;
    QString full;
    bool conflict = false;
    int footnote = 0;
};

using EventsByNote = std::vector<std::vector<int>>;

EventsByNote events_by_note(const KeymapModel& model, EventSide side)
{
    // Sized to MIDI_NOTE_COUNT so any note that note_of accepts can index it directly. Events keep
    // their model order within a note.
    EventsByNote by_note(MIDI_NOTE_COUNT);
    for (size_t i = 0; i < model.events.size(); ++i) {
        const MapEvent& event = model.events[i];
        if (event.side == side && event.note >= 0)
            by_note[static_cast<size_t>(event.note)].push_back(static_cast<int>(i));
    }
    return by_note;
}

// Example: a switch named "Legato" with value "0-63" that is in a conflict gives "! Legato
// [0-63]". A value of "0-127", the whole range, is left out, and output events never show a value.
QString label_piece(const MapEvent& event)
{
    QString piece = event.name;
    // "Note On" is what a key normally means; the other note statuses say so
    if (event.status != QLatin1String("Note On"))
        piece += QStringLiteral(" [%1]").arg(event.status);
    if (!event.channel.isEmpty())
        piece += QStringLiteral(" [ch %1]").arg(event.channel);
    if (event.side == EventSide::switch_event && !event.value.isEmpty() && event.value != QLatin1String("0-127"))
        piece += QStringLiteral(" [%1]").arg(event.value);
    return event.in_conflict ? QStringLiteral("! ") + piece : piece;
}

// footnotes is shared between calls, so keymap_svg's switch labels carry on the numbering after
// the output labels.
std::vector<Label> labels_for(const KeymapModel& model, const EventsByNote& by_note, NoteRange range, int* footnotes)
{
    std::vector<Label> labels;
    for (int note = range.first; note <= range.last; ++note) {
        const std::vector<int>& events = by_note[static_cast<size_t>(note)];
        if (events.empty())
            continue;
        Label label;
        label.note = note;
        QStringList pieces;
        for (const int e : events) {
            const MapEvent& event = model.events[static_cast<size_t>(e)];
            pieces.append(label_piece(event));
            label.conflict = label.conflict || event.in_conflict;
        }
        label.full = pieces.join(QStringLiteral(" \u00b7 "));
        label.shown = label.full;
        // When the text is too wide, the mark "… (n)" is measured first. fitting_length finds how
        // many characters fit in what remains, and trailing spaces are trimmed before the mark is
        // appended.
        if (text_width(label.full, LABEL_FONT) > LABEL_MAX) {
            label.footnote = ++*footnotes;
            const QString mark = QStringLiteral("\u2026 (%1)").arg(label.footnote);
            const int room = fitting_length(label.full, LABEL_MAX - text_width(mark, LABEL_FONT), LABEL_FONT);
            label.shown = label.full.left(room).trimmed() + mark;
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

double label_room(const std::vector<Label>& labels)
{
    // The rotated labels need vertical space equal to their longest drawn width. The 22-unit
    // minimum keeps a gap even with no labels.
    double room = 2 * LABEL_FONT;
    for (const Label& label : labels)
        room = std::max(room, text_width(label.shown, LABEL_FONT));
    return room;
}

void write_defs(SvgWriter& svg)
{
    svg.start("defs");
    // Stripes 2.5 wide repeat every 6 units and are turned 45 degrees. keys and the legend use
    // this pattern through url(#conflict-hatch).
    svg.start("pattern", {{"id", "conflict-hatch"},
                          {"width", "6"},
                          {"height", "6"},
                          {"patternUnits", "userSpaceOnUse"},
                          {"patternTransform", "rotate(45)"}});
    svg.empty("rect", {{"width", "2.5"}, {"height", "6"}, {"fill", CONFLICT_COLOUR}});
    svg.end();
    // A vertical gradient with both stops at 0.5 makes a hard edge: output tint on the top half
    // and switch tint on the bottom, for keys that carry both.
    svg.start("linearGradient", {{"id", "both-tint"}, {"x1", "0"}, {"y1", "0"}, {"x2", "0"}, {"y2", "1"}});
    svg.empty("stop", {{"offset", "0.5"}, {"stop-color", OUTPUT_TINT}});
    svg.empty("stop", {{"offset", "0.5"}, {"stop-color", SWITCH_TINT}});
    svg.end();
    svg.end();
}

void write_output_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black)
{
    // A white outline on black keys keeps the mark visible against the dark fill.
    svg.empty("circle", {{"class", "output-mark"},
                         {"cx", svg_number(x)},
                         {"cy", svg_number(y)},
                         {"r", "6"},
                         {"fill", conflict ? CONFLICT_COLOUR : OUTPUT_FILL},
                         {"stroke", on_black ? "#ffffff" : "#000000"},
                         {"stroke-width", "1.2"}});
}

void write_switch_mark(SvgWriter& svg, double x, double y, bool conflict, bool on_black)
{
    // A diamond with its corners 7 units from (x, y), drawn top, right, bottom, left.
    const QString path = QStringLiteral("M %1 %2 L %3 %4 L %1 %5 L %6 %4 Z")
                             .arg(svg_number(x), svg_number(y - 7), svg_number(x + 7), svg_number(y), svg_number(y + 7),
                                  svg_number(x - 7));
    svg.empty("path", {{"class", "switch-mark"},
                       {"d", path},
                       {"fill", conflict ? CONFLICT_COLOUR : SWITCH_FILL},
                       {"stroke", on_black ? "#ffffff" : "#000000"},
                       {"stroke-width", "1.2"}});
}

QString key_title(const KeymapModel& model, int note, const std::vector<int>& outputs, const std::vector<int>& switches)
{
    // Becomes the key's SVG title, which viewers show as a tooltip. Example: the note name, then
    // "output: …" and "switch: …" lines for whichever groups are non-empty.
    QString title = MIDI_NOTES.at(note);
    for (const auto* group : {&outputs, &switches}) {
        if (group->empty())
            continue;
        QStringList names;
        for (const int e : *group)
            names.append(label_piece(model.events[static_cast<size_t>(e)]));
        title += (group == &outputs ? QStringLiteral("\noutput: ") : QStringLiteral("\nswitch: ")) +
                 names.join(QStringLiteral(", "));
    }
    return title;
}

QString conflict_rules(const KeymapModel& model, const std::vector<int>& outputs, const std::vector<int>& switches)
{
    // Output events are flagged only by duplicate-output and switch events only by
    // switch-conflict, so the side alone tells the rule. Each rule is listed at most once.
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

// Holds references into the EventsByNote vectors, which must outlive it. write_keys builds one for
// each write_key call.
struct KeyMarks {
    const std::vector<int>& outputs;
    const std::vector<int>& switches;
    QString conflicts;
};

QString key_fill(bool black, const KeyMarks& marks)
{
    // Black keys stay dark whatever they carry; their marks show what sits on them.
    if (black)
        return QStringLiteral("#1a1a1a");
    if (!marks.outputs.empty() && !marks.switches.empty())
        return QStringLiteral("url(#both-tint)");
    if (!marks.outputs.empty())
        return QLatin1String(OUTPUT_TINT);
    return !marks.switches.empty() ? QLatin1String(SWITCH_TINT) : QStringLiteral("#ffffff");
}

void write_key(SvgWriter& svg, const KeymapModel& model, const Geometry& geometry, int note, const KeyMarks& marks)
{
    const bool black = is_black(note);
    const double center = geometry.key_center(note);
    const double x = black ? center - BLACK_W / 2 : center - WHITE_W / 2;
    const double height = black ? BLACK_H : WHITE_H;
    svg.start("g", {{"class", black ? "key black" : "key white"},
                    {"data-note", QString::number(note)},
                    {"data-name", MIDI_NOTES.at(note)}});
    // data-conflict, and below it the fill and stroke, are written on the raw stream right after
    // their start tags, because attributes can only be added before any child content.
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
    // The second rect has the same shape and lies over the first. The tint shows between the hatch
    // stripes, and the thick red outline frames the key.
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
    // The output mark sits above the switch mark: 46 and 28 units up from a white key's bottom,
    // and 34 and 14 on the shorter black key.
    if (!marks.outputs.empty())
        write_output_mark(svg, center, bottom - (black ? 34 : 46), output_conflict, black);
    if (!marks.switches.empty())
        write_switch_mark(svg, center, bottom - (black ? 14 : 28), switch_conflict, black);
    // Only C keys carry their note name, at the foot of the key.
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

void write_keys(SvgWriter& svg, const KeymapModel& model, const Geometry& geometry, const EventsByNote& outputs,
                const EventsByNote& switches)
{
    svg.start("g", {{"class", "keyboard"}});
    // white keys first: the black keys lie over their edges
    for (const bool black : {false, true}) {
        for (int note = geometry.range.first; note <= geometry.range.last; ++note) {
            if (is_black(note) != black)
                continue;
            const std::vector<int>& on_outputs = outputs[static_cast<size_t>(note)];
            const std::vector<int>& on_switches = switches[static_cast<size_t>(note)];
            write_key(svg, model, geometry, note,
                      KeyMarks{on_outputs, on_switches, conflict_rules(model, on_outputs, on_switches)});
        }
    }
    svg.end();
}

// Labels rotated to read upwards: outputs start above the keys, switches end below them.
void write_labels(SvgWriter& svg, const std::vector<Label>& labels, EventSide side, const Geometry& geometry)
{
    const bool outputs = side == EventSide::output;
    const double edge = outputs ? geometry.keys_top : geometry.keys_bottom();
    // The text starts or ends 3 units past the leader's far end, so it does not touch the line.
    const double anchor = outputs ? edge - LEADER - 3 : edge + LEADER + 3;
    svg.start("g", {{"class", outputs ? "output-labels" : "switch-labels"}});
    for (const Label& label : labels) {
        const double column = geometry.column_x(label.note);
        const char* colour = label.conflict ? CONFLICT_COLOUR : (outputs ? OUTPUT_FILL : SWITCH_FILL);
        // The leader runs from the key's centre at its edge to the label's column LEADER away. It
        // slants wherever the key centre and column differ, and switch leaders are dashed.
        svg.empty("line", {{"x1", svg_number(geometry.key_center(label.note))},
                           {"y1", svg_number(edge)},
                           {"x2", svg_number(column)},
                           {"y2", svg_number(outputs ? edge - LEADER : edge + LEADER)},
                           {"stroke", colour},
                           {"stroke-width", "1.2"},
                           {"stroke-dasharray", outputs ? "none" : "3 2"}});
        // the baseline sits right of the column's middle so that the rotated letters are centred on it
        const double x = column + LABEL_FONT * 0.35;
        // rotate(-90) about the anchor makes the text read upwards. With "start", output labels
        // grow up from above the leader; with "end", switch labels finish at the anchor and reach
        // downwards.
        svg.text("text",
                 {{"class", outputs ? "output-label" : "switch-label"},
                  {"data-note", QString::number(label.note)},
                  {"x", svg_number(x)},
                  {"y", svg_number(anchor)},
                  {"transform", QStringLiteral("rotate(-90 %1 %2)").arg(svg_number(x), svg_number(anchor))},
                  {"text-anchor", outputs ? "start" : "end"},
                  {"font-size", svg_number(LABEL_FONT)},
                  {"font-weight", label.conflict ? "bold" : "normal"},
                  {"fill", label.conflict ? CONFLICT_COLOUR : (outputs ? "#174a87" : "#8f4700")}},
                 label.shown);
    }
    svg.end();
}

double write_heading(SvgWriter& svg, const KeymapModel& model, double y)
{
    const QString name = model.set_name.isEmpty() ? QStringLiteral("(set without a name)") : model.set_name;
    svg.text("text",
             {{"class", "title"},
              {"x", svg_number(MARGIN)},
              {"y", svg_number(y + 20)},
              {"font-size", "20"},
              {"font-weight", "bold"}},
             name);
    svg.text("text",
             {{"class", "file-name"},
              {"x", svg_number(MARGIN)},
              {"y", svg_number(y + 40)},
              {"font-size", svg_number(TEXT_FONT)},
              {"fill", "#333333"}},
             QStringLiteral("%1 \u2014 %2 articulations, %3 switches")
                 .arg(model.file_name)
                 .arg(model.articulation_count)
                 .arg(model.switch_count));
    return y + 56;
}

const QStringList& legend_texts()
{
    // Built once. legend_width and write_legend both read it, so the drawing is made wide enough
    // for the longest legend line.
    static const QStringList texts = {
        QStringLiteral("Output: the note an articulation sends (names above the keys)"),
        QStringLiteral("Switch: an incoming note that selects it (names below the keys)"),
        QStringLiteral("Conflict: the same output twice, or switches answering one event (! and listed)")};
    return texts;
}

constexpr double LEGEND_INDENT = 22;

double legend_width()
{
    double width = 0;
    for (const QString& text : legend_texts())
        width = std::max(width, LEGEND_INDENT + text_width(text, TEXT_FONT));
    return width;
}

double write_legend(SvgWriter& svg, double y)
{
    // Rows are 20 units apart: the circle at y, the diamond at y+20, and the hatched square from
    // y+33 to y+47. Each text baseline sits 4 below its mark's centre, and 60 units are taken in
    // all.
    const double x = MARGIN + 8;
    const QStringList& texts = legend_texts();
    svg.start("g", {{"class", "legend"}, {"font-size", svg_number(TEXT_FONT)}});
    write_output_mark(svg, x, y, false, false);
    write_switch_mark(svg, x, y + 20, false, false);
    svg.empty("rect", {{"x", svg_number(x - 7)},
                       {"y", svg_number(y + 33)},
                       {"width", "14"},
                       {"height", "14"},
                       {"fill", "url(#conflict-hatch)"},
                       {"stroke", CONFLICT_COLOUR},
                       {"stroke-width", "2"}});
    for (int i = 0; i < texts.size(); ++i)
        svg.text("text", {{"x", svg_number(MARGIN + LEGEND_INDENT)}, {"y", svg_number(y + 4 + 20 * i)}}, texts.at(i));
    svg.end();
    return y + 60;
}

double write_footnotes(SvgWriter& svg, const std::vector<Label>& outputs, const std::vector<Label>& switches, double y,
                       double width)
{
    // The footnote group is opened only when the first cut label is found, so no empty group is
    // written. Output labels come first, matching the order in which labels_for numbered them.
    bool any = false;
    for (const auto* labels : {&outputs, &switches}) {
        for (const Label& label : *labels) {
            if (label.footnote == 0)
                continue;
            if (!any)
                svg.start("g", {{"class", "footnotes"}, {"font-size", svg_number(TEXT_FONT)}});
            any = true;
            const QString text =
                QStringLiteral("(%1) %2 %3: %4")
                    .arg(label.footnote)
                    .arg(MIDI_NOTES.at(label.note),
                         labels == &outputs ? QStringLiteral("output") : QStringLiteral("switch"), label.full);
            // Each footnote is wrapped to the width inside the margins, and each line moves y down
            // by LINE_HEIGHT. Half a line of gap is added after the whole list.
            for (const QString& line : wrapped_lines(text, width - 2 * MARGIN, TEXT_FONT)) {
                svg.text("text",
                         {{"class", "footnote"},
                          {"data-note", QString::number(label.note)},
                          {"x", svg_number(MARGIN)},
                          {"y", svg_number(y + TEXT_FONT)}},
                         line);
                y += LINE_HEIGHT;
            }
        }
    }
    if (any)
        svg.end();
    return any ? y + LINE_HEIGHT / 2 : y;
}

} // namespace

QByteArray keymap_svg(const KeymapModel& model, const SvgOptions& options)
{
    Geometry geometry;
    geometry.range = shown_range(model, options.range);
    const EventsByNote outputs = events_by_note(model, EventSide::output);
    const EventsByNote switches = events_by_note(model, EventSide::switch_event);
    // One counter for both sides, so footnote numbers are unique across output and switch labels.
    int footnotes = 0;
    const std::vector<Label> output_labels = labels_for(model, outputs, geometry.range, &footnotes);
    const std::vector<Label> switch_labels = labels_for(model, switches, geometry.range, &footnotes);
    const EventTable table = event_table(model);

    const double keyboard_width = geometry.white_count() * WHITE_W;
    // The drawing is as wide as the widest of the keyboard, the legend and, when standalone, the
    // tables, plus both margins.
    geometry.width = std::max({keyboard_width, legend_width(), options.standalone ? table.width() : 0.0}) + 2 * MARGIN;
    // Rounding the keyboard's left edge to a whole unit centres the keyboard and keeps key edges
    // on whole coordinates.
    geometry.left = std::round((geometry.width - keyboard_width) / 2);

    // The body is written into its own buffer first because the root svg element's height is known
    // only once y has passed the last element.
    QByteArray body;
    SvgWriter svg(&body);
    svg.text("title", {}, QStringLiteral("Keyboard map of %1 (%2)").arg(model.set_name, model.file_name));
    svg.start("g", {{"class", "keymap"}});
    svg.empty("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    write_defs(svg);
    double y = MARGIN;
    if (options.standalone)
        y = write_heading(svg, model, y);
    y = write_legend(svg, y + 8);
    // Room above the keys for the longest rotated output label, the leader, and a 6-unit gap.
    geometry.keys_top = y + label_room(output_labels) + LEADER + 6;
    write_labels(svg, output_labels, EventSide::output, geometry);
    if (output_labels.empty() && switch_labels.empty())
        svg.text("text",
                 {{"class", "no-keys"},
                  {"x", svg_number(geometry.left)},
                  {"y", svg_number(geometry.keys_top - LEADER)},
                  {"font-size", svg_number(TEXT_FONT)},
                  {"font-style", "italic"},
                  {"fill", "#333333"}},
                 QStringLiteral("No output or switch of this set sits on a key."));
    write_keys(svg, model, geometry, outputs, switches);
    write_labels(svg, switch_labels, EventSide::switch_event, geometry);
    // Below the keys come the leader and gap, then room for the longest switch label (none when
    // there are no switch labels), then a line of space before the footnotes.
    y = geometry.keys_bottom() + LEADER + 6 + (switch_labels.empty() ? 0 : label_room(switch_labels)) + LINE_HEIGHT;
    y = write_footnotes(svg, output_labels, switch_labels, y, geometry.width);
    if (options.standalone)
        y = write_tables(svg, model, table, MARGIN, y, geometry.width - 2 * MARGIN);
    svg.end();

    const double height = std::ceil(y + MARGIN);
    QByteArray out;
    // Only standalone output begins with an XML declaration, and only standalone output carries
    // the heading and the tables.
    if (options.standalone)
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                          "font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">")
               .arg(svg_number(geometry.width), svg_number(height))
               .toUtf8();
    out += body;
    out += "\n</svg>\n";
    return out;
}

} // namespace velmora::cli
