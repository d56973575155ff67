// velmora-cli export: the table the editor shows after loading a set, as CSV, TSV, JSON or Markdown.
#include "export_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"
#include "files/articulation_set.h"
#include "table/columns.h"

#include <QCommandLineParser>

#include <cstdio>

namespace velmora::cli {

namespace {

const char HELP[] =
    "Usage: velmora-cli export IN [--format csv|tsv|json|markdown] [--bom] [--safe] [-o OUT]\n"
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
    "            with \"\\\", a line break in a cell is written <br>\n"
    "\n"
    "Options:\n"
    "      --format FORMAT  csv, tsv, json or markdown, in any case; without it, the extension of OUT\n"
    "                       (.csv, .tsv, .json, .md or .markdown), else csv\n"
    "      --bom            csv and tsv: begin with a UTF-8 byte-order mark, so a spreadsheet opened by a\n"
    "                       double click reads the texts as UTF-8 (\"Detach\xc3\xa9\" stays \"Detach\xc3\xa9\")\n"
    "      --safe           csv and tsv: a cell a spreadsheet would run as a formula (one that begins with\n"
    "                       =, +, -, @, a tab or a carriage return and is not a number) gets a ' in front\n"
    "  -o, --output OUT     write to OUT instead of standard output (\"-\" is standard output)\n"
    "  -h, --help           show this help\n"
    "\n"
    "Exit status: 0 written; 1 IN is not a set the editor loads (its reason on standard error);\n"
    "2 a usage error, or a path that cannot be opened or written.\n";

enum class Format { csv, tsv, json, markdown };

struct ExportOptions {
    QString input;
    QString output;
    Format format = Format::csv;
    bool bom = false;
    bool safe = false;
};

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

// The format OUT's extension names, csv when it names none (or OUT is standard output).
Format format_of_output(const QString& output)
{
    const int dot = output.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || output.indexOf(QLatin1Char('/'), dot) >= 0)
        return Format::csv;
    return format_named(output.mid(dot + 1)).value_or(Format::csv);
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
    QString fault;
    std::optional<Format> chosen = Format::csv;
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli export")) + arguments))
        fault = cli_message(parser.errorText());
    else if (parser.isSet(help)) {
        std::fputs(HELP, stdout);
        *status = EXIT_DONE;
        return std::nullopt;
    } else if (parser.isSet(format) && !(chosen = format_named(parser.value(format))))
        fault = QStringLiteral("unknown format '%1' (csv, tsv, json or markdown)").arg(parser.value(format));
    else if (parser.positionalArguments().size() != 1)
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    if (fault.isEmpty() && !parser.isSet(format))
        chosen = format_of_output(parser.value(output));
    if (fault.isEmpty() && (parser.isSet(bom) || parser.isSet(safe)) && *chosen != Format::csv &&
        *chosen != Format::tsv)
        fault = QStringLiteral("--bom and --safe apply to csv and tsv only");
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("export: ") + fault);
        print_help_hint(QStringLiteral("export"));
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    return ExportOptions{parser.positionalArguments().first(), parser.value(output), *chosen, parser.isSet(bom),
                         parser.isSet(safe)};
}

// The table as texts: the headers, then one list of fifteen texts per row, a cell without an item empty.
std::vector<QStringList> table_texts(const std::vector<RowTexts>& rows)
{
    std::vector<QStringList> lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(COLUMN_HEADERS);
    for (const RowTexts& row : rows) {
        QStringList cells;
        for (const std::optional<QString>& cell : row)
            cells.append(cell.value_or(QString()));
        lines.push_back(cells);
    }
    return lines;
}

// A cell a spreadsheet would run as a formula: one that begins with =, +, -, @, a tab or a carriage return,
// unless the whole cell is a number ("-5", "+1.5e3").
bool formula_like(const QString& cell)
{
    if (cell.isEmpty() || !QStringLiteral("=+-@\t\r").contains(cell.at(0)))
        return false;
    bool number = false;
    cell.toDouble(&number);
    return !number;
}

