// The JUnit XML report: one test case per file checked, failed once (with every problem that fails the run)
// when anything fails it, the other problems as the case's output, and an error for each path that could not
// be opened. The counts are of test cases.
#include "check_report.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace velmora::cli {

namespace {

// XML 1.0 holds no control character but tab and line breaks: every other is written as an escape.
QString xml_text(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar(0xE000)).replace(QLatin1Char('\t'), QChar(0xE001));
    out = one_line(out);
    return out.replace(QChar(0xE000), QLatin1Char('\n')).replace(QChar(0xE001), QLatin1Char('\t'));
}

QString line_of(const CheckedFile& file, const Finding& f)
{
    QString where = file.path;
    if (f.line > 0)
        where += QStringLiteral(":%1:%2").arg(f.line).arg(f.column);
    const QString severity = f.severity == Severity::error ? QStringLiteral("error") : QStringLiteral("warning");
    return one_line(where + QStringLiteral(": ") + severity + QStringLiteral(": ") + place_prefix(f) + f.message +
                    QStringLiteral(" [") + f.rule + QLatin1Char(']'));
}

void write_case(QXmlStreamWriter& xml, const CheckedFile& file, const ReportOptions& options)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("velmora-cli check"));
    xml.writeAttribute(QStringLiteral("name"), xml_text(file.path));
    xml.writeAttribute(QStringLiteral("file"), xml_text(file.path));
    if (!file.opened) {
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("unopened"));
        xml.writeAttribute(QStringLiteral("message"), xml_text(QStringLiteral("cannot open: ") + file.reason));
        xml.writeEndElement();
        xml.writeEndElement();
        return;
    }
    // one failure per failing set, as JUnit readers count a test case once: every problem that fails it, in
    // order, in its text; its type the rules; its message the problem itself when there is one
    QString failed;
    QStringList rules;
    int count = 0;
    QString output;
    for (const Finding& f : file.findings) {
        if (!fails(file, f)) {
            if (!options.quiet)
                output += line_of(file, f) + QLatin1Char('\n');
            continue;
        }
        failed += (failed.isEmpty() ? QString() : QStringLiteral("\n")) + line_of(file, f);
        if (!rules.contains(f.rule))
            rules << f.rule;
        ++count;
    }
    if (count > 0) {
        const Finding& first =
            *std::find_if(file.findings.begin(), file.findings.end(), [&](const Finding& f) { return fails(file, f); });
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("type"), rules.join(QLatin1Char(',')));
        xml.writeAttribute(QStringLiteral("message"), count == 1
                                                          ? one_line(place_prefix(first) + first.message)
                                                          : QStringLiteral("%1 problems fail the set").arg(count));
        xml.writeCharacters(failed);
        xml.writeEndElement();
    }
    if (!output.isEmpty())
        xml.writeTextElement(QStringLiteral("system-out"), output);
    xml.writeEndElement();
}

} // namespace

QByteArray junit_report(const CheckReport& report, const ReportOptions& options)
{
    int failures = 0;
    int errors = 0;
    for (const CheckedFile& file : report.files) {
        errors += file.opened ? 0 : 1;
        failures +=
            std::any_of(file.findings.begin(), file.findings.end(), [&](const Finding& f) { return fails(file, f); })
                ? 1
                : 0;
    }
    const QString tests = QString::number(report.files.size());
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("velmora-cli check"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("velmora-cli check"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    for (const CheckedFile& file : report.files)
        write_case(xml, file, options);
    xml.writeEndDocument(); // ends the last line
    return out;
}

} // namespace velmora::cli
