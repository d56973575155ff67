// The table of events beside the keys and the list of conflicts, as rows and as SVG.
#include "keymap_table.h"

#include "keymap_keyboard.h"

#include "table/midi_vocabulary.h"

#include <algorithm>
#include <numeric>

namespace velmora::keymap {

namespace {

// Each column is as wide as its widest one-line text plus CELL_PADDING, capped at NARROW_MAX, or
// at NAME_COLUMN_MAX for the last column; longer cells wrap within the column less its padding.
constexpr double HEADING_FONT = 15;
constexpr double CELL_PADDING = 14;
constexpr double NARROW_MAX = 200;
constexpr double NAME_COLUMN_MAX = 420;

// Returns the y 10 units below the heading's baseline, where the content under it starts.
double write_heading(SvgWriter& svg, const QString& text, double left, double y)
{
    svg.text("text",
             {{"class", "heading"},
              {"x", svg_number(left)},
              {"y", svg_number(y + HEADING_FONT)},
              {"font-size", svg_number(HEADING_FONT)},
              {"font-weight", "bold"}},
             text);
    return y + HEADING_FONT + 10;
}

// cell_lines and write_cells both wrap a cell here, so a band's height always matches the text
// drawn over it.
QStringList cell_parts(const std::array<QString, EVENT_COLUMN_COUNT>& cells, const EventTable& table, int column)
{
    return wrapped_lines(cells[static_cast<size_t>(column)], table.widths[static_cast<size_t>(column)] - CELL_PADDING,
                         TEXT_FONT);
}

// Counts the lines of the row's tallest cell, and at least one, so a row whose cells are all empty
// still takes a line.
int cell_lines(const std::array<QString, EVENT_COLUMN_COUNT>& cells, const EventTable& table)
{
    int lines = 1;
    for (int c = 0; c < EVENT_COLUMN_COUNT; ++c)
        lines = std::max(lines, static_cast<int>(cell_parts(cells, table, c).size()));
    return lines;
}

// One table line: each cell wrapped within its column; gives the number of text lines it took.
int write_cells(SvgWriter& svg, const std::array<QString, EVENT_COLUMN_COUNT>& cells, const EventTable& table,
                double left, double y)
{
    int lines = 1;
    double x = left;
    for (int c = 0; c < EVENT_COLUMN_COUNT; ++c) {
        const QStringList parts = cell_parts(cells, table, c);
        for (int i = 0; i < parts.size(); ++i)
            svg.text("text", {{"x", svg_number(x + 4)}, {"y", svg_number(y + (i + 1) * LINE_HEIGHT - 4)}}, parts.at(i));
        lines = std::max(lines, static_cast<int>(parts.size()));
        x += table.widths[static_cast<size_t>(c)];
    }
    return lines;
}

double write_event_rows(SvgWriter& svg, const KeymapModel& model, const EventTable& table, double left, double y)
{
    svg.start("g", {{"class", "event-table"}, {"font-size", svg_number(TEXT_FONT)}});
    svg.start("g", {{"class", "event-header"}, {"font-weight", "bold"}});
    // The header row uses the column names in bold, with a rule drawn under it at the header's
    // full width.
    y += write_cells(svg, EVENT_COLUMNS, table, left, y) * LINE_HEIGHT;
    svg.empty("line", {{"x1", svg_number(left)},
                       {"y1", svg_number(y)},
                       {"x2", svg_number(left + table.width())},
                       {"y2", svg_number(y)},
                       {"stroke", "#000000"}});
    svg.end();
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const EventRow& row = table.rows[r];
        const MapEvent& event = model.events[static_cast<size_t>(row.event)];
        svg.start("g", {{"class", "event-row"},
                        {"data-side", event.side == EventSide::output ? "output" : "switch"},
                        {"data-status", event.status},
                        {"data-number", event.first_byte}});
        if (event.in_conflict) {
            // These attributes go on the row's group that was just started, before any band or
            // cell text is written. The rule follows from the side, since outputs only collide as
            // duplicates and switches only as switch conflicts.
            svg.xml().writeAttribute(QStringLiteral("data-conflict"), event.side == EventSide::output
                                                                          ? QStringLiteral("duplicate-output")
                                                                          : QStringLiteral("switch-conflict"));
            svg.xml().writeAttribute(QStringLiteral("fill"), QLatin1String(CONFLICT_COLOUR));
            svg.xml().writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
        }
        // a light band under every other row keeps long tables readable on paper
        if (r % 2 == 1)
            svg.empty("rect", {{"x", svg_number(left)},
                               {"y", svg_number(y)},
                               {"width", svg_number(table.width())},
                               {"height", svg_number(cell_lines(row.cells, table) * LINE_HEIGHT)},
                               {"fill", "#eeeeee"}});
        // The band is drawn before the cells so the text lies on top, which is why its height
        // comes from cell_lines rather than from the count write_cells returns afterwards.
        y += write_cells(svg, row.cells, table, left, y) * LINE_HEIGHT;
        svg.end();
    }
    svg.end();
    return y;
}

} // namespace

double EventTable::width() const
{
    // The table's full width is the sum of its column widths; it is used for the header rule, the
    // bands and the picture's width.
    return std::accumulate(widths.begin(), widths.end(), 0.0);
}

