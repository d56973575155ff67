// The text report: one line per problem, as compilers write them, and a summary line.
#include "check_report.h"

#include <algorithm>

namespace velmora::cli {

namespace {

const char* severity_text(Severity severity)
{
    return severity == Severity::error ? "error" : "warning";
}

// "PATH:LINE:COL: severity: row N "Name": MESSAGE [rule]" where the line is known, otherwise
// "PATH: row N "Name": severity: MESSAGE [rule]".
void append_line(QString& out, const QString& path, const Finding& f)
{
    out += path;
    if (f.line > 0) {
        out += QLatin1Char(':') + QString::number(f.line) + QLatin1Char(':') + QString::number(f.column);
        out += QLatin1String(": ");
        out += QLatin1String(severity_text(f.severity));
        out += QLatin1String(": ");
        out += one_line(place_prefix(f));
    } else {
        out += QLatin1String(": ");
        out += one_line(place_prefix(f));
        out += QLatin1String(severity_text(f.severity));
        out += QLatin1String(": ");
    }
    out += one_line(f.message);
    out += QLatin1String(" [");
    out += f.rule;
    out += QLatin1String("]\n");
}

QString statistics_lines(const ReportCounts& counts)
{
    std::vector<std::pair<int, QString>> rows;
    for (auto it = counts.per_rule.constBegin(); it != counts.per_rule.constEnd(); ++it)
        rows.emplace_back(-it.value(), it.key());
    std::sort(rows.begin(), rows.end());
    QString out;
    for (const auto& row : rows)
        out += QStringLiteral("%1  %2\n").arg(-row.first, 6).arg(row.second);
    return out;
}

} // namespace

QByteArray text_report(const CheckReport& report, const ReportOptions& options)
{
    QString out;
    for (const CheckedFile& file : report.files) {
        if (!file.opened)
            continue; // named on standard error as the file is read
        const QString path = one_line(file.path);
        for (const Finding& f : file.findings) {
            if (!options.quiet || fails(file, f))
                append_line(out, path, f);
        }
    }
    const ReportCounts counts = count_report(report);
    if (options.quiet)
        return out.toUtf8();
    out += summary_line(counts);
    if (options.statistics)
        out += statistics_lines(counts);
    return out.toUtf8();
}

} // namespace velmora::cli
