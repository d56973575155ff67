// The console trace on a real standard output: single lines go out at once, a batch holds its lines and
// writes them when it ends (or when a block fills), and the order of lines never changes.
#include "base/console.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

using namespace velmora;

// Points standard output at a temporary file for the life of the object.
class StdoutToFile {
public:
    // Flushing first sends anything already buffered to the real output. The duplicate keeps the
    // original descriptor, and dup2 then points the stdout descriptor at the open temporary file.
    StdoutToFile()
    {
        file.open();
        std::fflush(stdout);
        saved = dup(fileno(stdout));
        dup2(file.handle(), fileno(stdout));
    }
    // The flush makes everything written during the test reach the file before dup2 puts the saved
    // descriptor back; the duplicate is then closed.
    ~StdoutToFile()
    {
        std::fflush(stdout);
        dup2(saved, fileno(stdout));
        close(saved);
    }
    // What has reached the file so far.
    QByteArray written()
    {
        // A second QFile reads the file by name, so it sees what went through the stdout
        // descriptor. A file that cannot be opened reads as empty.
        QFile reader(file.fileName());
        return reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray();
    }

private:
    QTemporaryFile file;
    // Holds the original stdout descriptor from the constructor until the destructor puts it back.
    int saved = -1;
};

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void a_line_outside_a_batch_is_written_at_once();
    void a_batch_holds_its_lines_until_it_ends();
    void nested_batches_write_when_the_outermost_ends();
    void a_full_block_is_written_before_the_batch_ends();
    void a_large_text_keeps_its_place_among_held_lines();
    void cell_lines_read_as_plain_lines_data();
    void cell_lines_read_as_plain_lines();
};

void TestConsole::a_line_outside_a_batch_is_written_at_once()
{
    StdoutToFile out;
    console_line(QStringLiteral("Debug mode enabled"));
    QCOMPARE(out.written(), QByteArray("Debug mode enabled\n"));
}

void TestConsole::a_batch_holds_its_lines_until_it_ends()
{
    StdoutToFile out;
    {
        ConsoleBatch batch;
        console_line(QStringLiteral("Loaded data:"));
        console_line(QString::fromUtf8("D\xc3\xa9tach\xc3\xa9"));
        // Inside the batch nothing has reached the file yet.
        QCOMPARE(out.written(), QByteArray());
    }
    QCOMPARE(out.written(), QByteArray("Loaded data:\nD\xc3\xa9tach\xc3\xa9\n"));
}

void TestConsole::nested_batches_write_when_the_outermost_ends()
{
    StdoutToFile out;
    {
        ConsoleBatch outer;
        {
            ConsoleBatch inner;
            console_line(QStringLiteral("a"));
        }
        // The inner batch has ended, but the outer one is still open, so "a" is still held.
        QCOMPARE(out.written(), QByteArray());
        console_line(QStringLiteral("b"));
    }
    QCOMPARE(out.written(), QByteArray("a\nb\n"));
}

void TestConsole::a_full_block_is_written_before_the_batch_ends()
{
    StdoutToFile out;
    // Each line is 1000 bytes of text plus a newline, 1001 bytes in all.
    const QString line(1000, QLatin1Char('x'));
    ConsoleBatch batch;
    // a long action still shows its trace as it goes: some 2 MB of lines cannot all be held
    for (int i = 0; i < 2000; ++i)
        console_line(line);
    // 2000 lines of 1001 bytes come to about 2 MB. At least 1 MiB must be out before the batch
    // ends, and a size that is a multiple of 1001 shows that only whole lines were written.
    QVERIFY(out.written().size() >= 1 << 20);
    QVERIFY(out.written().size() % 1001 == 0);
}

void TestConsole::a_large_text_keeps_its_place_among_held_lines()
{
    StdoutToFile out;
    // One text of 3 MiB is larger than a batch holds. It may be written at once, but only after
    // the line held before it.
    const QByteArray json(3 << 20, 'j');
    {
        ConsoleBatch batch;
        console_line(QStringLiteral("Loaded data:"));
        console_line(json);
        console_line(QStringLiteral("Number of articulations: 0"));
    }
    QCOMPARE(out.written(), "Loaded data:\n" + json + "\nNumber of articulations: 0\n");
}

void TestConsole::cell_lines_read_as_plain_lines_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty value") << 0 << 8 << QString();
    QTest::newRow("large row") << 123456 << 14 << QStringLiteral("1001");
    QTest::newRow("non-ASCII value") << 7 << 1 << QString::fromUtf8("Tr\xc3\xa9molo \xf0\x9f\x8e\xbb");
    // Negative row and column numbers are printed as plain negative numbers.
    QTest::newRow("negative number") << -1 << -2 << QStringLiteral("x");
}

void TestConsole::cell_lines_read_as_plain_lines()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    const QString expected = QStringLiteral("Set item for row %1, column %2: %3").arg(row).arg(column).arg(value);
    StdoutToFile out;
    // The same call is made twice. First it goes to stdout, ending with a newline. Then it goes
    // into the capture list as one entry with no newline.
    console_cell_line(QLatin1String("Set item for row "), row, column, value);
    QCOMPARE(out.written(), expected.toUtf8() + '\n');
    QStringList captured;
    set_console_capture(&captured);
    console_cell_line(QLatin1String("Set item for row "), row, column, value);
    // Capture is switched off again so later tests write to stdout.
    set_console_capture(nullptr);
    QCOMPARE(captured, QStringList{expected});
}

QTEST_GUILESS_MAIN(TestConsole)
#include "test_console.moc"
