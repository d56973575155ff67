// velmora-cli convert and maps between map formats, and check, keymap and export reading them, run as
// processes: formats chosen by extension or option, maps chosen by name or position, folders, --strict and
// --renumber, and the loss lines on standard error.
#include "test_paths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one velmora-cli run. A status of -1 means the process timed out or did not exit
// normally, and err then holds a fixed message in place of the command's own. Standard output
// stays raw bytes so exact comparisons see every byte, while standard error is decoded as UTF-8
// for text searches.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs velmora-cli in the test's own working directory with nothing on standard input, and keeps
// the two output channels apart so each check can tell report lines from warnings. It waits at
// most 120 seconds. On a timeout or crash it returns status -1, so every status comparison fails,
// and the failure message shows the fixed err text.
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

// An unreadable or absent file reads as an empty array, so a contains() check for a non-empty
// fragment fails instead of aborting, and two absent files compare equal.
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

// One slot named "Sustain" with a colour, an input trigger and two output events: status 144 with
// 24 and 120, then status 176 with 1 and 64. Rows below expect these as "note:24,120/cc:1,64", and
// expect warnings for the lost colour, the lost input trigger and, in a table, the second event.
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

// A small XML set of one articulation.
const QByteArray SET =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Articulations</key>"
    "<array><dict><key>ID</key><integer>1</integer><key>Name</key><string>Legato</string>"
    "</dict></array><key>Name</key><string>One</string></dict></plist>\n";

// An application's property list: a dictionary without "Articulations".
const QByteArray INFO_PLIST = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>CFBundleName</key><string>Tool</string></dict></plist>\n";

// Two folders; the second, whose name holds quotes, has a third switch on the first one's key.
const QByteArray FOLDERS =
    "<Music.KeySwitchList name=\"Lib\"><Attributes folder=\"1\" name=\"A\"><Attributes name=\"x\" id=\"0\" "
    "pitch=\"30\" activation=\"note0.100\"/></Attributes><Attributes folder=\"1\" name=\"B &quot;q&quot;\">"
    "<Attributes name=\"p\" id=\"0\" pitch=\"40\" activation=\"note1.100\"/><Attributes name=\"q\" id=\"1\" "
    "pitch=\"41\" activation=\"note2.100\"/><Attributes name=\"r\" id=\"2\" pitch=\"40\" activation=\"note1.100\"/>"
    "</Attributes></Music.KeySwitchList>\n";

// Like run_cli, but runs in `folder`, so relative names such as "h.expressionmap" resolve there
// and messages name the file exactly as it was given. `input` is written to standard input and the
// channel is then closed, so a command reading "-" sees the end of its input. With empty input it
// sees end of file at once.
Run run_in(const QString& folder, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VELMORA_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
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

} // namespace

// Each slot runs velmora-cli as a separate process on files written into one temporary directory,
// then compares exit status, standard output and standard error.
class TestCliMapFormats : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and data row. The directory is shared by all of them, so
    // files from earlier tests stay unless a test removes them.
    void init();
    void maps_lists_every_map();
    void convert_chooses_formats_and_maps_data();
    void convert_chooses_formats_and_maps();
    void convert_says_only_the_chosen_maps_lines();
    void convert_writes_every_map_into_a_folder();
    void a_folder_gets_sets_and_keeps_its_files();
    void strict_fails_on_a_loss_and_writes_nothing();
    void other_commands_read_every_format();
    void exported_table_converts_to_the_as_saved_bytes();
    void every_command_reads_every_input_data();
    void every_command_reads_every_input();
    void check_counts_within_each_map();
    void maps_lists_names_as_one_line();
    void every_help_says_what_in_may_be();

private:
    // Created with the test object and removed when it is destroyed. Every fixture and output path
    // lives here.
    QTemporaryDir dir;
    // Writes `content` to `name` under the directory, replacing any earlier file of that name, and
    // returns the path even if the open failed. A name with a subfolder, such as "out/BANK.plist",
    // needs that folder to exist first.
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
    // Stops the test function early if the temporary directory could not be made, because every
    // path below depends on it.
    QVERIFY(dir.isValid());
}

