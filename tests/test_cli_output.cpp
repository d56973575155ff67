// velmora-cli's output and input as a process meets them: -o onto every kind of target (pipes, devices, links,
// folders, a sticky folder, long names, a file-size limit), standard output onto a full device and a closed
// pipe, an output that names its own input, and inputs larger than any set.
#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

const QString SMALL_SET = QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist");
const QByteArray OLD_CONTENT = "the file as it was before the run\n";
// an ordinary user that owns nothing here, and the user owning the file in the sticky folder
constexpr int OTHER_USER = 65533;
constexpr int FILE_OWNER = 65534;

struct Run {
    int status = -1; // the exit status, or -1 when the process did not exit normally
    QByteArray out;
    QByteArray err;
};

// Runs velmora-cli with `arguments`, after `prefix` (a program that runs it under another user or limit).
// Standard output goes to `stdout_file` when given (appended to with `append`).
Run run_cli(const QStringList& arguments, const QStringList& prefix = {}, const QString& stdout_file = {},
            bool append = false)
{
    QProcess process;
    if (!stdout_file.isEmpty())
        process.setStandardOutputFile(stdout_file, append ? QIODevice::Append : QIODevice::Truncate);
    if (prefix.isEmpty())
        process.start(QStringLiteral(VELMORA_CLI), arguments);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(VELMORA_CLI)} + arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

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

QString reason_of(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool is_document(const QByteArray& content)
{
    return content.startsWith("<?xml") && content.endsWith("</plist>\n");
}

bool running_as_root()
{
#ifdef Q_OS_LINUX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// The program that runs velmora-cli as another user, when that user can run it and read `input` here (a
// build tree in a private folder cannot be reached); empty otherwise.
QStringList as_other_user(const QString& input)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return {};
    const QStringList prefix{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(OTHER_USER),
                             QStringLiteral("--regid=%1").arg(OTHER_USER), QStringLiteral("--clear-groups"),
                             QStringLiteral("--")};
    QProcess probe;
    probe.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                            QStringLiteral("test -x \"$0\" && test -r \"$1\""),
                                                            QStringLiteral(VELMORA_CLI), input});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return prefix;
}

#ifdef Q_OS_LINUX
struct stat stat_of(const QString& path, bool follow = true)
{
    struct stat info;
    std::memset(&info, 0, sizeof info);
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        info.st_mode = 0;
    return info;
}
#endif

} // namespace

class TestCliOutput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void output_target_data();
    void output_target();
    void standard_output_onto_a_full_device_data();
    void standard_output_onto_a_full_device();
    void standard_output_onto_a_closed_pipe_data();
    void standard_output_onto_a_closed_pipe();
    void output_naming_its_input_data();
    void output_naming_its_input();
    void input_beyond_any_set_data();
    void input_beyond_any_set();
    void messages_escape_control_characters_data();
    void messages_escape_control_characters();
    void input_named_in_bytes_that_are_not_utf8_data();
    void input_named_in_bytes_that_are_not_utf8();
    void output_named_in_bytes_that_are_not_utf8_data();
    void output_named_in_bytes_that_are_not_utf8();
    void output_option_faults_data();
    void output_option_faults();
    void png_renderer_that_writes_nothing_keeps_the_old_file();

private:
    QString device(const QString& name, int minor);

    QTemporaryDir* dir = nullptr;
    QString input;
};

void TestCliOutput::init()
{
    dir = new QTemporaryDir();
    QVERIFY(dir->isValid());
    // the runs as an ordinary user reach the folder and read the input
    QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                   QFile::ExeGroup));
    input = dir->filePath(QStringLiteral("in.plist"));
    QVERIFY(QFile::copy(SMALL_SET, input));
}

void TestCliOutput::cleanup()
{
    delete dir;
    dir = nullptr;
}

