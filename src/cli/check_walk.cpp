// The folder walk of velmora-cli check.
#include "check_walk.h"

#include "base/platform_folders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velmora::cli {

namespace {

bool is_set_name(const QByteArray& name)
{
    // The suffix test ignores case, so "Set.PLIST" is taken. A name of exactly ".plist" is not
    // taken.
    return name.size() > 6 && name.right(6).toLower() == ".plist";
}

// Hidden entries (.git, ._* AppleDouble files) and the archivers' __MACOSX folders are never sets.
bool skipped(const QByteArray& name)
{
    // Applies only to entries found inside a folder; a path given as an argument is used as it is.
    return name.startsWith('.') || name == "__MACOSX";
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    // Avoids a doubled slash when the argument ends with "/": "sets/" and "a.plist" give
    // "sets/a.plist".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

void ExcludePatterns::add(const QStringList& globs, const QString& base)
{
    for (const QString& glob : globs) {
        // Trims each glob and strips trailing slashes and a leading "./", so "./old/" and "old"
        // become the same pattern. Blank globs are dropped.
        QString pattern = glob.trimmed();
        while (pattern.endsWith(QLatin1Char('/')))
            pattern.chop(1);
        if (pattern.startsWith(QLatin1String("./")))
            pattern.remove(0, 2);
        if (!pattern.isEmpty())
            patterns.push_back(
                Pattern{QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)),
                        base.isEmpty() || base == QLatin1String(".") ? QString() : base + QLatin1Char('/')});
    }
}

bool ExcludePatterns::matches(const QString& name, const QString& relative) const
{
    // An entry is excluded when any pattern matches its bare name, or its path relative to the
    // argument with the pattern's base before it. So "old" excludes an entry named old at any
    // depth.
    return std::any_of(patterns.begin(), patterns.end(), [&](const Pattern& pattern) {
        return pattern.glob.match(name).hasMatch() || pattern.glob.match(pattern.base + relative).hasMatch();
    });
}

bool SetWalk::add(const QByteArray& argument, const ExcludePatterns& exclude, std::vector<FoundFile>* files,
                  QStringList* reasons)
{
    const QByteArray& root = argument;
    const platform::EntryKind kind = platform::kind_of(root);
    // Any argument that is not a folder is listed as one file, whatever its suffix and even when
    // it does not exist. The open step then reports a missing one as unopened.
    if (kind != platform::EntryKind::folder) {
        const QByteArray identity = platform::identity_of(root);
        // Files already listed, by earlier arguments or by earlier walks, are skipped by identity.
        // An empty identity is never treated as seen.
        if (!identity.isEmpty() && seen_files.contains(identity))
            return true;
        seen_files.insert(identity);
        // a dangling link is a path that exists, yet cannot be opened
        const bool exists = kind == platform::EntryKind::file || QFileInfo(QFile::decodeName(root)).isSymLink();
        files->push_back(FoundFile{root, shown_path(root), exists});
        return true;
    }
    bool ok = true;
    std::vector<FoundFile> found;
    // an explicit stack of folders, each with its path relative to the argument
    std::vector<std::pair<QByteArray, QByteArray>> pending{{root, QByteArray()}};
    while (!pending.empty()) {
        // Copies the pair before pop_back, which would otherwise destroy the element the names
        // refer to.
        const auto [folder, relative] = pending.back();
        pending.pop_back();
        const QByteArray identity = platform::identity_of(folder);
        // Folders are remembered by identity across every add call, so a link loop or a folder
        // reached twice is read only once.
        if (seen_folders.contains(identity))
            continue;
        seen_folders.insert(identity);
        std::vector<platform::FolderEntry> entries;
        QString reason;
        // A folder that cannot be read is noted with its reason, and the walk goes on with the
        // rest. The call then returns false.
        if (!platform::read_folder(folder, &entries, &reason)) {
            *reasons << shown_path(folder) + QStringLiteral(": cannot open the folder: ") + reason;
            ok = false;
            continue;
        }
        for (const platform::FolderEntry& entry : entries) {
            if (skipped(entry.name))
                continue;
            const QByteArray path = joined(folder, entry.name);
            const QByteArray inner = relative.isEmpty() ? entry.name : relative + '/' + entry.name;
            // Tests exclusion before descending, so an excluded folder's whole subtree is skipped.
            if (exclude.matches(shown_path(entry.name), shown_path(inner)))
                continue;
            if (entry.kind == platform::EntryKind::folder) {
                pending.emplace_back(path, inner);
            } else if (is_set_name(entry.name)) {
                const QByteArray file_identity = platform::identity_of(path);
                if (!file_identity.isEmpty() && seen_files.contains(file_identity))
                    continue;
                seen_files.insert(file_identity);
                // A dangling entry is still listed, but marked as not openable.
                found.push_back(FoundFile{path, shown_path(path), entry.kind != platform::EntryKind::dangling});
            }
        }
    }
    // Sorts by shown path within this argument only, so the order does not depend on the order
    // entries were read. Files from earlier arguments stay ahead of these.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.shown < b.shown; });
    files->insert(files->end(), found.begin(), found.end());
    return ok;
}

} // namespace velmora::cli