// Each output line is position, name and row count, separated by tabs. BANKS gives "1 Bank 2"
// (Legato and Spiccato), "2 Bank 1" (Pizz) and "3 Winds 1" (Flute): the two maps of one name stay
// apart.
void TestCliMapFormats::maps_lists_every_map()
{
    const Run run = run_cli({QStringLiteral("maps"), file(QStringLiteral("lib.reabank"), BANKS)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("1\tBank\t2\n2\tBank\t1\n3\tWinds\t1\n"));
    // a bank in a .txt file is read with --from
    const Run txt = run_cli({QStringLiteral("maps"), QStringLiteral("--from"), QStringLiteral("reabank"),
                             file(QStringLiteral("lib.txt"), BANKS)});
    // The .txt extension says nothing about the format, so --from must lead to the same listing
    // byte for byte.
    QCOMPARE(txt.out, run.out);
    // A truncated expression map fails with status 1, and the XML error goes to standard error.
    const Run broken = run_cli({QStringLiteral("maps"), file(QStringLiteral("bad.expressionmap"), "<InstrumentMap>")});
    QCOMPARE(broken.status, 1);
    QVERIFY2(broken.err.contains(QLatin1String("not well-formed XML")), qPrintable(broken.err));
}

// Arguments that contain a dot are file names and become paths under the directory. `output` is a
// fragment the written file must contain, and it is empty when nothing is written. `errors` are
// fragments standard error must contain, and an empty list checks nothing there.
void TestCliMapFormats::convert_chooses_formats_and_maps_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("errors");
    // Position 2 is the second "Bank", whose only row is Pizz with program 7, so the key-switch
    // entry gets activation "pc7" and id 0. The bank's number 3 cannot be kept, hence the warning.
    QTest::newRow("bank by position to keyswitch")
        << QStringList{"lib.reabank", "--map", "2", "-o", "out.keyswitch"} << 0
        << QByteArray("<Attributes name=\"Pizz\" id=\"0\" momentary=\"0\" activation=\"pc7\" />")
        << QStringList{"warning: row 1 \"Pizz\": articulation number dropped\n"};
    // A unique name picks the map. Winds' "Bank 1 2" numbers have no place in an expression map
    // and are reported as dropped.
    QTest::newRow("bank by name to expression map")
        << QStringList{"lib.reabank", "--map", "Winds", "-o", "out.expressionmap"} << 0
        << QByteArray("<string name=\"s\" value=\"Flute\" wide=\"true\" />")
        << QStringList{"bank attributes dropped: Bank MSB, Bank LSB\n",
                       "row 1 \"Flute\": articulation number dropped\n"};
    // Two maps are called "Bank", so a name alone is ambiguous. Status 2 marks a usage error, and
    // no file is written.
    QTest::newRow("a repeated name needs its position")
        << QStringList{"lib.reabank", "--map", "Bank", "-o", "out.plist"} << 2 << QByteArray()
        << QStringList{"2 maps are named \"Bank\": give the position"};
    QTest::newRow("several maps need a choice")
        << QStringList{"lib.reabank", "-o", "out.plist"} << 2 << QByteArray()
        << QStringList{"the file holds 3 maps: choose one with --map NAME or POSITION"};
    // Map 1 into a set keeps Spiccato's number 2 as its ArticulationID. Only Legato's colour,
    // given as c=long, is lost.
    QTest::newRow("bank to set keeps channels, numbers and names")
        << QStringList{"lib.reabank", "--map", "1", "-o", "out.plist"} << 0
        << QByteArray("<key>ArticulationID</key>\n\t\t\t<integer>2</integer>")
        << QStringList{"row 1 \"Legato\": colour dropped\n"};
    // An expression map carries no articulation numbers and a bank requires them, so the
    // conversion fails with status 1 and the message points to --renumber.
    QTest::newRow("expression map to bank needs numbers")
        << QStringList{"horns.expressionmap", "-o", "out.reabank"} << 1 << QByteArray()
        << QStringList{"row 1 \"Sustain\": no number, which a bank needs (--renumber numbers the articulations 1, "
                       "2, 3...)"};
    // With --renumber, Sustain becomes 1, the map name becomes the group line, and both output
    // events are written. Colour and input trigger remain reported losses.
    QTest::newRow("expression map to bank renumbered")
        << QStringList{"horns.expressionmap", "-o", "out.reabank", "--renumber"} << 0
        << QByteArray("//! g=Horns\nBank * * Horns\n//! i=note-whole o=note:24,120/cc:1,64\n1 Sustain\n")
        << QStringList{"row 1 \"Sustain\": colour dropped\n", "row 1 \"Sustain\": input trigger dropped\n"};
    // --to overrides the .txt extension. Flute's number 200 does not fit 0-127, so status is 1 and
    // nothing is written.
    QTest::newRow("a number beyond 127 fails a bank")
        << QStringList{"lib.reabank", "--map", "3", "--to", "reabank", "-o", "out.txt"} << 1 << QByteArray()
        << QStringList{"row 1 \"Flute\": number 200 is outside 0-127"};
    // A table row holds one output event: the note-on with C0 and velocity 120 is kept, and the
    // control change is reported as dropped.
    QTest::newRow("expression map to table keeps one event")
        << QStringList{"horns.expressionmap", "-o", "out.csv"} << 0
        << QByteArray(",Sustain,,Note On,C0,120,,Note On,C1,,,,,1001,1001\r\n")
        << QStringList{"row 1 \"Sustain\": 2 output events, the target keeps 1", "row 1 \"Sustain\": colour dropped\n"};
    // --as-saved is only valid when the target is a set, so a key-switch target is a usage error
    // with status 2.
    QTest::newRow("as saved needs a set") << QStringList{"horns.expressionmap", "--as-saved", "-o", "out.keyswitch"}
                                          << 2 << QByteArray() << QStringList{"--as-saved writes a set"};
    // --as-saved from another format names the set after the output file, here "out.plist".
    QTest::newRow("as saved from another format") << QStringList{"horns.expressionmap", "--as-saved", "-o", "out.plist"}
                                                  << 0 << QByteArray("<key>Name</key>\n\t<string>out.plist</string>")
                                                  << QStringList{"row 1 \"Sustain\": colour dropped\n"};
    // The format name is matched without regard to case. No error fragments are listed, so
    // standard error is not checked for this row.
    QTest::newRow("format names in any case")
        << QStringList{"lib.reabank", "--map", "3", "--to", "ARTMAP", "-o", "out.txt"} << 0
        << QByteArray("\"ArticulationMaps\"") << QStringList{};
    // Unknown format names and unknown output extensions are both usage errors with status 2, and
    // neither writes a file.
    QTest::newRow("unknown format") << QStringList{"horns.expressionmap", "--to", "midi"} << 2 << QByteArray()
                                    << QStringList{"unknown format 'midi'"};
    QTest::newRow("unknown extension") << QStringList{"horns.expressionmap", "-o", "out.xyz"} << 2 << QByteArray()
                                       << QStringList{"cannot tell the format of"};
}

