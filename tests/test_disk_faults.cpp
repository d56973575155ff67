// Faults on disk during a save: a missing folder, a folder and a file that cannot be written, a disk that fills
// up part-way. Each refused save answers with its error box, leaves an existing file byte for byte as it was
// (unless it had to be written in place) and leaves the window usable. Also the saves that must not fail: over
// a writable file in a folder that takes no new file, and through a symbolic link. Then every kind of target a
// save can meet (pipes, devices, link loops, folders, a sticky folder, long names, a file-size limit), none of
// them ever replaced, and loads of what never ends or holds more than any set.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <thread>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace velmora;

namespace {

const QByteArray OLD_CONTENT = "the file as it was before the save\n";

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString error_text()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

#ifdef Q_OS_LINUX
// Sets or clears the immutable attribute of a file or folder; gives why it could not, or the empty text.
QString set_immutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return error_text();
    int flags = 0;
    QString error;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = error_text();
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = error_text();
    }
    ::close(fd);
    return error;
}
#endif

} // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void save_into_a_missing_folder();
    void save_a_new_file_into_a_folder_without_write_permission();
    void save_over_a_file_in_a_folder_without_write_permission();
    void refused_text_leaves_a_file_saved_in_place_whole();
    void save_over_a_read_only_file();
    void save_onto_a_full_disk();
    void save_in_place_onto_a_full_disk();
    void save_through_a_symbolic_link_data();
    void save_through_a_symbolic_link();
    void save_to_a_target_data();
    void save_to_a_target();
    void load_refused_after_a_bounded_read_data();
    void load_refused_after_a_bounded_read();

private:
    bool save(const QString& path);
    QString make_unwritable(const QString& path);
    QString make_locked_folder(const QString& name);
    QString mount_small_disk(const QString& options);
    void expect_saved(const QString& target, const QString& written);
    void expect_refused_save(const QString& target, const QString& folder, const QStringList& files);
    void check_still_usable();
    QString device(const QString& name, int minor);

    PlistEditor* editor = nullptr;
    QTemporaryDir* dir = nullptr;
    QStringList console;
    QStringList immutable_paths;
    QStringList mount_points;
};

void TestDiskFaults::init()
{
    dialogs::enable_test_mode();
    set_console_capture(&console);
    dir = new QTemporaryDir();
    QVERIFY(dir->isValid());
    editor = new PlistEditor();
    editor->new_set();
    editor->add_row();
}

