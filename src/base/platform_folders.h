// Folders and files by their names as the file system holds them (bytes, which need not be UTF-8), for
// walking a tree of sets: each folder's entries, the identity of a folder or file (to meet each once),
// and reading or writing a file whose name Qt cannot spell.
#ifndef VELMORA_BASE_PLATFORM_FOLDERS_H
#define VELMORA_BASE_PLATFORM_FOLDERS_H

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::platform {

enum class EntryKind { folder, file, dangling };

struct FolderEntry {
    QByteArray name;                  // the entry's own name, as the file system holds it
    EntryKind kind = EntryKind::file; // links followed; a link to nothing is dangling
};

// The entries of the folder at `path` (a native path), without "." and "..". Gives false with `reason`.
bool read_folder(const QByteArray& path, std::vector<FolderEntry>* entries, QString* reason);

// What the path names, links followed: a folder, something else (a file), or nothing (dangling).
EntryKind kind_of(const QByteArray& path);

// What tells a folder or file apart from every other (device and inode, links followed), or "" when the
// path cannot be reached.
QByteArray identity_of(const QByteArray& path);

// The whole content of the file at `path`, refused past `limit` bytes. Gives nullopt with `reason`.
std::optional<QByteArray> read_native_file(const QByteArray& path, qint64 limit, QString* reason);

// Writes `bytes` whole to the file at `path` (a native path, for a name Qt cannot spell): a new or regular file
// through a temporary file beside it that replaces it once complete (keeping its permissions), so a fault
// leaves the old file whole; a pipe, a device or a symbolic link's target written into. A folder is refused.
// Gives false with `reason`.
bool write_native_file(const QByteArray& path, const QByteArray& bytes, QString* reason);

} // namespace velmora::platform

#endif
