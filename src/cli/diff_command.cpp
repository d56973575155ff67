// velmora-cli diff: what changed between two maps of any formats, one line per change, grouped per
// articulation; exit status as diff's: 0 the same, 1 different, 2 trouble.
#include "diff_command.h"

#include "base/platform_console.h"
#include "cli_help.h"
#include "cli_io.h"
#include "diff_report.h"
#include "side_input.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

// Printed unchanged to standard output by parse_options for -h or --help, so the usage lines,
// option names and exit statuses listed here need to stay in step with the options parse_options
// registers and the statuses run_diff returns.
const char HELP[] =
    "Usage: velmora-cli diff OLD NEW [--format text|json] [--stat] [--color=auto|always|never]\n"
    "                        [--ignore-order] [--only outputs|switches|names] [--map M] [--new-map M]\n"
    "                        [--from FORMAT] [--new-from FORMAT]\n"
    "\n"
    "Compares two maps of any formats (a set with a set, a set with the map it came from, two banks'\n"
    "maps) and prints what changed, one line per change, grouped per articulation: articulations added\n"
    "(+), removed (-), renamed, moved and changed (~) in their number, output events, trigger and what\n"
    "the formats carry beside them where both hold it; the map's name and a set's root keys.\n"
    "\n"
    "Articulations are paired by the number both sides state (a set's \"ArticulationID\", a bank's\n"
    "program), else by name, else by position; a pair found by a name that repeats is marked unsure.\n"
    "\n"
    "Options:\n"
    "      --format FORMAT     text (the default) or json (one object per change)\n"
    "      --stat              print the counts only\n"
    "      --color WHEN        colour the text: auto (on a terminal, the default), always or never\n"
    "      --ignore-order      do not report articulations that moved\n"
    "      --only KINDS        only changes of these kinds, separated by commas: outputs (output\n"
    "                          events), switches (triggers and a set's loose switches), names (renames\n"
    "                          and the map's name); additions, removals and moves are left out\n"
    "      --map NAME|POSITION the map of OLD (and of NEW without --new-map) where the file holds several,\n"
    "                          by its name or its position from 1\n"
    "      --new-map NAME|POSITION the map of NEW where it holds several\n"
    "      --from FORMAT       read OLD as FORMAT (by default by its extension)\n"
    "      --new-from FORMAT   read NEW as FORMAT\n"
    "  -h, --help              show this help\n"
    "\n"
    "Exit status: 0 the maps are the same; 1 they differ; 2 a usage error, a path that cannot be\n"
    "opened, or a file that is refused (its reason on standard error).\n";

// The checked command line; parse_options fills it only after every check has passed, and an empty
// string stands for an option that was not given.
struct DiffOptions {
    QString old_path;
    QString new_path;
    QString old_from;
    QString new_from;
    QString old_map;
    QString new_map;
    bool json = false;
    bool stat = false;
    bool colour = false;
    bool ignore_order = false;
    QStringList only; // change kinds kept; empty for all
};

// The change kinds of an --only word, or an empty list for a word that names none.
QStringList only_kinds(const QString& word)
{
    // Maps a user's --only word to the MapChange::change strings that run_diff keeps; "switches",
    // for example, keeps both "trigger" and "loose switch" changes, so one word can stand for
    // several kinds.
    if (word == QLatin1String("outputs"))
        return {QStringLiteral("output")};
    if (word == QLatin1String("switches"))
        return {QStringLiteral("trigger"), QStringLiteral("loose switch")};
    if (word == QLatin1String("names"))
        return {QStringLiteral("renamed"), QStringLiteral("map name")};
    // The empty list is how parse_options tells that a word is unknown and turns it into a usage
    // fault.
    return {};
}