// A device node of the memory driver (3 /dev/null, 7 /dev/full) for the test. Root makes its own in the
// temporary folder, so that a fault of the program could only replace that one, never the machine's; an
// ordinary user, who cannot replace anything in /dev, gets the machine's. Empty when it cannot be made.
QString TestCliOutput::device(const QString& name, int minor)
{
#ifdef Q_OS_LINUX
    if (!running_as_root())
        return QStringLiteral("/dev/") + name;
    const QString path = dir->filePath(name);
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(minor))) != 0) {
        qWarning("cannot make a device node here: %s", std::strerror(errno));
        return QString();
    }
    // a node on a file system that refuses devices cannot be opened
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

void TestCliOutput::output_target_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error"); // the system's error the run fails with; 0 when the output is written
    QTest::newRow("FIFO with a reader") << "fifo" << 0;
    QTest::newRow("null device") << "null" << 0;
    QTest::newRow("full device") << "full" << ENOSPC;
    QTest::newRow("standard output by name") << "stdout" << 0;
    QTest::newRow("loop of symbolic links") << "loop" << ELOOP;
    QTest::newRow("dangling symbolic link") << "dangling" << 0;
    QTest::newRow("symbolic link to a regular file") << "link" << 0;
    QTest::newRow("folder") << "folder" << EISDIR;
    QTest::newRow("file of another user in a sticky folder") << "sticky" << 0;
    QTest::newRow("writable file of another user, written by an ordinary user") << "shared" << 0;
    QTest::newRow("file of another user, written by root") << "root over user" << 0;
    QTest::newRow("new file whose name leaves no room for a temporary one") << "long new" << 0;
    QTest::newRow("existing file whose name leaves no room for a temporary one") << "long existing" << 0;
    QTest::newRow("file-size limit below the output") << "size limit" << EFBIG;
    QTest::newRow("the machine's /dev/null as an ordinary user") << "user null" << 0;
}

