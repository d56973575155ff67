// The configuration file of velmora-cli check: `.velmora-check.ini` (Qt's INI format) in the folder
// checked or the nearest folder above it, setting select, ignore, strict and exclude for everything below.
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

// Reads a configuration file; gives nullopt with `reason` for a file that cannot be read, a key the
// check does not know, or a "strict" that is not a boolean.
std::optional<CheckConfig> read_check_config(const QString& file, QString* reason);

} // namespace velmora::cli

#endif
