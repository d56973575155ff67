// velmora-cli export: the table the editor shows after loading a set, as CSV, TSV, JSON or Markdown.
#include "export_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"
#include "files/articulation_set.h"
#include "formats/table_format.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

// Given to print_help_with_input together with HELP_OPTIONS for -h or --help; the format
// descriptions here should match what formats::table_text writes.
const char HELP[] =
    "Usage: velmora-cli export IN [--format csv|tsv|json|markdown] [--bom] [--safe] [-o OUT] [--from FORMAT]\n"
    "                          [--map NAME|POSITION]\n"
    "\n"
    "Writes the table the editor shows after loading the set IN: one row per articulation, the fifteen\n"
    "columns under the editor's headers, each cell's text as shown (note names, channels 1-16), a cell\n"
    "the editor leaves without a value empty. Texts are written in UTF-8.\n"
    "\n"
    "Formats:\n"
    "  csv       (the default) comma-separated values, lines ending in CR LF; a field holding a comma,\n"
    "            a double quote, a carriage return or a line feed is put in double quotes, and a double\n"
    "            quote inside it is doubled\n"
    "  tsv       tab-separated values for pasting into a spreadsheet, lines ending in LF; a field\n"
    "            holding a tab, a double quote, a carriage return or a line feed is quoted as in CSV\n"
    "            (spreadsheets read it back as one cell)\n"
    "  json      {\"columns\": [15 headers], \"rows\": [[15 texts], ...]}, one row per line\n"
    "  markdown  a table; \"|\", \"\\\" and the characters Markdown would take for markup are escaped\n"
    "            with \"\\\", a line break in a cell is written <br>\n";

const char HELP_OPTIONS[] =
    "\n"
    "Options:\n"
    "      --format FORMAT  csv, tsv, json or markdown, in any case; without it, the extension of OUT\n"
    "                       (.csv, .tsv, .json, .md or .markdown), else csv\n"
    "      --bom            csv and tsv: begin with a UTF-8 byte-order mark, so a spreadsheet opened by a\n"
    "                       double click reads the texts as UTF-8 (\"Detach\xc3\xa9\" stays \"Detach\xc3\xa9\")\n"
    "      --safe           csv and tsv: a cell a spreadsheet would run as a formula (one that begins with\n"
    "                       =, +, -, @, a tab or a carriage return and is not a number) gets a ' in front\n"
    "  -o, --output OUT     write to OUT instead of standard output (\"-\" is standard output)\n"
    "      --from FORMAT    read IN as FORMAT\n"
    "      --map NAME|POSITION\n"
    "                       the map of IN to export, by its name or its position from 1 (without it,\n"
    "                       the first of several, with a warning)\n"
    "  -h, --help           show this help\n"
    "\n"
    "Exit status: 0 written; 1 IN is not a set the editor loads (its reason on standard error);\n"
    "2 a usage error, or a path that cannot be opened or written.\n";

// The order of these values matches the names array in run_export, which is indexed by the value,
// so reordering one means reordering the other.
enum class Format { csv, tsv, json, markdown };

// input carries IN's path and the shared input options; an empty output or "-" means standard
// output.
struct ExportOptions {
    InputRequest input;
    QString output;
    Format format = Format::csv;
    bool bom = false;
    bool safe = false;
};

// Matching ignores case, and "md" is accepted as a second name for markdown.
std::optional<Format> format_named(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("csv"))
        return Format::csv;
    if (lower == QLatin1String("tsv"))
        return Format::tsv;
    if (lower == QLatin1String("json"))
        return Format::json;
    if (lower == QLatin1String("markdown") || lower == QLatin1String("md"))
        return Format::markdown;
    return std::nullopt;
}

// The format OUT's extension names: csv when it has none (or OUT is standard output), nullopt for an extension
// no format has.
std::optional<Format> format_of_output(const QString& output)
{
    // Only a dot after the last '/' counts as an extension: "out/data" and "./out" give csv, "-"
    // and an empty OUT give csv, "table.MD" gives markdown, and "table.xlsx" gives nullopt, which
    // parse_options reports as a fault.
    const int dot = output.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || output.indexOf(QLatin1Char('/'), dot) >= 0)
        return Format::csv;
    return format_named(output.mid(dot + 1));
}

