// velmora-cli convert and maps between map formats, and check, keymap and export reading them, run as
// processes: formats chosen by extension or option, maps chosen by name or position, folders, --strict and
// --renumber, and the loss lines on standard error.
#include "test_paths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

Run run_cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_CLI), arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        run.err = QStringLiteral("velmora-cli did not finish");
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two banks of one name (as real bank files have) and a third, CRLF line ends, a non-ASCII name.
const QByteArray BANKS = "//! g=\"Lib\" n=\"Strings\"\r\nBank * * Bank\r\n//! c=long o=note:24,100\r\n1 Legato\r\n"
                         "//! o=cc:32,5/@2\r\n2 Spiccato \xc3\xa9\r\n"
                         "Bank * * Bank\r\n//! o=program:7\r\n3 Pizz\r\n"
                         "Bank 1 2 Winds\r\n//! o=note:30\r\n200 Flute\r\n";

const QByteArray EXPRESSION_MAP =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<InstrumentMap><string name=\"name\" value=\"Horns\" wide=\"true\"/>"
    "<member name=\"slots\"><list name=\"obj\" type=\"obj\"><obj class=\"PSoundSlot\" ID=\"1\"><int name=\"color\" "
    "value=\"2\"/><obj class=\"PSlotThruTrigger\" name=\"remote\" ID=\"2\"><int name=\"status\" value=\"144\"/>"
    "<int name=\"data1\" value=\"36\"/></obj><obj class=\"PSlotMidiAction\" name=\"action\" ID=\"3\"><int "
    "name=\"channel\" value=\"-1\"/><member name=\"midiMessages\"><list name=\"obj\" type=\"obj\"><obj "
    "class=\"POutputEvent\" ID=\"4\"><int name=\"status\" value=\"144\"/><int name=\"data1\" value=\"24\"/><int "
    "name=\"data2\" value=\"120\"/></obj><obj class=\"POutputEvent\" ID=\"5\"><int name=\"status\" value=\"176\"/>"
    "<int name=\"data1\" value=\"1\"/><int name=\"data2\" value=\"64\"/></obj></list></member></obj><member "
    "name=\"name\"><string name=\"s\" value=\"Sustain\" wide=\"true\"/></member></obj></list></member>"
    "</InstrumentMap>\n";

} // namespace

class TestCliMapFormats : public QObject {
    Q_OBJECT

private slots:
    void init();
    void maps_lists_every_map();
    void convert_chooses_formats_and_maps_data();
    void convert_chooses_formats_and_maps();
    void convert_writes_every_map_into_a_folder();
    void strict_fails_on_a_loss_and_writes_nothing();
    void other_commands_read_every_format();
    void exported_table_converts_to_the_as_saved_bytes();

private:
    QTemporaryDir dir;
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        return path;
    }
};

void TestCliMapFormats::init()
{
    QVERIFY(dir.isValid());
}