// The output is written into the target or refused with the system's reason; the target keeps its kind.
void TestCliOutput::output_target()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, target);
    QFETCH(int, error);
    QString path;
    QStringList prefix;
    int reader = -1;
    const QString folder = dir->path();
    if (target == QLatin1String("fifo")) {
        path = dir->filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // the reading end is open before the run, so its open does not wait; the set fits the pipe's buffer
        reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    } else if (target == QLatin1String("null") || target == QLatin1String("full")) {
        path = device(target, target == QLatin1String("null") ? 3 : 7);
        if (path.isEmpty())
            QSKIP("no device node to write to here (see the warning)");
    } else if (target == QLatin1String("stdout")) {
        path = QStringLiteral("/dev/stdout");
    } else if (target == QLatin1String("loop")) {
        path = dir->filePath(QStringLiteral("loop-a"));
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("loop-b")), path));
        QVERIFY(QFile::link(path, dir->filePath(QStringLiteral("loop-b"))));
    } else if (target == QLatin1String("dangling") || target == QLatin1String("link")) {
        path = dir->filePath(QStringLiteral("link.plist"));
        if (target == QLatin1String("link"))
            QVERIFY(write_file(dir->filePath(QStringLiteral("real.plist")), OLD_CONTENT));
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("real.plist")), path));
    } else if (target == QLatin1String("folder")) {
        path = dir->filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(path));
    } else if (target == QLatin1String("sticky") || target == QLatin1String("shared") ||
               target == QLatin1String("root over user")) {
        if (!running_as_root())
            QSKIP("a file of another user is set up by root only");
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
        if (target != QLatin1String("root over user")) {
            prefix = as_other_user(input);
            if (prefix.isEmpty())
                QSKIP("velmora-cli cannot be run as another user here (setpriv missing, or the build is private)");
        }
    } else if (target.startsWith(QLatin1String("long"))) {
        // 250 characters: the temporary name (7 more) is beyond the 255 a file system takes
        path = dir->filePath(QString(244, QLatin1Char('n')) + QStringLiteral(".plist"));
        if (target == QLatin1String("long existing"))
            QVERIFY(write_file(path, OLD_CONTENT));
    } else if (target == QLatin1String("size limit")) {
        path = dir->filePath(QStringLiteral("limited.plist"));
        QVERIFY(write_file(path, OLD_CONTENT));
        if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
            QSKIP("no prlimit here to set a file-size limit");
        prefix = QStringList{QStringLiteral("prlimit"), QStringLiteral("--fsize=256"), QStringLiteral("--")};
    } else if (target == QLatin1String("user null")) {
        path = QStringLiteral("/dev/null");
        if (running_as_root()) {
            prefix = as_other_user(input);
            if (prefix.isEmpty())
                QSKIP("velmora-cli cannot be run as another user here (setpriv missing, or the build is private)");
        }
    }
    const struct stat before = stat_of(path);
    const struct stat link_before = stat_of(path, false);

    // convert writes the maps of a file into a folder it is given, so a folder is tried with export
    const QString command = target == QLatin1String("folder") ? QStringLiteral("export") : QStringLiteral("convert");
    const Run run = run_cli({command, input, QStringLiteral("-o"), path}, prefix);
    QByteArray received;
    if (reader >= 0) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<int>(got));
        ::close(reader);
    }

    if (error == 0) {
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    } else {
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(reason_of(error).toLocal8Bit()), run.err.constData());
    }
    // never replaced: the same file (or the same link) of the same kind is still there; only a regular file
    // that a complete temporary one replaced, or a new one, is another file
    const struct stat after = stat_of(path);
    const struct stat link_after = stat_of(path, false);
    if (link_before.st_mode != 0)
        QCOMPARE(link_after.st_mode & S_IFMT, link_before.st_mode & S_IFMT);
    if (target != QLatin1String("dangling") && target != QLatin1String("link") && target != QLatin1String("long new") &&
        target != QLatin1String("root over user")) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    }
    if (target == QLatin1String("fifo")) {
        QVERIFY2(is_document(received), received.constData());
    } else if (target == QLatin1String("stdout")) {
        QVERIFY2(is_document(run.out), run.out.constData());
    } else if (target == QLatin1String("dangling") || target == QLatin1String("link")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(is_document(read_all(dir->filePath(QStringLiteral("real.plist")))));
    } else if (target == QLatin1String("sticky") || target == QLatin1String("shared") ||
               target == QLatin1String("root over user")) {
        // regression (root): the replacing file was root's, and the user could no longer read their set
        QVERIFY(is_document(read_all(path)));
        QCOMPARE(static_cast<int>(after.st_uid), FILE_OWNER);
        QCOMPARE(static_cast<int>(after.st_gid), FILE_OWNER);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("set.plist")});
    } else if (target.startsWith(QLatin1String("long"))) {
        QVERIFY(is_document(read_all(path)));
    } else if (target == QLatin1String("size limit")) {
        // written through a temporary file: the old file is whole and no temporary file is left
        QCOMPARE(read_all(path), OLD_CONTENT);
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir(path).isEmpty());
    }
    // no temporary file left behind
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString name = entries.next();
        QVERIFY2(!QFileInfo(name).fileName().contains(QLatin1String(".plist.")), qPrintable(name));
    }
#else
    QSKIP("the targets are set up on Linux only");
#endif
}

void TestCliOutput::standard_output_onto_a_full_device_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("check, text report") << QStringList{"check", "@in"};
    QTest::newRow("check, JSON report") << QStringList{"check", "--format", "json", "@in"};
    QTest::newRow("convert") << QStringList{"convert", "@in"};
    QTest::newRow("export") << QStringList{"export", "@in", "--format", "json"};
    QTest::newRow("keymap") << QStringList{"keymap", "@in"};
    QTest::newRow("help") << QStringList{"--help"};
}

// regression: the report went into a full device and the run still ended with 0
void TestCliOutput::standard_output_onto_a_full_device()
{
    QFETCH(QStringList, arguments);
    const QString full = device(QStringLiteral("full"), 7);
    if (full.isEmpty())
        QSKIP("no full device here (see the warning)");
    arguments.replaceInStrings(QStringLiteral("@in"), input);
    const Run run = run_cli(arguments, {}, full, true);
    QCOMPARE(run.status, 2);
    // one message with the reason
    QVERIFY2(run.err.endsWith(": " + reason_of(ENOSPC).toLocal8Bit() + "\n"), run.err.constData());
    // (export says first what the table cannot hold, the set's name)
    QCOMPARE(run.err.count("velmora-cli: ") - run.err.count(": warning: "), 1);
}

