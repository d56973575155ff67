// What every report format of velmora-cli check shares: counting, safe one-line text, the place of a problem.
#include "check_report.h"

#include <algorithm>

namespace velmora::cli {

// Unopened paths count only in `unopened`, never in `files`. Each finding of an opened file counts
// by its own severity, whatever `strict` says, and `per_rule` tallies rule names in sorted key
// order.
ReportCounts count_report(const CheckReport& report)
{
    ReportCounts counts;
    for (const CheckedFile& file : report.files) {
        if (!file.opened) {
            ++counts.unopened;
            continue;
        }
        ++counts.files;
        for (const Finding& f : file.findings) {
            // The conditional picks which counter to increment.
            ++(f.severity == Severity::error ? counts.errors : counts.warnings);
            ++counts.per_rule[f.rule];
        }
    }
    return counts;
}

bool fails(const CheckedFile& file, const Finding& finding)
{
    // A warning fails the run only in a file checked strictly.
    return finding.severity == Severity::error || file.strict;
}

QString counted(int count, const char* singular, const char* plural)
{
    // Only a count of exactly 1 takes the singular: 0 gives "0 files".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? singular : plural);
}

QString summary_line(const ReportCounts& counts)
{
    QString out = counted(counts.files, "file", "files") + QLatin1String(", ") +
                  counted(counts.errors, "error", "errors") + QLatin1String(", ") +
                  counted(counts.warnings, "warning", "warnings");
    // The unopened part is added only when some path failed, e.g. "2 files, 1 error, 0 warnings, 1
    // path not opened".
    if (counts.unopened > 0)
        out += QLatin1String(", ") + counted(counts.unopened, "path", "paths") + QLatin1String(" not opened");
    return out + QLatin1Char('\n');
}

QString place_prefix(const Finding& finding)
{
    // written piece by piece into one text: the report writes one for every problem
    QString out;
    out.reserve(finding.map_label.size() + finding.row_name.size() + 32);
    if (!finding.map_label.isEmpty())
        out.append(finding.map_label).append(QLatin1String(": "));
    if (finding.articulation >= 0) {
        // `articulation` counts from 0 and is shown from 1: index 2 is written "row 3".
        out.append(QLatin1String("row "))
            .append(QString::number(finding.articulation + 1))
            .append(QLatin1String(" \""));
        // Only a name holding a backslash or quote is escaped, so a"b is written a\"b inside the
        // quotes; other names are appended whole without a scan per character.
        const bool plain =
            !finding.row_name.contains(QLatin1Char('\\')) && !finding.row_name.contains(QLatin1Char('"'));
        if (plain) {
            out.append(finding.row_name);
        } else {
            for (const QChar c : finding.row_name) {
                if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
                    out.append(QLatin1Char('\\'));
                out.append(c);
            }
        }
        out.append(QLatin1String("\": "));
    } else if (finding.switch_index >= 0) {
        out.append(QLatin1String("switch "))
            .append(QString::number(finding.switch_index + 1))
            .append(QLatin1String(": "));
    }
    return out;
}

} // namespace velmora::cli
