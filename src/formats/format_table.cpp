// The table of map formats.
#include "format_table.h"

#include "artmap_format.h"
#include "expression_map.h"
#include "keyswitch_format.h"
#include "reabank_format.h"
#include "set_format.h"
#include "table_format.h"

#include <QFileInfo>

namespace velmora::formats {

const std::vector<MapFormat>& map_formats()
{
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
         "one map, or one per folder: names, key, note, controller and program outputs without channels",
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
    for (const MapFormat& format : map_formats())
        if (name == QLatin1String(format.name))
            return &format;
    return nullptr;
}

const MapFormat* format_of_path(const QString& path)
{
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

SetInput set_of_map_file(const QString& path, const QByteArray& content, const MapFormat* format)
{
    SetInput input;
    if (!format)
        format = format_of_path(path);
    if (!format || format->read == read_set) {
        input.set_bytes = content;
        input.map_count = 1;
        return input;
    }
    const ReadOutcome read = format->read(content);
    input.warnings = read.warnings;
    if (!read.ok()) {
        input.refusal = read.refusal;
        return input;
    }
    input.map_count = static_cast<int>(read.maps.size());
    if (read.maps.empty()) {
        input.refusal = QStringLiteral("the file holds no map");
        return input;
    }
    if (read.maps.size() > 1)
        input.warnings.append(QStringLiteral("the file holds %1 maps; the first, \"%2\", is read")
                                  .arg(read.maps.size())
                                  .arg(read.maps.front().name));
    WriteOptions options;
    options.file_name = QFileInfo(path).fileName();
    const WriteOutcome written = write_set(read.maps.front(), options);
    if (!written.ok()) {
        input.refusal = written.refusal;
        return input;
    }
    input.set_bytes = written.bytes;
    return input;
}

} // namespace velmora::formats
