// velmora-cli's commands on files that stand for huge documents, run as processes with a cap on their memory:
// each command refuses the file with the reader's reason instead of growing until the system stops it.
#include "test_paths.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The address space a command may take: the program and its libraries need about a tenth of it.
constexpr qint64 MEMORY_CAP = qint64(512) * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

struct Run {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray output;
};

} // namespace

class TestCliLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_refuse_bombs_data();
    void commands_refuse_bombs();
    void commands_take_sharing_within_the_caps_data();
    void commands_take_sharing_within_the_caps();
    void maps_that_unfold_are_refused_data();
    void maps_that_unfold_are_refused();

private:
    Run run(const QStringList& arguments);
    void add_rows(const QStringList& files);

    QString limiter;
    QTemporaryDir out;
};

void TestCliLimits::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(VELMORA_CLI)), "velmora-cli is built");
    QVERIFY(out.isValid());
    // an address-space cap cannot be set on a program built with the address sanitizer, which reserves terabytes
    if (!SANITIZED)
        limiter = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (limiter.isEmpty())
        qWarning("Running the commands without a memory cap (no prlimit, or a sanitizer build)");
}

// Runs velmora-cli with `arguments` under the memory cap, its two outputs merged.
Run TestCliLimits::run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (limiter.isEmpty())
        process.start(QStringLiteral(VELMORA_CLI), arguments);
    else
        process.start(limiter,
                      QStringList{QStringLiteral("--as=%1").arg(MEMORY_CAP), QStringLiteral(VELMORA_CLI)} + arguments);
    Run result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus();
    result.code = process.exitCode();
    result.output = process.readAll();
    return result;
}

void TestCliLimits::add_rows(const QStringList& files)
{
    QTest::addColumn<QStringList>("arguments");
    for (const QString& file : files) {
        const QString in = QStringLiteral(VELMORA_BOMBS_DIR "/") + file;
        const QString stem = out.filePath(file);
        QTest::addRow("check %s", qPrintable(file)) << QStringList{QStringLiteral("check"), in};
        QTest::addRow("convert %s", qPrintable(file))
            << QStringList{QStringLiteral("convert"), in, QStringLiteral("-o"), stem + QLatin1String(".xml")};
        QTest::addRow("export %s", qPrintable(file))
            << QStringList{QStringLiteral("export"), in, QStringLiteral("-o"), stem + QLatin1String(".csv")};
        QTest::addRow("keymap %s", qPrintable(file))
            << QStringList{QStringLiteral("keymap"), in, QStringLiteral("-o"), stem + QLatin1String(".svg")};
        QTest::addRow("show %s", qPrintable(file)) << QStringList{QStringLiteral("show"), in};
        QTest::addRow("diff %s", qPrintable(file)) << QStringList{QStringLiteral("diff"), in, in};
    }
}

void TestCliLimits::commands_refuse_bombs_data()
{
    add_rows({QStringLiteral("shared_text.binary.plist"), QStringLiteral("shared_switch.binary.plist"),
              QStringLiteral("long_id.binary.plist")});
}

// regression: the commands grew to gigabytes on these files and the system ended them
void TestCliLimits::commands_refuse_bombs()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(result.code != 0, result.output.constData());
    QVERIFY2(result.output.contains("Failed to load file: Invalid file"), result.output.constData());
}

void TestCliLimits::commands_take_sharing_within_the_caps_data()
{
    add_rows({QStringLiteral("shared_text_within.binary.plist"), QStringLiteral("shared_switch_within.binary.plist")});
}

void TestCliLimits::commands_take_sharing_within_the_caps()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(!result.output.contains("Invalid file"), result.output.constData());
    // check reports the set's own problems (exit 1); the other commands write their file
    if (arguments.first() != QLatin1String("check"))
        QVERIFY2(result.code == 0, result.output.constData());
}

void TestCliLimits::maps_that_unfold_are_refused_data()
{
    // 2.6 MB of key-switch entries of 256 program changes each: an expression map spends 200 bytes on each event
    QByteArray events = "pc1";
    for (int i = 1; i < 256; ++i)
        events += "|pc" + QByteArray::number(i % 100);
    QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Music.KeySwitchList name=\"Big\">\n";
    for (int i = 0; i < 2000; ++i)
        list += "<Attributes name=\"a\" id=\"" + QByteArray::number(i) + "\" activation=\"" + events + "\"/>\n";
    list += "</Music.KeySwitchList>\n";
    // 100 KB of banks that clone one bank of 200 programs 2,000 times
    QByteArray banks = "//! id=big\nBank * * Big\n";
    for (int i = 0; i < 200; ++i)
        banks += QByteArray::number(i % 128) + " Art\n";
    for (int i = 0; i < 2000; ++i)
        banks += "//! clone=big\nBank * * Copy " + QByteArray::number(i) + "\n";
    const auto write = [this](const QString& name, const QByteArray& content) {
        QFile file(out.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return file.fileName();
    };
    const QString keyswitch = write(QStringLiteral("events.keyswitch"), list);
    const QString bank = write(QStringLiteral("clones.reabank"), banks);
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    const QString writer =
        QStringLiteral("(2000 articulations, 512000 output events), more than the 64 MiB its reader");
    QTest::newRow("into an expression map") << QStringList{QStringLiteral("convert"), keyswitch, QStringLiteral("-o"),
                                                           out.filePath(QStringLiteral("x.expressionmap"))}
                                            << writer;
    QTest::newRow("into an articulation map") << QStringList{QStringLiteral("convert"), keyswitch, QStringLiteral("-o"),
                                                             out.filePath(QStringLiteral("x.artmap"))}
                                              << writer;
    const QString clones = QStringLiteral("more than 200000 articulations once clones are filled in");
    for (const char* command : {"check", "maps", "show"})
        QTest::addRow("%s of clones", command) << QStringList{QLatin1String(command), bank} << clones;
    QTest::newRow("convert of clones") << QStringList{QStringLiteral("convert"), bank, QStringLiteral("-o"),
                                                      out.filePath(QStringLiteral("c/"))}
                                       << clones;
}

// a small file that stands for far more is refused with the reason, before it is unfolded or written
void TestCliLimits::maps_that_unfold_are_refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(result.code == 1, result.output.constData());
    QVERIFY2(QString::fromUtf8(result.output).contains(reason), result.output.constData());
    QVERIFY(!QFile::exists(arguments.last()) || arguments.first() != QLatin1String("convert"));
}

QTEST_GUILESS_MAIN(TestCliLimits)
#include "test_cli_limits.moc"
