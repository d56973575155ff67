// The JUnit XML report: one test case per file checked, a failure per problem that fails the run, the
// other problems as the case's output, and an error for each path that could not be opened.
#include "check_report.h"

#include <QXmlStreamWriter>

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
    QString output;
    for (const Finding& f : file.findings) {
        if (!fails(file, f)) {
            if (!options.quiet)
                output += line_of(file, f) + QLatin1Char('\n');
            continue;
        }
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("type"), f.rule);
        xml.writeAttribute(QStringLiteral("message"), one_line(place_prefix(f) + f.message));
        xml.writeCharacters(line_of(file, f));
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
        for (const Finding& f : file.findings)
            failures += fails(file, f) ? 1 : 0;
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
