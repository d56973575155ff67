// The text, JSON and count outputs of velmora-cli diff.
#include "diff_report.h"

#include "cli_io.h"
#include "formats/map_side.h"
#include "plist/json_text.h"

#include <set>

namespace velmora::cli {

namespace {

using formats::MapChange;

// ANSI escape sequences; RESET clears every attribute, so the colour ends with its line.
const char GREEN[] = "\x1b[32m";
const char RED[] = "\x1b[31m";
const char YELLOW[] = "\x1b[33m";
const char RESET[] = "\x1b[m";

// A change's value as the text shows it: a file's text quoted, "none" where that side has none.
QString shown_value(const MapChange& change, const QString& value)
{
    // A side with no value reads "none", so a trigger that was added shows as "none -> ...".
    if (value.isEmpty())
        return QStringLiteral("none");
    // Only the kinds that formats::is_text_change names are quoted as file text; other values are
    // shown as they stand.
    return formats::is_text_change(change.change) ? formats::quoted_text(value) : value;
}

// "row 3 "Legato"", with the old row where it differs and the pairing where it is unsure.
QString row_label(const MapChange& change)
{
    // Rows are stored from 0 and shown from 1; the new row is preferred. With old_row 2 and
    // new_row 4 the label is row 5 (was 3) followed by the quoted name.
    const int row = change.new_row >= 0 ? change.new_row : change.old_row;
    QString label = QStringLiteral("row %1").arg(row + 1);
    if (change.old_row >= 0 && change.new_row >= 0 && change.old_row != change.new_row)
        label += QStringLiteral(" (was %1)").arg(change.old_row + 1);
    label += QLatin1Char(' ') + formats::quoted_text(change.name);
    if (change.paired_by == formats::Pairing::repeated_name)
        label += QStringLiteral(" (paired by a repeated name, unsure)");
    return label;
}

// One text line per change; its first character (+, - or ~) is what diff_text uses to choose the
// colour.
QString change_line(const MapChange& change)
{
    const QString& kind = change.change;
    const QString from_to =
        shown_value(change, change.old_text) + QStringLiteral(" -> ") + shown_value(change, change.new_text);
    if (kind == QLatin1String("map name"))
        return QStringLiteral("~ map name ") + from_to;
    // Map-level kinds carry no row. An empty old_text makes the line an addition (+), an empty
    // new_text a removal (-), and otherwise both values are shown as from -> to.
    if (kind == QLatin1String("root key") || kind == QLatin1String("loose switch") ||
        kind == QLatin1String("map attribute")) {
        const QString what =
            kind == QLatin1String("root key")
                ? QStringLiteral("root key ") + formats::quoted_text(change.name) + QLatin1Char(' ')
            : kind == QLatin1String("map attribute")
                ? QStringLiteral("map attribute ") + formats::quoted_text(change.what) + QLatin1Char(' ')
                : QStringLiteral("switch without articulation ");
        if (change.old_text.isEmpty())
            return QStringLiteral("+ ") + what + change.new_text;
        if (change.new_text.isEmpty())
            return QStringLiteral("- ") + what + change.old_text;
        return QStringLiteral("~ ") + what + from_to;
    }
    // Additions and removals print the whole articulation text under the row of the side that
    // holds it.
    if (kind == QLatin1String("added"))
        return QStringLiteral("+ row %1: ").arg(change.new_row + 1) + change.new_text;
    if (kind == QLatin1String("removed"))
        return QStringLiteral("- row %1: ").arg(change.old_row + 1) + change.old_text;
    // For a move, old_text and new_text hold the two row positions as text and are put into the
    // line as they are.
    if (kind == QLatin1String("moved"))
        return QStringLiteral("~ ") + row_label(change) +
               QStringLiteral(": moved from row %1 to row %2").arg(change.old_text, change.new_text);
    // Other kinds name the changed field through what, and fall back to the kind's own name when
    // what is empty.
    const QString what = change.what.isEmpty() ? kind : change.what;
    return QStringLiteral("~ ") + row_label(change) + QStringLiteral(": ") + what + QLatin1Char(' ') + from_to;
}

QByteArray json_row(int row)
{
    // A negative row (no such side) becomes null; any other row is shown from 1.
    return row >= 0 ? QByteArray::number(row + 1) : QByteArrayLiteral("null");
}

QByteArray json_text_or_null(const QString& text)
{
    // An empty text is written as null, so an empty value and a missing one look the same in the
    // JSON.
    return text.isEmpty() ? QByteArrayLiteral("null") : json_quote(text);
}

QByteArray json_summary(const DiffReport& report)
{
    // Uses count_changes, so the JSON summary and the --stat line give the same numbers.
    const DiffCounts counts = count_changes(report);
    return "{\"old_articulations\": " + QByteArray::number(report.old_articulations) +
           ", \"new_articulations\": " + QByteArray::number(report.new_articulations) +
           ", \"added\": " + QByteArray::number(counts.added) + ", \"removed\": " + QByteArray::number(counts.removed) +
           ", \"changed\": " + QByteArray::number(counts.changed) + ", \"moved\": " + QByteArray::number(counts.moved) +
           ", \"changes\": " + QByteArray::number(counts.changes) + "}";
}

} // namespace

// changed counts distinct articulations by their new row, among changes that have both rows, moves
// included; additions, removals and changes without both rows are left out of it. A rename and an
// output change on row 4 plus a move of row 7 give changed 2, moved 1, changes 3.
DiffCounts count_changes(const DiffReport& report)
{
    DiffCounts counts;
    std::set<int> changed;
    for (const MapChange& change : report.changes) {
        ++counts.changes;
        if (change.change == QLatin1String("added"))
            ++counts.added;
        else if (change.change == QLatin1String("removed"))
            ++counts.removed;
        else if (change.old_row >= 0 && change.new_row >= 0)
            changed.insert(change.new_row);
        if (change.change == QLatin1String("moved"))
            ++counts.moved;
    }
    counts.changed = static_cast<int>(changed.size());
    return counts;
}

QByteArray diff_text(const DiffReport& report, bool colour)
{
    QByteArray out;
    for (const MapChange& change : report.changes) {
        // one_line flattens the text before any colour codes are wrapped around it, so the check
        // on the first character sees +, - or ~.
        const QByteArray line = one_line(change_line(change)).toUtf8();
        if (colour)
            out += (line.startsWith('+') ? GREEN : line.startsWith('-') ? RED : YELLOW) + line + RESET + '\n';
        else
            out += line + '\n';
    }
    return out;
}

QByteArray diff_json(const DiffReport& report)
{
    QByteArray out = "{\n  \"old\": " + json_quote(report.old_path) + ",\n  \"new\": " + json_quote(report.new_path) +
                     ",\n  \"changes\": [";
    bool first = true;
    for (const MapChange& change : report.changes) {
        // A comma goes before every object except the first, so the list never ends in a trailing
        // comma.
        out += first ? "\n" : ",\n";
        first = false;
        // name is null for map-level kinds, because their name field does not name an
        // articulation.
        out += "    {\"change\": " + json_quote(change.change) + ", \"old_row\": " + json_row(change.old_row) +
               ", \"new_row\": " + json_row(change.new_row) + ", \"name\": " +
               (change.change == QLatin1String("map name") || change.change == QLatin1String("loose switch") ||
                        change.change == QLatin1String("map attribute")
                    ? QByteArrayLiteral("null")
                    : json_quote(change.name)) +
               ", \"what\": " + json_text_or_null(change.what) + ", \"old\": " + json_text_or_null(change.old_text) +
               ", \"new\": " + json_text_or_null(change.new_text) + ", \"paired_by\": " +
               (change.paired_by ? json_quote(formats::pairing_name(*change.paired_by)) : QByteArrayLiteral("null")) +
               "}";
    }
    // With no changes the array closes on the same line as "[]".
    out += first ? "],\n" : "\n  ],\n";
    out += "  \"summary\": " + json_summary(report) + "\n}\n";
    return out;
}

QByteArray diff_stat(const DiffReport& report, bool json)
{
    // The JSON form keeps the paths and the summary and leaves out the change list.
    if (json)
        return "{\n  \"old\": " + json_quote(report.old_path) + ",\n  \"new\": " + json_quote(report.new_path) +
               ",\n  \"summary\": " + json_summary(report) + "\n}\n";
    const DiffCounts counts = count_changes(report);
    return QStringLiteral("%1 -> %2 articulations: %3 added, %4 removed, %5 changed, %6 moved; %7 changes\n")
        .arg(report.old_articulations)
        .arg(report.new_articulations)
        .arg(counts.added)
        .arg(counts.removed)
        .arg(counts.changed)
        .arg(counts.moved)
        .arg(counts.changes)
        .toUtf8();
}

} // namespace velmora::cli