void TestCliOutput::standard_output_onto_a_closed_pipe_data()
{
    QTest::addColumn<bool>("ignore_sigpipe");
    QTest::newRow("SIGPIPE ignored: the write fails") << true;
    QTest::newRow("SIGPIPE as it comes: the signal ends the run") << false;
}

// A pipe whose reader is gone never ends in success: the broken-pipe signal, or a message and status 2.
void TestCliOutput::standard_output_onto_a_closed_pipe()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, ignore_sigpipe);
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const QString err_path = dir->filePath(QStringLiteral("stderr.txt"));
    const QByteArray err_name = QFile::encodeName(err_path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    struct sigaction ignore;
    struct sigaction previous;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    if (ignore_sigpipe) {
        // an ignored signal stays ignored in the child
        ::sigaction(SIGPIPE, &ignore, &previous);
    } else {
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    const QByteArray program = VELMORA_CLI;
    const QByteArray input_name = QFile::encodeName(input);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("check"),
                    const_cast<char*>(input_name.constData()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.constData(), &actions, &attributes, argv, environ);
    if (ignore_sigpipe)
        ::sigaction(SIGPIPE, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    QCOMPARE(spawned, 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    const QByteArray err = read_all(err_path);
    if (ignore_sigpipe) {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 2);
        QVERIFY2(err.contains("standard output: " + reason_of(EPIPE).toLocal8Bit()), err.constData());
    } else {
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGPIPE);
    }
#else
    QSKIP("the closed pipe is set up on Linux only");
#endif
}

void TestCliOutput::output_naming_its_input_data()
{
    QTest::addColumn<QStringList>("arguments"); // @in the input, @out the output named for it
    QTest::addColumn<QString>("out");           // how the output names the input
    QTest::addColumn<bool>("append");           // standard output appends to `out` instead
    const QStringList convert{"convert", "@in", "-o", "@out"};
    QTest::newRow("convert, the same path") << convert << "in.plist" << false;
    QTest::newRow("convert, another spelling") << convert << "./sub/../in.plist" << false;
    QTest::newRow("convert, through a symbolic link") << convert << "link.plist" << false;
    QTest::newRow("convert --as-saved") << QStringList{"convert", "@in", "--as-saved", "-o", "@out"} << "in.plist"
                                        << false;
    QTest::newRow("export") << QStringList{"export", "@in", "--format", "csv", "-o", "@out"} << "in.plist" << false;
    QTest::newRow("keymap") << QStringList{"keymap", "@in", "--format", "svg", "-o", "@out"} << "in.plist" << false;
    QTest::newRow("convert, standard output appended to the input")
        << QStringList{"convert", "@in"} << "in.plist" << true;
}

// Refused before anything is written: the input stays byte for byte as it was.
void TestCliOutput::output_naming_its_input()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(bool, append);
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("sub"))));
    QVERIFY(QFile::link(input, dir->filePath(QStringLiteral("link.plist"))));
    const QByteArray original = read_all(input);
    const QString out_path = QDir(dir->path()).filePath(out);
    arguments.replaceInStrings(QStringLiteral("@in"), input);
    arguments.replaceInStrings(QStringLiteral("@out"), out_path);
    const Run run = run_cli(arguments, {}, append ? out_path : QString(), append);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("is the input file"), run.err.constData());
    QCOMPARE(read_all(input), original);
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("link.plist"))).isSymLink());
}

void TestCliOutput::input_beyond_any_set_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("source");
    QTest::newRow("check /dev/zero") << "check"
                                     << "/dev/zero";
    QTest::newRow("convert /dev/zero") << "convert"
                                       << "/dev/zero";
    QTest::newRow("check a sparse file larger than the cap") << "check"
                                                             << "sparse";
}

