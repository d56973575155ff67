// The configuration file of velmora-cli check: `.velmora-check.ini` (INI) in the folder checked or the nearest
// folder above it, setting select, ignore, strict and exclude for everything below. Keys stand at the top or in
// a [check] section; anything else is a fault named with its line.
//
//     [check]
//     select = error, warning
//     ignore = duplicate-output, lost-on-save
//     strict = true
//     exclude = drafts/*, *-old.plist
#ifndef VELMORA_CLI_CHECK_CONFIG_H
#define VELMORA_CLI_CHECK_CONFIG_H

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::cli {

inline const QString CHECK_CONFIG_NAME = QStringLiteral(".velmora-check.ini");

struct CheckConfig {
    QString file; // the file read, "" for none
    QStringList select;
    QStringList ignore;
    QStringList exclude;
    bool strict = false;
};

// The file that configures a checked path: `.velmora-check.ini` in the path's folder (a file's own folder)
// or the nearest folder above it, or "" when there is none.
QString find_check_config(const QString& path);

// Reads a configuration file; gives nullopt with `reason` ("FILE:LINE: what") for a file that cannot be read,
// a section other than [check], a key the check does not know or given twice, a line that is no "key = value",
// a "strict" that is not a boolean (true/false, yes/no, on/off, 1/0), or a rule name no rule has.
std::optional<CheckConfig> read_check_config(const QString& file, QString* reason);

} // namespace velmora::cli

#endif