// Writes the two fixtures again for every row, so rows do not depend on what earlier tests left in
// the directory.
void TestCliMapFormats::convert_chooses_formats_and_maps()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, errors);
    file(QStringLiteral("lib.reabank"), BANKS);
    file(QStringLiteral("horns.expressionmap"), EXPRESSION_MAP);
    QStringList full{QStringLiteral("convert")};
    // Only arguments with a dot become paths. "2", "Winds" and the options pass through as they
    // are.
    for (const QString& argument : arguments)
        full.append(argument.contains(QLatin1Char('.')) ? dir.filePath(argument) : argument);
    const Run run = run_cli(full);
    QCOMPARE(run.status, status);
    for (const QString& error : errors)
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // indexOf must be greater than 0 because position 0 holds "convert". Rows without -o get an
    // empty path, which read_all turns into empty bytes.
    const QString out =
        full.indexOf(QStringLiteral("-o")) > 0 ? full.at(full.indexOf(QStringLiteral("-o")) + 1) : QString();
    if (!output.isEmpty())
        QVERIFY2(read_all(out).contains(output), read_all(out).constData());
    // A failed conversion must leave no file. The removal below keeps an earlier row's output from
    // satisfying or breaking this check.
    if (status != 0)
        QVERIFY(!QFile::exists(out));
    if (!out.isEmpty())
        QFile::remove(out);
}

