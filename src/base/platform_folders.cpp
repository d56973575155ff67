// Folders and files by their native names: POSIX calls here, Qt's on Windows (where names are UTF-16).
#include "platform_folders.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

bool read_folder(const QByteArray& path, std::vector<FolderEntry>* entries, QString* reason)
{
    const QDir dir(QFile::decodeName(path));
    if (!dir.exists() || !dir.isReadable()) {
        *reason = QStringLiteral("cannot open the folder");
        return false;
    }
    // Hidden and System are added so no entry is skipped; only "." and ".." are dropped.
    const QFileInfoList found =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : found) {
        // isDir follows links. exists() is false for a link to nothing, which makes it dangling.
        const EntryKind kind = info.isDir() ? EntryKind::folder : info.exists() ? EntryKind::file : EntryKind::dangling;
        entries->push_back(FolderEntry{QFile::encodeName(info.fileName()), kind});
    }
    return true;
}

EntryKind kind_of(const QByteArray& path)
{
    const QFileInfo info(QFile::decodeName(path));
    return info.isDir() ? EntryKind::folder : info.exists() ? EntryKind::file : EntryKind::dangling;
}

QByteArray identity_of(const QByteArray& path)
{
    // The canonical path is case-folded, so spellings that differ only in case or go through links
    // give the same bytes. A path that does not exist has an empty canonical path, which gives the
    // empty identity.
    const QString canonical = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
    return canonical.toCaseFolded().toUtf8();
}

std::optional<QByteArray> read_native_file(const QByteArray& path, qint64 limit, QString* reason)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    // Asks for one byte more than the limit, so an oversize file shows up as too long. With limit
    // 10, an 11-byte result is refused.
    QByteArray content = file.read(limit + 1);
    if (content.size() > limit) {
        *reason = QStringLiteral("the file is larger than any articulation set");
        return std::nullopt;
    }
    return content;
}

bool write_native_file(const QByteArray& path, const QByteArray& bytes, QString* reason)
{
    // names are UTF-16 here: Qt spells every one
    QSaveFile file(QFile::decodeName(path));
    // Stops at the first failing step. A QSaveFile that is never committed drops its temporary
    // file, so the target stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

#else

bool read_folder(const QByteArray& path, std::vector<FolderEntry>* entries, QString* reason)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // fstatat relative to the open folder: no path is resolved again from the root
        struct stat info;
        EntryKind kind = EntryKind::file;
        // fstatat with flags 0 follows links. An entry it cannot stat (a link to nothing, or an
        // entry removed meanwhile) is dangling. Anything that is not a folder counts as a file.
        if (::fstatat(fd, entry->d_name, &info, 0) != 0)
            kind = EntryKind::dangling;
        else if (S_ISDIR(info.st_mode))
            kind = EntryKind::folder;
        entries->push_back(FolderEntry{name, kind});
    }
    ::closedir(dir);
    return true;
}

EntryKind kind_of(const QByteArray& path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return EntryKind::dangling;
    return S_ISDIR(info.st_mode) ? EntryKind::folder : EntryKind::file;
}

QByteArray identity_of(const QByteArray& path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return QByteArray();
    // The identity is decimal device and inode joined by a colon; device 2049 and inode 131 give
    // "2049:131".
    return QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
           QByteArray::number(static_cast<qulonglong>(info.st_ino));
}

std::optional<QByteArray> read_native_file(const QByteArray& path, qint64 limit, QString* reason)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    QFile file;
    // QFile did not take the descriptor, so it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return std::nullopt;
    }
    // Reads limit + 1 bytes for the same oversize test. A read error is checked before the size.
    QByteArray content = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return std::nullopt;
    }
    if (content.size() > limit) {
        *reason = QStringLiteral("the file is larger than any articulation set");
        return std::nullopt;
    }
    return content;
}

namespace {

bool write_all(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A write interrupted by a signal is retried. A zero or negative count ends with false and
        // leaves errno for errno_reason.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString errno_reason()
{
    // Falls back to EIO when errno is 0, as after a write that took nothing, so there is always a
    // reason.
    return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
}

// Writes into what is already there, without replacing it.
bool write_in_place(const QByteArray& path, const QByteArray& bytes, int flags, QString* reason)
{
    // The caller picks the flags: O_TRUNC for a link's target, 0 for a pipe or device, O_CREAT |
    // O_TRUNC when no temporary file could be made.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) {
        *reason = errno_reason();
        return false;
    }
    const bool written = write_all(fd, bytes);
    *reason = written ? QString() : errno_reason();
    return ::close(fd) == 0 && written;
}

} // namespace

bool write_native_file(const QByteArray& path, const QByteArray& bytes, QString* reason)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link is seen as itself. It is then truncated and
    // written through, which leaves the link in place with new content in its target.
    const bool exists = ::lstat(path.constData(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode))
        return write_in_place(path, bytes, O_TRUNC, reason);
    if (exists && S_ISDIR(info.st_mode)) {
        *reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    if (exists && !S_ISREG(info.st_mode))
        return write_in_place(path, bytes, 0, reason);
    // mkstemp swaps the six X's for a unique suffix and creates the file beside the target;
    // "set.xml" becomes "set.xml.XXXXXX" first. If it fails, the target is written in place.
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return write_in_place(path, bytes, O_CREAT | O_TRUNC, reason);
    // An existing file's permission bits, including setuid, setgid and sticky (mask 07777), are
    // copied onto the temporary file before it replaces the target.
    bool written = write_all(fd, bytes) && (!exists || ::fchmod(fd, info.st_mode & 07777) == 0);
    *reason = written ? QString() : errno_reason();
    written = ::close(fd) == 0 && written;
    // rename puts the complete temporary file in the target's place in one step.
    if (written && ::rename(temporary.constData(), path.constData()) == 0)
        return true;
    // The first failure's reason is kept; only an empty one takes rename's errno. The temporary
    // file is then removed.
    if (reason->isEmpty())
        *reason = errno_reason();
    ::unlink(temporary.constData());
    return false;
}

#endif

} // namespace velmora::platform
