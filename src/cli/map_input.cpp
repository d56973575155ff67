// Reading a command's input: the path or standard input, the format, the map chosen.
#include "map_input.h"

#include "cli_io.h"

#include "files/articulation_set.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace velmora::cli {

// print_help_with_input writes this between a command's head and its options, so every command's
// help describes IN the same way.
const char INPUT_HELP[] =
    "IN is a map file of any format, told by its extension: a set (.plist, XML or binary), .expressionmap,\n"
    ".keyswitch, .artmap, .reabank, or the editor's table (.csv, .tsv, .json, .md); --from FORMAT reads it\n"
    "as FORMAT whatever its name (a .txt bank). '-' reads standard input, as a set unless --from says\n"
    "otherwise. In a file of several maps, --map NAME or POSITION (from 1) chooses one.\n";

// check reports this text as an error; every other command reports it through say_not_a_set as a
// warning and goes on with an empty set.
const char NOT_A_SET[] = "a property list but no articulation set: it has no \"Articulations\" array";

void print_help_with_input(const char* head, const char* options)
{
    // A newline follows head, and everything goes to standard output, like the general usage shown
    // for help.
    std::fputs(head, stdout);
    std::fputs("\n", stdout);
    std::fputs(INPUT_HELP, stdout);
    std::fputs(options, stdout);
}

void add_input_options(QCommandLineParser& parser)
{
    // Both options get an empty description; their help lives in INPUT_HELP instead.
    parser.addOption(QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("FORMAT")));
    parser.addOption(QCommandLineOption(QStringLiteral("map"), QString(), QStringLiteral("MAP")));
}

// Both values are copied even when unset, which gives "". Only a --from that was given is checked
// against the format names. --map is not checked here, because its map is chosen only after the
// file is read.
QString read_input_options(const QCommandLineParser& parser, InputRequest* request)
{
    request->from = parser.value(QStringLiteral("from"));
    request->map = parser.value(QStringLiteral("map"));
    if (parser.isSet(QStringLiteral("from")) && !formats::format_named(request->from))
        return QStringLiteral("unknown format '%1' (%2)").arg(one_line(request->from), formats::format_names());
    return QString();
}

QString MapInput::shown() const
{
    return path == QLatin1String("-") ? path : shown_argument(path);
}

QString MapInput::file_name() const
{
    return path == QLatin1String("-") ? QStringLiteral("stdin") : file_name_of(path);
}

const formats::MapFormat& input_format(const InputRequest& request)
{
    // The first choice that applies wins: --from, then standard input, which gets no format, then
    // the extension. For example, "-" with --from csv is read as csv, while "bank.txt" without
    // --from falls back when no format claims ".txt".
    const formats::MapFormat* format = !request.from.isEmpty()              ? formats::format_named(request.from)
                                       : request.path == QLatin1String("-") ? nullptr
                                                                            : formats::format_of_path(request.path);
    // A null here falls back to the first of map_formats(), so the result is never null.
    return format ? *format : formats::map_formats().front();
}

std::optional<MapInput> read_map_input(const InputRequest& request, int* status)
{
    MapInput input;
    input.path = request.path;
    std::optional<QByteArray> content;
    if (request.path == QLatin1String("-")) {
        QString reason;
        // Only standard input's failure is reported here, prefixed "-: "; a path's failure goes
        // through read_input.
        content = read_standard_input(&reason);
        if (!content)
            print_error(QStringLiteral("-: ") + reason);
    } else {
        content = read_input(request.path);
    }
    if (!content) {
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    input.content = *content;
    // The format is chosen only after the bytes are read, so a read failure never needs one.
    input.format = &input_format(request);
    return input;
}

void say_not_a_set(const QString& shown)
{
    print_error(shown + QStringLiteral(": warning: ") + QLatin1String(NOT_A_SET) +
                QStringLiteral("; read as an empty set"));
}

void name_unnamed_set(const MapInput& input, formats::ReadOutcome* read)
{
    // All four conditions must hold: a set format, exactly one map, no name, and not standard
    // input. A set with a name of its own keeps it.
    if (input.is_set() && read->maps.size() == 1 && read->maps.front().name.isEmpty() &&
        input.path != QLatin1String("-")) {
        // completeBaseName drops only the last extension: "Strings.plist" gives "Strings", and
        // "a.b.plist" gives "a.b".
        read->maps.front().name = QFileInfo(input.file_name()).completeBaseName();
        read->maps.front().named_after_file = true;
    }
}

QStringList table_losses(const MapInput& input, const QString& choice, const formats::MapFormat& table)
{
    // The content is read again here, apart from read_maps.
    formats::ReadOutcome read = input.format->read(input.content);
    QString fault;
    const std::optional<std::vector<int>> chosen =
        read.ok() ? formats::chosen_maps(read.maps, choice, true, &fault) : std::nullopt;
    // A refused read, a choice that names no map, or an empty choice all give no losses, and the
    // fault is dropped without a message.
    if (!chosen || chosen->empty())
        return {};
    name_unnamed_set(input, &read);
    formats::WriteOptions options;
    options.file_name = input.file_name();
    // Only the first chosen map is written, and only its losses are kept.
    return formats::write_map(table, read.maps[static_cast<size_t>(chosen->front())], options).losses;
}

std::optional<formats::ReadOutcome> read_maps(const MapInput& input, bool warn, int* status)
{
    formats::ReadOutcome read = input.format->read(input.content);
    // The steps run in order: a refusal stops first, then the not-a-set warning, then the reader's
    // warnings, then the empty check. A file that is not a set and holds no map therefore gets
    // both lines.
    if (!read.ok()) {
        print_error(input.shown() + QStringLiteral(": ") + read.refusal);
        *status = EXIT_FOUND;
        return std::nullopt;
    }
    if (read.not_a_set)
        say_not_a_set(input.shown());
    if (warn) {
        for (const QString& warning : read.warnings)
            print_error(input.shown() + QStringLiteral(": warning: ") + warning);
    }
    if (read.maps.empty()) {
        print_error(input.shown() + QStringLiteral(": the file holds no map"));
        *status = EXIT_FOUND;
        return std::nullopt;
    }
    // Naming happens only after every check has passed, on the outcome that is returned.
    name_unnamed_set(input, &read);
    return read;
}

std::optional<QByteArray> set_of_input(const MapInput& input, const QString& choice, int* status)
{
    const formats::SetInput set = formats::set_of_map_file(input.file_name(), input.content, *input.format, choice);
    // Warnings are written before the ok check, so a failed choice still shows them.
    for (const QString& warning : set.warnings)
        print_error(input.shown() + QStringLiteral(": warning: ") + warning);
    if (!set.ok()) {
        // The file's refusal takes precedence over the choice fault, and it decides the status: a
        // refusal gives EXIT_FOUND, and a choice fault alone gives EXIT_USAGE.
        print_error(input.shown() + QStringLiteral(": ") + (set.refusal.isEmpty() ? set.choice_fault : set.refusal));
        *status = set.refusal.isEmpty() ? EXIT_USAGE : EXIT_FOUND;
        return std::nullopt;
    }
    return set.set_bytes;
}

} // namespace velmora::cli