// With --map, what the reader says of the file's other maps is not this conversion's: --strict passes when the
// chosen map loses nothing, and a clone's copied rows lose what their source's rows lose.
void TestCliMapFormats::convert_says_only_the_chosen_maps_lines()
{
    // "First" has one output with a "@1%3" filter that a set cannot hold. "Second" loses nothing.
    // "Third" clones First and adds its own row, so its copied Filtered row becomes row 2 after
    // "Own".
    const QString banks =
        file(QStringLiteral("filters.reabank"), "//! id=first\nBank * * First\n//! o=note@1%3:24\n1 Filtered\n"
                                                "Bank * * Second\n//! o=note:25\n2 Plain\n"
                                                "//! clone=first\nBank * * Third\n//! o=note:26\n3 Own\n");
    const auto convert = [&](const char* map) {
        return run_cli({QStringLiteral("convert"), banks, QStringLiteral("--map"), QLatin1String(map),
                        QStringLiteral("--strict"), QStringLiteral("-o"), dir.filePath(QStringLiteral("b.plist"))});
    };
    // Only map 2 is converted, so --strict sees no loss and standard error stays empty, even
    // though map 1 of the same file would lose its filter.
    const Run second = convert("2");
    QCOMPARE(second.err, QString());
    QCOMPARE(second.status, 0);
    const QString dropped = QStringLiteral(": output \"note@1%3:24\": its filter has no counterpart, dropped\n");
    // Chosen by name, map 1 loses the filter. --strict turns that loss into status 1, and the line
    // names both the map and the row.
    const Run first = convert("First");
    QCOMPARE(first.status, 1);
    QVERIFY2(first.err.contains(QStringLiteral("map 1 \"First\": row 1 \"Filtered\"") + dropped),
             qPrintable(first.err));
    // The clone's copied row reports the loss under map 3 with the row's position inside Third.
    // Map 1's own line must not appear, because map 1 was not chosen.
    const Run third = convert("3");
    QCOMPARE(third.status, 1);
    QVERIFY2(third.err.contains(QStringLiteral("warning: map 3 \"Third\": row 2 \"Filtered\"") + dropped) &&
                 !third.err.contains(QLatin1String("map 1")),
             qPrintable(third.err));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.plist"))) || second.status == 0);
}

// A trailing slash makes -o a folder, and each map is written to a file named after it. The second
// "Bank" becomes "Bank (2)".
void TestCliMapFormats::convert_writes_every_map_into_a_folder()
{
    const QString banks = file(QStringLiteral("lib.reabank"), BANKS);
    const QString folder = dir.filePath(QStringLiteral("sets/"));
    const Run run = run_cli({QStringLiteral("convert"), banks, QStringLiteral("--to"), QStringLiteral("artmap"),
                             QStringLiteral("-o"), folder});
    QCOMPARE(run.status, 0);
    // The names are sorted by byte, so "Bank (2).artmap" comes before "Bank.artmap": a space sorts
    // before a dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"Bank (2).artmap", "Bank.artmap", "Winds.artmap"}));
    // The second Bank's only row (Pizz) has a program output, so the field checked here can only
    // come from that map.
    QVERIFY(read_all(QDir(folder).filePath(QStringLiteral("Bank (2).artmap"))).contains("\"b1\": 192"));
    // every line names its map, and the row where one row is meant
    QVERIFY2(run.err.contains(QLatin1String("map 1 \"Bank\": row 1 \"Legato\": colour dropped\n")) &&
                 run.err.contains(QLatin1String("map 1 \"Bank\": articulation number dropped (2 articulations)\n")),
             qPrintable(run.err));
}

// An existing folder without a trailing slash is still a folder. Files already in it are never
// overwritten, and a name that differs only in case counts as taken.
void TestCliMapFormats::a_folder_gets_sets_and_keeps_its_files()
{
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // a file of the folder in another case, and one of the names a repeat would take
    file(QStringLiteral("out/BANK.plist"), "mine");
    file(QStringLiteral("out/Bank (3).plist"), "mine too");
    const Run banks = run_cli({QStringLiteral("convert"), file(QStringLiteral("lib.reabank"), BANKS),
                               QStringLiteral("-o"), folder + QLatin1Char('/')});
    QCOMPARE(banks.status, 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"BANK.plist", "Bank (2).plist", "Bank (3).plist", "Bank (4).plist", "Winds.plist"}));
    QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("BANK.plist"))), QByteArray("mine"));
    QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("Bank (3).plist"))), QByteArray("mine too"));
    // Pizz comes only from the second Bank, which confirms that the second Bank is the map that
    // went to "Bank (4)".
    QVERIFY(read_all(QDir(folder).filePath(QStringLiteral("Bank (4).plist"))).contains("<string>Pizz</string>"));

    // a set into a folder is the whole property list, as into a file; a set without a name is named after its
    // file, without the extension
    QByteArray keyed = SET;
    // Swapping the name for another key leaves a set with no name that still has a key to carry
    // through.
    keyed.replace("<key>Name</key><string>One</string>", "<key>OctaveOffset</key><integer>2</integer>");
    const QString set = file(QStringLiteral("No Name.plist"), keyed);
    const Run into_folder = run_cli({QStringLiteral("convert"), set, QStringLiteral("-o"), folder});
    QCOMPARE(into_folder.status, 0);
    const Run into_file =
        run_cli({QStringLiteral("convert"), set, QStringLiteral("-o"), dir.filePath(QStringLiteral("whole.plist"))});
    QCOMPARE(into_file.status, 0);
    // Writing into a folder and writing into a named file must give the same bytes, OctaveOffset
    // included.
    QCOMPARE(read_all(QDir(folder).filePath(QStringLiteral("No Name.plist"))),
             read_all(dir.filePath(QStringLiteral("whole.plist"))));
    QVERIFY(read_all(dir.filePath(QStringLiteral("whole.plist"))).contains("<key>OctaveOffset</key>"));
    // With no name in the set, the map is listed under its file's name without the extension.
    const Run listed = run_cli({QStringLiteral("maps"), set});
    QCOMPARE(listed.out, QByteArray("1\tNo Name\t1\n"));
}

