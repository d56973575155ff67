// The help hint and Qt's parser messages for every command of velmora-cli.
#include "cli_help.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>

namespace velmora::cli {

// Writes the hint with fwrite straight to standard error, without print_error's "velmora-cli: "
// prefix, so it can follow a print_error line as a line of its own.
void print_help_hint(const QString& command)
{
    const QString text = command.isEmpty()
                             ? QStringLiteral("Run 'velmora-cli --help' for its commands.\n")
                             : QStringLiteral("Run 'velmora-cli %1 --help' for its options.\n").arg(command);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

QString cli_message(const QString& parser_text)
{
    // Trims the text, drops one final period and lowercases the first letter. For example,
    // "Unknown option 'fast'." becomes "unknown option 'fast'".
    QString text = parser_text.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    // the option as the user typed it: one dash for a letter, two for a word
    static const QRegularExpression option(QStringLiteral("(option|after) '([^'-][^']*)'"));
    QRegularExpressionMatch match = option.match(text);
    if (match.hasMatch()) {
        const QString name = match.captured(2);
        const QString dashed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        text.replace(match.capturedStart(2), name.size(), dashed);
    }
    return text;
}

QString output_fault(const QCommandLineParser& parser)
{
    // values() gives every -o the user wrote. Two of them are refused rather than letting the last
    // one win.
    const QStringList outputs = parser.values(QStringLiteral("output"));
    if (outputs.size() > 1)
        return QStringLiteral("-o is given %1 times: give one output").arg(outputs.size());
    if (outputs.size() == 1 && outputs.first().isEmpty())
        return QStringLiteral("-o names no file ('-' is standard output)");
    return QString();
}

} // namespace velmora::cli
