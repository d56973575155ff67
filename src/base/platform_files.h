// What the file system says of a path and the few file operations Qt does not offer: the kind of a path
// (through symbolic links), the identity of a file, opening a pipe or a device without creating or emptying
// it, and the file-size signal. Everything here that calls the system lives in platform_files.cpp.
#ifndef VELMORA_BASE_PLATFORM_FILES_H
#define VELMORA_BASE_PLATFORM_FILES_H

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::platform {

enum class PathKind {
    missing,     // nothing there (a dangling symbolic link counts as missing: writing creates its target)
    regular,     // a regular file, or a link to one
    directory,   // a folder, or a link to one
    stream,      // a FIFO, a device or a socket: read and written as it is, never created, emptied or replaced
    unreachable, // the system refuses to look (a loop of symbolic links, a folder on the way that is not one)
};

struct PathState {
    PathKind kind = PathKind::missing;
    qint64 size = 0; // of a regular file
    QString reason;  // the system's text, for a directory and an unreachable path
};

// The state of `path`, following symbolic links.
PathState path_state(const QString& path);

// Tells one file from another, whatever the path that names it.
struct FileIdentity {
    quint64 device = 0;
    quint64 file = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};

// The identity of the file `path` names (through symbolic links), or nullopt when there is none.
std::optional<FileIdentity> file_identity(const QString& path);

// The identity of what standard output is connected to, or nullopt when it is closed.
std::optional<FileIdentity> standard_output_identity();

// Opens an existing pipe or device for writing, never creating or emptying anything. With `wait` false a pipe
// that nothing reads from is refused at once instead of waiting for a reader. Gives a descriptor for
// QFile::open(int, ...), or -1 and the system's reason.
int open_stream_for_writing(const QString& path, bool wait, QString* reason);

// Opens `path` for reading. With `wait` false a pipe that nothing writes to reads as empty instead of waiting
// for a writer. Gives a descriptor for QFile::open(int, ...), or -1 and the system's reason.
int open_for_reading(const QString& path, bool wait, QString* reason);

// Gives the open file `fd` the owner and group of the file `path` names (through symbolic links), where they
// differ, so a file that replaces another keeps its owner. False when the system refuses: an ordinary user
// cannot give a file away.
bool take_owner_of(const QString& path, int fd);

// From now on a write beyond the process's file-size limit fails with the system's "File too large" instead
// of ending the process. Safe to call more than once.
void keep_running_past_file_size_limit();

// From now on a write into a pipe whose reader is gone fails with the system's "Broken pipe" instead of
// ending the process. Safe to call more than once.
void keep_running_past_closed_pipe();

// The system's text for an error number.
QString system_reason(int error);

} // namespace velmora::platform

#endif