void TestCliMapFormats::maps_lists_every_map()
{
    const Run run = run_cli({QStringLiteral("maps"), file(QStringLiteral("lib.reabank"), BANKS)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("1\tBank\t2\n2\tBank\t1\n3\tWinds\t1\n"));
    // a bank in a .txt file is read with --from
    const Run txt = run_cli({QStringLiteral("maps"), QStringLiteral("--from"), QStringLiteral("reabank"),
                             file(QStringLiteral("lib.txt"), BANKS)});
    QCOMPARE(txt.out, run.out);
    const Run broken = run_cli({QStringLiteral("maps"), file(QStringLiteral("bad.expressionmap"), "<InstrumentMap>")});
    QCOMPARE(broken.status, 1);
    QVERIFY2(broken.err.contains(QLatin1String("not well-formed XML")), qPrintable(broken.err));
}

void TestCliMapFormats::convert_chooses_formats_and_maps_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("bank by position to keyswitch")
        << QStringList{"lib.reabank", "--map", "2", "-o", "out.keyswitch"} << 0
        << QByteArray("<Attributes name=\"Pizz\" id=\"0\" momentary=\"0\" activation=\"pc7\"/>")
        << QStringList{"articulation number dropped (1 articulation)"};
    QTest::newRow("bank by name to expression map")
        << QStringList{"lib.reabank", "--map", "Winds", "-o", "out.expressionmap"} << 0
        << QByteArray("<string name=\"s\" value=\"Flute\" wide=\"true\" />")
        << QStringList{"bank attributes dropped: Bank MSB, Bank LSB", "articulation number dropped (1 articulation)"};
    QTest::newRow("a repeated name needs its position")
        << QStringList{"lib.reabank", "--map", "Bank", "-o", "out.plist"} << 2 << QByteArray()
        << QStringList{"2 maps are named \"Bank\": give the position"};
    QTest::newRow("several maps need a choice")
        << QStringList{"lib.reabank", "-o", "out.plist"} << 2 << QByteArray()
        << QStringList{"the file holds 3 maps: choose one with --map NAME or POSITION"};
    QTest::newRow("bank to set keeps channels, numbers and names")
        << QStringList{"lib.reabank", "--map", "1", "-o", "out.plist"} << 0
        << QByteArray("<key>ArticulationID</key>\n\t\t\t<integer>2</integer>")
        << QStringList{"colour dropped (1 articulation)"};
    QTest::newRow("expression map to bank needs numbers")
        << QStringList{"horns.expressionmap", "-o", "out.reabank"} << 1 << QByteArray()
        << QStringList{"row 1 \"Sustain\": no number, which a bank needs (--renumber numbers the articulations 1, "
                       "2, 3...)"};
    QTest::newRow("expression map to bank renumbered")
        << QStringList{"horns.expressionmap", "-o", "out.reabank", "--renumber"} << 0
        << QByteArray("//! g=Horns\nBank * * Horns\n//! i=note-whole o=note:24,120/cc:1,64\n1 Sustain\n")
        << QStringList{"colour dropped (1 articulation)", "input trigger dropped (1 articulation)"};
    QTest::newRow("a number beyond 127 fails a bank")
        << QStringList{"lib.reabank", "--map", "3", "--to", "reabank", "-o", "out.txt"} << 1 << QByteArray()
        << QStringList{"row 1 \"Flute\": number 200 is outside 0-127"};
    QTest::newRow("expression map to table keeps one event")
        << QStringList{"horns.expressionmap", "-o", "out.csv"} << 0
        << QByteArray(",Sustain,,Note On,C0,120,,Note On,C1,,,,,1001,1001\r\n")
        << QStringList{"row 1 \"Sustain\": 2 output events, the target keeps 1", "colour dropped (1 articulation)"};
    QTest::newRow("as saved needs a set") << QStringList{"horns.expressionmap", "--as-saved", "-o", "out.keyswitch"}
                                          << 2 << QByteArray() << QStringList{"--as-saved writes a set"};
    QTest::newRow("as saved from another format") << QStringList{"horns.expressionmap", "--as-saved", "-o", "out.plist"}
                                                  << 0 << QByteArray("<key>Name</key>\n\t<string>out.plist</string>")
                                                  << QStringList{"colour dropped (1 articulation)"};
    QTest::newRow("unknown format") << QStringList{"horns.expressionmap", "--to", "midi"} << 2 << QByteArray()
                                    << QStringList{"unknown format 'midi'"};
    QTest::newRow("unknown extension") << QStringList{"horns.expressionmap", "-o", "out.xyz"} << 2 << QByteArray()
                                       << QStringList{"cannot tell the format of"};
}

void TestCliMapFormats::convert_chooses_formats_and_maps()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, errors);
    file(QStringLiteral("lib.reabank"), BANKS);
    file(QStringLiteral("horns.expressionmap"), EXPRESSION_MAP);
    QStringList full{QStringLiteral("convert")};
    for (const QString& argument : arguments)
        full.append(argument.contains(QLatin1Char('.')) ? dir.filePath(argument) : argument);
    const Run run = run_cli(full);
    QCOMPARE(run.status, status);
    for (const QString& error : errors)
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    const QString out =
        full.indexOf(QStringLiteral("-o")) > 0 ? full.at(full.indexOf(QStringLiteral("-o")) + 1) : QString();
    if (!output.isEmpty())
        QVERIFY2(read_all(out).contains(output), read_all(out).constData());
    if (status != 0)
        QVERIFY(!QFile::exists(out));
    if (!out.isEmpty())
        QFile::remove(out);
}

