// velmora-cli show: a map as plain, stable text, one line per articulation, made for git's textconv: the XML
// and binary forms of one set print the same bytes.
#include "show_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "formats/map_listing.h"
#include "side_input.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

// Printed verbatim with fputs on -h or --help; the options section is part of this text.
const char HELP[] =
    "Usage: velmora-cli show FILE [--from FORMAT] [--map NAME|POSITION]\n"
    "\n"
    "Prints the maps of FILE as plain text: a line with the map's name, a set's other root keys (sorted),\n"
    "one line per articulation in order (its number or \"-\", its name, its output events, its trigger and\n"
    "what the format carries beside them, then after \"other\" what a set holds beyond that), and a set's\n"
    "switches that no articulation shows. The text does not depend on the file's key order or form: the\n"
    "XML and binary forms of a set print the same bytes. A file of several maps prints each, a blank line\n"
    "between them. FILE's format is chosen by its extension, or by --from.\n"
    "\n"
    "For readable changes of sets and maps in git:\n"
    "  .gitattributes:  *.plist diff=velmora\n"
    "  git config diff.velmora.textconv \"velmora-cli show\"\n"
    "\n"
    "Options:\n"
    "      --from FORMAT       read FILE as FORMAT\n"
    "      --map NAME|POSITION show only this map, by its name or its position from 1\n"
    "  -h, --help              show this help\n"
    "\n"
    "Exit status: 0 shown; 1 FILE is refused (its reason on standard error); 2 a usage error, or a path\n"
    "that cannot be opened.\n";

} // namespace

// Faults in the arguments or in --from give EXIT_USAGE after the "show: " message and the help
// hint. Reading faults return the status read_map_sides set, and success returns EXIT_DONE.
int run_show(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The empty description is enough, since the help lists the options itself.
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({from, map, help});
    QString fault;
    // parse takes the first element as the program name.
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli show")) + arguments)) {
        fault = cli_message(parser.errorText());
    } else if (parser.isSet(help)) {
        std::fputs(HELP, stdout);
        return EXIT_DONE;
    } else if (parser.positionalArguments().size() != 1) {
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    } else if (parser.isSet(from) && !formats::format_named(parser.value(from))) {
        fault = QStringLiteral("unknown format '%1' (%2)").arg(parser.value(from), formats::format_names());
    }
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("show: ") + fault);
        print_help_hint(QStringLiteral("show"));
        return EXIT_USAGE;
    }
    // read_map_sides sets status on every path that gives nullopt, so this value is returned only
    // on success.
    int status = EXIT_DONE;
    // An unset --from or --map comes in as an empty string: the format then follows the extension,
    // and all maps are read. With one false, a file of several maps gives all of them. With warn
    // false, no reader warning is printed.
    const std::optional<std::vector<formats::MapSide>> sides = read_map_sides(
        parser.positionalArguments().first(), parser.value(from), parser.value(map), false, false, &status);
    if (!sides)
        return status;
    QString text;
    for (size_t i = 0; i < sides->size(); ++i) {
        // The separator goes before each map after the first, so two maps print their lines, one
        // blank line, then the second's lines, with no trailing blank line.
        if (i > 0)
            text += QLatin1Char('\n');
        // names and texts are quoted with their line breaks escaped; escape every other control character
        for (const QString& line : formats::map_listing((*sides)[i]))
            text += one_line(line) + QLatin1Char('\n');
    }
    // The whole text is written at once, after every map has been listed.
    write_stdout(text.toUtf8());
    return EXIT_DONE;
}

} // namespace velmora::cli