// CSV and TSV: a field holding the separator, a quote or a line break goes in quotes, its quotes doubled;
// with `safe`, a formula-like cell is written after a ' so the spreadsheet shows it as text.
QByteArray separated_values(const std::vector<QStringList>& lines, QChar separator, const char* line_end, bool safe)
{
    QByteArray text;
    for (const QStringList& cells : lines) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text.append(static_cast<char>(separator.unicode()));
            const QString& cell = safe && formula_like(cells.at(i)) ? QLatin1Char('\'') + cells.at(i) : cells.at(i);
            if (cell.contains(separator) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\r')) ||
                cell.contains(QLatin1Char('\n'))) {
                QString quoted = cell;
                quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                text.append('"').append(quoted.toUtf8()).append('"');
            } else {
                text.append(cell.toUtf8());
            }
        }
        text.append(line_end);
    }
    return text;
}

// A JSON string in UTF-8: quotes, backslashes and control characters escaped, and a lone surrogate (which
// UTF-8 cannot carry) as its \u escape, so the document is always valid.
QByteArray json_string(const QString& text)
{
    QByteArray out("\"");
    const int count = text.size();
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(i);
        const ushort unit = c.unicode();
        if (c.isHighSurrogate() && i + 1 < count && text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2).toUtf8());
            ++i;
        } else if (unit == '"' || unit == '\\') {
            out.append('\\').append(static_cast<char>(unit));
        } else if (unit == '\n') {
            out.append("\\n");
        } else if (unit == '\r') {
            out.append("\\r");
        } else if (unit == '\t') {
            out.append("\\t");
        } else if (unit < 0x20 || c.isSurrogate()) {
            out.append("\\u").append(QByteArray::number(unit, 16).rightJustified(4, '0'));
        } else {
            out.append(QString(c).toUtf8());
        }
    }
    return out.append('"');
}

QByteArray json_array(const QStringList& texts)
{
    QByteArray out("[");
    for (int i = 0; i < texts.size(); ++i)
        out.append(i > 0 ? ", " : "").append(json_string(texts.at(i)));
    return out.append(']');
}

QByteArray json_table(const std::vector<QStringList>& lines)
{
    QByteArray text = "{\n  \"columns\": " + json_array(lines.front()) + ",\n  \"rows\": [";
    for (size_t i = 1; i < lines.size(); ++i)
        text.append(i > 1 ? ",\n    " : "\n    ").append(json_array(lines[i]));
    text.append(lines.size() > 1 ? "\n  ]\n}\n" : "]\n}\n");
    return text;
}

// A Markdown cell: "\" and the characters inline markup or the table would take escaped, line breaks as <br>.
QByteArray markdown_cell(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // a CR LF pair is one line break
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QLatin1String("<br>"));
            continue;
        }
        if (QStringLiteral("\\|*_`[]<>~&").contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out.toUtf8();
}

QByteArray markdown_table(const std::vector<QStringList>& lines)
{
    QByteArray text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text.append('|');
        for (const QString& cell : lines[i])
            text.append(' ').append(markdown_cell(cell)).append(" |");
        text.append('\n');
        // the delimiter row under the headers
        if (i == 0) {
            text.append('|');
            for (int column = 0; column < lines[i].size(); ++column)
                text.append(" --- |");
            text.append('\n');
        }
    }
    return text;
}

QByteArray exported_text(const std::vector<RowTexts>& rows, const ExportOptions& options)
{
    const std::vector<QStringList> lines = table_texts(rows);
    const QByteArray bom = options.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    switch (options.format) {
    case Format::csv:
        return bom + separated_values(lines, QLatin1Char(','), "\r\n", options.safe);
    case Format::tsv:
        return bom + separated_values(lines, QLatin1Char('\t'), "\n", options.safe);
    case Format::json:
        return json_table(lines);
    case Format::markdown:
        break;
    }
    return markdown_table(lines);
}

} // namespace

int run_export(const QStringList& arguments)
{
    int status = EXIT_DONE;
    const std::optional<ExportOptions> options = parse_options(arguments, &status);
    if (!options)
        return status;
    int refused = EXIT_USAGE;
    const std::optional<QByteArray> content = read_input_as_set(options->input, &refused);
    if (!content)
        return refused;
    const ArticulationSetRead read = read_articulation_set(*content);
    if (!read.ok()) {
        print_error(shown_argument(options->input) + QStringLiteral(": ") + read.message);
        return EXIT_FOUND;
    }
    QString reason;
    if (!write_output(options->output, exported_text(shown_rows(*read.document), *options), &reason)) {
        const bool to_stdout = options->output.isEmpty() || options->output == QLatin1String("-");
        print_error((to_stdout ? QStringLiteral("standard output") : options->output) + QStringLiteral(": ") + reason);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

} // namespace velmora::cli
