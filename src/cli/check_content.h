// What velmora-cli check finds in the content of one file: a set by every rule, placed at its lines in XML;
// any other map format map by map, rows and switches counted within their map.
#ifndef VELMORA_CLI_CHECK_CONTENT_H
#define VELMORA_CLI_CHECK_CONTENT_H

#include "check_report.h"

#include "formats/format_table.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace velmora::cli {

// Checks `content` read in `format` into `file` (its counts and findings), keeping the problems of `rules`.
// A set gets every rule, and each problem the line and column of its element in an XML set. Any other format
// is checked map by map as the sets its maps convert to, by the rules about the map itself and not those about
// a set's own keys, which the conversion writes: rows and switches count within their map, and each finding of
// a file of several maps names its map. `choice` (--map) checks only the map it names. A property list without
// an "Articulations" array, and a file that holds no map, are `unreadable`. Gives false when `choice` names no
// map of the file, after writing why; the file is then one that could not be opened, with that reason.
bool check_content(const QByteArray& content, const formats::MapFormat& format, const QString& choice,
                   const QSet<QString>& rules, CheckedFile& file);

} // namespace velmora::cli

#endif