void TestCliMapFormats::convert_writes_every_map_into_a_folder()
{
    const QString banks = file(QStringLiteral("lib.reabank"), BANKS);
    const QString folder = dir.filePath(QStringLiteral("sets/"));
    const Run run = run_cli({QStringLiteral("convert"), banks, QStringLiteral("--to"), QStringLiteral("artmap"),
                             QStringLiteral("-o"), folder});
    QCOMPARE(run.status, 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"Bank (2).artmap", "Bank.artmap", "Winds.artmap"}));
    QVERIFY(read_all(QDir(folder).filePath(QStringLiteral("Bank (2).artmap"))).contains("\"b1\": 192"));
    // every line names its map
    QVERIFY2(run.err.contains(QLatin1String("map 1 \"Bank\": colour dropped")), qPrintable(run.err));
}

void TestCliMapFormats::strict_fails_on_a_loss_and_writes_nothing()
{
    const QString horns = file(QStringLiteral("horns.expressionmap"), EXPRESSION_MAP);
    const QString out = dir.filePath(QStringLiteral("strict.artmap"));
    const Run run = run_cli({QStringLiteral("convert"), horns, QStringLiteral("-o"), out, QStringLiteral("--strict")});
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.contains(QLatin1String("input trigger dropped")));
    QVERIFY(!QFile::exists(out));
    // nothing lost: the same conversion passes
    const Run clean = run_cli({QStringLiteral("convert"), horns, QStringLiteral("-o"),
                               dir.filePath(QStringLiteral("again.expressionmap")), QStringLiteral("--strict")});
    QCOMPARE(clean.status, 0);
    QCOMPARE(clean.err, QString());
}

void TestCliMapFormats::other_commands_read_every_format()
{
    const QString banks = file(QStringLiteral("lib.reabank"), BANKS + "//! o=note:25\r\n200 Oboe\r\n");
    // numbers are the map's own: a repeated program number is a duplicate, named with its map
    const Run check = run_cli({QStringLiteral("check"), banks});
    QCOMPARE(check.status, 1);
    QVERIFY2(check.err.isEmpty(), qPrintable(check.err));
    QVERIFY2(check.out.contains("map 3 \"Winds\": ") && check.out.contains("[duplicate-articulation-id]"),
             check.out.constData());
    const Run exported = run_cli({QStringLiteral("export"), file(QStringLiteral("h.expressionmap"), EXPRESSION_MAP),
                                  QStringLiteral("--format"), QStringLiteral("tsv")});
    QCOMPARE(exported.status, 0);
    QVERIFY(exported.out.contains("\tSustain\t\tNote On\tC0\t120\t"));
    const Run keymap = run_cli({QStringLiteral("keymap"), file(QStringLiteral("k.expressionmap"), EXPRESSION_MAP),
                                QStringLiteral("-o"), dir.filePath(QStringLiteral("k.svg"))});
    QCOMPARE(keymap.status, 0);
    QVERIFY(read_all(dir.filePath(QStringLiteral("k.svg"))).contains("Sustain"));
    const Run refused = run_cli({QStringLiteral("export"), file(QStringLiteral("bad.keyswitch"), "<nope/>")});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QLatin1String("not <Music.KeySwitchList>")), qPrintable(refused.err));
}

void TestCliMapFormats::exported_table_converts_to_the_as_saved_bytes()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name).mid(0, 6);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    for (const QString& name : sets) {
        for (const char* format : {"csv", "markdown"}) {
            const QString table =
                dir.filePath(QStringLiteral("table.") + QLatin1String(format == QByteArray("csv") ? "csv" : "md"));
            QCOMPARE(run_cli({QStringLiteral("export"), corpus.filePath(name), QStringLiteral("--format"),
                              QLatin1String(format), QStringLiteral("-o"), table})
                         .status,
                     0);
            const QString from_table = dir.filePath(QStringLiteral("a.plist"));
            const QString as_saved = dir.filePath(QStringLiteral("b/a.plist"));
            QDir(dir.path()).mkpath(QStringLiteral("b"));
            QCOMPARE(run_cli({QStringLiteral("convert"), table, QStringLiteral("-o"), from_table}).status, 0);
            QCOMPARE(run_cli({QStringLiteral("convert"), corpus.filePath(name), QStringLiteral("--as-saved"),
                              QStringLiteral("-o"), as_saved})
                         .status,
                     0);
            QVERIFY2(read_all(from_table) == read_all(as_saved), qPrintable(name));
        }
    }
}

QTEST_GUILESS_MAIN(TestCliMapFormats)
#include "test_cli_map_formats.moc"