// Reads the command line; gives nullopt with `status` set when the command is done (help) or wrong.
std::optional<DiffOptions> parse_options(const QStringList& arguments, int* status)
{
    QCommandLineParser parser;
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption stat(QStringLiteral("stat"));
    // Both spellings, --color and --colour, set the same option.
    const QCommandLineOption color({QStringLiteral("color"), QStringLiteral("colour")}, QString(),
                                   QStringLiteral("WHEN"));
    const QCommandLineOption ignore_order(QStringLiteral("ignore-order"));
    const QCommandLineOption only(QStringLiteral("only"), QString(), QStringLiteral("KINDS"));
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption new_map(QStringLiteral("new-map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption new_from(QStringLiteral("new-from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({format, stat, color, ignore_order, only, map, new_map, from, new_from, help});
    QString fault;
    DiffOptions options;
    // QCommandLineParser takes the first entry as the program's name, so the command's name is put
    // in front of the arguments before parsing.
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli diff")) + arguments)) {
        fault = cli_message(parser.errorText());
    } else if (parser.isSet(help)) {
        std::fputs(HELP, stdout);
        *status = EXIT_DONE;
        return std::nullopt;
    } else if (parser.positionalArguments().size() != 2) {
        fault = QStringLiteral("give two files, OLD and NEW");
    }
    // Each check from here on runs only while fault is still empty, so only the first problem is
    // reported. Without --format, format_name is empty, so json stays false and text is the
    // default.
    const QString format_name = parser.value(format).toLower();
    if (fault.isEmpty() && parser.isSet(format) && format_name != QLatin1String("text") &&
        format_name != QLatin1String("json"))
        fault = QStringLiteral("unknown format '%1' (text, json)").arg(parser.value(format));
    // An absent --color counts as auto.
    const QString when = parser.isSet(color) ? parser.value(color).toLower() : QStringLiteral("auto");
    if (fault.isEmpty() && when != QLatin1String("auto") && when != QLatin1String("always") &&
        when != QLatin1String("never"))
        fault = QStringLiteral("--color takes auto, always or never, not '%1'").arg(parser.value(color));
    // The same check applies to --from and to --new-from; the message lists
    // formats::format_names() so the user sees the accepted names.
    for (const QCommandLineOption* option : {&from, &new_from})
        if (fault.isEmpty() && parser.isSet(*option) && !formats::format_named(parser.value(*option)))
            fault = QStringLiteral("unknown format '%1' (%2)").arg(parser.value(*option), formats::format_names());
    // --only may be repeated, and each value may hold several words separated by commas: "--only
    // outputs,names --only switches" keeps output, renamed, map name, trigger and loose switch.
    // Empty pieces such as the one after "outputs," are skipped, and words are trimmed and
    // lowercased, so " Names" counts as names.
    for (const QString& value : parser.values(only))
        for (const QString& word : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList kinds = only_kinds(word.trimmed().toLower());
            if (fault.isEmpty() && kinds.isEmpty())
                fault = QStringLiteral("--only takes outputs, switches or names, not '%1'").arg(word.trimmed());
            options.only += kinds;
        }
    // Every usage fault ends the same way: the message on standard error with the command's
    // prefix, a hint pointing to the help, and EXIT_USAGE.
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("diff: ") + fault);
        print_help_hint(QStringLiteral("diff"));
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    // Both positions exist, because a count other than two set a fault and returned above.
    options.old_path = parser.positionalArguments().at(0);
    options.new_path = parser.positionalArguments().at(1);
    options.old_from = parser.value(from);
    options.new_from = parser.value(new_from);
    options.old_map = parser.value(map);
    // --new-map falls back to --map, so a single --map picks the same map in both files.
    options.new_map = parser.isSet(new_map) ? parser.value(new_map) : options.old_map;
    options.json = format_name == QLatin1String("json");
    options.stat = parser.isSet(stat);
    // Colour is on for "always", or for "auto" when standard output is a terminal; "never" leaves
    // it off.
    options.colour = when == QLatin1String("always") || (when == QLatin1String("auto") && stdout_is_terminal());
    options.ignore_order = parser.isSet(ignore_order);
    return options;
}

} // namespace

// Parses the options, reads both files, compares the first map side of each, keeps only the --only
// kinds and prints them; it returns EXIT_DONE when no change is left, else EXIT_FOUND.
int run_diff(const QStringList& arguments)
{
    int status = EXIT_DONE;
    const std::optional<DiffOptions> options = parse_options(arguments, &status);
    if (!options)
        return status;
    // A file that cannot be read ends the command with EXIT_USAGE, which matches the help's status
    // for a path that cannot be opened or a file that is refused.
    const std::optional<std::vector<formats::MapSide>> old_sides =
        read_map_sides(options->old_path, options->old_from, options->old_map, true, true, &status);
    if (!old_sides)
        return EXIT_USAGE;
    const std::optional<std::vector<formats::MapSide>> new_sides =
        read_map_sides(options->new_path, options->new_from, options->new_map, true, true, &status);
    if (!new_sides)
        return EXIT_USAGE;
    DiffReport report;
    report.old_path = shown_argument(options->old_path);
    report.new_path = shown_argument(options->new_path);
    // Only the first MapSide of each file is counted and compared.
    report.old_articulations = static_cast<int>(old_sides->front().map.articulations.size());
    report.new_articulations = static_cast<int>(new_sides->front().map.articulations.size());
    formats::DiffOptions diff_options;
    diff_options.ignore_order = options->ignore_order;
    // --ignore-order goes into diff_maps itself, so moves are never produced, rather than being
    // filtered out here.
    report.changes = formats::diff_maps(old_sides->front(), new_sides->front(), diff_options);
    // The --only filter runs after diffing, so kinds no word names (added, removed, moved, root
    // key, map attribute) are dropped. The counts and the exit status then see only the kept
    // changes: with --only outputs and nothing but a rename, the list is empty and the exit status
    // is EXIT_DONE.
    if (!options->only.isEmpty()) {
        std::vector<formats::MapChange> kept;
        for (formats::MapChange& change : report.changes)
            if (options->only.contains(change.change))
                kept.push_back(std::move(change));
        report.changes = std::move(kept);
    }
    // --stat takes precedence over the per-change output; together with --format json it prints
    // the JSON summary.
    if (options->stat)
        write_stdout(diff_stat(report, options->json));
    else
        write_stdout(options->json ? diff_json(report) : diff_text(report, options->colour));
    return report.changes.empty() ? EXIT_DONE : EXIT_FOUND;
}

} // namespace velmora::cli
