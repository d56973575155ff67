// velmora-cli check: finds the sets under the paths given, checks each with the library's rules chosen for
// the run and its configuration file, and writes one report of every problem in the format asked for.
#include "check_command.h"

#include "base/file_access.h"
#include "base/platform_folders.h"
#include "check_config.h"
#include "check_content.h"
#include "check_locations.h"
#include "check_report.h"
#include "check_rules.h"
#include "check_walk.h"
#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>

namespace velmora::cli {

namespace {

// Printed together with HELP_OPTIONS only when --help is set; nothing ties this text to
// add_options or read_run_options, so a new option must be described here by hand.
const char CHECK_USAGE[] =
    "Usage: velmora-cli check [OPTIONS] PATH...\n"
    "\n"
    "Reports the problems of articulation sets, each under a stable rule name. A PATH is a file, a folder\n"
    "searched recursively for *.plist files (in any case; hidden entries such as .git and ._* files, and\n"
    "__MACOSX folders, are skipped), or - for one set on standard input. Files are checked in the order of\n"
    "their paths sorted as texts, each file once.\n";

// The exit statuses described at the end are the ones run_check returns: a failed path gives 2
// even though the report is still written, and 1 is only possible when every path was checked.
const char HELP_OPTIONS[] =
    "\n"
    "Options:\n"
    "  --format FORMAT   text (the default): 'PATH:LINE:COL: error: row N \"Name\": MESSAGE [rule]' where\n"
    "                    the line is known, 'PATH: row N \"Name\": error: MESSAGE [rule]' otherwise, and a\n"
    "                    summary;\n"
    "                    json: one document (positions counted from 0); github: workflow commands that\n"
    "                    annotate the lines; sarif: SARIF 2.1.0; junit: JUnit XML, a test case per file\n"
    "  --strict          count warnings as errors for the exit status\n"
    "  --select RULES    report only these rules (names, or error / warning for a severity; commas or\n"
    "                    the option repeated)\n"
    "  --ignore RULES    report none of these rules\n"
    "  --exclude GLOB    skip files and folders whose name or path below the PATH matches (repeatable)\n"
    "  --config FILE     read the configuration from FILE instead of searching for "
    ".velmora-check.ini\n"
    "  --no-config       read no configuration file\n"
    "  --from FORMAT     read the files named (and standard input) as FORMAT; a folder's files are sets\n"
    "  --map NAME|POSITION\n"
    "                    check only this map of a file of several (without it, every map)\n"
    "  --allow-empty     accept a folder that holds no set (otherwise a usage error)\n"
    "  -q, --quiet       print nothing on success and only what fails the run otherwise\n"
    "  --statistics      count the problems of each rule after the summary\n"
    "  --list-rules      list every rule with its severity and what it finds\n"
    "  --explain RULE    say what a rule finds, why it matters and how to fix it\n"
    "  -h, --help        show this help\n"
    "\n"
    "Configuration: .velmora-check.ini (INI) in the folder checked or the nearest folder above it sets\n"
    "select, ignore, strict and exclude for everything below it, at the top or in a [check] section;\n"
    "--select replaces its select, the other options add to it. Anything else in it (another section, an\n"
    "unknown key or rule, a strict that is not true/false, yes/no, on/off or 1/0) is a usage error naming\n"
    "its line.\n"
    "\n"
    "Exit status: 0 when nothing fails the run, 1 when an error was found (or a warning, with --strict), 2\n"
    "for a usage error, a path that does not exist or cannot be opened, or a folder without sets (every\n"
    "other path is still checked).\n";

// Chosen by format_of from --format and dispatched by written; a new format needs an entry in
// both.
enum class Format { text, json, github, sarif, junit };

// Filled by read_run_options only when parse gives Parsed::run; it holds the command line alone,
// and SettingsFinder merges it with each PATH's configuration file.
struct Options {
    Format format = Format::text;
    bool strict = false;
    // Already split on commas, so "--select a,b" and "--select a --select b" give the same list.
    QStringList select;
    QStringList ignore;
    // Kept one pattern per option as given, unlike select and ignore, which are split on commas.
    QStringList exclude;
    // Empty unless --config is given; settings_for takes the empty text to mean "search for the
    // file".
    QString config;
    bool no_config = false;
    bool allow_empty = false;
    ReportOptions report;
    QStringList paths;
    InputRequest input; // --from and --map
};

// done means something was printed and the command exits with EXIT_DONE; usage_error has already
// printed its reason, and run_check adds the help hint and gives EXIT_USAGE.
enum class Parsed { run, done, usage_error };

// Splits every value on commas and drops empty pieces: {"a,,b", "c"} gives {"a", "b", "c"}.
QStringList split_list(const QStringList& values)
{
    QStringList out;
    for (const QString& value : values)
        out << value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return out;
}

// Matches regardless of case ("JSON" is json); on an unknown name `*format` is left as it was and
// false is given.
bool format_of(const QString& name, Format* format)
{
    static const QHash<QString, Format> formats = {{QStringLiteral("text"), Format::text},
                                                   {QStringLiteral("json"), Format::json},
                                                   {QStringLiteral("github"), Format::github},
                                                   {QStringLiteral("sarif"), Format::sarif},
                                                   {QStringLiteral("junit"), Format::junit}};
    const auto found = formats.constFind(name.toLower());
    if (found == formats.constEnd())
        return false;
    *format = found.value();
    return true;
}

// Rule names are looked up in lower case; an unknown name prints the closest rule name, if any is
// close, and is a usage error.
Parsed explain(const QString& name)
{
    const CheckRule* rule = find_rule(name.toLower());
    if (rule) {
        write_stdout(rule_explanation(*rule).toUtf8());
        return Parsed::done;
    }
    QStringList names;
    for (const CheckRule& r : check_rules())
        names << r.name;
    // nearest_word gives the empty text when no name is close, and then no suggestion is printed.
    const QString near = nearest_word(name.toLower(), names);
    print_error(QStringLiteral("check: unknown rule '%1'").arg(one_line(name)) +
                (near.isEmpty() ? QString() : QStringLiteral(" (did you mean '%1'?)").arg(near)));
    return Parsed::usage_error;
}

void add_options(QCommandLineParser& parser)
{
    // The description is left empty because the help is printed from HELP_OPTIONS, not generated
    // by the parser.
    const auto with_value = [](const char* name, const char* value) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(value));
    };
    parser.addOptions({with_value("format", "format"), with_value("select", "rules"), with_value("ignore", "rules"),
                       with_value("exclude", "glob"), with_value("config", "file"), with_value("explain", "rule"),
                       QCommandLineOption(QStringLiteral("strict")), QCommandLineOption(QStringLiteral("no-config")),
                       QCommandLineOption(QStringLiteral("allow-empty")),
                       QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")}),
                       QCommandLineOption(QStringLiteral("statistics")),
                       QCommandLineOption(QStringLiteral("list-rules")),
                       QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")})});
    // Adds the --from and --map options that read_run_options reads into Options::input.
    add_input_options(parser);
}

// The options of a run, once help, the rule listing and explanations are answered.
Parsed read_run_options(const QCommandLineParser& parser, Options* options)
{
    // Without --format the run writes text.
    const QString format =
        parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format")) : QStringLiteral("text");
    if (!format_of(format, &options->format)) {
        print_error(
            QStringLiteral("check: unknown format '%1' (text, json, github, sarif or junit)").arg(one_line(format)));
        return Parsed::usage_error;
    }
    // Tested before any other option is stored, so this conflict is reported even when other
    // options are also wrong.
    if (parser.isSet(QStringLiteral("config")) && parser.isSet(QStringLiteral("no-config"))) {
        print_error(QStringLiteral("check: --config and --no-config exclude each other"));
        return Parsed::usage_error;
    }
    options->strict = parser.isSet(QStringLiteral("strict"));
    options->select = split_list(parser.values(QStringLiteral("select")));
    options->ignore = split_list(parser.values(QStringLiteral("ignore")));
    options->exclude = parser.values(QStringLiteral("exclude"));
    // value() gives the empty text when --config is not set.
    options->config = parser.value(QStringLiteral("config"));
    options->no_config = parser.isSet(QStringLiteral("no-config"));
    options->allow_empty = parser.isSet(QStringLiteral("allow-empty"));
    options->report.quiet = parser.isSet(QStringLiteral("quiet"));
    options->report.statistics = parser.isSet(QStringLiteral("statistics"));
    options->paths = parser.positionalArguments();
    // read_input_options gives the fault as text, empty when --from and --map are good.
    const QString input_fault = read_input_options(parser, &options->input);
    if (!input_fault.isEmpty()) {
        print_error(QStringLiteral("check: ") + input_fault);
        return Parsed::usage_error;
    }
    // a rule misspelt here is the command line's fault, whatever a configuration file says
    for (const char* name : {"select", "ignore"}) {
        QSet<QString> chosen;
        QString reason;
        // Both lists are validated the same way; the loop variable only decides which list is
        // meant.
        const QStringList& given = name == QByteArray("select") ? options->select : options->ignore;
        // An empty ignore list makes choose_rules only validate the names; the chosen set is
        // thrown away here and rebuilt per path in settings_for.
        if (!choose_rules(given, {}, &chosen, &reason)) {
            print_error(QStringLiteral("check: --%1: ").arg(QLatin1String(name)) + one_line(reason));
            return Parsed::usage_error;
        }
    }
    // Checked after the rule names, so a misspelt rule is reported even when no path is given.
    if (options->paths.isEmpty()) {
        print_error(QStringLiteral("check: no path given"));
        return Parsed::usage_error;
    }
    return Parsed::run;
}

Parsed parse(const QStringList& arguments, Options* options)
{
    QCommandLineParser parser;
    // Makes "-strict" mean --strict instead of the short options -s -t -r and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    add_options(parser);
    // QCommandLineParser takes the first argument as the program's name, so one is put in front of
    // the arguments that follow "check".
    if (!parser.parse(QStringList{QStringLiteral("velmora-cli check")} + arguments)) {
        print_error(QStringLiteral("check: ") + cli_message(parser.errorText()));
        return Parsed::usage_error;
    }
    // Help, the rule listing and --explain are answered before read_run_options, so they succeed
    // without any PATH and with otherwise wrong options.
    if (parser.isSet(QStringLiteral("help"))) {
        print_help_with_input(CHECK_USAGE, HELP_OPTIONS);
        return Parsed::done;
    }
    if (parser.isSet(QStringLiteral("list-rules"))) {
        write_stdout(rules_listing().toUtf8());
        return Parsed::done;
    }
    if (parser.isSet(QStringLiteral("explain")))
        return explain(parser.value(QStringLiteral("explain")));
    return read_run_options(parser, options);
}

// What applies to the files of one PATH: the command line over its configuration file.
struct PathSettings {
    // The rule names kept for this PATH, passed on to check_content.
    QSet<QString> rules;
    bool strict = false;
    // The command line's patterns, plus the configuration file's patterns given with the checked
    // folder's path relative to that file's folder.
    ExcludePatterns exclude;
};

// Keeps each configuration file read, by its path text, so a file that configures several PATHs is
// read and reported once; it holds a reference to the Options, which must outlive it.
class SettingsFinder {
public:
    explicit SettingsFinder(const Options& given) : options(given) {}

    // Gives false after writing the reason for a configuration that cannot be read or names no rule.
    bool settings_for(const QString& path, PathSettings* settings)
    {
        CheckConfig config;
        // --no-config wins, then --config; standard input searches from the current folder, and
        // any other PATH searches from itself upward.
        const QString file = options.no_config            ? QString()
                             : !options.config.isEmpty()  ? options.config
                             : path == QLatin1String("-") ? find_check_config(QStringLiteral("."))
                                                          : find_check_config(path);
        if (!file.isEmpty()) {
            if (!read.contains(file)) {
                QString reason;
                const std::optional<CheckConfig> found = read_check_config(file, &reason);
                if (!found) {
                    print_error(QStringLiteral("check: ") + one_line(reason));
                    return false;
                }
                read.insert(file, *found);
            }
            config = read.value(file);
        }
        QString reason;
        // A select on the command line replaces the file's select, while both ignore lists apply
        // together.
        const QStringList select = options.select.isEmpty() ? config.select : options.select;
        // both lists were read without a fault, on the command line and in the file
        choose_rules(select, config.ignore + options.ignore, &settings->rules, &reason);
        // Strict when either the command line or the file asks for it.
        settings->strict = options.strict || config.strict;
        settings->exclude.add(options.exclude);
        if (!config.file.isEmpty()) {
            // the file's patterns are paths below its own folder
            const QFileInfo checked(path == QLatin1String("-") ? QStringLiteral(".") : path);
            const QString folder = checked.isDir() ? checked.absoluteFilePath() : checked.absolutePath();
            // For a configuration in /p checking /p/sets, the file's patterns get "sets", the
            // folder checked as seen from /p.
            settings->exclude.add(config.exclude, QFileInfo(config.file).absoluteDir().relativeFilePath(folder));
        }
        return true;
    }

private:
    const Options& options;
    // Keyed by the path text find_check_config or --config gave, so two spellings of one file are
    // read twice.
    QHash<QString, CheckConfig> read;
};

// The content of a found file, or nullopt with the reason, named on standard error with the path escaped.
std::optional<QByteArray> content_of(const FoundFile& found, QString* reason)
{
    // The path can go through QFile only when decoding and encoding it gives back the same bytes.
    const QString decoded = QFile::decodeName(found.native);
    if (QFile::encodeName(decoded) == found.native) {
        // a file that cannot be opened is named here, where its path is written safely
        QFile probe(decoded);
        // A path the walk reported as missing is named here without trying to open it.
        if (!found.exists || !probe.open(QIODevice::ReadOnly)) {
            *reason = !found.exists ? QStringLiteral("No such file or directory") : probe.errorString();
            print_error(one_line(found.shown) + QStringLiteral(": ") + *reason);
            return std::nullopt;
        }
        // The probe only finds a file that cannot be opened; read_input opens the path again to
        // read it.
        probe.close();
        std::optional<QByteArray> content = read_input(decoded);
        if (!content)
            *reason = QStringLiteral("cannot be read");
        return content;
    }
    // a name Qt cannot spell is opened by its bytes
    std::optional<QByteArray> content = platform::read_native_file(found.native, MAX_INPUT_BYTES, reason);
    if (!content)
        print_error(one_line(found.shown) + QStringLiteral(": ") + *reason);
    return content;
}

QByteArray written(Format format, const CheckReport& report, const ReportOptions& options)
{
    switch (format) {
    case Format::json:
        return json_report(report, options);
    case Format::github:
        return github_report(report, options);
    case Format::sarif:
        return sarif_report(report, options);
    case Format::junit:
        return junit_report(report, options);
    case Format::text:
        // Text is the fallback after the switch, so every path through the function returns a
        // report.
        break;
    }
    return text_report(report, options);
}

// Gathers and checks the files of one PATH into the report; gives false when the path failed.
bool check_path(const QString& path, const PathSettings& settings, const Options& options, SetWalk& walk,
                CheckReport& report)
{
    // When `from` is null, standard input and any file whose extension names no format are read as
    // the first of map_formats().
    const formats::MapFormat* from = formats::format_named(options.input.from);
    if (path == QLatin1String("-")) {
        CheckedFile file{QStringLiteral("-"), true, QString(), settings.strict, 0, 0, {}};
        const std::optional<QByteArray> content = read_standard_input(&file.reason);
        file.opened = content.has_value();
        bool chosen = true;
        if (content)
            chosen = check_content(*content, from ? *from : formats::map_formats().front(), options.input.map,
                                   settings.rules, file);
        else
            print_error(QStringLiteral("-: ") + file.reason);
        report.files.push_back(file);
        // Standard input fails the path when it could not be read or when check_content refused
        // the --map choice.
        return file.opened && chosen;
    }
    std::vector<FoundFile> found;
    QStringList reasons;
    const QByteArray native = native_argument(path);
    // run_check passes one SetWalk for every PATH, so a file reached through two PATHs is checked
    // once.
    bool ok = walk.add(native, settings.exclude, &found, &reasons);
    for (const QString& reason : reasons) {
        print_error(one_line(reason));
        // Each reason becomes an unopened file in the report, keeping the text after the last ":
        // ", so "a/b: Permission denied" gives "Permission denied".
        report.files.push_back(CheckedFile{path, false, reason.section(QStringLiteral(": "), -1), false, 0, 0, {}});
    }
    const bool folder = platform::kind_of(native) == platform::EntryKind::folder;
    // Only a folder that was walked without fault and held no set fails here; a named file or a
    // failed walk is handled by the reasons above.
    if (found.empty() && ok && folder && !options.allow_empty) {
        print_error(QStringLiteral("check: %1: no articulation set (*.plist) in the folder; --allow-empty accepts that")
                        .arg(one_line(path)));
        return false;
    }
    for (const FoundFile& each : found) {
        CheckedFile file{each.shown, true, QString(), settings.strict, 0, 0, {}};
        const std::optional<QByteArray> content = content_of(each, &file.reason);
        file.opened = content.has_value();
        // Once one file cannot be opened the path has failed, and the remaining files are still
        // checked.
        ok = ok && file.opened;
        // --from reads the files named on the command line; a folder's are sets by their extension
        const formats::MapFormat* format =
            from && !folder ? from : formats::format_of_path(QFile::decodeName(each.native));
        if (content && !check_content(*content, format ? *format : formats::map_formats().front(), options.input.map,
                                      settings.rules, file))
            ok = false;
        report.files.push_back(file);
    }
    return ok;
}

} // namespace

int run_check(const QStringList& arguments)
{
    Options options;
    switch (parse(arguments, &options)) {
    case Parsed::done:
        return EXIT_DONE;
    case Parsed::usage_error:
        print_help_hint(QStringLiteral("check"));
        return EXIT_USAGE;
    case Parsed::run:
        break;
    }
    SettingsFinder finder(options);
    // Every PATH's configuration is read before any file is checked, so a bad configuration stops
    // the run with no report at all.
    std::vector<PathSettings> settings(static_cast<size_t>(options.paths.size()));
    for (int i = 0; i < options.paths.size(); ++i) {
        if (!finder.settings_for(options.paths[i], &settings[static_cast<size_t>(i)])) {
            print_help_hint(QStringLiteral("check"));
            return EXIT_USAGE;
        }
    }
    bool path_failed = false;
    CheckReport report;
    SetWalk walk;
    for (int i = 0; i < options.paths.size(); ++i)
        path_failed =
            !check_path(options.paths[i], settings[static_cast<size_t>(i)], options, walk, report) || path_failed;
    // The report of everything checked is written even when a path failed.
    write_stdout(written(options.format, report, options.report));
    std::fflush(stdout);
    // A failed path outranks any finding: the run gives 2 even when errors were found.
    if (path_failed)
        return EXIT_USAGE;
    for (const CheckedFile& file : report.files) {
        for (const Finding& f : file.findings) {
            // fails weighs a finding with its file's strict setting, so --strict or a
            // configuration's strict turns warnings into a failing status.
            if (fails(file, f))
                return EXIT_FOUND;
        }
    }
    return EXIT_DONE;
}

} // namespace velmora::cli