void TestDiskFaults::cleanup()
{
    delete editor;
#ifdef Q_OS_LINUX
    for (const QString& path : qAsConst(immutable_paths))
        set_immutable(path, false);
    for (const QString& path : qAsConst(mount_points))
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
#endif
    immutable_paths.clear();
    mount_points.clear();
    // permission bits taken away by a test are given back, so the folder can be removed
    QDirIterator entries(dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    while (entries.hasNext())
        QFile::setPermissions(entries.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete dir;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

bool TestDiskFaults::save(const QString& path)
{
    dialogs::preset_file_name(path);
    editor->save_to_plist();
    return editor->file_name == path;
}

// Takes write access away from `path` in a way that holds for the user running the tests: root ignores
// permission bits, so for root the file or folder is made immutable. Gives why it could not, or the empty text.
QString TestDiskFaults::make_unwritable(const QString& path)
{
#ifdef Q_OS_LINUX
    if (::geteuid() == 0) {
        const QString error = set_immutable(path, true);
        if (error.isEmpty())
            immutable_paths.append(path);
        return error;
    }
#endif
    const QFileDevice::Permissions read_only =
        QFileInfo(path).isDir() ? QFile::ReadOwner | QFile::ExeOwner : QFileDevice::Permissions(QFile::ReadOwner);
    return QFile::setPermissions(path, read_only) ? QString() : QStringLiteral("cannot change permissions");
}

// The save to `target` shows one error box with a reason, no success dialog, and changes neither the window
// nor the files of `folder`, which still holds exactly `files` (OLD_CONTENT in each).
void TestDiskFaults::expect_refused_save(const QString& target, const QString& folder, const QStringList& files)
{
    dialogs::clear_shown();
    const QString title = editor->windowTitle();
    QVERIFY(!save(target));
    const QList<dialogs::Shown>& shown = dialogs::shown();
    QCOMPARE(shown.size(), 2); // the save-file dialog and the box
    QCOMPARE(shown.at(1).kind, QStringLiteral("critical"));
    QCOMPARE(shown.at(1).title, QStringLiteral("Error"));
    const QString prefix = QStringLiteral("Failed to save file: ");
    QVERIFY2(shown.at(1).text.startsWith(prefix) && shown.at(1).text.size() > prefix.size(),
             qPrintable(shown.at(1).text));
    QCOMPARE(editor->windowTitle(), title);
    // no file replaced, no temporary file left behind
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);
    for (const QString& name : files)
        QCOMPARE(read_all(QDir(folder).filePath(name)), OLD_CONTENT);
}

// A save to an ordinary place and "+" still work.
void TestDiskFaults::check_still_usable()
{
    dialogs::clear_shown();
    const QString path = dir->filePath(QStringLiteral("fine.plist"));
    QVERIFY(save(path));
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("dialog"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - fine.plist"));
    QVERIFY(read_all(path).startsWith("<?xml"));
    const int rows = editor->table->rowCount();
    editor->add_row();
    QCOMPARE(editor->table->rowCount(), rows + 1);
}

void TestDiskFaults::save_into_a_missing_folder()
{
    QVERIFY(write_file(dir->filePath(QStringLiteral("existing.plist")), OLD_CONTENT));
    expect_refused_save(dir->filePath(QStringLiteral("missing/set.plist")), dir->path(),
                        {QStringLiteral("existing.plist")});
    check_still_usable();
}

// A folder `name` holding set.plist (OLD_CONTENT, writable) that takes no new file; gives its path, or the
// empty text when the machine cannot set that up (the test is then skipped).
QString TestDiskFaults::make_locked_folder(const QString& name)
{
    const QString folder = dir->filePath(name);
    if (!QDir().mkpath(folder) || !write_file(folder + QStringLiteral("/set.plist"), OLD_CONTENT))
        return QString();
    const QString error = make_unwritable(folder);
    if (!error.isEmpty()) {
        qWarning("cannot take write access away from a folder here: %s", qPrintable(error));
        return QString();
    }
    if (write_file(folder + QStringLiteral("/probe"), "x")) {
        qWarning("a folder without write access still takes new files here");
        return QString();
    }
    return folder;
}

// Mounts a small tmpfs with `options` in the temporary folder; gives its path, or the empty text (and a
// warning) where it cannot (it needs root).
QString TestDiskFaults::mount_small_disk(const QString& options)
{
#ifdef Q_OS_LINUX
    const QString disk = dir->filePath(QStringLiteral("small-disk"));
    QDir().mkpath(disk);
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, options.toLatin1().constData()) != 0) {
        qWarning("cannot mount a tmpfs here (it needs root): %s", qPrintable(error_text()));
        return QString();
    }
    mount_points.append(disk);
    return disk;
#else
    Q_UNUSED(options);
    qWarning("a small disk is mounted for this test on Linux only");
    return QString();
#endif
}

// The save to `target` succeeds with the success dialog and the new title, and `written` (the file itself,
// or a symbolic link's target) holds the saved document.
void TestDiskFaults::expect_saved(const QString& target, const QString& written)
{
    dialogs::clear_shown();
    QVERIFY(save(target));
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("dialog"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - ") + QFileInfo(target).fileName());
    const QByteArray content = read_all(written);
    QVERIFY2(content.startsWith("<?xml") && content.endsWith("</plist>\n"), content.constData());
    QVERIFY(content.contains("<string>" + QFileInfo(target).fileName().toUtf8() + "</string>"));
}

void TestDiskFaults::save_a_new_file_into_a_folder_without_write_permission()
{
    const QString folder = make_locked_folder(QStringLiteral("locked"));
    if (folder.isEmpty())
        QSKIP("no folder without write access here (see the warning)");
    expect_refused_save(folder + QStringLiteral("/new.plist"), folder, {QStringLiteral("set.plist")});
    check_still_usable();
}

void TestDiskFaults::save_over_a_file_in_a_folder_without_write_permission()
{
    const QString folder = make_locked_folder(QStringLiteral("locked"));
    if (folder.isEmpty())
        QSKIP("no folder without write access here (see the warning)");
    // regression: the save needed a temporary file beside the target and failed here
    expect_saved(folder + QStringLiteral("/set.plist"), folder + QStringLiteral("/set.plist"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"set.plist"}));
}

void TestDiskFaults::refused_text_leaves_a_file_saved_in_place_whole()
{
    const QString folder = make_locked_folder(QStringLiteral("locked"));
    if (folder.isEmpty())
        QSKIP("no folder without write access here (see the warning)");
    editor->table->item(0, 1)->setText(QStringLiteral("a\u0001b"));
    expect_refused_save(folder + QStringLiteral("/set.plist"), folder, {QStringLiteral("set.plist")});
}

void TestDiskFaults::save_over_a_read_only_file()
{
    const QString target = dir->filePath(QStringLiteral("read-only.plist"));
    QVERIFY(write_file(target, OLD_CONTENT));
    const QString error = make_unwritable(target);
    if (!error.isEmpty())
        QSKIP(qPrintable(QStringLiteral("cannot make a file read-only here: ") + error));
    if (QFile(target).open(QIODevice::WriteOnly | QIODevice::Append))
        QSKIP("a read-only file can still be opened for writing here");
    expect_refused_save(target, dir->path(), {QStringLiteral("read-only.plist")});
    check_still_usable();
}

void TestDiskFaults::save_onto_a_full_disk()
{
#ifdef Q_OS_LINUX
    const QString disk = mount_small_disk(QStringLiteral("size=64k"));
    if (disk.isEmpty())
        QSKIP("cannot mount a 64 KB tmpfs here (see the warning)");
    QVERIFY(write_file(disk + QStringLiteral("/set.plist"), OLD_CONTENT));
    // about 300 KB of XML: the disk fills up part-way through the text
    while (editor->table->rowCount() < 128)
        editor->add_row();
    for (int row = 0; row < editor->table->rowCount(); ++row)
        editor->table->item(row, 1)->setText(QString(2000, QLatin1Char('n')));
    expect_refused_save(disk + QStringLiteral("/set.plist"), disk, {QStringLiteral("set.plist")});
    // regression: the first, short write of a filling disk was taken for the fault, whose reason read
    // "Unknown error"
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(dialogs::shown().last().text.endsWith(full), qPrintable(dialogs::shown().last().text));
    dialogs::preset_answer(QMessageBox::Yes);
    editor->new_set();
    check_still_usable();
#else
    QSKIP("a small disk is mounted for this test on Linux only");
#endif
}

void TestDiskFaults::save_in_place_onto_a_full_disk()
{
    // one inode for the root folder and one for the file: no temporary file can be made beside it
    const QString disk = mount_small_disk(QStringLiteral("size=64k,nr_inodes=2"));
    if (disk.isEmpty())
        QSKIP("cannot mount a 64 KB tmpfs here (see the warning)");
    const QString target = disk + QStringLiteral("/set.plist");
    QVERIFY(write_file(target, OLD_CONTENT));
    if (write_file(disk + QStringLiteral("/probe"), "x"))
        QSKIP("the small disk still takes a second file here");
    // about 300 KB of XML: the disk fills up part-way through the text written in place
    while (editor->table->rowCount() < 128)
        editor->add_row();
    for (int row = 0; row < editor->table->rowCount(); ++row)
        editor->table->item(row, 1)->setText(QString(2000, QLatin1Char('n')));
    dialogs::clear_shown();
    QVERIFY(!save(target));
    QCOMPARE(dialogs::shown().size(), 2);
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(dialogs::shown().at(1).text == QStringLiteral("Failed to save file: ") + full,
             qPrintable(dialogs::shown().at(1).text));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    // written in place: the file holds the start of the text, up to the fault
    QVERIFY(read_all(target).startsWith("<?xml"));
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({"set.plist"}));
}

