// The file system calls behind platform_files.h: POSIX, and the Windows branch.
#include "platform_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

// Converts the C library's message for an error number from the local 8-bit encoding. The other
// functions here use it to fill their `reason` text.
QString system_reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_WIN

namespace {

const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

// The identity is the volume serial number plus a 64-bit file index built from two 32-bit halves.
// For example, nFileIndexHigh 1 and nFileIndexLow 2 give 4294967298.
std::optional<FileIdentity> identity_of(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    // A null or invalid handle gives nullopt without asking the system. GetStdHandle can return
    // either one.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.file = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

} // namespace

PathState path_state(const QString& path)
{
    struct _stat64 info;
    const QString name = QDir::toNativeSeparators(path);
    // ENOENT leaves the default state: missing, with an empty reason. Any other error makes the
    // path unreachable and keeps the system's text.
    if (_wstat64(native(name), &info) != 0) {
        const int error = errno;
        PathState state;
        if (error != ENOENT) {
            state.kind = PathKind::unreachable;
            state.reason = system_reason(error);
        }
        return state;
    }
    PathState state;
    if ((info.st_mode & _S_IFMT) == _S_IFREG) {
        state.kind = PathKind::regular;
        state.size = info.st_size;
    } else if ((info.st_mode & _S_IFMT) == _S_IFDIR) {
        state.kind = PathKind::directory;
        // The directory carries EISDIR's text, so callers can hand `state.reason` straight to the
        // user.
        state.reason = system_reason(EISDIR);
    } else {
        // Anything neither regular nor a directory counts as a stream.
        state.kind = PathKind::stream;
    }
    return state;
}

std::optional<FileIdentity> file_identity(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    // Access 0 only queries the file and asks for no read or write rights.
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too. The three share flags keep the open from
    // clashing with other holders of the file.
    HANDLE handle = CreateFileW(native(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> identity = identity_of(handle);
    // The handle is closed before returning; the identity already holds plain numbers.
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> standard_output_identity()
{
    return identity_of(GetStdHandle(STD_OUTPUT_HANDLE));
}

int open_stream_for_writing(const QString& path, bool wait, QString* reason)
{
    Q_UNUSED(wait); // a named pipe opens at once here
    const int fd = _wopen(native(QDir::toNativeSeparators(path)), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        *reason = system_reason(errno);
    return fd;
}

int open_for_reading(const QString& path, bool wait, QString* reason)
{
    Q_UNUSED(wait);
    const int fd = _wopen(native(QDir::toNativeSeparators(path)), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        *reason = system_reason(errno);
    return fd;
}

bool take_owner_of(const QString& path, int fd)
{
    // Always true, so on Windows replace_whole never falls back to writing in place over
    // ownership.
    Q_UNUSED(path); // a new file here takes the folder's access rules, not an owner of its own
    Q_UNUSED(fd);
    return true;
}

void keep_running_past_file_size_limit()
{
    // no signal ends a process at a file-size limit here
}

void keep_running_past_closed_pipe()
{
    // nor at a closed pipe
}

#else

namespace {

// On POSIX the identity is the device and inode numbers from stat.
std::optional<FileIdentity> identity_of(const struct stat& info)
{
    FileIdentity identity;
    identity.device = static_cast<quint64>(info.st_dev);
    identity.file = static_cast<quint64>(info.st_ino);
    return identity;
}

// Opens with O_NONBLOCK where asked, then turns it off again, so reads and writes wait as usual.
int open_file(const QString& path, int flags, bool wait, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        // O_NOCTTY stops a terminal device from becoming the controlling terminal. O_CLOEXEC keeps
        // the descriptor from child programs. The open is retried while a signal interrupts it.
        fd = ::open(name.constData(), flags | O_NOCTTY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is saved at once, so the ENXIO test below sees the open's own error. A write-only,
        // non-blocking open of a FIFO with no reader fails with ENXIO, and gets the extra hint.
        const int error = errno;
        *reason = system_reason(error);
        // a pipe opened without waiting, with nothing reading from it
        if (error == ENXIO && !wait && (flags & O_ACCMODE) == O_WRONLY)
            *reason += QStringLiteral(" (nothing reads from this pipe)");
        return -1;
    }
    if (!wait) {
        // Clears O_NONBLOCK so later reads and writes block as usual. If the flags cannot be read
        // or set, the descriptor is closed and -1 returned.
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            *reason = system_reason(errno);
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

PathState path_state(const QString& path)
{
    PathState state;
    struct stat info;
    // stat follows links. A dangling link therefore gives ENOENT and counts as missing, while a
    // loop (ELOOP) or a non-folder on the way (ENOTDIR) is unreachable.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT) {
            state.kind = PathKind::unreachable;
            state.reason = system_reason(error);
        }
        return state;
    }
    if (S_ISREG(info.st_mode)) {
        state.kind = PathKind::regular;
        state.size = static_cast<qint64>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
        state.kind = PathKind::directory;
        state.reason = system_reason(EISDIR);
    } else {
        state.kind = PathKind::stream;
    }
    return state;
}

std::optional<FileIdentity> file_identity(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identity_of(info);
}

std::optional<FileIdentity> standard_output_identity()
{
    struct stat info;
    // A closed standard output fails fstat and gives nullopt.
    if (::fstat(STDOUT_FILENO, &info) != 0)
        return std::nullopt;
    return identity_of(info);
}

int open_stream_for_writing(const QString& path, bool wait, QString* reason)
{
    return open_file(path, O_WRONLY, wait, reason);
}

int open_for_reading(const QString& path, bool wait, QString* reason)
{
    return open_file(path, O_RDONLY, wait, reason);
}

bool take_owner_of(const QString& path, int fd)
{
    struct stat target;
    struct stat written;
    if (::stat(QFile::encodeName(path).constData(), &target) != 0 || ::fstat(fd, &written) != 0)
        return false;
    // fchown runs only when owner or group differ, so a user replacing their own file needs no
    // special rights. For example, root saving user 1000's file gets a new file owned by 0, and
    // fchown gives it back to 1000.
    if (target.st_uid == written.st_uid && target.st_gid == written.st_gid)
        return true;
    return ::fchown(fd, target.st_uid, target.st_gid) == 0;
}

namespace {

void ignore_signal(int signal_number)
{
    // Sets SIG_IGN with an empty mask and no flags; sigaction's result is not checked. Once the
    // signal is ignored, the write itself fails: EFBIG past the size limit, EPIPE for a closed
    // pipe.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

} // namespace

void keep_running_past_file_size_limit()
{
    ignore_signal(SIGXFSZ);
}

void keep_running_past_closed_pipe()
{
    ignore_signal(SIGPIPE);
}

#endif

} // namespace velmora::platform