// --strict turns any reported loss into status 1 and stops the output from being created.
void TestCliMapFormats::strict_fails_on_a_loss_and_writes_nothing()
{
    const QString horns = file(QStringLiteral("horns.expressionmap"), EXPRESSION_MAP);
    const QString out = dir.filePath(QStringLiteral("strict.artmap"));
    const Run run = run_cli({QStringLiteral("convert"), horns, QStringLiteral("-o"), out, QStringLiteral("--strict")});
    // An artmap has no input trigger, so the expression map's trigger is the reported loss.
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.contains(QLatin1String("input trigger dropped")));
    QVERIFY(!QFile::exists(out));
    // nothing lost: the same conversion passes
    const Run clean = run_cli({QStringLiteral("convert"), horns, QStringLiteral("-o"),
                               dir.filePath(QStringLiteral("again.expressionmap")), QStringLiteral("--strict")});
    QCOMPARE(clean.status, 0);
    QCOMPARE(clean.err, QString());
    // a set into a set: XML reads a carriage return back as a line feed, so --strict fails on one, into a file
    // and into a folder alike
    const QString returns = file(QStringLiteral("returns.plist"), QByteArray(SET).replace("Legato", "Leg&#13;ato"));
    // The same loss stops both a file target and a folder target. The folder must not be created
    // either.
    for (const QString& target : {dir.filePath(QStringLiteral("r.plist")), dir.filePath(QStringLiteral("r/"))}) {
        const Run set =
            run_cli({QStringLiteral("convert"), returns, QStringLiteral("-o"), target, QStringLiteral("--strict")});
        QCOMPARE(set.status, 1);
        QVERIFY2(set.err.contains(QLatin1String("a carriage return in a text is written as a line feed")),
                 qPrintable(set.err));
        QVERIFY(!QFileInfo::exists(target));
    }
}

// The Oboe row is appended to Winds and reuses Flute's number 200, which gives a duplicate within
// map 3.
void TestCliMapFormats::other_commands_read_every_format()
{
    const QString banks = file(QStringLiteral("lib.reabank"), BANKS + "//! o=note:25\r\n200 Oboe\r\n");
    // numbers are the map's own: a repeated program number is a duplicate, named with its map
    const Run check = run_cli({QStringLiteral("check"), banks});
    // A check finding is reported on standard output with status 1, and standard error stays
    // empty.
    QCOMPARE(check.status, 1);
    QVERIFY2(check.err.isEmpty(), qPrintable(check.err));
    QVERIFY2(check.out.contains("map 3 \"Winds\": ") && check.out.contains("[duplicate-articulation-id]"),
             check.out.constData());
    // With no -o, export writes a tab-separated table to standard output, and Sustain's kept
    // note-on appears in its columns.
    const Run exported = run_cli({QStringLiteral("export"), file(QStringLiteral("h.expressionmap"), EXPRESSION_MAP),
                                  QStringLiteral("--format"), QStringLiteral("tsv")});
    QCOMPARE(exported.status, 0);
    QVERIFY(exported.out.contains("\tSustain\t\tNote On\tC0\t120\t"));
    const Run keymap = run_cli({QStringLiteral("keymap"), file(QStringLiteral("k.expressionmap"), EXPRESSION_MAP),
                                QStringLiteral("-o"), dir.filePath(QStringLiteral("k.svg"))});
    QCOMPARE(keymap.status, 0);
    QVERIFY(read_all(dir.filePath(QStringLiteral("k.svg"))).contains("Sustain"));
    // option values in any case
    const Run all =
        run_cli({QStringLiteral("keymap"), file(QStringLiteral("k.expressionmap"), EXPRESSION_MAP),
                 QStringLiteral("--range"), QStringLiteral("ALL"), QStringLiteral("--format"), QStringLiteral("HTML")});
    QCOMPARE(all.status, 0);
    QVERIFY(all.out.startsWith("<!DOCTYPE html>") && all.out.contains(">G8<"));
    // A document whose root element is wrong is refused with status 1, and the reason names the
    // element that was expected.
    const Run refused = run_cli({QStringLiteral("export"), file(QStringLiteral("bad.keyswitch"), "<nope/>")});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QLatin1String("not <Music.KeySwitchList>")), qPrintable(refused.err));
}

