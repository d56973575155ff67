// velmora-cli maps: the maps a file holds, one line each with its position, name and articulation count.
#include "maps_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"
#include "formats/format_table.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

// The usage text, given with HELP_OPTIONS to print_help_with_input when -h or --help is set.
const char HELP[] =
    "Usage: velmora-cli maps IN [--from FORMAT] [--map NAME|POSITION]\n"
    "\n"
    "Lists the maps of IN, one line each: its position (from 1), a tab, its name, a tab, its number of\n"
    "articulations. A set, an expression map and a table hold one map; a bank file one per bank; a\n"
    "key-switch list one per folder; an articulation-map list one per entry. A control character in a name\n"
    "is written as an escape (a tab as \\t, a line break as \\n), so each map stays one line of three fields.\n"
    "maps only lists: what a conversion would say of the maps is left to convert.\n";

const char HELP_OPTIONS[] = "\n"
                            "Options:\n"
                            "      --from FORMAT        read IN as FORMAT\n"
                            "      --map NAME|POSITION  list only this map\n"
                            "  -h, --help               show this help\n"
                            "\n"
                            "Exit status: 0 listed; 1 IN is refused or holds no map (the reason on standard\n"
                            "error); 2 a usage error, or a path that cannot be opened.\n";

} // namespace

// Failures fall into two groups. Any argument fault gives EXIT_USAGE after the "maps: " message
// and the help hint. A failure to read the input or its maps returns whatever status that step
// left. On success, a file with map A of 3 articulations and map B of none prints
// "1\tA\t3\n2\tB\t0\n".
int run_maps(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    add_input_options(parser);
    InputRequest request;
    QString fault;
    // QCommandLineParser::parse takes the first element as the program name, so the command's name
    // is put in front of the arguments.
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli maps")) + arguments)) {
        fault = cli_message(parser.errorText());
    } else if (parser.isSet(help)) {
        print_help_with_input(HELP, HELP_OPTIONS);
        return EXIT_DONE;
    } else if (parser.positionalArguments().size() != 1) {
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    } else {
        // Reached only after a clean parse, so an unknown option is reported before any input
        // option is looked at.
        fault = read_input_options(parser, &request);
    }
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("maps: ") + fault);
        print_help_hint(QStringLiteral("maps"));
        return EXIT_USAGE;
    }
    // The branches above guarantee exactly one positional here.
    request.path = parser.positionalArguments().first();
    // If read_map_input leaves status untouched and gives nothing, EXIT_USAGE is returned.
    int status = EXIT_USAGE;
    const std::optional<MapInput> input = read_map_input(request, &status);
    if (!input)
        return status;
    // maps lists: what a conversion would say is left to convert
    const std::optional<formats::ReadOutcome> read = read_maps(*input, false, &status);
    if (!read)
        return status;
    // Zero-based indices into read->maps, in the order the lines are printed.
    std::vector<int> chosen;
    if (request.map.isEmpty()) {
        for (size_t i = 0; i < read->maps.size(); ++i)
            chosen.push_back(static_cast<int>(i));
    } else if (const std::optional<std::vector<int>> named =
                   formats::chosen_maps(read->maps, request.map, false, &fault)) {
        chosen = *named;
    } else {
        // An unmatched --map is a usage error prefixed with the input's shown name, and it is not
        // followed by the help hint.
        print_error(input->shown() + QStringLiteral(": ") + fault);
        return EXIT_USAGE;
    }
    // a name is one field of a tab-separated line: its control characters are escaped as check escapes them
    QByteArray out;
    for (const int i : chosen) {
        const formats::ArticulationMap& map = read->maps[static_cast<size_t>(i)];
        // The printed position is i + 1, so it agrees with --map POSITION. For example, index 0
        // prints as "1".
        out += (QString::number(i + 1) + QLatin1Char('\t') + one_line(map.name) + QLatin1Char('\t') +
                QString::number(map.articulations.size()) + QLatin1Char('\n'))
                   .toUtf8();
    }
    // The listing is built whole and written once, so nothing reaches standard output unless every
    // line was built.
    write_stdout(out);
    return EXIT_DONE;
}

} // namespace velmora::cli
