// The sets a path of velmora-cli check names, found as a repository holds them: *.plist in any case, in
// folders searched recursively in linear time, hidden entries (.git, ._* AppleDouble files), __MACOSX and
// excluded paths skipped, every folder and every file met once, names that are not UTF-8 kept.
#ifndef VELMORA_CLI_CHECK_WALK_H
#define VELMORA_CLI_CHECK_WALK_H

#include "cli_io.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::cli {

struct FoundFile {
    QByteArray native; // the path as the file system holds it
    QString shown;     // the path as the report shows it: bytes that are not UTF-8 written \xNN
    bool exists = true;
};

// Glob patterns ("*", "?", "[...]"): a path is excluded when a pattern matches its name or its path
// relative to the folder the pattern belongs to: the folder searched, or the configuration file's folder
// (`base` is then the folder searched as seen from there, "" when they are one).
class ExcludePatterns {
public:
    void add(const QStringList& globs, const QString& base = QString());
    bool matches(const QString& name, const QString& relative) const;

private:
    struct Pattern {
        QRegularExpression glob;
        QString base;
    };
    std::vector<Pattern> patterns;
};

class SetWalk {
public:
    // The files `argument` (a native path) names, sorted by their shown paths, each file not met before in this run.
    // Gives false with `reason` for a folder that cannot be opened (the rest is still searched).
    bool add(const QByteArray& argument, const ExcludePatterns& exclude, std::vector<FoundFile>* files,
             QStringList* reasons);

private:
    QSet<QByteArray> seen_folders;
    QSet<QByteArray> seen_files;
};

} // namespace velmora::cli

#endif
