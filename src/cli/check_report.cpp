// What every report format of velmora-cli check shares: counting, safe one-line text, the place of a problem.
#include "check_report.h"

#include <algorithm>

namespace velmora::cli {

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
            ++(f.severity == Severity::error ? counts.errors : counts.warnings);
            ++counts.per_rule[f.rule];
        }
    }
    return counts;
}

bool fails(const CheckedFile& file, const Finding& finding)
{
    return finding.severity == Severity::error || file.strict;
}

QString counted(int count, const char* singular, const char* plural)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? singular : plural);
}

QString summary_line(const ReportCounts& counts)
{
    QString out = counted(counts.files, "file", "files") + QLatin1String(", ") +
                  counted(counts.errors, "error", "errors") + QLatin1String(", ") +
                  counted(counts.warnings, "warning", "warnings");
    if (counts.unopened > 0)
        out += QLatin1String(", ") + counted(counts.unopened, "path", "paths") + QLatin1String(" not opened");
    return out + QLatin1Char('\n');
}

QString place_prefix(const Finding& finding)
{
    const QString map = finding.map_label.isEmpty() ? QString() : finding.map_label + QLatin1String(": ");
    if (finding.articulation >= 0) {
        QString name = finding.row_name;
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return map + QStringLiteral("row ") + QString::number(finding.articulation + 1) + QLatin1String(" \"") + name +
               QLatin1String("\": ");
    }
    if (finding.switch_index >= 0)
        return map + QStringLiteral("switch ") + QString::number(finding.switch_index + 1) + QLatin1String(": ");
    return map;
}

} // namespace velmora::cli