void TestDiskFaults::save_through_a_symbolic_link_data()
{
    QTest::addColumn<bool>("locked"); // the target's folder takes no new file
    QTest::newRow("target in a writable folder") << false;
    QTest::newRow("target in a folder without write permission") << true;
}

// The link stays a link, pointing where it did, and its target gets the document.
void TestDiskFaults::save_through_a_symbolic_link()
{
    QFETCH(bool, locked);
    QString folder = dir->filePath(QStringLiteral("real"));
    if (locked) {
        folder = make_locked_folder(QStringLiteral("real"));
        if (folder.isEmpty())
            QSKIP("no folder without write access here (see the warning)");
    } else {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write_file(folder + QStringLiteral("/set.plist"), OLD_CONTENT));
    }
    const QString target = folder + QStringLiteral("/set.plist");
    const QString link = dir->filePath(QStringLiteral("link.plist"));
    QVERIFY(QFile::link(target, link));
    expect_saved(link, target);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"set.plist"}));
}

#ifdef Q_OS_LINUX
namespace {

// An ordinary user that owns nothing here, and the user owning the file in the sticky folder.
constexpr uid_t OTHER_USER = 65533;
constexpr uid_t FILE_OWNER = 65534;

struct stat stat_of(const QString& path, bool follow = true)
{
    struct stat info;
    std::memset(&info, 0, sizeof info);
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        info.st_mode = 0;
    return info;
}

// Runs the test's own process as another user, or under a lower file-size limit, until it goes out of scope.
class AsOtherUser {
public:
    AsOtherUser() { active = ::setegid(OTHER_USER) == 0 && ::seteuid(OTHER_USER) == 0; }
    ~AsOtherUser()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("cannot become root again");
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;
    bool active = false;
};

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit lower = saved;
        lower.rlim_cur = bytes;
        active = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active = false;

private:
    struct rlimit saved;
};

} // namespace
#endif