// Reads the command line; gives nullopt with `status` set when the command is done (help) or wrong.
std::optional<ExportOptions> parse_options(const QStringList& arguments, int* status)
{
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption bom(QStringLiteral("bom"));
    const QCommandLineOption safe(QStringLiteral("safe"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({output, format, bom, safe, help});
    // The options shared by commands that read one map are registered here and read back by
    // read_input_options.
    add_input_options(parser);
    InputRequest input;
    QString fault;
    // Starts as csv; it is replaced by --format or, without that option, by OUT's extension.
    std::optional<Format> chosen = Format::csv;
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli export")) + arguments))
        fault = cli_message(parser.errorText());
    else if (parser.isSet(help)) {
        print_help_with_input(HELP, HELP_OPTIONS);
        *status = EXIT_DONE;
        return std::nullopt;
    } else if (parser.isSet(format) && !(chosen = format_named(parser.value(format))))
        fault = QStringLiteral("unknown format '%1' (csv, tsv, json or markdown)").arg(parser.value(format));
    else if (parser.positionalArguments().size() != 1)
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    if (fault.isEmpty())
        fault = read_input_options(parser, &input);
    if (fault.isEmpty())
        fault = output_fault(parser);
    // Without --format, OUT's extension decides, and an extension no format has is a usage fault
    // that points the user to --format.
    if (fault.isEmpty() && !parser.isSet(format) && !(chosen = format_of_output(parser.value(output))))
        fault = QStringLiteral("cannot tell the format of '%1' from its extension: name it .csv, .tsv, .json or .md, "
                               "or give --format")
                    .arg(shown_argument(parser.value(output)));
    // chosen holds a value here, because every path that leaves it as nullopt has already set a
    // fault.
    if (fault.isEmpty() && (parser.isSet(bom) || parser.isSet(safe)) && *chosen != Format::csv &&
        *chosen != Format::tsv)
        fault = QStringLiteral("--bom and --safe apply to csv and tsv only");
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("export: ") + fault);
        print_help_hint(QStringLiteral("export"));
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    input.path = parser.positionalArguments().first();
    return ExportOptions{input, parser.value(output), *chosen, parser.isSet(bom), parser.isSet(safe)};
}

// The byte-order mark and --safe apply only to csv and tsv; parse_options has already refused them
// for the other formats.
QByteArray exported_text(const std::vector<RowTexts>& rows, const ExportOptions& options)
{
    // a byte-order mark makes a spreadsheet opened by a double click read the file as UTF-8
    const QByteArray bom = options.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    switch (options.format) {
    case Format::csv:
        return bom + formats::table_text(rows, formats::TableText::csv, options.safe);
    case Format::tsv:
        return bom + formats::table_text(rows, formats::TableText::tsv, options.safe);
    case Format::json:
        return formats::table_text(rows, formats::TableText::json);
    // Markdown breaks out of the switch so that a return follows it on every path.
    case Format::markdown:
        break;
    }
    return formats::table_text(rows, formats::TableText::markdown);
}

} // namespace

// Parses the options, reads IN, picks the set for the requested map, loads it as the editor would,
// warns about what the table loses, then writes the table; it returns EXIT_DONE, EXIT_FOUND for a
// set that fails to load, and EXIT_USAGE for usage or output trouble.
int run_export(const QStringList& arguments)
{
    int status = EXIT_DONE;
    const std::optional<ExportOptions> options = parse_options(arguments, &status);
    if (!options)
        return status;
    const std::optional<MapInput> input = read_map_input(options->input, &status);
    if (!input)
        return status;
    const std::optional<QByteArray> content = set_of_input(*input, options->input.map, &status);
    if (!content)
        return status;
    const ArticulationSetRead read = read_articulation_set(*content);
    // A set that does not load ends the command with EXIT_FOUND, which is the help's status for IN
    // not being a set the editor loads.
    if (!read.ok()) {
        print_error(input->shown() + QStringLiteral(": ") + read.message);
        return EXIT_FOUND;
    }
    // A document without articulations only produces a warning, and the export goes on.
    if (!holds_articulations(*read.document))
        say_not_a_set(input->shown());
    // the same table loses the same things as 'convert --to FORMAT', and says so alike
    static const char* const names[] = {"csv", "tsv", "json", "markdown"};
    // This is formats::format_named, the registry of map formats, not the local one; names follows
    // the order of Format, and the result is dereferenced below.
    const formats::MapFormat* table = formats::format_named(QLatin1String(names[static_cast<int>(options->format)]));
    // Each loss is a warning on standard error and does not change the exit status.
    for (const QString& line : table_losses(*input, options->input.map, *table))
        print_error(input->shown() + QStringLiteral(": warning: ") + line);
    QString reason;
    if (!write_output(options->output, exported_text(shown_rows(*read.document), *options), &reason)) {
        // A failed write names "standard output" when OUT is empty or "-", else OUT as messages
        // show it, and ends the command with EXIT_USAGE.
        const bool to_stdout = options->output.isEmpty() || options->output == QLatin1String("-");
        print_error((to_stdout ? QStringLiteral("standard output") : shown_argument(options->output)) +
                    QStringLiteral(": ") + reason);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

} // namespace velmora::cli