std::array<QString, EVENT_COLUMN_COUNT> event_cells(const MapEvent& event)
{
    const bool output = event.side == EventSide::output;
    std::array<QString, EVENT_COLUMN_COUNT> cells;
    // Rows and switches are counted from 1: articulation 0 shows as "Output, row 1" and switch
    // position 2 as "Switch 3".
    cells[0] = output ? QStringLiteral("Output, row %1").arg(event.articulation + 1)
                      : QStringLiteral("Switch %1").arg(event.switch_position + 1);
    if (event.in_conflict)
        cells[0].prepend(QStringLiteral("! "));
    cells[1] = event.status.isEmpty() ? QStringLiteral("(none)") : event.status;
    cells[2] = event.first_byte;
    // The third column shows the note's name when the event sits on a key. A note status whose
    // byte is no note keeps the byte followed by "(not a note)", and any other status shows the
    // byte as it is.
    if (event.note >= 0)
        cells[2] = MIDI_NOTES.at(event.note);
    else if (is_note_status(event.status))
        cells[2] = event.first_byte + QStringLiteral(" (not a note)");
    cells[3] = event.value;
    // The fifth column holds an output's channel as "ch N", only where it differs, and a switch's
    // mode.
    cells[4] = output ? (event.channel.isEmpty() ? QString() : QStringLiteral("ch ") + event.channel) : event.mode;
    cells[5] = event.name;
    return cells;
}

EventTable event_table(const KeymapModel& model)
{
    EventTable table;
    for (size_t i = 0; i < model.events.size(); ++i) {
        // Only events on no key (note -1) get a row, in the model's order; events on a key are
        // shown on the keyboard instead.
        if (model.events[i].note < 0)
            table.rows.push_back({static_cast<int>(i), event_cells(model.events[i])});
    }
    for (int c = 0; c < EVENT_COLUMN_COUNT; ++c) {
        double natural = text_width(EVENT_COLUMNS[static_cast<size_t>(c)], TEXT_FONT);
        for (const EventRow& row : table.rows)
            natural = std::max(natural, text_width(row.cells[static_cast<size_t>(c)], TEXT_FONT));
        // For example, a name 600 wide gets a 420 column and wraps within 406, while a status 50
        // wide gets a column of 64.
        const double limit = c == EVENT_COLUMN_COUNT - 1 ? NAME_COLUMN_MAX : NARROW_MAX;
        table.widths[static_cast<size_t>(c)] = std::min(limit, natural + CELL_PADDING);
    }
    return table;
}

double write_tables(SvgWriter& svg, const KeymapModel& model, const EventTable& table, double left, double top,
                    double width)
{
    // The first heading starts at `top`; each part returns the y below itself, so the events, the
    // list of articulations without output and the conflicts stack in that order.
    double y = write_heading(svg, QStringLiteral("Events beside the keys"), left, top);
    if (table.rows.empty()) {
        svg.text("text",
                 {{"x", svg_number(left)}, {"y", svg_number(y + TEXT_FONT)}, {"font-size", svg_number(TEXT_FONT)}},
                 QStringLiteral("None: every output and switch sits on a key."));
        y += LINE_HEIGHT;
    } else {
        y = write_event_rows(svg, model, table, left, y);
    }
    if (!model.without_output.isEmpty()) {
        y += LINE_HEIGHT / 2;
        // listed shows at most LISTED_MOST names and a total, and the text wraps across the full
        // given width.
        const QString text =
            QStringLiteral("Without an output event: ") + listed(model.without_output, QStringLiteral(", "));
        for (const QString& line : wrapped_lines(text, width, TEXT_FONT)) {
            svg.text("text",
                     {{"class", "without-output"},
                      {"x", svg_number(left)},
                      {"y", svg_number(y + TEXT_FONT)},
                      {"font-size", svg_number(TEXT_FONT)}},
                     line);
            y += LINE_HEIGHT;
        }
    }
    // The conflicts heading starts one line below whatever came before.
    y = write_heading(svg, QStringLiteral("Conflicts"), left, y + LINE_HEIGHT);
    svg.start("g", {{"class", "conflicts"}, {"font-size", svg_number(TEXT_FONT)}});
    if (model.conflicts.empty())
        svg.text("text", {{"x", svg_number(left)}, {"y", svg_number(y + TEXT_FONT)}}, QStringLiteral("None found."));
    // Only the "None found." text needs this single line; each conflict moves y down by its own
    // wrapped lines.
    y += model.conflicts.empty() ? LINE_HEIGHT : 0;
    for (size_t k = 0; k < model.conflicts.size(); ++k) {
        const MapConflict& conflict = model.conflicts[k];
        // Conflicts are numbered from 1 in model order, so the k+1 written as data-conflict
        // matches their place in the list.
        const QString text = QStringLiteral("! %1 [%2]").arg(conflict.message, conflict.rule);
        for (const QString& line : wrapped_lines(text, width, TEXT_FONT)) {
            svg.text("text",
                     {{"class", "conflict-item"},
                      {"data-rule", conflict.rule},
                      {"data-conflict", QString::number(k + 1)},
                      {"x", svg_number(left)},
                      {"y", svg_number(y + TEXT_FONT)},
                      {"fill", CONFLICT_COLOUR}},
                     line);
            y += LINE_HEIGHT;
        }
    }
    svg.end();
    return y;
}

} // namespace velmora::keymap