// For up to the first six real sets, exporting to a table and converting the table back must give
// the same bytes as converting the set directly with --as-saved.
void TestCliMapFormats::exported_table_converts_to_the_as_saved_bytes()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name).mid(0, 6);
    // The comparison needs the shared corpus, so without it the test is skipped rather than
    // failed.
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
            // Both outputs are named "a.plist", in different folders, because --as-saved names the
            // set after its output file. Different file names would make the bytes differ.
            const QString from_table = dir.filePath(QStringLiteral("a.plist"));
            const QString as_saved = dir.filePath(QStringLiteral("b/a.plist"));
            // Creates the "b" folder beforehand, since the --as-saved conversion writes to a path
            // inside it.
            QDir(dir.path()).mkpath(QStringLiteral("b"));
            QCOMPARE(run_cli({QStringLiteral("convert"), table, QStringLiteral("-o"), from_table}).status, 0);
            QCOMPARE(run_cli({QStringLiteral("convert"), corpus.filePath(name), QStringLiteral("--as-saved"),
                              QStringLiteral("-o"), as_saved})
                         .status,
                     0);
            // The same two paths are reused for every set and format, so each comparison only sees
            // files written in this pass.
            QVERIFY2(read_all(from_table) == read_all(as_saved), qPrintable(name));
        }
    }
}

