// velmora-cli keymap: reads a set as the editor does and draws its keyboard map as SVG, HTML or PNG.
#include "keymap_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"

#include "files/articulation_set.h"
#include "keymap/keymap_html.h"
#include "keymap/keymap_model.h"
#include "keymap/keymap_svg.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace velmora::cli {

using namespace velmora::keymap;

namespace {

// HELP and HELP_OPTIONS are handed together to print_help_with_input when -h or --help is given.
// The statuses they list match run_keymap: EXIT_FOUND only when the set cannot be read, and
// EXIT_USAGE for every other failure, including a failed PNG conversion.
const char HELP[] =
    "Usage: velmora-cli keymap IN [-o OUT.svg|OUT.html|OUT.png] [--range used|all] [--format svg|html|png]\n"
    "                          [--from FORMAT] [--map NAME|POSITION]\n"
    "\n"
    "Draws a keyboard map of the articulation set IN (XML or binary property list): a piano keyboard with the\n"
    "articulations whose output is a note above its key (blue, circle marks), the switches that an incoming\n"
    "note triggers below its key (orange, diamond marks), and conflicts (the same output events twice, or\n"
    "switches answering the same event) hatched in red and listed. Controller events and every other status\n"
    "are listed in a table below the keyboard.\n";

const char HELP_OPTIONS[] =
    "\n"
    "Options:\n"
    "  -o, --output OUT  where to write the map; its extension chooses the form: .svg, .html (one page with\n"
    "                    the picture and the tables, no scripts) or .png. '-' or no -o: SVG on standard output\n"
    "  --range used|all  used (the default): the whole octaves that the set's events use, at least two;\n"
    "                    all: every note, C-2 to G8\n"
    "  --format FORMAT   svg, html or png (in any case), whatever OUT's extension\n"
    "  --from FORMAT     read IN as FORMAT\n"
    "  --map NAME|POSITION\n"
    "                    the map of IN to draw, by its name or its position from 1 (without it, the\n"
    "                    first of several, with a warning)\n"
    "  -h, --help        show this help\n"
    "\n"
    "PNG is drawn from the SVG by rsvg-convert (Debian package librsvg2-bin), run as a separate program;\n"
    "without it, a PNG cannot be written (exit status 2) while SVG and HTML still can.\n"
    "\n"
    "Exit status: 0 when the map was written; 1 when IN is not a set the editor reads (its reason on standard\n"
    "error); 2 for a usage error, a path that cannot be opened or written, or PNG without rsvg-convert.\n";

enum class MapFormat { svg, html, png };

// Lower-casing first means "SVG", "Html" and "PNG" are all accepted, and "htm" counts as HTML.
// Anything else gives nullopt for the caller to report. That includes the empty suffix of a name
// like "map".
std::optional<MapFormat> format_named(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("svg"))
        return MapFormat::svg;
    if (lower == QLatin1String("html") || lower == QLatin1String("htm"))
        return MapFormat::html;
    if (lower == QLatin1String("png"))
        return MapFormat::png;
    return std::nullopt;
}

// Always returns EXIT_USAGE. parse_request ignores this value and relies on *exit having been set
// to EXIT_USAGE before any check runs.
int usage_error(const QString& text)
{
    print_error(QStringLiteral("keymap: ") + text);
    print_help_hint(QStringLiteral("keymap"));
    return EXIT_USAGE;
}

