// Drawing the keyboard map. Output names stand above the keys and switch names below them, one column per
// semitone, rotated so that neighbouring keys never share room; a name longer than its column is cut short
// and given in full in a numbered list under the keyboard.
#include "keymap_svg.h"

#include "keymap_keyboard.h"
#include "keymap_table.h"
#include "svg_writer.h"

#include "table/midi_vocabulary.h"

#include <algorithm>
#include <cmath>

namespace velmora::keymap {

namespace {

// Blank space around the whole picture: the width adds it on both sides, drawing starts this far
// down, and the height adds it once more after the last row.
constexpr double MARGIN = 24;
constexpr double LABEL_FONT = 11;
// The widest a key's label may run before it is cut short and given in full as a footnote; since
// labels are rotated, this also bounds how tall the label band above or below the keys can grow.
constexpr double LABEL_MAX = 300;
// conflicting labels are bold, which runs wider
constexpr double BOLD_WIDER = 1.12;
// Length of the line from a key's edge out to its label's column; the text itself starts three
// units past its end.
constexpr double LEADER = 16;

// One label per key and side: `full` joins every event on that key, `shown` is what is drawn, and
// `footnote` stays 0 unless the text was cut, in which case it holds the number in the footnote
// list.
struct Label {
    int note = 0;
    QString shown;
    QString full;
    bool conflict = false;
    int footnote = 0;
};

// Builds the labels of one side for the keys in range, skipping keys that have no events.
// `footnotes` is a counter both sides share: it is called for outputs first and then for switches,
// so cut labels are numbered 1, 2, 3… across both, which is the order write_footnotes lists them
// in.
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
            pieces.append(event_label(event, events.size() > 1));
            // A key counts as conflicting when any one of its events does, so the whole label is
            // drawn bold and in the conflict colour.
            label.conflict = label.conflict || event.in_conflict;
        }
        // Past LISTED_MOST events the text ends in a count, so the full text kept for the footnote
        // stays bounded even when a file stacks many events on one note.
        label.full = listed(pieces, QStringLiteral(" \u00b7 "));
        label.shown = label.full;
        // A conflicting label is measured at the bold width, so the cut and the band height allow
        // for the wider letters.
        const double font = label.conflict ? LABEL_FONT * BOLD_WIDER : LABEL_FONT;
        // Cutting leaves room for the mark. For the third cut label the mark is "… (3)", and the
        // text keeps as many characters as fit in LABEL_MAX minus the mark's width, dropping
        // trailing spaces before the mark.
        if (text_width(label.full, font) > LABEL_MAX) {
            label.footnote = ++*footnotes;
            const QString mark = QStringLiteral("\u2026 (%1)").arg(label.footnote);
            const int room = fitting_length(label.full, LABEL_MAX - text_width(mark, font), font);
            label.shown = label.full.left(room).trimmed() + mark;
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

// The height the rotated labels need is the widest shown text, since rotation turns width into
// height. It is at least two font sizes, so a side with short labels or none still leaves a band.
double label_room(const std::vector<Label>& labels)
{
    double room = 2 * LABEL_FONT;
    for (const Label& label : labels)
        room = std::max(room, text_width(label.shown, label.conflict ? LABEL_FONT * BOLD_WIDER : LABEL_FONT));
    return room;
}

void write_labels(SvgWriter& svg, const std::vector<Label>& labels, EventSide side, const KeyboardGeometry& geometry)
{
    const bool outputs = side == EventSide::output;
    // Outputs hang above the keys and switches below them. The leader runs from the key's centre
    // at its edge out to the label's column, LEADER away, and the text begins three units further
    // out.
    const double edge = outputs ? geometry.keys_top : geometry.keys_bottom();
    const double anchor = outputs ? edge - LEADER - 3 : edge + LEADER + 3;
    svg.start("g", {{"class", outputs ? "output-labels" : "switch-labels"}});
    for (const Label& label : labels) {
        const double column = geometry.column_x(label.note);
        const char* colour = label.conflict ? CONFLICT_COLOUR : (outputs ? OUTPUT_COLOUR : SWITCH_COLOUR);
        svg.empty("line", {{"x1", svg_number(geometry.key_center(label.note))},
                           {"y1", svg_number(edge)},
                           {"x2", svg_number(column)},
                           {"y2", svg_number(outputs ? edge - LEADER : edge + LEADER)},
                           {"stroke", colour},
                           {"stroke-width", "1.2"},
                           {"stroke-dasharray", outputs ? "none" : "3 2"}});
        // the baseline sits right of the column's middle so that the rotated letters are centred on it
        const double x = column + LABEL_FONT * 0.35;
        // rotate(-90) makes the text read upwards. Outputs anchored at their start grow upwards
        // and switches anchored at their end grow downwards, so both run away from the keys.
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

// The set's name and the file line under it, each wrapped within the picture's width.
double write_heading(SvgWriter& svg, const KeymapModel& model, double y, double width)
{
    constexpr double TITLE_FONT = 20;
    constexpr double BOLD = 1.1; // bold letters are about a tenth wider
    const QString name = model.set_name.isEmpty() ? QStringLiteral("(set without a name)") : model.set_name;
    // Title lines are measured at the bold width, so a wrapped line keeps within the right margin.
    // Each line takes 24 units, with its baseline 20 below the line's top.
    for (const QString& line : wrapped_lines(name, width - 2 * MARGIN, TITLE_FONT * BOLD)) {
        svg.text("text",
                 {{"class", "title"},
                  {"x", svg_number(MARGIN)},
                  {"y", svg_number(y + 20)},
                  {"font-size", svg_number(TITLE_FONT)},
                  {"font-weight", "bold"}},
                 line);
        y += 24;
    }
    // The file name and counts wrap the same way at the text size, one LINE_HEIGHT per line; a gap
    // of 15 follows before the legend.
    const QString subtitle = model.file_name + QStringLiteral(" \u2014 ") + counts_text(model);
    for (const QString& line : wrapped_lines(subtitle, width - 2 * MARGIN, TEXT_FONT)) {
        svg.text("text",
                 {{"class", "file-name"},
                  {"x", svg_number(MARGIN)},
                  {"y", svg_number(y + 16)},
                  {"font-size", svg_number(TEXT_FONT)},
                  {"fill", "#333333"}},
                 line);
        y += LINE_HEIGHT;
    }
    return y + 15;
}

const QStringList& legend_texts()
{
    // Built once and kept. legend_width and write_legend read the same texts, so the measured
    // width matches what is drawn.
    static const QStringList texts = {
        QStringLiteral("Output: the note an articulation sends (names above the keys)"),
        QStringLiteral("Switch: an incoming note that selects it (names below the keys)"),
        QStringLiteral("Conflict: the same output twice, or switches answering one event (! and listed)")};
    return texts;
}

constexpr double LEGEND_INDENT = 22;

// The widest legend line plus its indent, so the picture is never narrower than the legend, even
// for a short keyboard.
double legend_width()
{
    double width = 0;
    for (const QString& text : legend_texts())
        width = std::max(width, LEGEND_INDENT + text_width(text, TEXT_FONT));
    return width;
}

// Three rows 20 apart: an output mark, a switch mark, and a hatched conflict square spanning y+33
// to y+47, centred on the third row. Each text's baseline sits 4 below its mark, and the next
// element starts 60 below the legend's top.
double write_legend(SvgWriter& svg, double y)
{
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
    bool any = false;
    // Output footnotes come before switch ones, matching the order labels_for numbered them. The
    // group is opened only at the first footnote and closed only if it was opened, so a map
    // without cut labels gets no empty group and leaves y unchanged.
    for (const auto* labels : {&outputs, &switches}) {
        for (const Label& label : *labels) {
            if (label.footnote == 0)
                continue;
            if (!any)
                svg.start("g", {{"class", "footnotes"}, {"font-size", svg_number(TEXT_FONT)}});
            any = true;
            // Names the key by MIDI_NOTES, then the side, then the uncut text, for example "(2)
            // <note> switch: …", wrapped within the margins.
            const QString text =
                QStringLiteral("(%1) %2 %3: %4")
                    .arg(label.footnote)
                    .arg(MIDI_NOTES.at(label.note),
                         labels == &outputs ? QStringLiteral("output") : QStringLiteral("switch"), label.full);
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
    // Labels are built before any layout, because the height of the output band decides where the
    // keys start.
    KeyboardGeometry geometry;
    geometry.range = shown_range(model, options.range);
    const EventsByNote outputs = events_by_note(model, EventSide::output);
    const EventsByNote switches = events_by_note(model, EventSide::switch_event);
    int footnotes = 0;
    const std::vector<Label> output_labels = labels_for(model, outputs, geometry.range, &footnotes);
    const std::vector<Label> switch_labels = labels_for(model, switches, geometry.range, &footnotes);
    // The event table is built even when not standalone; its width only counts toward the picture
    // when the tables are drawn.
    const EventTable table = event_table(model);

    const double keyboard_width = geometry.white_count() * WHITE_KEY_WIDTH;
    const double width =
        std::max({keyboard_width, legend_width(), options.standalone ? table.width() : 0.0}) + 2 * MARGIN;
    // The keyboard is centred and rounded to a whole unit; when the legend or table is wider, the
    // keyboard sits in the middle of the extra room.
    geometry.left = std::round((width - keyboard_width) / 2);

    // Everything is written into `body` first, because the picture's height is known only once the
    // last row is placed; the outer svg element carrying width, height and viewBox is written
    // afterwards and the body appended to it.
    QByteArray body;
    SvgWriter svg(&body);
    svg.text("title", {}, QStringLiteral("Keyboard map of %1 (%2)").arg(model.set_name, model.file_name));
    svg.start("g", {{"class", "keymap"}});
    svg.empty("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    write_keyboard_defs(svg);
    double y = MARGIN;
    if (options.standalone)
        y = write_heading(svg, model, y, width);
    y = write_legend(svg, y + 8);
    // The keys start below the tallest output label, its leader and a gap of 6, so the rotated
    // names fit between the legend and the keys.
    geometry.keys_top = y + label_room(output_labels) + LEADER + 6;
    write_labels(svg, output_labels, EventSide::output, geometry);
    // With no label on either side, a note takes the place of the output labels, just above the
    // keys.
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
    // Below the keys come the leader, a gap, the switch band (only when there are switch labels),
    // and one line of space.
    y = geometry.keys_bottom() + LEADER + 6 + (switch_labels.empty() ? 0 : label_room(switch_labels)) + LINE_HEIGHT;
    y = write_footnotes(svg, output_labels, switch_labels, y, width);
    if (options.standalone)
        y = write_tables(svg, model, table, MARGIN, y, width - 2 * MARGIN);
    svg.end();

    const double height = std::ceil(y + MARGIN);
    QByteArray out;
    if (options.standalone)
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                          "font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">")
               .arg(svg_number(width), svg_number(height))
               .toUtf8();
    out += body;
    out += "\n</svg>\n";
    return out;
}

} // namespace velmora::keymap
