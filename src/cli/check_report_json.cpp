// The JSON report: one document with every file checked, its problems (positions counted from 0, rows and
// switches within their map, lines and columns from 1), the paths that could not be opened and the totals.
#include "check_report.h"

#include "plist/json_text.h"

namespace velmora::cli {

namespace {

// Writes the number only when the caller marks it known, and JSON null otherwise, so the key is
// always present. For example, a map of -1 with known false gives "map": null.
QByteArray json_number(int value, bool known)
{
    return known ? QByteArray::number(value) : QByteArrayLiteral("null");
}

QByteArray json_problem(const Finding& f)
{
    return "      {\"rule\": " + json_quote(f.rule) + ", \"severity\": \"" +
           (f.severity == Severity::error ? "error" : "warning") + "\", \"map\": " + json_number(f.map, f.map >= 0) +
           ", \"articulation\": " + json_number(f.articulation, f.articulation >= 0) +
           ", \"switch\": " + json_number(f.switch_index, f.switch_index >= 0) +
           ", \"line\": " + json_number(f.line, f.line > 0) + ", \"column\": " + json_number(f.column, f.line > 0) +
           ", \"message\": " + json_quote(f.message) + "}";
}

// In quiet mode only problems that fail the run, as fails() decides, are listed. The file's
// articulation and switch counts are written either way.
QByteArray json_file(const CheckedFile& file, const ReportOptions& options)
{
    QByteArray out = "    {\"path\": " + json_quote(file.path) +
                     ", \"articulations\": " + QByteArray::number(file.articulations) +
                     ", \"switches\": " + QByteArray::number(file.switches) + ", \"problems\": [";
    // Tracks whether any problem was written, so an empty list closes as "[]" on the same line and
    // a filled one closes on its own line at the file's indent.
    bool first = true;
    for (const Finding& f : file.findings) {
        if (options.quiet && !fails(file, f))
            continue;
        out += first ? "\n" : ",\n";
        out += json_problem(f);
        first = false;
    }
    out += first ? "]}" : "\n    ]}";
    return out;
}

} // namespace

// Opened and unopened files go to two separate arrays, each joined with ",\n" as it grows. The
// summary comes from count_report over the whole report, so quiet mode trims the listed problems
// but not the totals.
QByteArray json_report(const CheckReport& report, const ReportOptions& options)
{
    QByteArray files;
    QByteArray unopened;
    for (const CheckedFile& file : report.files) {
        if (file.opened) {
            files += files.isEmpty() ? "\n" : ",\n";
            files += json_file(file, options);
        } else {
            unopened += unopened.isEmpty() ? "\n" : ",\n";
            unopened += "    {\"path\": " + json_quote(file.path) + ", \"reason\": " + json_quote(file.reason) + "}";
        }
    }
    const ReportCounts counts = count_report(report);
    QByteArray out = "{\n  \"files\": [" + files + (files.isEmpty() ? "],\n" : "\n  ],\n");
    out += "  \"unopened\": [" + unopened + (unopened.isEmpty() ? "],\n" : "\n  ],\n");
    out += "  \"summary\": {\"files\": " + QByteArray::number(counts.files) +
           ", \"errors\": " + QByteArray::number(counts.errors) +
           ", \"warnings\": " + QByteArray::number(counts.warnings) +
           ", \"unopened\": " + QByteArray::number(counts.unopened) + "}";
    // One key per rule with its count, written in the order per_rule iterates. An empty per_rule
    // still writes an empty object.
    if (options.statistics) {
        out += ",\n  \"statistics\": {";
        bool first = true;
        for (auto it = counts.per_rule.constBegin(); it != counts.per_rule.constEnd(); ++it) {
            out += (first ? "" : ", ") + json_quote(it.key()) + ": " + QByteArray::number(it.value());
            first = false;
        }
        out += "}";
    }
    out += "\n}\n";
    return out;
}

} // namespace velmora::cli