// A device node of the memory driver (3 /dev/null, 7 /dev/full). Root makes its own in the temporary folder,
// so a fault of the save could only replace that one, never the machine's; an ordinary user, who cannot
// replace anything in /dev, gets the machine's. Empty (with a warning) when it cannot be made.
QString TestDiskFaults::device(const QString& name, int minor)
{
#ifdef Q_OS_LINUX
    if (::geteuid() != 0)
        return QStringLiteral("/dev/") + name;
    const QString path = dir->filePath(name);
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(minor))) != 0) {
        qWarning("cannot make a device node here: %s", qPrintable(error_text()));
        return QString();
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        qWarning("cannot open a device node made here: %s", qPrintable(probe.errorString()));
        return QString();
    }
    return path;
#else
    Q_UNUSED(name);
    Q_UNUSED(minor);
    return QString();
#endif
}

void TestDiskFaults::save_to_a_target_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error"); // the system's error in the box; 0 when the save succeeds
    QTest::newRow("FIFO with a reader") << "fifo" << 0;
    QTest::newRow("FIFO that nothing reads: refused at once") << "lonely fifo" << ENXIO;
    QTest::newRow("FIFO whose reader goes away part-way") << "leaving fifo" << EPIPE;
    QTest::newRow("null device") << "null" << 0;
    QTest::newRow("full device") << "full" << ENOSPC;
    QTest::newRow("loop of symbolic links") << "loop" << ELOOP;
    QTest::newRow("dangling symbolic link") << "dangling" << 0;
    QTest::newRow("folder") << "folder" << EISDIR;
    QTest::newRow("file of another user in a sticky folder") << "sticky" << 0;
    QTest::newRow("writable file of another user, saved by an ordinary user") << "shared" << 0;
    QTest::newRow("file of another user, saved by root") << "root over user" << 0;
    QTest::newRow("new file whose name leaves no room for a temporary one") << "long new" << 0;
    QTest::newRow("existing file whose name leaves no room for a temporary one") << "long existing" << 0;
    QTest::newRow("file-size limit below the document") << "size limit" << EFBIG;
    QTest::newRow("file-size limit, written in place") << "size limit in place" << EFBIG;
}

