// velmora-cli check: finds the sets under the paths given, checks each with the library's rules and reports
// the problems as compiler-style lines or as one JSON document.
#include "check_command.h"

#include "cli_io.h"
#include "map_input.h"
#include "files/set_check.h"
#include "plist/json_text.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace velmora::cli {

namespace {

const char CHECK_USAGE[] =
    "Usage: velmora-cli check [--format text|json] [--strict] PATH...\n"
    "\n"
    "Reports the problems of articulation sets, each under a stable rule name. A PATH is a file or a folder,\n"
    "searched recursively for *.plist files, checked in the order of their paths sorted as texts.\n"
    "\n"
    "Options:\n"
    "  --format text|json  one line per problem, 'PATH: row N \"Name\": error: MESSAGE [rule]' (rows and\n"
    "                      switches counted from 1) and a summary line (the default), or one JSON document\n"
    "                      with positions counted from 0\n"
    "  --strict            count warnings as errors for the exit status\n"
    "  -h, --help          show this help\n"
    "\n"
    "Errors: unreadable, duplicate-id, duplicate-articulation-id, switch-conflict, out-of-range.\n"
    "Warnings: orphan-switch, unknown-status, unknown-mode, wrong-kind, lost-on-save, duplicate-output,\n"
    "          empty-name, too-many-rows.\n"
    "\n"
    "Exit status: 0 when no error was found, 1 when one was (or a warning, with --strict), 2 for a usage\n"
    "error or a path that does not exist or cannot be opened (every other path is still checked).\n";

struct Options {
    bool json = false;
    bool strict = false;
    QStringList paths;
};

enum class Parsed { run, help, usage_error };

Parsed parse(const QStringList& arguments, Options* options)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("format"),
                                    QStringLiteral("text"));
    const QCommandLineOption strict(QStringLiteral("strict"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({format, strict, help});
    if (!parser.parse(QStringList{QStringLiteral("velmora-cli check")} + arguments)) {
        print_error(QStringLiteral("check: ") + parser.errorText());
        return Parsed::usage_error;
    }
    if (parser.isSet(help))
        return Parsed::help;
    const QString format_name = parser.value(format);
    if (format_name != QLatin1String("text") && format_name != QLatin1String("json")) {
        print_error(QStringLiteral("check: unknown format '%1' (text or json)").arg(format_name));
        return Parsed::usage_error;
    }
    options->json = format_name == QLatin1String("json");
    options->strict = parser.isSet(strict);
    options->paths = parser.positionalArguments();
    if (options->paths.isEmpty()) {
        print_error(QStringLiteral("check: no path given"));
        return Parsed::usage_error;
    }
    return Parsed::run;
}

// Gathers the *.plist files under a folder, every folder once by its canonical path, so a symbolic link
// that leads back up ends there. Gives false when a folder cannot be opened.
bool gather(const QFileInfo& folder, QSet<QString>& seen, QStringList& files)
{
    const QString canonical = folder.canonicalFilePath();
    if (seen.contains(canonical))
        return true;
    seen.insert(canonical);
    if (!folder.isReadable() || !folder.isExecutable()) {
        print_error(QStringLiteral("%1: cannot open the folder").arg(folder.filePath()));
        return false;
    }
    bool ok = true;
    const QDir dir(folder.filePath());
    // System keeps dangling links, which then fail to open as files
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            ok = gather(entry, seen, files) && ok;
        else if (entry.fileName().endsWith(QLatin1String(".plist")))
            files << entry.filePath();
    }
    return ok;
}

// The files a path names, in the order of their paths sorted as texts. Gives false for a path that does
// not exist or a folder that cannot be opened.
bool files_of(const QString& path, QStringList& files)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        print_error(QStringLiteral("%1: No such file or directory").arg(path));
        return false;
    }
    if (!info.isDir()) {
        files << path;
        return true;
    }
    QSet<QString> seen;
    QStringList found;
    const bool ok = gather(info, seen, found);
    std::sort(found.begin(), found.end());
    files << found;
    return ok;
}

