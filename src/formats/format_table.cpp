// The table of map formats.
#include "format_table.h"

#include "artmap_format.h"
#include "expression_map.h"
#include "keyswitch_format.h"
#include "reabank_format.h"
#include "set_format.h"
#include "table_format.h"

#include "base/file_access.h"

#include <QFileInfo>

#include <utility>

namespace velmora::formats {

const std::vector<MapFormat>& map_formats()
{
    // Order matters: set_of_map_file treats front() as the set format, and format_named and
    // format_of_path return the first match. The table is built once, on the first call.
    static const std::vector<MapFormat> formats = {
        {"plist",
         {QStringLiteral("plist")},
         "one map: every articulation with its number, channel, symbol, all output events and its switch",
         read_set,
         write_set},
        {"expressionmap",
         {QStringLiteral("expressionmap")},
         "one map: sound slots with their output events on one channel, remote key, colour, symbol and group",
         read_expression_map,
         write_expression_map},
        {"keyswitch",
         {QStringLiteral("keyswitch")},
         "one map, or one per folder: names, note, controller and program outputs without channels",
         read_keyswitch,
         write_keyswitch},
        {"artmap",
         {QStringLiteral("artmap")},
         "several maps: articulations with raw MIDI events, channels where they do not follow the track, colour",
         read_artmap,
         write_artmap},
        {"reabank",
         {QStringLiteral("reabank")},
         "several banks: program numbers 0-127, names, note, controller, program and channel outputs, colour, "
         "icon, group, flags",
         read_reabank,
         write_reabank},
        {"csv",
         {QStringLiteral("csv")},
         "the editor's table: one output event and one switch per row",
         read_csv_table,
         write_csv_table},
        {"tsv",
         {QStringLiteral("tsv")},
         "the editor's table: one output event and one switch per row",
         read_tsv_table,
         write_tsv_table},
        {"json",
         {QStringLiteral("json")},
         "the editor's table: one output event and one switch per row",
         read_json_table,
         write_json_table},
        {"markdown",
         {QStringLiteral("md"), QStringLiteral("markdown")},
         "the editor's table: one output event and one switch per row",
         read_markdown_table,
         write_markdown_table},
    };
    return formats;
}

const MapFormat* format_named(const QString& name)
{
    // Only the format's name is compared, ignoring case; extensions are not checked here.
    for (const MapFormat& format : map_formats())
        if (name.compare(QLatin1String(format.name), Qt::CaseInsensitive) == 0)
            return &format;
    return nullptr;
}

const MapFormat* format_of_path(const QString& path)
{
    // The suffix after the last dot is lowercased and must equal an extension exactly. Example:
    // "map.MD" gives "md" and so markdown; a path with no suffix matches no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const MapFormat& format : map_formats())
        if (format.extensions.contains(suffix))
            return &format;
    return nullptr;
}

QString format_names()
{
    QStringList names;
    for (const MapFormat& format : map_formats())
        names.append(QLatin1String(format.name));
    return names.join(QStringLiteral(", "));
}

bool is_set_format(const MapFormat& format)
{
    // The format's read function is compared against read_set, which only the plist entry holds.
    return format.read == read_set;
}

qint64 written_bytes_limit(const MapFormat& format)
{
    // Only the set format is allowed the full input limit; every other format is held to
    // FORMAT_MAX_BYTES.
    return is_set_format(format) ? MAX_INPUT_BYTES : FORMAT_MAX_BYTES;
}

namespace {

// The least bytes a writer spends on an articulation and on an output event, measured on maps of one-letter
// names (a set's articulation dictionary, an expression map's sound slot with its visual, a bank's program
// line); a name costs at least its own bytes on top.
struct WriterCost {
    const char* format;
    qint64 per_articulation;
    qint64 per_event;
};

// A format missing from this table costs nothing per articulation or event, so its least size is
// just the length of its names.
constexpr WriterCost WRITER_COSTS[] = {{"plist", 90, 160},   {"expressionmap", 2400, 200},
                                       {"keyswitch", 50, 8}, {"artmap", 200, 230},
                                       {"reabank", 4, 6},    {"csv", 18, 0},
                                       {"tsv", 18, 0},       {"json", 60, 0},
                                       {"markdown", 45, 0}};

QString size_in_mib(qint64 bytes)
{
    // Integer division rounds down. Example: 3000000 bytes shows as "2 MiB".
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

} // namespace

// Example: an expression map with ten articulations, each with two events and a five-character
// name, costs 10 × (2400 + 2 × 200 + 5) = 28050 bytes. The name's length is counted in UTF-16
// units.
qint64 least_written_bytes(const MapFormat& format, const ArticulationMap& map)
{
    qint64 per_articulation = 0;
    qint64 per_event = 0;
    // There is no break, so a format listed twice would take its last entry.
    for (const WriterCost& cost : WRITER_COSTS)
        if (qstrcmp(cost.format, format.name) == 0) {
            per_articulation = cost.per_articulation;
            per_event = cost.per_event;
        }
    qint64 least = 0;
    for (const MapArticulation& articulation : map.articulations)
        least +=
            per_articulation + static_cast<qint64>(articulation.events.size()) * per_event + articulation.name.size();
    return least;
}

WriteOutcome write_map(const MapFormat& format, const ArticulationMap& map, const WriteOptions& options)
{
    const qint64 limit = written_bytes_limit(format);
    const qint64 least = least_written_bytes(format, map);
    qint64 events = 0;
    for (const MapArticulation& articulation : map.articulations)
        events += static_cast<qint64>(articulation.events.size());
    const auto refused = [&](const QString& size) {
        WriteOutcome outcome;
        outcome.refusal = QStringLiteral("the %1 file would be %2 (%3 articulations, %4 output events), more than the "
                                         "%5 its reader takes")
                              .arg(QLatin1String(format.name), size)
                              .arg(map.articulations.size())
                              .arg(events)
                              .arg(size_in_mib(limit));
        return outcome;
    };
    // A lower bound already over the limit refuses the map before any bytes are written.
    if (least > limit)
        return refused(QStringLiteral("over ") + size_in_mib(least));
    WriteOutcome written = format.write(map, options);
    // Only a successful write is measured. A failed outcome is returned as it is.
    if (written.ok() && written.bytes.size() > limit)
        return refused(size_in_mib(written.bytes.size()));
    return written;
}

// `fault` must be non-null; `no_map` may be null. An empty choice picks all maps when there is
// only one or `every` is set.
std::optional<std::vector<int>> chosen_maps(const std::vector<ArticulationMap>& maps, const QString& choice, bool every,
                                            QString* fault, bool* no_map)
{
    const int count = static_cast<int>(maps.size());
    if (no_map)
        *no_map = count == 0;
    if (count == 0) {
        *fault = QStringLiteral("the file holds no map");
        return std::nullopt;
    }
    if (choice.isEmpty()) {
        if (count == 1 || every) {
            std::vector<int> all(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                all[static_cast<size_t>(i)] = i;
            return all;
        }
        *fault = QStringLiteral("the file holds %1 maps: choose one with --map NAME or POSITION").arg(count);
        return std::nullopt;
    }
    std::vector<int> named;
    // A name wins only if exactly one map has it. Otherwise the choice is tried as a 1-based
    // position. Example: the choice "2" over three maps, none named "2", gives {1}.
    for (int i = 0; i < count; ++i)
        if (maps[static_cast<size_t>(i)].name == choice)
            named.push_back(i);
    if (named.size() == 1)
        return named;
    bool is_number = false;
    const int position = choice.toInt(&is_number);
    if (is_number && position >= 1 && position <= count)
        return std::vector<int>{position - 1};
    *fault = named.size() > 1
                 ? QStringLiteral("%1 maps are named %2: give the position").arg(named.size()).arg(quoted_name(choice))
                 : QStringLiteral("no map is named %1 and it is no position 1-%2").arg(quoted_name(choice)).arg(count);
    return std::nullopt;
}

SetInput set_of_map_file(const QString& file_name, const QByteArray& content, const MapFormat& format,
                         const QString& choice)
{
    SetInput input;
    // A set with no choice is passed on unread, counted as one map.
    if (is_set_format(format) && choice.isEmpty()) {
        // the set's own bytes: the commands read them as the editor does
        input.set_bytes = content;
        input.map_count = 1;
        return input;
    }
    const ReadOutcome read = format.read(content);
    input.warnings = read.warnings;
    input.not_a_set = read.not_a_set;
    if (!read.ok()) {
        input.refusal = read.refusal;
        return input;
    }
    input.map_count = static_cast<int>(read.maps.size());
    bool no_map = false;
    // `every` is true, so an empty choice over several maps succeeds; the first map is the one
    // used below.
    const std::optional<std::vector<int>> chosen = chosen_maps(read.maps, choice, true, &input.refusal, &no_map);
    if (!chosen) {
        // A choice that names nothing usable is moved into choice_fault, keeping it apart from a
        // file that holds no map, which stays a refusal.
        if (!no_map)
            std::swap(input.choice_fault, input.refusal);
        return input;
    }
    // A set with a valid choice still passes on its whole content; the choice was only checked.
    if (is_set_format(format)) {
        // a set read as it is: the map reader's words on it belong to a conversion
        input.set_bytes = content;
        input.warnings.clear();
        return input;
    }
    const ArticulationMap& map = read.maps[static_cast<size_t>(chosen->front())];
    if (choice.isEmpty() && read.maps.size() > 1)
        input.warnings.append(QStringLiteral("the file holds %1 maps; the first, %2, is read (--map chooses another)")
                                  .arg(read.maps.size())
                                  .arg(quoted_name(map.name)));
    WriteOptions options;
    options.file_name = file_name;
    // The chosen map is converted into the set format at the front of the table, under the same
    // size limits as any other write.
    const WriteOutcome written = write_map(map_formats().front(), map, options);
    if (!written.ok()) {
        input.refusal = written.refusal;
        return input;
    }
    input.set_bytes = written.bytes;
    return input;
}

} // namespace velmora::formats