// Renders SVG to PNG with rsvg-convert at twice the size, on a white ground.
std::optional<QByteArray> png_from_svg(const QByteArray& svg, QString* reason)
{
    // Looking the program up on PATH first turns a missing rsvg-convert into a clear reason,
    // instead of a start failure with a less telling error string.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (program.isEmpty()) {
        *reason = QStringLiteral("PNG needs rsvg-convert (Debian package librsvg2-bin), which was not found");
        return std::nullopt;
    }
    QProcess process;
    // No input file is named, so the SVG goes in on standard input and the PNG comes back on
    // standard output. --zoom=2 doubles the pixel width and height of the drawing.
    process.start(program, {QStringLiteral("--format=png"), QStringLiteral("--zoom=2"),
                            QStringLiteral("--background-color=white")});
    if (!process.waitForStarted()) {
        *reason = QStringLiteral("rsvg-convert did not start: ") + process.errorString();
        return std::nullopt;
    }
    // Closing the write channel ends rsvg-convert's input. Without it the program would keep
    // waiting for more SVG, and waitForFinished would run into its timeout.
    process.write(svg);
    process.closeWriteChannel();
    // A render still running after 120000 ms counts as failed, like a crash or a non-zero exit
    // code. The reason is whatever rsvg-convert wrote to standard error.
    constexpr int RENDER_TIMEOUT_MS = 120000;
    if (!process.waitForFinished(RENDER_TIMEOUT_MS) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *reason = QStringLiteral("rsvg-convert failed: ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    // The output must start with the fixed PNG file signature. An empty result and a result of
    // another form get separate reasons, and neither reaches write_output.
    QByteArray png = process.readAllStandardOutput();
    // a renderer that says it succeeded but gave no picture has failed: the old file stays
    if (!png.startsWith("\x89PNG\r\n\x1a\n")) {
        *reason =
            png.isEmpty() ? QStringLiteral("rsvg-convert wrote nothing") : QStringLiteral("rsvg-convert wrote no PNG");
        return std::nullopt;
    }
    return png;
}

// An empty output, or "-", means standard output. Range and format keep these defaults only until
// parse_request fills them in.
struct KeymapRequest {
    InputRequest input;
    QString output;
    RangeMode range = RangeMode::used;
    MapFormat format = MapFormat::svg;
};

// Reads the options; gives nullopt after reporting a usage error (or after --help, with `exit` set to 0).
std::optional<KeymapRequest> parse_request(const QStringList& arguments, int* exit)
{
    QCommandLineParser parser;
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("OUT"));
    // The fourth argument makes "used" the default value, so parser.value(range) is never empty
    // when --range is absent.
    const QCommandLineOption range(QStringLiteral("range"), QString(), QStringLiteral("RANGE"), QStringLiteral("used"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({output, range, format, help});
    // Registers the shared input options, which read_input_options later copies into
    // request.input.
    add_input_options(parser);
    *exit = EXIT_USAGE;
    // QCommandLineParser::parse takes the list's first element as the program name, hence the
    // prepended "velmora-cli keymap".
    if (!parser.parse(QStringList{QStringLiteral("velmora-cli keymap")} + arguments)) {
        usage_error(cli_message(parser.errorText()));
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        print_help_with_input(HELP, HELP_OPTIONS);
        *exit = EXIT_DONE;
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional argument is allowed. None gives "no input file given"; two give "one
    // input file only, got 2".
    if (positional.size() != 1) {
        usage_error(positional.isEmpty() ? QStringLiteral("no input file given")
                                         : QStringLiteral("one input file only, got %1").arg(positional.size()));
        return std::nullopt;
    }
    KeymapRequest request;
    request.input.path = positional.front();
    const QString input_fault = read_input_options(parser, &request.input);
    if (!input_fault.isEmpty()) {
        usage_error(input_fault);
        return std::nullopt;
    }
    // Problems with the output option are reported before --range and --format are looked at.
    const QString output_error = output_fault(parser);
    if (!output_error.isEmpty()) {
        usage_error(output_error);
        return std::nullopt;
    }
    request.output = parser.value(output);
    // Compared lower-cased, so "ALL" works. The error quotes the argument as typed, made
    // single-line by one_line.
    const QString range_name = parser.value(range).toLower();
    if (range_name != QLatin1String("used") && range_name != QLatin1String("all")) {
        usage_error(QStringLiteral("--range takes used or all, not '%1'").arg(one_line(parser.value(range))));
        return std::nullopt;
    }
    request.range = range_name == QLatin1String("all") ? RangeMode::all : RangeMode::used;
    const bool to_stdout = request.output.isEmpty() || request.output == QLatin1String("-");
    // --format wins. Without it, standard output means SVG; otherwise OUT's suffix decides.
    // Examples: "-o keys.PNG" gives "PNG" and so png. "-o - --format html" writes HTML to standard
    // output. "-o keys" has an empty suffix and is refused.
    const QString format_name = parser.isSet(format) ? parser.value(format)
                                : to_stdout          ? QStringLiteral("svg")
                                                     : QFileInfo(request.output).suffix();
    const std::optional<MapFormat> chosen = format_named(format_name);
    if (!chosen) {
        usage_error(parser.isSet(format)
                        ? QStringLiteral("--format takes svg, html or png, not '%1'").arg(format_name)
                        : QStringLiteral("cannot tell the form of '%1' from its extension: name it .svg, .html or "
                                         ".png, or give --format")
                              .arg(shown_argument(request.output)));
        return std::nullopt;
    }
    request.format = *chosen;
    return request;
}

} // namespace

int run_keymap(const QStringList& arguments)
{
    // Each stage below overwrites exit before returning nullopt, so every early return passes on
    // the status chosen by the stage that failed.
    int exit = EXIT_USAGE;
    const std::optional<KeymapRequest> request = parse_request(arguments, &exit);
    if (!request)
        return exit;
    const std::optional<MapInput> input = read_map_input(request->input, &exit);
    if (!input)
        return exit;
    // Picks from the input the map selected by request->input.map, giving the bytes of one set.
    const std::optional<QByteArray> content = set_of_input(*input, request->input.map, &exit);
    if (!content)
        return exit;
    const ArticulationSetRead read = read_articulation_set(*content);
    // A set the reader rejects is the only failure that yields EXIT_FOUND. Its message is prefixed
    // with the input as shown to the user.
    if (!read.ok()) {
        print_error(input->shown() + QStringLiteral(": ") + read.message);
        return EXIT_FOUND;
    }
    // A document without articulations only gets a warning; the map is still built and written.
    if (!holds_articulations(*read.document))
        say_not_a_set(input->shown());
    const KeymapModel model = build_keymap(*read.document, input->file_name());
    QString reason;
    std::optional<QByteArray> bytes;
    // HTML is made by keymap_html directly. SVG and PNG both start from keymap_svg with default
    // SvgOptions apart from the range, and PNG then converts that SVG, leaving a reason when it
    // fails.
    if (request->format == MapFormat::html) {
        bytes = keymap_html(model, request->range);
    } else {
        SvgOptions options;
        options.range = request->range;
        bytes = keymap_svg(model, options);
        if (request->format == MapFormat::png)
            bytes = png_from_svg(*bytes, &reason);
    }
    // A failed conversion and a failed write share this message and exit status. When no -o was
    // given, the message names the destination "-".
    if (!bytes || !write_output(request->output, *bytes, &reason)) {
        print_error((request->output.isEmpty() ? QStringLiteral("-") : shown_argument(request->output)) +
                    QStringLiteral(": ") + reason);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

} // namespace velmora::cli