// regression: a device that never ends was read until the memory ran out
void TestCliOutput::input_beyond_any_set()
{
    QFETCH(QString, command);
    QFETCH(QString, source);
    QString path = source;
    if (source == QLatin1String("sparse")) {
        path = dir->filePath(QStringLiteral("huge.plist"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(300) * 1024 * 1024));
    }
    const Run run = run_cli({command, path});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(QFile::encodeName(path) + ": The file is larger than 256 MB"), run.err.constData());
}

void TestCliOutput::messages_escape_control_characters_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("convert") << "convert";
    QTest::newRow("export") << "export";
    QTest::newRow("keymap") << "keymap";
}

// regression: a path holding ESC or a line break reached the terminal raw in every command but check, so a
// name could clear the screen or forge a line of a CI log
void TestCliOutput::messages_escape_control_characters()
{
    QFETCH(QString, command);
    const QString path = dir->filePath(QStringLiteral("gone\x1b[2J\n::error ::forged\a.plist"));
    const Run run = run_cli({command, path});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("gone\\x1b[2J\\n::error ::forged\\x07.plist"), run.err.constData());
    QVERIFY(!run.err.contains('\x1b'));
    QVERIFY(!run.err.contains('\a'));
    QVERIFY(!run.err.contains("\n::error"));
}

void TestCliOutput::input_named_in_bytes_that_are_not_utf8_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("expected"); // what standard output starts with
    QTest::newRow("convert") << "convert" << QByteArray("<?xml");
    QTest::newRow("export") << "export" << QByteArray("Art ID,");
    QTest::newRow("keymap") << "keymap" << QByteArray("<?xml");
    QTest::newRow("maps") << "maps" << QByteArray("1\t");
}

// regression: a name Qt's decoded arguments cannot spell was reported missing by every command but check
void TestCliOutput::input_named_in_bytes_that_are_not_utf8()
{
#ifdef Q_OS_WIN
    QSKIP("names on Windows are UTF-16: every one of them has a UTF-8 form");
#else
    QFETCH(QString, command);
    QFETCH(QByteArray, expected);
    const QByteArray name = QFile::encodeName(dir->path()) + "/caf\xe9.plist";
    QVERIFY(write_file(QFile::decodeName(QFile::encodeName(dir->path()) + "/plain.plist"), read_all(input)));
    QCOMPARE(std::rename((QFile::encodeName(dir->path()) + "/plain.plist").constData(), name.constData()), 0);
    // a shell passes the bytes as they are
    QProcess shell;
    shell.setWorkingDirectory(dir->path());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" \"$(printf 'caf\\351.plist')\""),
                 QStringLiteral(VELMORA_CLI), command});
    QVERIFY(shell.waitForFinished(60000));
    const QByteArray out = shell.readAllStandardOutput();
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    QVERIFY2(out.startsWith(expected), out.left(200).constData());
    // missing, it is named with the byte escaped
    QCOMPARE(std::remove(name.constData()), 0);
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" \"$(printf 'caf\\351.plist')\""),
                 QStringLiteral(VELMORA_CLI), command});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 2);
    const QByteArray err = shell.readAllStandardError();
    QVERIFY2(err.contains("caf\\xe9.plist: No such file or directory"), err.constData());
#endif
}

void TestCliOutput::output_named_in_bytes_that_are_not_utf8_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("expected"); // what the file starts with
    QTest::newRow("convert") << "convert"
                             << "plist" << QByteArray("<?xml");
    QTest::newRow("export") << "export"
                            << "csv" << QByteArray("Art ID,");
    QTest::newRow("keymap") << "keymap"
                            << "svg" << QByteArray("<?xml");
}

