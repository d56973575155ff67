// Reading within a cap and writing whole, over the kinds of path the file system has (platform_files.h).
#include "file_access.h"

#include "platform_files.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace velmora {

namespace {

constexpr qint64 READ_BLOCK = qint64(1) << 20;

QString too_large()
{
    return QStringLiteral("The file is larger than %1 MB, far more than any articulation set; it was not read")
        .arg(MAX_INPUT_BYTES / (1024 * 1024));
}

// The file's own error text, or a plain one where the device gave none.
QString device_reason(const QFileDevice& file)
{
    return file.error() == QFileDevice::NoError || file.errorString().isEmpty()
               ? QStringLiteral("The file refused a write")
               : file.errorString();
}

// Writes all of `bytes` to the open `file` and closes it, checking every write and the close. A short write
// (a disk filling up) is retried; the write that takes nothing more tells why.
bool write_and_close(QFile& file, const QByteArray& bytes, QString* reason)
{
    qint64 done = 0;
    qint64 written = 0;
    while (done < bytes.size() && (written = file.write(bytes.constData() + done, bytes.size() - done)) > 0)
        done += written;
    if (done < bytes.size()) {
        *reason = device_reason(file);
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *reason = device_reason(file);
        return false;
    }
    return true;
}

// Opens the file at `path` (through a symbolic link to its target), creating or emptying it, and writes
// `bytes`. After a fault the file holds what was written before it.
bool write_in_place(const QString& path, const QByteArray& bytes, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    return write_and_close(file, bytes, reason);
}

// A pipe or a device: written into as it is.
bool write_into_stream(const QString& path, const QByteArray& bytes, PipeWait pipes, QString* reason)
{
    // the window must neither hang on a pipe nor end when its reader goes away: the write fails instead
    if (pipes == PipeWait::no_wait)
        platform::keep_running_past_closed_pipe();
    const int fd = platform::open_stream_for_writing(path, pipes == PipeWait::wait, reason);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        return false;
    }
    return write_and_close(file, bytes, reason);
}

enum class Replace { done, failed, impossible };

// The atomic replacement. `impossible` when no temporary file could be made beside the target, it could not
// take the `existing` target's owner, or it could not be renamed over it: nothing was changed and writing in
// place may still work.
Replace replace_whole(const QString& path, bool existing, const QByteArray& bytes, QString* reason)
{
    // QSaveFile follows a symbolic link and replaces its target, so the link stays a link
    QSaveFile file(path);
    // unbuffered, so every write is checked here: a fault met while the close writes out a buffer (a short
    // write at a file-size limit) would not stop the commit
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return Replace::impossible;
    }
    // the new file keeps the old one's owner and group (root saving a user's file must not leave it to root);
    // where it cannot, the old file is written in place instead, which keeps them
    if (existing && !platform::take_owner_of(path, file.handle())) {
        file.cancelWriting();
        *reason = QStringLiteral("cannot keep the file's owner");
        return Replace::impossible;
    }
    qint64 done = 0;
    qint64 written = 0;
    while (done < bytes.size() && (written = file.write(bytes.constData() + done, bytes.size() - done)) > 0)
        done += written;
    if (done < bytes.size()) {
        *reason = device_reason(file);
        file.cancelWriting();
        return Replace::failed;
    }
    if (!file.commit()) {
        *reason = device_reason(file);
        // every write was checked above, so this is the complete temporary file failing to take the target's
        // place: a rename refused in a sticky folder that is not ours, or an unnamed temporary file that cannot
        // be given the longer name (Qt reports that one as unspecified). The target is untouched.
        const QFileDevice::FileError error = file.error();
        return error == QFileDevice::RenameError || error == QFileDevice::UnspecifiedError ? Replace::impossible
                                                                                           : Replace::failed;
    }
    return Replace::done;
}

} // namespace

std::optional<QByteArray> read_whole_file(const QString& path, PipeWait pipes, QString* reason)
{
    const platform::PathState state = platform::path_state(path);
    if (state.kind == platform::PathKind::regular && state.size > MAX_INPUT_BYTES) {
        *reason = too_large();
        return std::nullopt;
    }
    if (state.kind == platform::PathKind::unreachable || state.kind == platform::PathKind::directory) {
        *reason = state.reason;
        return std::nullopt;
    }
    const int fd = platform::open_for_reading(path, pipes == PipeWait::wait, reason);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    QByteArray content;
    // room for the whole file and the last block's read that finds its end
    if (state.kind == platform::PathKind::regular)
        content.reserve(static_cast<int>(std::min(state.size + READ_BLOCK, MAX_INPUT_BYTES + 1)));
    // read in blocks up to one byte past the cap, so a device that never ends is read no further
    for (;;) {
        const qint64 room = std::min(READ_BLOCK, MAX_INPUT_BYTES + 1 - content.size());
        const int start = content.size();
        content.resize(start + static_cast<int>(room));
        const qint64 got = file.read(content.data() + start, room);
        if (got < 0) {
            *reason = file.errorString();
            return std::nullopt;
        }
        content.resize(start + static_cast<int>(got));
        if (content.size() > MAX_INPUT_BYTES) {
            *reason = too_large();
            return std::nullopt;
        }
        if (got == 0)
            break;
    }
    return content;
}

bool write_whole_file(const QString& path, const QByteArray& bytes, PipeWait pipes, QString* reason)
{
    platform::keep_running_past_file_size_limit();
    const platform::PathState state = platform::path_state(path);
    switch (state.kind) {
    case platform::PathKind::directory:
    case platform::PathKind::unreachable:
        *reason = state.reason;
        return false;
    case platform::PathKind::stream:
        return write_into_stream(path, bytes, pipes, reason);
    case platform::PathKind::missing:
    case platform::PathKind::regular:
        break;
    }
    switch (replace_whole(path, state.kind == platform::PathKind::regular, bytes, reason)) {
    case Replace::done:
        return true;
    case Replace::failed:
        return false;
    case Replace::impossible:
        break;
    }
    return write_in_place(path, bytes, reason);
}

} // namespace velmora