// The document goes into the target, or the save is refused with the system's reason in its box; whatever
// was at the path keeps its kind and, but for a new or replaced regular file, its identity.
void TestDiskFaults::save_to_a_target()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, target);
    QFETCH(int, error);
    // a document larger than the file-size limit below
    while (editor->table->rowCount() < 8)
        editor->add_row();
    QString path;
    int reader = -1;
    bool as_other_user = false;
    rlim_t size_limit = 0;
    if (target.endsWith(QLatin1String("fifo"))) {
        path = dir->filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // the reading end is open before the save; the document fits the pipe's buffer
        if (target != QLatin1String("lonely fifo")) {
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(reader >= 0);
        }
        if (target == QLatin1String("leaving fifo")) {
            // about 200 KB, far more than the pipe holds, so the save is still writing when the reader leaves
            while (editor->table->rowCount() < 100)
                editor->add_row();
            for (int row = 0; row < editor->table->rowCount(); ++row)
                editor->table->item(row, 1)->setText(QString(2000, QLatin1Char('n')));
        }
    } else if (target == QLatin1String("null") || target == QLatin1String("full")) {
        path = device(target, target == QLatin1String("null") ? 3 : 7);
        if (path.isEmpty())
            QSKIP("no device node to write to here (see the warning)");
    } else if (target == QLatin1String("loop")) {
        path = dir->filePath(QStringLiteral("loop-a"));
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("loop-b")), path));
        QVERIFY(QFile::link(path, dir->filePath(QStringLiteral("loop-b"))));
    } else if (target == QLatin1String("dangling")) {
        path = dir->filePath(QStringLiteral("link.plist"));
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("real.plist")), path));
    } else if (target == QLatin1String("folder")) {
        path = dir->filePath(QStringLiteral("folder.plist"));
        QVERIFY(QDir().mkpath(path));
    } else if (target == QLatin1String("sticky") || target == QLatin1String("shared") ||
               target == QLatin1String("root over user")) {
        if (::geteuid() != 0)
            QSKIP("a file of another user is set up by root only");
        // the other user reaches the folder through the temporary one
        QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
        const QString folder_of_file = dir->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder_of_file));
        if (target != QLatin1String("root over user"))
            QCOMPARE(::chmod(QFile::encodeName(folder_of_file).constData(),
                             target == QLatin1String("sticky") ? 01777 : 0777),
                     0);
        path = folder_of_file + QStringLiteral("/set.plist");
        QVERIFY(write_file(path, OLD_CONTENT));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), target == QLatin1String("root over user") ? 0640 : 0666),
                 0);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), FILE_OWNER, FILE_OWNER), 0);
        as_other_user = target != QLatin1String("root over user");
    } else if (target.startsWith(QLatin1String("long"))) {
        // 250 characters: the temporary name (7 more) is beyond the 255 a file system takes
        path = dir->filePath(QString(244, QLatin1Char('n')) + QStringLiteral(".plist"));
        if (target == QLatin1String("long existing"))
            QVERIFY(write_file(path, OLD_CONTENT));
    } else if (target == QLatin1String("size limit")) {
        path = dir->filePath(QStringLiteral("set.plist"));
        QVERIFY(write_file(path, OLD_CONTENT));
        size_limit = 2048;
    } else if (target == QLatin1String("size limit in place")) {
        const QString folder = make_locked_folder(QStringLiteral("locked"));
        if (folder.isEmpty())
            QSKIP("no folder without write access here (see the warning)");
        path = folder + QStringLiteral("/set.plist");
        size_limit = 2048;
    }
    const struct stat before = stat_of(path);
    const struct stat link_before = stat_of(path, false);

    dialogs::clear_shown();
    bool saved = false;
    std::thread leaving_reader;
    if (target == QLatin1String("leaving fifo")) {
        // reads one block once the save has begun, then goes away (before the save opens the pipe, a read
        // finds no writer and gives 0 at once)
        QCOMPARE(::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
        leaving_reader = std::thread([fd = reader] {
            char block[4096];
            for (int tries = 0; tries < 10000 && ::read(fd, block, sizeof block) <= 0; ++tries)
                ::usleep(1000);
            ::close(fd);
        });
        reader = -1;
    }
    if (as_other_user) {
        AsOtherUser other;
        QVERIFY(other.active);
        saved = save(path);
    } else if (size_limit != 0) {
        // regression: the write beyond the limit ended the process with SIGXFSZ
        FileSizeLimit limit(size_limit);
        QVERIFY(limit.active);
        saved = save(path);
    } else {
        // regression (a reader going away): SIGPIPE ended the window
        saved = save(path);
    }
    if (leaving_reader.joinable())
        leaving_reader.join();
    QByteArray received;
    if (reader >= 0) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<int>(got));
        ::close(reader);
    }

    const QList<dialogs::Shown>& shown = dialogs::shown();
    QCOMPARE(shown.size(), 2); // the save-file dialog, then the success dialog or the box
    if (error == 0) {
        QVERIFY2(saved, qPrintable(shown.last().text));
        QCOMPARE(shown.last().kind, QStringLiteral("dialog"));
    } else {
        QVERIFY(!saved);
        QCOMPARE(shown.last().kind, QStringLiteral("critical"));
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        QVERIFY2(shown.last().text.startsWith(QStringLiteral("Failed to save file: ") + reason),
                 qPrintable(shown.last().text));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    }
    // never replaced
    const struct stat after = stat_of(path);
    const struct stat link_after = stat_of(path, false);
    if (link_before.st_mode != 0)
        QCOMPARE(link_after.st_mode & S_IFMT, link_before.st_mode & S_IFMT);
    if (target != QLatin1String("dangling") && target != QLatin1String("long new") &&
        target != QLatin1String("root over user")) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    }
    if (target == QLatin1String("fifo")) {
        QVERIFY2(received.startsWith("<?xml") && received.endsWith("</plist>\n"), received.constData());
    } else if (target == QLatin1String("dangling")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(read_all(dir->filePath(QStringLiteral("real.plist"))).startsWith("<?xml"));
    } else if (target == QLatin1String("sticky") || target == QLatin1String("shared") ||
               target == QLatin1String("root over user")) {
        // regression (root): the replacing file was root's, and the user could no longer read their set
        QVERIFY(read_all(path).endsWith("</plist>\n"));
        QCOMPARE(after.st_uid, FILE_OWNER);
        QCOMPARE(after.st_gid, FILE_OWNER);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("set.plist")});
    } else if (target.startsWith(QLatin1String("long"))) {
        QVERIFY(read_all(path).endsWith("</plist>\n"));
    } else if (target == QLatin1String("size limit")) {
        // through a temporary file: the old file is whole
        QCOMPARE(read_all(path), OLD_CONTENT);
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir(path).isEmpty());
    }
    // no temporary file left behind
    QDirIterator entries(dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString name = entries.next();
        QVERIFY2(!QFileInfo(name).fileName().contains(QLatin1String(".plist.")), qPrintable(name));
    }
    check_still_usable();