// Each command over each form of input: the status, the start of standard output and the whole of standard
// error. The five commands read IN through one place, so a form that works for one works for all.
void TestCliMapFormats::every_command_reads_every_input_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    // The opening bytes a successful run writes first: an SVG keymap, a set for convert's default
    // output, a table's header, and check's summary with no findings.
    const QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ";
    const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist";
    const QByteArray table = "Art ID,Art Name,";
    const QByteArray clean = "1 file, 0 errors, 0 warnings\n";
    // Expected standard error lines start with "velmora-cli: " and the input as given, so rows run
    // in the directory and pass relative names.
    const QString no_map = QStringLiteral("velmora-cli: empty.artmap: the file holds no map\n");
    const QString not_a_set = QStringLiteral("velmora-cli: Info.plist: warning: a property list but no articulation "
                                             "set: it has no \"Articulations\" array; read as an empty set\n");
    const QString unknown =
        QStringLiteral("velmora-cli: lib.reabank: no map is named \"9\" and it is no position 1-3\n");
    // Each of the five commands gets the same eight forms of input.
    for (const char* command : {"check", "convert", "export", "keymap", "maps"}) {
        const QString name = QString::fromLatin1(command);
        const bool check = name == QLatin1String("check");
        const bool maps = name == QLatin1String("maps");
        // what a good read writes first
        const QByteArray good = check                              ? clean
                                : name == QLatin1String("convert") ? plist
                                : name == QLatin1String("export")  ? table
                                : name == QLatin1String("keymap")  ? svg
                                                                   : QByteArray();
        // Returns the new row so the five columns can be streamed onto it.
        const auto row = [&](const char* form) -> QTestData& { return QTest::addRow("%s: %s", command, form); };
        // convert alone says what the set cannot hold: the expression map's colour
        const QString colour = name == QLatin1String("convert")
                                   ? QStringLiteral(": warning: row 1 \"Sustain\": colour dropped\n")
                                   : QString();
        // export says what the table cannot hold, as 'convert --to csv' says it
        const bool table_out = name == QLatin1String("export");
        // Only export reports the map's name as lost, because a table has no place for it. The
        // other commands give an empty string.
        const auto unnamed = [&](const QString& in, const char* map) {
            return table_out
                       ? QStringLiteral("velmora-cli: %1: warning: the map's name \"%2\" is not kept: a table holds "
                                        "none\n")
                             .arg(in, QLatin1String(map))
                       : QString();
        };
        // For h.expressionmap, export reports the name, the second output event and the colour, in
        // that order. convert reports the colour only. check, keymap and maps report nothing.
        const auto horns = [&](const QString& in) {
            return table_out ? unnamed(in, "Horns") +
                                   QStringLiteral("velmora-cli: %1: warning: row 1 \"Sustain\": 2 output events, the "
                                                  "target keeps 1\nvelmora-cli: %1%2")
                                       .arg(in, QStringLiteral(": warning: row 1 \"Sustain\": colour dropped\n"))
                   : colour.isEmpty() ? colour
                                      : QStringLiteral("velmora-cli: ") + in + colour;
        };
        // Each command reads a plain path, and the format is told by its extension.
        row("a path") << QStringList{name, "h.expressionmap"} << QByteArray() << 0
                      << (maps ? QByteArray("1\tHorns\t1\n") : good) << horns(QStringLiteral("h.expressionmap"));
        // Standard input needs --from, given here in mixed case. Messages name the input "-".
        row("standard input with --from in any case")
            << QStringList{name, "-", "--from", "ExpressionMap"} << EXPRESSION_MAP << 0
            << (maps ? QByteArray("1\tHorns\t1\n") : good) << horns(QStringLiteral("-"));
        // A set on standard input is read without --from, so the format is told from the content
        // itself.
        row("standard input, a set") << QStringList{name, "-"} << SET << 0 << (maps ? QByteArray("1\tOne\t1\n") : good)
                                     << unnamed(QStringLiteral("-"), "One");
        // --from overrides the .txt extension, and --map picks Winds by name. Only convert and
        // export report the lost bank numbers.
        row("--from for a .txt bank, --map by name")
            << QStringList{name, "lib.txt", "--from", "REABANK", "--map", "Winds"} << QByteArray() << 0
            << (maps ? QByteArray("3\tWinds\t1\n") : good)
            // the Bank line's numbers are a bank's own: a set drops them, and convert says so
            << (name == QLatin1String("convert") || table_out
                    ? QStringLiteral("velmora-cli: lib.txt: warning: bank attributes dropped: Bank MSB, Bank LSB\n") +
                          unnamed(QStringLiteral("lib.txt"), "Winds")
                    : QString());
        // Position 2 picks the second Bank, and maps lists it with its position in the file.
        row("--map by position") << QStringList{name, "lib.reabank", "--map", "2"} << QByteArray() << 0
                                 << (maps ? QByteArray("2\tBank\t1\n") : good)
                                 << unnamed(QStringLiteral("lib.reabank"), "Bank");
        // A --map that matches neither a name nor a position 1-3 is a usage error with status 2.
        // check still prints its summary, counting one path not opened.
        row("--map that names no map") << QStringList{name, "lib.reabank", "--map", "9"} << QByteArray() << 2
                                       << (check ? QByteArray("0 files, 0 errors, 0 warnings, 1 path not opened\n")
                                                 : QByteArray())
                                       << unknown;
        // A file with no maps fails with status 1. check reports it as a finding on standard
        // output, and the other commands report it on standard error.
        row("a file of no maps") << QStringList{name, "empty.artmap"} << QByteArray() << 1
                                 << (check ? QByteArray("empty.artmap: error: the file holds no map [unreadable]\n"
                                                        "1 file, 1 error, 0 warnings\n")
                                           : QByteArray())
                                 << (check ? QString() : no_map);
        // A property list without "Articulations" is a check error. The other commands read it as
        // an empty set and warn, and maps lists it under the file's name with 0 rows.
        row("a property list that is no set")
            << QStringList{name, "Info.plist"} << QByteArray() << (check ? 1 : 0)
            << (check  ? QByteArray("Info.plist: error: a property list but no articulation set: it has no "
                                     "\"Articulations\" array [unreadable]\n1 file, 1 error, 0 warnings\n")
                : maps ? QByteArray("1\tInfo\t0\n")
                       : good)
            << (check ? QString() : not_a_set);
    }
}

// Writes every fixture before each row and runs in the directory, so the relative names in the
// rows resolve.
void TestCliMapFormats::every_command_reads_every_input()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    file(QStringLiteral("h.expressionmap"), EXPRESSION_MAP);
    file(QStringLiteral("lib.txt"), BANKS);
    file(QStringLiteral("lib.reabank"), BANKS);
    file(QStringLiteral("empty.artmap"), "{\"ArticulationMaps\": []}");
    file(QStringLiteral("Info.plist"), INFO_PLIST);
    const Run run = run_in(dir.path(), arguments, input);
    // Standard error is compared whole, so a warning that was not expected fails the row.
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
    // An empty expectation requires empty standard output for a failing run and accepts anything
    // from a successful one. Otherwise the output must start with the expected bytes.
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() || status == 0 : run.out.startsWith(out), run.out.left(300).constData());
}