// A name in a text line: quotes and line breaks escaped, so each problem stays one line.
QString escaped_name(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

const char* severity_text(Severity severity)
{
    return severity == Severity::error ? "error" : "warning";
}

// The report of one set, built as one text and encoded once: a large set has thousands of problems.
QByteArray text_lines(const QString& path, const SetCheck& check)
{
    QString out;
    out.reserve(static_cast<int>(check.problems.size()) * (path.size() + 96));
    int named_row = -1;
    QString row_prefix;
    for (const SetProblem& p : check.problems) {
        out += path;
        out += QLatin1String(": ");
        if (p.articulation >= 0) {
            // problems come grouped by row: each row's prefix is written once
            if (p.articulation != named_row) {
                const size_t row = static_cast<size_t>(p.articulation);
                row_prefix = QStringLiteral("row ") + QString::number(p.articulation + 1) + QLatin1String(" \"") +
                             escaped_name(row < check.row_names.size() ? check.row_names[row] : QString()) +
                             QLatin1String("\": ");
                named_row = p.articulation;
            }
            out += row_prefix;
        } else if (p.switch_index >= 0) {
            out += QLatin1String("switch ");
            out += QString::number(p.switch_index + 1);
            out += QLatin1String(": ");
        }
        out += QLatin1String(severity_text(p.severity));
        out += QLatin1String(": ");
        if (p.message.contains(QLatin1Char('\n')))
            out += QString(p.message).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        else
            out += p.message;
        out += QLatin1String(" [");
        out += p.rule;
        out += QLatin1String("]\n");
    }
    return out.toUtf8();
}

QByteArray json_index(int index)
{
    return index >= 0 ? QByteArray::number(index) : QByteArrayLiteral("null");
}

QByteArray json_file(const QString& path, const SetCheck& check)
{
    QByteArray out = "    {\"path\": " + json_quote(path) +
                     ", \"articulations\": " + QByteArray::number(check.articulations) +
                     ", \"switches\": " + QByteArray::number(check.switches) + ", \"problems\": [";
    for (size_t i = 0; i < check.problems.size(); ++i) {
        const SetProblem& p = check.problems[i];
        out += i == 0 ? "\n" : ",\n";
        out += "      {\"rule\": " + json_quote(p.rule) + ", \"severity\": \"" + severity_text(p.severity) +
               "\", \"articulation\": " + json_index(p.articulation) + ", \"switch\": " + json_index(p.switch_index) +
               ", \"message\": " + json_quote(p.message) + "}";
    }
    out += check.problems.empty() ? "]}" : "\n    ]}";
    return out;
}

struct Totals {
    int files = 0;
    int errors = 0;
    int warnings = 0;
};

// Reads and checks one file and writes its report; gives false when the file cannot be read.
bool check_file(const QString& path, bool json, Totals& totals)
{
    const std::optional<QByteArray> content = read_input(path);
    if (!content)
        return false;
    const SetCheck check = check_map_content(path, *content);
    for (const SetProblem& p : check.problems)
        ++(p.severity == Severity::error ? totals.errors : totals.warnings);
    write_stdout(json ? QByteArray(totals.files == 0 ? "\n" : ",\n") + json_file(path, check)
                      : text_lines(path, check));
    ++totals.files;
    return true;
}

QByteArray summary(const Totals& totals, bool json)
{
    const QByteArray files = QByteArray::number(totals.files);
    const QByteArray errors = QByteArray::number(totals.errors);
    const QByteArray warnings = QByteArray::number(totals.warnings);
    if (!json)
        return files + " files, " + errors + " errors, " + warnings + " warnings\n";
    return QByteArray(totals.files == 0 ? "],\n" : "\n  ],\n") + "  \"summary\": {\"files\": " + files +
           ", \"errors\": " + errors + ", \"warnings\": " + warnings + "}\n}\n";
}

} // namespace

int run_check(const QStringList& arguments)
{
    Options options;
    switch (parse(arguments, &options)) {
    case Parsed::help:
        std::fputs(CHECK_USAGE, stdout);
        return EXIT_DONE;
    case Parsed::usage_error:
        std::fputs("Run 'velmora-cli check --help' for its options.\n", stderr);
        return EXIT_USAGE;
    case Parsed::run:
        break;
    }
    bool path_failed = false;
    Totals totals;
    if (options.json)
        write_stdout("{\n  \"files\": [");
    for (const QString& argument : options.paths) {
        QStringList files;
        path_failed = !files_of(argument, files) || path_failed;
        for (const QString& path : files)
            path_failed = !check_file(path, options.json, totals) || path_failed;
    }
    write_stdout(summary(totals, options.json));
    std::fflush(stdout);
    if (path_failed)
        return EXIT_USAGE;
    const bool found = totals.errors > 0 || (options.strict && totals.warnings > 0);
    return found ? EXIT_FOUND : EXIT_DONE;
}

} // namespace velmora::cli
