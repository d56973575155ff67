// The HTML page of a keyboard map: a title, the SVG picture, and the tables as HTML tables.
#include "keymap_html.h"

#include "keymap_svg.h"
#include "keymap_table.h"

#include "table/midi_vocabulary.h"

#include <algorithm>

namespace velmora::keymap {

namespace {

const char STYLE[] =
    R"(body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; margin: 24px; color: #000; background: #fff; }
h1 { font-size: 22px; margin: 0; }
h2 { font-size: 16px; margin: 20px 0 6px; }
p.file { color: #333; margin: 4px 0 12px; }
figure { margin: 0; overflow-x: auto; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #888; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #eee; }
tr.output td:first-child { border-left: 6px solid #1f63b4; }
tr.switch td:first-child { border-left: 6px double #f08c00; }
tr.conflict td, li.conflict { color: #d0021b; font-weight: bold; }
@media print { figure { overflow: visible; } figure svg { max-width: 100%; height: auto; } }
)";

// toHtmlEscaped handles &, <, > and the double quote; the apostrophe is replaced as well, so the
// text cannot end a single-quoted attribute either.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// One table row with class "output" or "switch", plus " conflict" for an event in a conflict.
// STYLE turns these classes into a left border of the side's colour and red bold text. `cells` is
// indexed by column and written in the order that `order` gives.
QString row_html(const MapEvent& event, const std::array<QString, EVENT_COLUMN_COUNT>& cells,
                 const std::array<int, EVENT_COLUMN_COUNT>& order)
{
    const bool output = event.side == EventSide::output;
    QString html = QStringLiteral("<tr class=\"%1%2\">")
                       .arg(output ? QStringLiteral("output") : QStringLiteral("switch"),
                            event.in_conflict ? QStringLiteral(" conflict") : QString());
    // Column 0 gets the circle or diamond wherever `order` places it. In the on-key table's order
    // {2, 0, 1, ...}, that is the second cell shown.
    for (const int c : order) {
        QString cell = escaped(cells[static_cast<size_t>(c)]);
        // a circle or a diamond tells outputs from switches also without colour
        if (c == 0)
            cell.prepend(output ? QStringLiteral("\u25cf ") : QStringLiteral("\u25c6 "));
        html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
    }
    return html + QStringLiteral("</tr>\n");
}

// Only the header of the column shown first takes `first_header`; every other header keeps its
// EVENT_COLUMNS name. `events` holds positions in model.events.
QString table_html(const KeymapModel& model, const std::vector<int>& events,
                   const std::array<int, EVENT_COLUMN_COUNT>& order, const QString& first_header)
{
    QString html = QStringLiteral("<table>\n<tr>");
    for (const int c : order)
        html += QStringLiteral("<th>%1</th>").arg(c == order[0] ? first_header : EVENT_COLUMNS[static_cast<size_t>(c)]);
    html += QStringLiteral("</tr>\n");
    for (const int e : events) {
        const MapEvent& event = model.events[static_cast<size_t>(e)];
        html += row_html(event, event_cells(event), order);
    }
    return html + QStringLiteral("</table>\n");
}

QString tables_html(const KeymapModel& model)
{
    std::vector<int> on_keys;
    std::vector<int> beside;
    for (size_t i = 0; i < model.events.size(); ++i)
        (model.events[i].note >= 0 ? on_keys : beside).push_back(static_cast<int>(i));
    // The sort is stable, so events on the same key keep their order from model.events.
    std::stable_sort(on_keys.begin(), on_keys.end(), [&](int a, int b) {
        return model.events[static_cast<size_t>(a)].note < model.events[static_cast<size_t>(b)].note;
    });
    QString html = QStringLiteral("<h2>Events on the keys</h2>\n");
    html += on_keys.empty() ? QStringLiteral("<p>None.</p>\n")
                            : table_html(model, on_keys, {2, 0, 1, 3, 4, 5}, QStringLiteral("Key"));
    html += QStringLiteral("<h2>Events beside the keys</h2>\n");
    html += beside.empty() ? QStringLiteral("<p>None: every output and switch sits on a key.</p>\n")
                           : table_html(model, beside, {0, 1, 2, 3, 4, 5}, EVENT_COLUMNS[0]);
    if (!model.without_output.isEmpty())
        html += QStringLiteral("<p>Without an output event: %1</p>\n")
                    .arg(escaped(listed(model.without_output, QStringLiteral(", "))));
    html += QStringLiteral("<h2>Conflicts</h2>\n");
    if (model.conflicts.empty())
        return html + QStringLiteral("<p>None found.</p>\n");
    html += QStringLiteral("<ul>\n");
    // The rule is written twice, into data-rule and in brackets after the message, and it is
    // escaped each time, e.g. "! rows 2, 5 (...) send the same output [duplicate-output]".
    for (const MapConflict& conflict : model.conflicts)
        html += QStringLiteral("<li class=\"conflict\" data-rule=\"%1\">! %2 [%1]</li>\n")
                    .arg(escaped(conflict.rule), escaped(conflict.message));
    return html + QStringLiteral("</ul>\n");
}

} // namespace

QByteArray keymap_html(const KeymapModel& model, RangeMode range)
{
    // An empty set name gets a fallback, so the title and heading are never blank.
    const QString name = model.set_name.isEmpty() ? QStringLiteral("(set without a name)") : model.set_name;
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>Keyboard map: %1 (%2)</title>\n").arg(escaped(name), escaped(model.file_name));
    html += QStringLiteral("<style>\n") + QString::fromUtf8(STYLE) + QStringLiteral("</style>\n</head>\n<body>\n");
    html += QStringLiteral("<h1>%1</h1>\n").arg(escaped(name));
    // The file name, then the articulation and switch counts from counts_text, e.g. "3
    // articulations, 1 switch".
    html += QStringLiteral("<p class=\"file\">%1 \u2014 %2</p>\n").arg(escaped(model.file_name), counts_text(model));
    SvgOptions options;
    options.range = range;
    // The picture is asked for with standalone off because it goes inline inside <figure>. `range`
    // chooses its keys.
    options.standalone = false;
    html +=
        QStringLiteral("<figure>\n") + QString::fromUtf8(keymap_svg(model, options)) + QStringLiteral("</figure>\n");
    html += tables_html(model);
    html += QStringLiteral("</body>\n</html>\n");
    // Encoded as UTF-8 to match the meta charset written in the head.
    return html.toUtf8();
}

} // namespace velmora::keymap