// In a file of several maps every number of a message counts within its map, and the map is named once, before
// the place; the name's quotes are escaped.
void TestCliMapFormats::check_counts_within_each_map()
{
    // In map 2, row 3 "r" repeats row 1's pitch 40 and activation note1.100. Map 1 has a single
    // row, so it has nothing to repeat.
    const QString folders = file(QStringLiteral("lib.keyswitch"), FOLDERS);
    Run run = run_in(dir.path(), {QStringLiteral("check"), QStringLiteral("lib.keyswitch")}, QByteArray());
    // a key-switch entry's pitch is the note it sends, no input: only the output rules meet it
    QCOMPARE(run.status, 0);
    // The map's name is quoted in the report with its inner quotes escaped as \".
    QCOMPARE(run.out, QByteArray("lib.keyswitch: map 2 \"B \\\"q\\\"\": row 3 \"r\": warning: sends the same output "
                                 "events as row 1 [duplicate-output]\n"
                                 "1 file, 0 errors, 1 warning\n"));
    // JSON gives the map's position and the row's within it, from 0
    run = run_in(dir.path(), {QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"), folders},
                 QByteArray());
    // JSON counts from 0: map 1 is the second map, and articulation 2 is its third row, "r".
    QVERIFY2(run.out.contains("\"map\": 1, \"articulation\": 2, \"switch\": null,"), run.out.constData());
    // a file of one map keeps the plain form
    run =
        run_in(dir.path(),
               {QStringLiteral("check"), QStringLiteral("lib.keyswitch"), QStringLiteral("--map"), QStringLiteral("A")},
               QByteArray());
    // With --map A only the first map is checked. It has one row, so there are no findings and the
    // summary is the plain form.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("1 file, 0 errors, 0 warnings\n"));
}

// maps lists only: three tab-separated fields a line, whatever a name holds, and no conversion warnings.
void TestCliMapFormats::maps_lists_names_as_one_line()
{
    // The names hold a tab, an escape sequence with quotes, and a direction-override character.
    // The third bank also has a filter output that convert would report as a loss.
    file(QStringLiteral("names.reabank"), "Bank 1 2 Tab\there\r\n1 a\r\nBank 1 3 Esc\x1b[31mred \"q\"\r\n2 b\r\n"
                                          "Bank 1 4 rtl\xe2\x80\xae"
                                          "evil\r\n//! o=note:24/filter:x\r\n3 c\r\n");
    file(QStringLiteral("breaks.keyswitch"), "<Music.KeySwitchList name=\"L\"><Attributes folder=\"1\" "
                                             "name=\"two&#10;lines\"><Attributes name=\"a\" pitch=\"1\"/></Attributes>"
                                             "</Music.KeySwitchList>");
    Run run = run_in(dir.path(), {QStringLiteral("maps"), QStringLiteral("names.reabank")}, QByteArray());
    QCOMPARE(run.status, 0);
    // Control characters and the override are written as escapes, quotes stay as they are, and
    // each map stays on one line. The filter raises no warning from maps.
    QCOMPARE(run.out, QByteArray("1\tTab\\there\t1\n2\tEsc\\x1b[31mred \"q\"\t1\n3\trtl\\u202eevil\t1\n"));
    QCOMPARE(run.err, QString());
    run = run_in(dir.path(), {QStringLiteral("maps"), QStringLiteral("breaks.keyswitch")}, QByteArray());
    // The line feed from &#10; in the folder's name is written as "\n", so the listing keeps one
    // line per map.
    QCOMPARE(run.out, QByteArray("1\ttwo\\nlines\t1\n"));
}

// The five commands read IN alike, and each --help says so in the same words, with both options.
void TestCliMapFormats::every_help_says_what_in_may_be()
{
    // Every command's --help must exit 0 and give the same wording for IN, standard input, --from
    // and --map.
    for (const char* command : {"check", "convert", "export", "keymap", "maps"}) {
        const Run run = run_cli({QString::fromLatin1(command), QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        for (const char* part : {"IN is a map file of any format, told by its extension", "'-' reads standard input",
                                 "--from FORMAT", "--map NAME|POSITION"})
            QVERIFY2(run.out.contains(part),
                     qPrintable(QLatin1String(command) + QLatin1String(": ") + QLatin1String(part)));
    }
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCliMapFormats)
#include "test_cli_map_formats.moc"