#else
    QSKIP("the targets are set up on Linux only");
#endif
}

void TestDiskFaults::load_refused_after_a_bounded_read_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("box");
    const QString larger = QStringLiteral("Unexpected error: The file is larger than 256 MB");
    QTest::newRow("/dev/zero") << "/dev/zero" << larger;
    QTest::newRow("sparse file larger than any set") << "sparse" << larger;
    QTest::newRow("FIFO that nothing writes to") << "fifo"
                                                 << "Failed to load file: The file is empty";
}

// regression: a device that never ends was read until the memory ran out, and a FIFO held the window
void TestDiskFaults::load_refused_after_a_bounded_read()
{
    QFETCH(QString, source);
    QFETCH(QString, box);
    QString path = source;
    if (source == QLatin1String("sparse")) {
        path = dir->filePath(QStringLiteral("huge.plist"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(300) * 1024 * 1024));
    } else if (source == QLatin1String("fifo")) {
#ifdef Q_OS_LINUX
        path = dir->filePath(QStringLiteral("fifo.plist"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#else
        QSKIP("a FIFO is made on Linux only");
#endif
    }
    const int rows = editor->table->rowCount();
    dialogs::clear_shown();
    dialogs::preset_file_name(path);
    editor->load_from_plist();
    QCOMPARE(dialogs::shown().size(), 2);
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("critical"));
    QVERIFY2(dialogs::shown().last().text.startsWith(box), qPrintable(dialogs::shown().last().text));
    QCOMPARE(editor->table->rowCount(), rows);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    check_still_usable();
}

QTEST_MAIN(TestDiskFaults)
#include "test_disk_faults.moc"
