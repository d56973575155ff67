// velmora-cli convert: a property list the editor reads, written as XML by the editor's writer; with
// --as-saved, the bytes the editor's Save would write for the set instead.
#include "convert_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "files/articulation_set.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include <QCommandLineParser>

#include <cmath>
#include <cstdio>

namespace velmora::cli {

namespace {

const char HELP[] =
    "Usage: velmora-cli convert IN [-o OUT] [--as-saved]\n"
    "\n"
    "Writes the property list IN (XML or binary, as the editor reads it) as an XML property list in the\n"
    "layout of the editor's files: every key, text, integer, real, boolean, date and data kept, keys sorted.\n"
    "A uid value, or a text holding a control character other than tab, line feed and carriage return,\n"
    "has no XML form: IN is then refused. XML cannot carry a carriage return in a text nor a fraction of\n"
    "a second in a date: those are written as a line feed and to the whole second, with a warning.\n"
    "\n"
    "With --as-saved, writes instead exactly the bytes the editor's Save would write for the set, under\n"
    "OUT's file name (IN's file name when writing to standard output): compare them with IN to see what a\n"
    "save would change before saving.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write to OUT instead of standard output (\"-\" is standard output); OUT is\n"
    "                    replaced only once the whole text was written\n"
    "      --as-saved    write what the editor's Save would write\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 written; 1 IN is not a property list the editor reads (with --as-saved: not a set\n"
    "the editor loads, or one its Save refuses), the reason on standard error; 2 a usage error, or a\n"
    "path that cannot be opened or written.\n";

struct ConvertOptions {
    QString input;
    QString output;
    bool as_saved = false;
};

// Reads the command line; gives nullopt with `status` set when the command is done (help) or wrong.
std::optional<ConvertOptions> parse_options(const QStringList& arguments, int* status)
{
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT"));
    const QCommandLineOption as_saved(QStringLiteral("as-saved"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({output, as_saved, help});
    QString fault;
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli convert")) + arguments))
        fault = cli_message(parser.errorText());
    else if (parser.isSet(help)) {
        std::fputs(HELP, stdout);
        *status = EXIT_DONE;
        return std::nullopt;
    } else if (parser.positionalArguments().size() != 1)
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("convert: ") + fault);
        print_help_hint(QStringLiteral("convert"));
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    return ConvertOptions{parser.positionalArguments().first(), parser.value(output), parser.isSet(as_saved)};
}

// Looks for what the XML text cannot carry whole: a carriage return in a key or text, a date with a fraction
// of a second.
void find_losses(const PlistValue& value, bool* carriage_return, bool* date_fraction)
{
    switch (value.kind()) {
    case PlistValue::Kind::dict:
        for (int i = 0; i < value.size(); ++i) {
            *carriage_return = *carriage_return || value.key_at(i).contains(QLatin1Char('\r'));
            find_losses(value.at(i), carriage_return, date_fraction);
        }
        break;
    case PlistValue::Kind::array:
        for (int i = 0; i < value.size(); ++i)
            find_losses(value.at(i), carriage_return, date_fraction);
        break;
    case PlistValue::Kind::string:
        *carriage_return = *carriage_return || value.text().contains(QLatin1Char('\r'));
        break;
    case PlistValue::Kind::date:
        *date_fraction = *date_fraction || value.date_seconds() != std::floor(value.date_seconds());
        break;
    default:
        break;
    }
}

void warn_losses(const QString& input, const PlistValue& root)
{
    bool carriage_return = false;
    bool date_fraction = false;
    find_losses(root, &carriage_return, &date_fraction);
    if (carriage_return)
        print_error(input + QStringLiteral(": warning: a carriage return in a text is written as a line feed"));
    if (date_fraction)
        print_error(input + QStringLiteral(": warning: a date is written to the whole second"));
}

// The document as the editor's writer lays it out, or nullopt with the writer's reason.
std::optional<QByteArray> xml_text(const PlistValue& root, QString* reason)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    if (!write_plist_xml(root, &buffer, reason))
        return std::nullopt;
    return text;
}

// The bytes the editor's Save writes for the set in `content` under `file_name`, or nullopt with the
// message (the load's box text, or the save's).
std::optional<QByteArray> saved_bytes(const QByteArray& content, const QString& file_name, QString* message)
{
    const ArticulationSetRead read = read_articulation_set(content);
    if (!read.ok()) {
        *message = read.message;
        return std::nullopt;
    }
    QString reason;
    std::optional<QByteArray> bytes;
    if (const std::optional<PlistValue> document = saved_document(shown_rows(*read.document), file_name, &reason))
        bytes = xml_text(*document, &reason);
    if (!bytes)
        *message = QStringLiteral("Failed to save file: ") + reason;
    return bytes;
}

// The document in `content` written as XML, or nullopt with the message.
std::optional<QByteArray> converted_bytes(const QString& input, const QByteArray& content, QString* message)
{
    const ArticulationSetRead read = read_set_document(content);
    if (!read.ok()) {
        *message = read.message;
        return std::nullopt;
    }
    QString reason;
    std::optional<QByteArray> bytes = xml_text(*read.document, &reason);
    if (!bytes) {
        *message = QStringLiteral("cannot be written as XML: ") + reason;
        return std::nullopt;
    }
    warn_losses(input, *read.document);
    return bytes;
}

} // namespace

int run_convert(const QStringList& arguments)
{
    int status = EXIT_DONE;
    const std::optional<ConvertOptions> options = parse_options(arguments, &status);
    if (!options)
        return status;
    const std::optional<QByteArray> content = read_input(options->input);
    if (!content)
        return EXIT_USAGE;
    const bool to_stdout = options->output.isEmpty() || options->output == QLatin1String("-");
    const QString file_name = file_name_of(to_stdout ? options->input : options->output);
    QString message;
    const std::optional<QByteArray> bytes = options->as_saved ? saved_bytes(*content, file_name, &message)
                                                              : converted_bytes(options->input, *content, &message);
    if (!bytes) {
        print_error(options->input + QStringLiteral(": ") + message);
        return EXIT_FOUND;
    }
    QString reason;
    if (!write_output(options->output, *bytes, &reason)) {
        print_error((to_stdout ? QStringLiteral("standard output") : options->output) + QStringLiteral(": ") + reason);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

} // namespace velmora::cli
