// velmora-cli convert: an articulation map from one format to another, the formats looked up in the table of
// map formats. A set to a set stays the property list written as XML by the editor's writer; with --as-saved,
// the bytes the editor's Save would write for the set instead.
#include "convert_command.h"

#include "cli_help.h"
#include "cli_io.h"
#include "map_input.h"
#include "files/articulation_set.h"
#include "formats/format_table.h"
#include "formats/map_file_names.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::cli {

namespace {

// HELP and HELP_OPTIONS are printed together by print_help_with_input when --help is given.
const char HELP[] =
    "Usage: velmora-cli convert IN -o OUT [--from FORMAT] [--to FORMAT] [--map NAME|POSITION] [--strict]\n"
    "                           [--renumber] [--as-saved]\n"
    "\n"
    "Converts an articulation map between formats, chosen by the files' extensions (--from and --to\n"
    "override them): plist (.plist), expressionmap (.expressionmap), keyswitch (.keyswitch), artmap\n"
    "(.artmap), reabank (.reabank; a .txt bank with --from reabank), and the editor's table as\n"
    "'velmora-cli export' writes it: csv (.csv), tsv (.tsv), json (.json), markdown (.md).\n"
    "\n"
    "Every conversion prints to standard error, one line each, what the target format cannot hold, and\n"
    "what the source said in a way worth knowing; the file is written all the same.\n"
    "\n"
    "A file holding several maps (banks, key-switch folders, articulation-map lists) converts the one\n"
    "chosen with --map, or every map when OUT is a folder (an existing folder, or a path ending in \"/\"),\n"
    "one file per map named after it: a set unless --to says otherwise, a repeated name or one the folder\n"
    "holds already (in any case) as \"NAME (2)\", \"NAME (3)\"...; no file of the folder is replaced.\n"
    "'velmora-cli maps IN' lists the maps.\n"
    "\n"
    "A set to a set writes the property list IN (XML or binary) as an XML property list in the layout of\n"
    "the editor's files: every key, text, integer, real, boolean, date and data kept, keys sorted. A uid\n"
    "value, or a text holding a control character other than tab, line feed and carriage return, has no\n"
    "XML form: IN is then refused. XML cannot carry a carriage return in a text nor a fraction of a second\n"
    "in a date: those are written as a line feed and to the whole second, with a warning (--strict fails).\n"
    "\n"
    "With --as-saved, writes instead exactly the bytes the editor's Save would write for the set (of IN,\n"
    "or of the set IN converts to), under OUT's file name (IN's file name when writing to standard\n"
    "output): compare them with IN to see what a save would change before saving.\n";

const char HELP_OPTIONS[] =
    "\n"
    "Options:\n"
    "  -o, --output OUT        write to OUT instead of standard output (\"-\" is standard output); OUT is\n"
    "                          replaced only once the whole text was written\n"
    "      --from FORMAT       read IN as FORMAT\n"
    "      --to FORMAT         write FORMAT (without it and without OUT's extension: plist)\n"
    "      --map NAME|POSITION the map to convert, by its name or its position from 1\n"
    "      --strict            fail (exit 1, nothing written) when anything would be lost\n"
    "      --renumber          number the articulations 1, 2, 3... (a bank's program numbers are 0-127)\n"
    "      --as-saved          write what the editor's Save would write\n"
    "  -h, --help              show this help\n"
    "\n"
    "Exit status: 0 written; 1 IN is refused (its reason on standard error), a map cannot be written in\n"
    "the target format, or --strict met a loss; 2 a usage error, or a path that cannot be opened or\n"
    "written.\n";

// Filled only by parse_options, after every usage check has passed. An output of "" or "-" means
// standard output, and an empty `to` leaves the target format to OUT's extension or to the set
// default in run_convert.
struct ConvertOptions {
    InputRequest input; // IN, --from and --map
    QString output;
    bool as_saved = false;
    QString to;
    bool strict = false;
    bool renumber = false;
};

// Reads the command line; gives nullopt with `status` set when the command is done (help) or wrong.
std::optional<ConvertOptions> parse_options(const QStringList& arguments, int* status)
{
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT"));
    const QCommandLineOption as_saved(QStringLiteral("as-saved"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption strict(QStringLiteral("strict"));
    const QCommandLineOption renumber(QStringLiteral("renumber"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({output, as_saved, to, strict, renumber, help});
    add_input_options(parser);
    ConvertOptions options;
    QString fault;
    // QCommandLineParser::parse takes the first element as the program name, so the command's name
    // is put in front of the user's arguments.
    if (!parser.parse(QStringList(QStringLiteral("velmora-cli convert")) + arguments))
        fault = cli_message(parser.errorText());
    else if (parser.isSet(help)) {
        print_help_with_input(HELP, HELP_OPTIONS);
        *status = EXIT_DONE;
        return std::nullopt;
    } else if (parser.positionalArguments().size() != 1)
        fault = parser.positionalArguments().isEmpty() ? QStringLiteral("no input file given")
                                                       : QStringLiteral("give one input file");
    // The checks run in order and only the first fault is kept: the input options, then -o, then
    // whether --to names a known format. After this, a non-empty --to always has a format.
    if (fault.isEmpty())
        fault = read_input_options(parser, &options.input);
    if (fault.isEmpty())
        fault = output_fault(parser);
    if (fault.isEmpty() && parser.isSet(to) && !formats::format_named(parser.value(to)))
        fault = QStringLiteral("unknown format '%1' (%2)").arg(one_line(parser.value(to)), formats::format_names());
    // Every usage fault is reported the same way: "convert: " and the fault, then the help hint,
    // then EXIT_USAGE.
    if (!fault.isEmpty()) {
        print_error(QStringLiteral("convert: ") + fault);
        print_help_hint(QStringLiteral("convert"));
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    options.input.path = parser.positionalArguments().first();
    options.output = parser.value(output);
    options.as_saved = parser.isSet(as_saved);
    options.to = parser.value(to);
    options.strict = parser.isSet(strict);
    options.renumber = parser.isSet(renumber);
    return options;
}

// Looks for what the XML text cannot carry whole: a carriage return in a key or text, a date with a fraction
// of a second.
void find_losses(const PlistValue& value, bool* carriage_return, bool* date_fraction)
{
    // Recurses through dictionaries and arrays. Both flags are only ever switched on, so the
    // caller must start them false. Dictionary keys are checked for carriage returns as well as
    // texts. For example, a date of 12.5 seconds differs from its floor of 12, so it counts as a
    // fraction.
    switch (value.kind()) {
    case PlistValue::Kind::dict:
        for (int i = 0; i < value.size(); ++i) {
            *carriage_return = *carriage_return || value.key_at(i).contains(QLatin1Char('\r'));
            find_losses(value.at(i), carriage_return, date_fraction);
        }
        break;
    case PlistValue::Kind::array:
        for (int i = 0; i < value.size(); ++i)
            find_losses(value.at(i), carriage_return, date_fraction);
        break;
    case PlistValue::Kind::string:
        *carriage_return = *carriage_return || value.text().contains(QLatin1Char('\r'));
        break;
    case PlistValue::Kind::date:
        *date_fraction = *date_fraction || value.date_seconds() != std::floor(value.date_seconds());
        break;
    default:
        break;
    }
}

// Says what the XML text changes; gives how many lines it said.
int warn_losses(const MapInput& input, const PlistValue& root)
{
    // Each kind of loss gives at most one warning line, however many values have it, so the count
    // returned is 0, 1 or 2. That count is what --strict tests.
    bool carriage_return = false;
    bool date_fraction = false;
    find_losses(root, &carriage_return, &date_fraction);
    if (carriage_return)
        print_error(input.shown() + QStringLiteral(": warning: a carriage return in a text is written as a line feed"));
    if (date_fraction)
        print_error(input.shown() + QStringLiteral(": warning: a date is written to the whole second"));
    return int(carriage_return) + int(date_fraction);
}

// The document as the editor's writer lays it out, or nullopt with the writer's reason.
std::optional<QByteArray> xml_text(const PlistValue& root, QString* reason)
{
    QByteArray text;
    // The writer writes into a QBuffer over `text`, so the whole document is built in memory
    // before anything reaches OUT.
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    if (!write_plist_xml(root, &buffer, reason))
        return std::nullopt;
    return text;
}

// The bytes the editor's Save writes for the set in `content` under `file_name`, or nullopt with the
// message (the load's box text, or the save's).
std::optional<QByteArray> saved_bytes(const QByteArray& content, const QString& file_name, QString* message)
{
    // The set is read the way the editor loads it. Then saved_document is given the rows as shown,
    // together with the file name. A failure of saved_document or of xml_text gets the same
    // "Failed to save file: " prefix.
    const ArticulationSetRead read = read_articulation_set(content);
    if (!read.ok()) {
        *message = read.message;
        return std::nullopt;
    }
    QString reason;
    std::optional<QByteArray> bytes;
    if (const std::optional<PlistValue> document = saved_document(shown_rows(*read.document), file_name, &reason))
        bytes = xml_text(*document, &reason);
    if (!bytes)
        *message = QStringLiteral("Failed to save file: ") + reason;
    return bytes;
}

// The document in `content` written as XML, or nullopt with the message; `lines` counts what was said of it.
std::optional<QByteArray> converted_bytes(const MapInput& input, QString* message, int* lines)
{
    const ArticulationSetRead read = read_set_document(input.content);
    if (!read.ok()) {
        *message = read.message;
        return std::nullopt;
    }
    // A document that holds no articulations is still converted; say_not_a_set only warns, and
    // that warning is not counted toward --strict.
    if (!holds_articulations(*read.document))
        say_not_a_set(input.shown());
    QString reason;
    std::optional<QByteArray> bytes = xml_text(*read.document, &reason);
    if (!bytes) {
        *message = QStringLiteral("cannot be written as XML: ") + reason;
        return std::nullopt;
    }
    *lines += warn_losses(input, *read.document);
    return bytes;
}

// Writes the lines of a conversion's losses and warnings; gives how many there were.
int report(const MapInput& input, const QString& prefix, const QStringList& lines)
{
    for (const QString& line : lines)
        print_error(input.shown() + QStringLiteral(": warning: ") + prefix + line);
    // Returns the count so the callers can add it to the total that --strict checks.
    return static_cast<int>(lines.size());
}

// The files of the maps written into `folder`, named before anything is written (none replaces an entry of
// the folder), or nullopt when the folder's entries cannot be listed.
std::optional<QStringList> folder_paths(const QString& folder, const std::vector<QString>& names,
                                        const QString& extension)
{
    const QDir dir(folder);
    QStringList taken;
    if (dir.exists()) {
        // Hidden and system entries are listed too, so a new name never falls on an entry the
        // listing would otherwise hide. A folder that does not exist yet gives no names to avoid;
        // it is made later, by mkpath.
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        taken = dir.entryList(all);
        // an existing folder that lists nothing may be one that cannot be read: then no name is safe
        if (taken.isEmpty() && !QFileInfo(folder).isReadable())
            return std::nullopt;
    }
    QStringList paths;
    for (const QString& name : formats::map_file_names(names, taken, extension))
        paths.append(dir.filePath(name));
    return paths;
}

// Converts between map formats; today's set-to-set convert is run_set_convert.
int run_map_convert(const ConvertOptions& options, const MapInput& input, const formats::MapFormat& to, bool folder)
{
    // Starts as EXIT_FOUND; read_maps may set a different status when it fails.
    int status = EXIT_FOUND;
    const std::optional<formats::ReadOutcome> read = read_maps(input, false, &status);
    if (!read)
        return status;
    QString fault;
    const std::optional<std::vector<int>> chosen = formats::chosen_maps(read->maps, options.input.map, folder, &fault);
    if (!chosen) {
        // With no --map, the fault comes from a file holding several maps and a single OUT, so the
        // message adds the hint to give a folder.
        const bool several = options.input.map.isEmpty();
        print_error(
            input.shown() + QStringLiteral(": ") + fault +
            (several ? QStringLiteral(", or give a folder as OUT ('velmora-cli maps' lists them)") : QString()));
        return EXIT_USAGE;
    }
    const bool to_stdout = !folder && (options.output.isEmpty() || options.output == QLatin1String("-"));
    // a set into a set keeps the whole property list, in a folder as in a file: nothing is read into a map
    const bool whole_set = formats::is_set_format(*input.format) && formats::is_set_format(to);
    // with --map, what the reader says of the file's other maps is not this conversion's
    QStringList warnings;
    // Example: "map 2 "Name": …" moves `digits` from 4 to 5, and mid(4, 1) gives "2", so index is
    // 1. A line not starting with "map " leaves mid empty, which gives index -1, and the line is
    // kept. A line is dropped only when it carries the full label of a map that was not chosen.
    for (const QString& warning : read->warnings) {
        // a line about one map begins with its label, "map 2 "Name": "
        int digits = 4;
        while (warning.startsWith(QLatin1String("map ")) && digits < warning.size() && warning.at(digits).isDigit())
            ++digits;
        const int index = warning.mid(4, digits - 4).toInt() - 1;
        const bool other_map =
            chosen->size() < read->maps.size() && index >= 0 && index < static_cast<int>(read->maps.size()) &&
            std::find(chosen->begin(), chosen->end(), index) == chosen->end() &&
            warning.startsWith(formats::map_label(index, read->maps[static_cast<size_t>(index)].name) +
                               QStringLiteral(": "));
        if (!other_map)
            warnings.append(warning);
    }
    // When a set goes into a set, the reader's warnings are not reported: the property list is
    // written whole from the content, and converted_bytes reports its own losses.
    int lines = whole_set ? 0 : report(input, QString(), warnings);
    QStringList paths;
    // Every file name is chosen before any conversion is written. folder_paths gives one path per
    // chosen map, in the same order, so paths[i] belongs to (*chosen)[i].
    if (folder) {
        std::vector<QString> names;
        for (const int index : *chosen)
            names.push_back(read->maps[static_cast<size_t>(index)].name);
        const std::optional<QStringList> named = folder_paths(options.output, names, to.extensions.first());
        if (!named) {
            print_error(shown_argument(options.output) + QStringLiteral(": cannot read the folder; nothing written"));
            return EXIT_USAGE;
        }
        paths = *named;
    }
    std::vector<std::pair<QString, QByteArray>> files;
    for (size_t i = 0; i < chosen->size(); ++i) {
        const int index = (*chosen)[i];
        const formats::ArticulationMap& map = read->maps[static_cast<size_t>(index)];
        const QString path = folder ? paths.at(static_cast<int>(i)) : options.output;
        // Each chosen map of a set gets the whole input converted again, and the losses of every
        // call are added to `lines`.
        if (whole_set) {
            QString message;
            const std::optional<QByteArray> bytes = options.as_saved
                                                        ? saved_bytes(input.content, file_name_of(path), &message)
                                                        : converted_bytes(input, &message, &lines);
            if (!bytes) {
                print_error(input.shown() + QStringLiteral(": ") + message);
                return EXIT_FOUND;
            }
            files.emplace_back(path, *bytes);
            continue;
        }
        formats::WriteOptions write_options;
        // When writing to standard output, the writer is given IN's file name; otherwise it is
        // given OUT's, or the name chosen in the folder.
        write_options.file_name = to_stdout ? input.file_name() : file_name_of(path);
        write_options.renumber = options.renumber;
        const formats::WriteOutcome written = formats::write_map(to, map, write_options);
        // The map's label comes before a message only when several maps are written, so that each
        // line says which map it is about.
        const QString prefix =
            chosen->size() > 1 ? formats::map_label(index, map.name) + QStringLiteral(": ") : QString();
        if (!written.ok()) {
            print_error(input.shown() + QStringLiteral(": ") + prefix + written.refusal);
            return EXIT_FOUND;
        }
        lines += report(input, prefix, written.losses);
        // what the writer made up for the target loses nothing: said, never counted by --strict
        for (const QString& note : written.notes)
            print_error(input.shown() + QStringLiteral(": note: ") + prefix + note);
        QByteArray bytes = written.bytes;
        // --as-saved is allowed only with a set as the target, so the written bytes can be read
        // back as a set and saved the way the editor would.
        if (options.as_saved) {
            QString message;
            const std::optional<QByteArray> saved = saved_bytes(bytes, write_options.file_name, &message);
            if (!saved) {
                print_error(input.shown() + QStringLiteral(": ") + prefix + message);
                return EXIT_FOUND;
            }
            bytes = *saved;
        }
        files.emplace_back(path, bytes);
    }
    // --strict is checked after every map has been converted but before any file or folder is
    // made, so a failure leaves nothing behind.
    if (options.strict && lines > 0) {
        print_error(input.shown() + QStringLiteral(": --strict: nothing written"));
        return EXIT_FOUND;
    }
    if (folder && !QDir().mkpath(options.output)) {
        print_error(shown_argument(options.output) + QStringLiteral(": cannot create the folder"));
        return EXIT_USAGE;
    }
    for (const auto& [path, bytes] : files) {
        QString reason;
        // QFileInfo::exists follows links, so a dangling symbolic link is checked for separately.
        // A refusal here stops the run, but files already written stay.
        if (folder && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
            // it appeared since the names were chosen
            print_error(shown_argument(path) + QStringLiteral(": exists already; it is not written over"));
            return EXIT_USAGE;
        }
        // write_output refuses to write over any file this run read, under any name.
        if (!write_output(path, bytes, &reason)) {
            print_error((to_stdout ? QStringLiteral("standard output") : shown_argument(path)) + QStringLiteral(": ") +
                        reason);
            return EXIT_USAGE;
        }
    }
    return EXIT_DONE;
}

int run_set_convert(const ConvertOptions& options, const MapInput& input)
{
    // The file name is given to saved_bytes. For standard output it is IN's file name, so
    // --as-saved output matches what saving IN would write.
    const bool to_stdout = options.output.isEmpty() || options.output == QLatin1String("-");
    const QString file_name = to_stdout ? input.file_name() : file_name_of(options.output);
    QString message;
    std::optional<QByteArray> bytes;
    int lines = 0;
    if (options.as_saved) {
        bytes = saved_bytes(input.content, file_name, &message);
        // The set is read again only to warn when it holds no articulations; saved_bytes does not
        // say this itself. The default-constructed read is used only when saving failed, and is
        // guarded again by `bytes`.
        const ArticulationSetRead read = bytes ? read_set_document(input.content) : ArticulationSetRead{};
        if (bytes && read.ok() && !holds_articulations(*read.document))
            say_not_a_set(input.shown());
    } else {
        bytes = converted_bytes(input, &message, &lines);
    }
    if (!bytes) {
        print_error(input.shown() + QStringLiteral(": ") + message);
        return EXIT_FOUND;
    }
    // `lines` can be non-zero only without --as-saved, because only converted_bytes counts losses.
    if (options.strict && lines > 0) {
        print_error(input.shown() + QStringLiteral(": --strict: nothing written"));
        return EXIT_FOUND;
    }
    QString reason;
    if (!write_output(options.output, *bytes, &reason)) {
        print_error((to_stdout ? QStringLiteral("standard output") : shown_argument(options.output)) +
                    QStringLiteral(": ") + reason);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

} // namespace

int run_convert(const QStringList& arguments)
{
    int status = EXIT_DONE;
    const std::optional<ConvertOptions> options = parse_options(arguments, &status);
    if (!options)
        return status;
    const formats::MapFormat* from = &input_format(options->input);
    // OUT is a folder when it ends in "/" or is an existing folder.
    const bool folder = !options->output.isEmpty() &&
                        (options->output.endsWith(QLatin1Char('/')) || QFileInfo(options->output).isDir());
    // --to always wins. Otherwise the format comes from OUT's extension, except for a folder or
    // standard output, which leave `to` null here.
    const formats::MapFormat* to = !options->to.isEmpty() ? formats::format_named(options->to)
                                   : folder || options->output.isEmpty() || options->output == QLatin1String("-")
                                       ? nullptr
                                       : formats::format_of_path(options->output);
    // The set is the first entry of the format table; `to == set` below compares against this
    // entry.
    const formats::MapFormat* set = &formats::map_formats().front();
    // a set written under a name no format claims (Strings.xml, /dev/null) stays a set, as convert has always
    // written it
    if (!to && (options->to.isEmpty() &&
                (folder || from == set || options->output.isEmpty() || options->output == QLatin1String("-") ||
                 QFileInfo(options->output).suffix().isEmpty())))
        to = set;
    if (!to) {
        print_error(QStringLiteral("convert: cannot tell the format of '%1' from its extension: give --to (%2)")
                        .arg(options->output, formats::format_names()));
        return EXIT_USAGE;
    }
    // Checked before IN is read, so a usage fault here never opens the input.
    if (options->as_saved && to != set) {
        print_error(QStringLiteral("convert: --as-saved writes a set: give OUT a .plist name or --to plist"));
        return EXIT_USAGE;
    }
    const std::optional<MapInput> input = read_map_input(options->input, &status);
    if (!input)
        return status;
    // A set written into a single file goes through run_set_convert. --map is only checked to name
    // the set's one map, and the set is then converted whole.
    if (formats::is_set_format(*from) && formats::is_set_format(*to) && !folder) {
        // a set holds one map: --map may name it, and the set is then converted whole as always
        if (!options->input.map.isEmpty() && !set_of_input(*input, options->input.map, &status))
            return status;
        return run_set_convert(*options, *input);
    }
    // Every other conversion goes here, including a set written into a folder.
    return run_map_convert(*options, *input, *to, folder);
}

} // namespace velmora::cli
