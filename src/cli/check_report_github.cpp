// The github report: one workflow command per problem, which a CI run shows as an annotation on the line,
// and the summary line.
#include "check_report.h"

namespace velmora::cli {

namespace {

// A command's message: %, CR and LF escaped as the workflow commands read them; other control characters
// written as escapes so a set cannot start a command of its own.
QString command_data(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return one_line(out);
}

// A property's value: the message's escapes, and ":" and "," that would end the value.
QString command_property(const QString& text)
{
    return command_data(text)
        .replace(QLatin1Char(':'), QLatin1String("%3A"))
        .replace(QLatin1Char(','), QLatin1String("%2C"));
}

} // namespace

QByteArray github_report(const CheckReport& report, const ReportOptions& options)
{
    QString out;
    for (const CheckedFile& file : report.files) {
        const QString path = command_property(file.path);
        if (!file.opened) {
            out += QStringLiteral("::error file=%1,title=unopened::%2\n")
                       .arg(path, command_data(QStringLiteral("cannot open: ") + file.reason));
            continue;
        }
        for (const Finding& f : file.findings) {
            if (options.quiet && !fails(file, f))
                continue;
            out += f.severity == Severity::error ? QLatin1String("::error file=") : QLatin1String("::warning file=");
            out += path;
            if (f.line > 0)
                out += QStringLiteral(",line=%1,col=%2").arg(f.line).arg(f.column);
            out += QLatin1String(",title=") + f.rule + QLatin1String("::");
            out += command_data(place_prefix(f) + f.message);
            out += QLatin1Char('\n');
        }
    }
    if (!options.quiet)
        out += summary_line(count_report(report));
    return out.toUtf8();
}

} // namespace velmora::cli
