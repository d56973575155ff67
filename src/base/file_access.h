// Reading a file whole within a size cap, and writing one whole: a regular file is replaced only once the new
// content is complete, while a pipe or a device is written into and never replaced by a regular file.
#ifndef VELMORA_BASE_FILE_ACCESS_H
#define VELMORA_BASE_FILE_ACCESS_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The most a read takes in: 256 MiB, four times the XML of a generated 100,000-row set and thousands of times
// any real set. A larger file, or a device that never ends (/dev/zero), is refused once this much was read.
inline constexpr qint64 MAX_INPUT_BYTES = qint64(256) * 1024 * 1024;

// How to treat a pipe at the path: wait for the program at its other end (a command line, like the shell's
// own redirections), or answer at once (the window, which must not hang; a reader that goes away part-way
// then fails the write with "Broken pipe" instead of ending the process).
enum class PipeWait { wait, no_wait };

// The whole content of `path`, at most MAX_INPUT_BYTES, or nullopt with the reason.
std::optional<QByteArray> read_whole_file(const QString& path, PipeWait pipes, QString* reason);

// Writes `bytes` to `path`, or gives false with the reason:
// - a regular file, or a new one: through a temporary file beside it that replaces it only when complete, so
//   a fault leaves the old file whole; a symbolic link stays a link and its target gets the content, and the
//   file keeps its owner, group and permissions. Where no temporary file can be made there or it cannot
//   replace the target (a folder that takes no new file, a sticky folder, a name too long for one more
//   suffix, an owner an ordinary user cannot give the new file), the file is written in place: it then holds
//   the start of the content after a fault part-way;
// - a pipe or a device (/dev/null, /dev/stdout): opened and written into, never created, emptied or replaced;
// - a folder, a loop of symbolic links or a path the system will not look at: refused with the system's reason.
// A write beyond the process's file-size limit is a fault with its reason ("File too large"), not a signal.
bool write_whole_file(const QString& path, const QByteArray& bytes, PipeWait pipes, QString* reason);

} // namespace velmora

#endif
