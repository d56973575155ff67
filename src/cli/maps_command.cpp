// velmora-cli maps: the maps a file holds, one line each with its position, name and articulation count.
#include "maps_command.h"

#include "cli_io.h"
#include "formats/format_table.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

const char HELP[] =
    "Usage: velmora-cli maps IN [--from FORMAT]\n"
    "\n"
    "Lists the maps of IN, one line each: its position (from 1), a tab, its name, a tab, its number of\n"
    "articulations. A set, an expression map and a table hold one map; a bank file one per bank; a\n"
    "key-switch list one per folder; an articulation-map list one per entry. IN's format is chosen by its\n"
    "extension, or by --from (plist, expressionmap, keyswitch, artmap, reabank, csv, tsv, json, markdown).\n"
    "\n"
    "Options:\n"
    "      --from FORMAT  read IN as FORMAT\n"
    "  -h, --help         show this help\n"
    "\n"
    "Exit status: 0 listed; 1 IN is refused (its reason on standard error); 2 a usage error, or a path\n"
    "that cannot be opened.\n";

} // namespace

int run_maps(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({from, help});
    QString fault;
    const formats::MapFormat* format = nullptr;
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli maps")) + arguments)) {
        fault = parser.errorText();
    } else if (parser.isSet(help)) {
        std::fputs(HELP, stdout);
        return EXIT_DONE;
    } else if (parser.positionalArguments().size() != 1) {
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    } else if (parser.isSet(from) && !(format = formats::format_named(parser.value(from)))) {
        fault = QStringLiteral("unknown format '%1' (%2)").arg(parser.value(from), formats::format_names());
    }
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("maps: ") + fault);
        std::fputs("Try 'velmora-cli maps --help'.\n", stderr);
        return EXIT_USAGE;
    }
    const QString input = parser.positionalArguments().first();
    if (!format)
        format = formats::format_of_path(input);
    if (!format)
        format = &formats::map_formats().front();
    const std::optional<QByteArray> content = read_input(input);
    if (!content)
        return EXIT_USAGE;
    const formats::ReadOutcome read = format->read(*content);
    if (!read.ok()) {
        print_error(shown_argument(input) + QStringLiteral(": ") + read.refusal);
        return EXIT_FOUND;
    }
    for (const QString& warning : read.warnings)
        print_error(shown_argument(input) + QStringLiteral(": warning: ") + warning);
    QByteArray out;
    for (size_t i = 0; i < read.maps.size(); ++i)
        out += QStringLiteral("%1\t%2\t%3\n")
                   .arg(i + 1)
                   .arg(read.maps[i].name)
                   .arg(read.maps[i].articulations.size())
                   .toUtf8();
    write_stdout(out);
    return EXIT_DONE;
}

} // namespace velmora::cli