// regression: an output name Qt cannot spell was created under its decoded name, U+FFFD in place of the byte,
// which could be another file
void TestCliOutput::output_named_in_bytes_that_are_not_utf8()
{
#ifdef Q_OS_WIN
    QSKIP("names on Windows are UTF-16: every one of them has a UTF-8 form");
#else
    QFETCH(QString, command);
    QFETCH(QString, extension);
    QFETCH(QByteArray, expected);
    const QByteArray folder = QFile::encodeName(dir->path());
    const QByteArray native = folder + "/caf\xe9." + extension.toLatin1();
    // the name the decoded argument spells, which must stay as it is
    const QString decoded = dir->filePath(QStringLiteral("caf\uFFFD.") + extension);
    QVERIFY(write_file(decoded, OLD_CONTENT));
    QProcess shell;
    shell.setWorkingDirectory(dir->path());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" \"$1\" in.plist -o \"$(printf 'caf\\351.%1')\"").arg(extension),
                 QStringLiteral(VELMORA_CLI), command});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    QFile written;
    const int fd = ::open(native.constData(), O_RDONLY);
    QVERIFY2(fd >= 0, "the output is created under its own bytes");
    QVERIFY(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(written.readAll().startsWith(expected));
    QCOMPARE(read_all(decoded), OLD_CONTENT);
    // written again, it is replaced whole
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" \"$1\" in.plist -o \"$(printf 'caf\\351.%1')\"").arg(extension),
                 QStringLiteral(VELMORA_CLI), command});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    // in.plist, the decoded name and the output, and no temporary file left (Qt's listing cannot tell the two
    // caf names apart)
    int entries = 0;
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            entries += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(listing);
    }
    QCOMPARE(entries, 3);
    // the temporary folder is removed through Qt, which cannot spell the name
    QCOMPARE(::unlink(native.constData()), 0);
#endif
}

// -o given twice or empty, and an export extension no format has, are usage errors that write nothing.
void TestCliOutput::output_option_faults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    for (const char* command : {"convert", "export", "keymap"}) {
        const QString name = QString::fromLatin1(command);
        const QString first = QStringLiteral("a.") + (name == QLatin1String("export")   ? "csv"
                                                      : name == QLatin1String("keymap") ? "svg"
                                                                                        : "plist");
        QTest::addRow("%s: -o twice", command)
            << QStringList{name, "in.plist", "-o", first, "-o", "b.plist"}
            << "velmora-cli: " + name.toLatin1() + ": -o is given 2 times: give one output\n";
        QTest::addRow("%s: -o empty", command)
            << QStringList{name, "in.plist", "-o", ""}
            << "velmora-cli: " + name.toLatin1() + ": -o names no file ('-' is standard output)\n";
        QTest::addRow("%s: --output= empty", command)
            << QStringList{name, "in.plist", "--output="}
            << "velmora-cli: " + name.toLatin1() + ": -o names no file ('-' is standard output)\n";
    }
    QTest::newRow("export: an extension no format has")
        << QStringList{"export", "in.plist", "-o", "a.xlsx"}
        << QByteArray("velmora-cli: export: cannot tell the format of 'a.xlsx' from its extension: name it .csv, "
                      ".tsv, .json or .md, or give --format\n");
}

void TestCliOutput::output_option_faults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess process;
    process.setWorkingDirectory(dir->path());
    process.start(QStringLiteral(VELMORA_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardError().split('\n').first() + '\n', message);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("in.plist")});
}

// A renderer that exits 0 without writing a picture fails the command, and the old file stays.
void TestCliOutput::png_renderer_that_writes_nothing_keeps_the_old_file()
{
#ifdef Q_OS_WIN
    QSKIP("the stand-in renderer is a shell script");
#else
    const QString bin = dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString renderer = bin + QStringLiteral("/rsvg-convert");
    QVERIFY(write_file(renderer, "#!/bin/sh\ncat > /dev/null\nexit 0\n"));
    QVERIFY(QFile::setPermissions(renderer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString png = dir->filePath(QStringLiteral("map.png"));
    QVERIFY(write_file(png, OLD_CONTENT));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_CLI), {QStringLiteral("keymap"), input, QStringLiteral("-o"), png});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardError(),
             "velmora-cli: " + QFile::encodeName(png) + ": rsvg-convert wrote nothing\n");
    QCOMPARE(read_all(png), OLD_CONTENT);
#endif
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "test_cli_output.moc"
