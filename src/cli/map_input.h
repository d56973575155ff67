// The one way every command of velmora-cli reads its input: IN (a path, or "-" for standard input), its
// format (--from in any case, else IN's extension, else a set) and the map chosen with --map in a file of
// several. A file that holds no map, and a property list that is no articulation set, are said alike by all.
#ifndef VELMORA_CLI_MAP_INPUT_H
#define VELMORA_CLI_MAP_INPUT_H

#include "formats/format_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace velmora::cli {

// What a command was asked to read.
struct InputRequest {
    QString path; // as given; "-" for standard input
    QString from; // a format name as given, "" for IN's extension
    QString map;  // a map's name or its position from 1, "" for none
};

// Adds --from FORMAT and --map NAME|POSITION to a command's parser.
void add_input_options(QCommandLineParser& parser);

// --from and --map once parsed into `request` (IN is the command's to set); gives the usage fault of an
// unknown format name, or "".
QString read_input_options(const QCommandLineParser& parser, InputRequest* request);

// The words --help uses for IN, the same in every command.
extern const char INPUT_HELP[];

// Writes a command's help to standard output: `head` (usage and what it does), INPUT_HELP, `options`.
void print_help_with_input(const char* head, const char* options);

// A command's input, read.
struct MapInput {
    QString path;                               // as given; "-" for standard input
    QByteArray content;                         // the bytes read
    const formats::MapFormat* format = nullptr; // the format it is read in; never null

    bool is_set() const { return formats::is_set_format(*format); }
    // How messages name it: the path with bytes that are not UTF-8 as \xNN, "-" for standard input.
    QString shown() const;
    // What a set made of one of its maps is named after: the file's name, "stdin" for standard input.
    QString file_name() const;
};

// The format IN is read in: --from, else IN's extension, else (standard input, or an extension no format
// claims) a set, as the commands have always read it.
const formats::MapFormat& input_format(const InputRequest& request);

// Reads the input the request names. Gives nullopt after writing why to standard error (a path that cannot
// be opened or read, standard input larger than any map file), with `status` EXIT_USAGE.
std::optional<MapInput> read_map_input(const InputRequest& request, int* status);

// A set without a name is named after its file, as the editor names it, the extension left out
// ("Strings.plist" is "Strings"); standard input keeps it unnamed.
void name_unnamed_set(const MapInput& input, formats::ReadOutcome* read);

// What the editor's table in `table` format loses of the map `choice` names (the first without one): the
// lines 'convert --to FORMAT' says, which export says too, as it writes the same table.
QStringList table_losses(const MapInput& input, const QString& choice, const formats::MapFormat& table);

// The maps the input holds, as its format reads them, with the reader's warnings (`warn` writes them to
// standard error). Gives nullopt after writing the reason, with `status` EXIT_FOUND, for a file its format
// refuses or that holds no map. A property list that is no articulation set is said to be one on standard
// error, whatever `warn` says.
std::optional<formats::ReadOutcome> read_maps(const MapInput& input, bool warn, int* status);

// The articulation set of the map `choice` names (the first of several, with a warning, when it names none):
// a set's own bytes, or the set the map converts to. Gives nullopt after writing the reason, with `status`
// EXIT_FOUND for the file's fault and EXIT_USAGE for a choice that names no map.
std::optional<QByteArray> set_of_input(const MapInput& input, const QString& choice, int* status);

// The line every command but check writes for a property list that is no articulation set: it is read, and
// shown, as an empty set.
void say_not_a_set(const QString& shown);

// check's reason for the same file, an error.
extern const char NOT_A_SET[];

} // namespace velmora::cli

#endif
