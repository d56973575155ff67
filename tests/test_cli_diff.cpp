// velmora-cli diff and show run as processes: the exit statuses, the text, JSON and count outputs pinned, the
// colours only when asked, --only and --ignore-order, names escaped, maps chosen in files of several, the help
// texts and the manual page.
#include "test_paths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one run of the tool; status stays -1 when the process did not finish or crashed, so
// any comparison with an expected exit code fails.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs the built velmora-cli with the given arguments and waits up to 120000 ms (two minutes). A
// timeout or a crash leaves status at -1 with a message in err. Standard output is kept as raw
// bytes so tests can compare it exactly, and standard error is decoded as UTF-8 so tests can
// search it.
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

// Builds one articulation dict whose single output is a Note On with MB1 set to note. Its ID is
// 1000 plus number, so articulation 3 carries id 1003, as the pinned lines expect.
QByteArray articulation(int number, const QByteArray& name, int note)
{
    return "<dict><key>ArticulationID</key><integer>" + QByteArray::number(number) +
           "</integer><key>ID</key><integer>" + QByteArray::number(1000 + number) +
           "</integer><key>Name</key><string>" + name +
           "</string><key>Output</key><array><dict><key>MB1</key><integer>" + QByteArray::number(note) +
           "</integer><key>Status</key><string>Note On</string></dict></array></dict>";
}

// Wraps articulations in a whole plist named "Strings", with extra placed before the Articulations
// key. The one switch has ID 1001 and MB1 0, and show_is_pinned expects it to appear on Legato (id
// 1001) as "trigger Note On C-2; switch id 1001".
QByteArray set_xml(const QByteArray& articulations, const QByteArray& extra = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Name</key>"
           "<string>Strings</string>" +
           extra + "<key>Articulations</key><array>" + articulations +
           "</array><key>Switches</key><array><dict><key>ID</key><integer>1001</integer><key>MB1</key><integer>0"
           "</integer><key>Status</key><string>Note On</string></dict></array></dict></plist>\n";
}

// Three articulations numbered 1 to 3 on notes 24, 25 and 26, which print as C0, C#0 and D0.
const QByteArray OLD_SET =
    set_xml(articulation(1, "Legato", 24) + articulation(2, "Staccato", 25) + articulation(3, "Pizz", 26));
// Differs from OLD_SET in five ways, one for each line of PINNED_TEXT. Legato gains ValueLow 100
// before its Status, shown as "vel 100". Articulation 2 is renamed, 3 is dropped, 4 (note 27, D#0)
// is added, and a root key OctaveOffset 1 is added.
const QByteArray NEW_SET =
    set_xml(articulation(1, "Legato", 24)
                    .replace("</integer><key>Status</key>",
                             "</integer><key>ValueLow</key><integer>100</integer><key>Status</key>") +
                articulation(2, "Staccatissimo", 25) + articulation(4, "Tremolo", 27),
            "<key>OctaveOffset</key><integer>1</integer>");

// Row numbers are positions, not articulation numbers: Tremolo, numbered 4, sits at row 3. Pizz
// (3) and Tremolo (4) do not share a number, so they are reported as a removal and an addition
// rather than a change. The root key line comes first.
const QByteArray PINNED_TEXT = "+ root key \"OctaveOffset\" 1\n"
                               "~ row 1 \"Legato\": output 1 Note On C0 -> Note On C0 vel 100\n"
                               "~ row 2 \"Staccatissimo\": renamed \"Staccato\" -> \"Staccatissimo\"\n"
                               "- row 3: 3 \"Pizz\": out Note On D0; id 1003\n"
                               "+ row 3: 4 \"Tremolo\": out Note On D#0; id 1004\n";

// An articulation-map list of one map with one articulation of this name (as JSON text) and a second one.
QByteArray artmap(const QByteArray& name)
{
    // The name is pasted raw into a JSON string, so callers pass JSON escapes that the parser
    // turns into real characters. The event bytes 144, 24, 100 are a MIDI Note On, which show
    // prints as "Note On C0 vel 100".
    return "{\"ArticulationMaps\": [{\"name\": \"Strings\", \"articulations\": [{\"id\": 1, \"name\": \"" + name +
           "\", \"events\": [{\"b1\": 144, \"b2\": 24, \"b3\": 100}]}, {\"id\": 2, \"name\": \"Pizz\"}]}]}\n";
}

// Two banks of one name and a third.
const QByteArray BANKS = "Bank * * Strings\n//! o=note:24\n1 Legato\n//! o=note:25\n2 Pizz\n"
                         "Bank * * Strings\n//! o=note:24\n1 Legato\n"
                         "Bank 1 2 Winds\n//! o=note:30\n1 Flute\n";

} // namespace

// Every slot runs the CLI as a separate process against files that initTestCase writes once into a
// temporary directory shared by all slots.
class TestCliDiff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exit_statuses_data();
    void exit_statuses();
    void text_is_pinned();
    void json_layout_is_pinned();
    void stat_gives_counts_only();
    void colours_only_when_asked_data();
    void colours_only_when_asked();
    void only_and_ignore_order();
    void names_are_escaped();
    void maps_chosen_in_files_of_several();
    void show_is_pinned();
    void help_and_manual_name_every_option();

private:
    // Lives as long as the test object, so the files stay on disk for every slot.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Truncates or creates the file. QFile closes and flushes when it goes out of scope, before
    // any CLI run reads the file.
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

void TestCliDiff::initTestCase()
{
    QVERIFY(dir.isValid());
    write(QStringLiteral("old.plist"), OLD_SET);
    write(QStringLiteral("new.plist"), NEW_SET);
    // An unterminated plist. diff must exit 2 with "Failed to load file", while show_is_pinned
    // expects show to exit 1 on it.
    write(QStringLiteral("broken.plist"), "<plist><dict><key>Name</key>");
    write(QStringLiteral("banks.reabank"), BANKS);
    // The same three articulations with Pizz moved first. diff must report only Pizz as moved, not
    // the two rows it pushed down.
    write(QStringLiteral("moved.plist"),
          set_xml(articulation(3, "Pizz", 26) + articulation(1, "Legato", 24) + articulation(2, "Staccato", 25)));
    // JSON can carry what XML cannot: an escape character in a name
    write(QStringLiteral("plain.artmap"), artmap("Legato"));
    // The escapes are written as JSON escapes, so the file stays valid JSON while the parsed name
    // holds a real escape character and a newline followed by text shaped like a diff line.
    write(QStringLiteral("hostile.artmap"), artmap("Leg\\u001b[31mato\\n+ row 9"));
}

// message must appear in standard error. An empty QString is contained in every string, so rows
// with QString() check only the exit status.
void TestCliDiff::exit_statuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString old_set = path(QStringLiteral("old.plist"));
    const QString new_set = path(QStringLiteral("new.plist"));
    QTest::newRow("the same: 0") << QStringList{old_set, old_set} << 0 << QString();
    QTest::newRow("different: 1") << QStringList{old_set, new_set} << 1 << QString();
    // none.plist is never written.
    QTest::newRow("a missing file: 2") << QStringList{old_set, path(QStringLiteral("none.plist"))} << 2
                                       << QStringLiteral("none.plist");
    QTest::newRow("a refused file: 2") << QStringList{path(QStringLiteral("broken.plist")), old_set} << 2
                                       << QStringLiteral("broken.plist: Failed to load file");
    QTest::newRow("one file: 2") << QStringList{old_set} << 2 << QStringLiteral("give two files");
    QTest::newRow("an unknown colour choice: 2")
        << QStringList{QStringLiteral("--color=sometimes"), old_set, new_set} << 2 << QStringLiteral("--color");
    // Shows that the value is a comma list: the known kind "outputs" is accepted and the unknown
    // one is named in quotes.
    QTest::newRow("an unknown --only: 2")
        << QStringList{QStringLiteral("--only"), QStringLiteral("outputs,colours"), old_set, new_set} << 2
        << QStringLiteral("'colours'");
    QTest::newRow("an unknown format: 2")
        << QStringList{QStringLiteral("--format"), QStringLiteral("xml"), old_set, new_set} << 2
        << QStringLiteral("unknown format 'xml'");
    QTest::newRow("several maps and no --map: 2")
        << QStringList{path(QStringLiteral("banks.reabank")), old_set} << 2 << QStringLiteral("holds 3 maps");
}

// Status 0 and status 2 must both leave standard output empty, so errors write only to standard
// error. Status 1 output is pinned elsewhere.
void TestCliDiff::exit_statuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = run_cli(QStringList{QStringLiteral("diff")} + arguments);
    QCOMPARE(run.status, status);
    if (status == 0)
        QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (status == 2)
        QCOMPARE(run.out, QByteArray());
}

// A difference is not an error: nothing goes to standard error.
void TestCliDiff::text_is_pinned()
{
    const Run run =
        run_cli({QStringLiteral("diff"), path(QStringLiteral("old.plist")), path(QStringLiteral("new.plist"))});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, PINNED_TEXT);
    QCOMPARE(run.err, QString());
}

// The head holds the temporary paths, which change from run to run, so it is built and compared
// apart from the fixed rest.
void TestCliDiff::json_layout_is_pinned()
{
    const QString old_set = path(QStringLiteral("old.plist"));
    const QString new_set = path(QStringLiteral("new.plist"));
    const Run run =
        run_cli({QStringLiteral("diff"), QStringLiteral("--format"), QStringLiteral("json"), old_set, new_set});
    QCOMPARE(run.status, 1);
    // Paths are inserted verbatim, so this expects them written without JSON escaping changes.
    const QByteArray head =
        "{\n  \"old\": \"" + old_set.toUtf8() + "\",\n  \"new\": \"" + new_set.toUtf8() + "\",\n  \"changes\": [\n";
    QCOMPARE(run.out.left(head.size()), head);
    // The summary counts: added 1 (Tremolo), removed 1 (Pizz) and changed 2 (the Legato output and
    // the rename) make 4 articulation changes. Adding the root key gives changes 5. paired_by is
    // "number" only where an old and a new row were matched.
    QCOMPARE(
        run.out.mid(head.size()),
        QByteArray(
            "    {\"change\": \"root key\", \"old_row\": null, \"new_row\": null, \"name\": \"OctaveOffset\", "
            "\"what\": "
            "null, \"old\": null, \"new\": \"1\", \"paired_by\": null},\n"
            "    {\"change\": \"output\", \"old_row\": 1, \"new_row\": 1, \"name\": \"Legato\", \"what\": \"output "
            "1\", "
            "\"old\": \"Note On C0\", \"new\": \"Note On C0 vel 100\", \"paired_by\": \"number\"},\n"
            "    {\"change\": \"renamed\", \"old_row\": 2, \"new_row\": 2, \"name\": \"Staccatissimo\", \"what\": "
            "null, "
            "\"old\": \"Staccato\", \"new\": \"Staccatissimo\", \"paired_by\": \"number\"},\n"
            "    {\"change\": \"removed\", \"old_row\": 3, \"new_row\": null, \"name\": \"Pizz\", \"what\": null, "
            "\"old\": \"3 \\\"Pizz\\\": out Note On D0; id 1003\", \"new\": null, \"paired_by\": null},\n"
            "    {\"change\": \"added\", \"old_row\": null, \"new_row\": 3, \"name\": \"Tremolo\", \"what\": null, "
            "\"old\": null, \"new\": \"4 \\\"Tremolo\\\": out Note On D#0; id 1004\", \"paired_by\": null}\n"
            "  ],\n"
            "  \"summary\": {\"old_articulations\": 3, \"new_articulations\": 3, \"added\": 1, \"removed\": 1, "
            "\"changed\": 2, \"moved\": 0, \"changes\": 5}\n}\n"));
    // the same maps: an empty list, and still a whole document
    const Run same = run_cli({QStringLiteral("diff"), QStringLiteral("--format=json"), old_set, old_set});
    QCOMPARE(same.status, 0);
    // Also checks that the "--format=json" spelling is accepted like "--format json".
    QVERIFY(same.out.contains("\"changes\": [],\n"));
}

// --stat replaces the change lines with one summary line. In JSON it drops the changes array but
// keeps the summary, and the exit status still reports the difference.
void TestCliDiff::stat_gives_counts_only()
{
    const QStringList files{path(QStringLiteral("old.plist")), path(QStringLiteral("new.plist"))};
    const Run text = run_cli(QStringList{QStringLiteral("diff"), QStringLiteral("--stat")} + files);
    QCOMPARE(text.status, 1);
    QCOMPARE(text.out, QByteArray("3 -> 3 articulations: 1 added, 1 removed, 2 changed, 0 moved; 5 changes\n"));
    const Run json = run_cli(QStringList{QStringLiteral("diff"), QStringLiteral("--stat"), QStringLiteral("--format"),
                                         QStringLiteral("json")} +
                             files);
    QCOMPARE(json.status, 1);
    QVERIFY(!json.out.contains("\"changes\": ["));
    QVERIFY(json.out.contains("\"summary\": {\"old_articulations\": 3, \"new_articulations\": 3, \"added\": 1"));
}

void TestCliDiff::colours_only_when_asked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("coloured");
    // standard output is a pipe here; a terminal is tried by the Python check with a pseudo-terminal
    QTest::newRow("auto on a pipe: none") << QStringList() << false;
    QTest::newRow("--color=auto on a pipe: none") << QStringList{QStringLiteral("--color=auto")} << false;
    QTest::newRow("--color=never: none") << QStringList{QStringLiteral("--color=never")} << false;
    QTest::newRow("--color=always: coloured") << QStringList{QStringLiteral("--color=always")} << true;
    QTest::newRow("--color always: coloured")
        << QStringList{QStringLiteral("--color"), QStringLiteral("always")} << true;
}

// Each coloured line is wrapped whole in a start sequence and a closing "\x1b[m", with the newline
// after the reset, so splitting at '\n' yields lines ending in the reset.
void TestCliDiff::colours_only_when_asked()
{
    QFETCH(QStringList, options);
    QFETCH(bool, coloured);
    const Run run = run_cli(QStringList{QStringLiteral("diff")} + options +
                            QStringList{path(QStringLiteral("old.plist")), path(QStringLiteral("new.plist"))});
    QCOMPARE(run.status, 1);
    if (!coloured) {
        QCOMPARE(run.out, PINNED_TEXT);
        return;
    }
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.at(0), QByteArray("\x1b[32m+ root key \"OctaveOffset\" 1\x1b[m"));
    QCOMPARE(lines.at(1), QByteArray("\x1b[33m~ row 1 \"Legato\": output 1 Note On C0 -> Note On C0 vel 100\x1b[m"));
    QCOMPARE(lines.at(3), QByteArray("\x1b[31m- row 3: 3 \"Pizz\": out Note On D0; id 1003\x1b[m"));
    // without the colours, the same text
    QByteArray plain = run.out;
    // Removing exactly these four sequences must give PINNED_TEXT, proving that colour adds
    // nothing else to the output.
    plain.replace("\x1b[32m", "").replace("\x1b[33m", "").replace("\x1b[31m", "").replace("\x1b[m", "");
    QCOMPARE(plain, PINNED_TEXT);
}

void TestCliDiff::only_and_ignore_order()
{
    const QString old_set = path(QStringLiteral("old.plist"));
    const QString new_set = path(QStringLiteral("new.plist"));
    // Only the Legato output change counts as an output; the root key, the rename and the
    // add/remove are left out.
    const Run outputs =
        run_cli({QStringLiteral("diff"), QStringLiteral("--only"), QStringLiteral("outputs"), old_set, new_set});
    QCOMPARE(outputs.status, 1);
    QCOMPARE(outputs.out, QByteArray("~ row 1 \"Legato\": output 1 Note On C0 -> Note On C0 vel 100\n"));
    const Run names = run_cli({QStringLiteral("diff"), QStringLiteral("--only=names,outputs"), old_set, new_set});
    // Names and outputs together give two lines: the rename and the output change.
    QCOMPARE(names.out.count('\n'), 2);
    // nothing of the kinds asked for changed: the same, for the exit status too
    const Run switches =
        run_cli({QStringLiteral("diff"), QStringLiteral("--only"), QStringLiteral("switches"), old_set, new_set});
    // Nothing of the kinds asked for changed, so the exit status is 0 even though the files
    // differ.
    QCOMPARE(switches.status, 0);
    QCOMPARE(switches.out, QByteArray());

    const QString moved = path(QStringLiteral("moved.plist"));
    const Run order = run_cli({QStringLiteral("diff"), old_set, moved});
    QCOMPARE(order.status, 1);
    // "(was 3)" gives the old position of a row whose position changed.
    QCOMPARE(order.out, QByteArray("~ row 1 (was 3) \"Pizz\": moved from row 3 to row 1\n"));
    // With order ignored, a pure reordering counts as no difference.
    const Run ignored = run_cli({QStringLiteral("diff"), QStringLiteral("--ignore-order"), old_set, moved});
    QCOMPARE(ignored.status, 0);
    QCOMPARE(ignored.out, QByteArray());
}

// A name from a file never writes to the terminal nor forges a line of the output.
void TestCliDiff::names_are_escaped()
{
    // The two maps differ only in the name of articulation 1, so the change is reported as a
    // rename on row 1.
    const QString plain = path(QStringLiteral("plain.artmap"));
    const QString hostile = path(QStringLiteral("hostile.artmap"));
    const Run text = run_cli({QStringLiteral("diff"), plain, hostile});
    QCOMPARE(text.status, 1);
    // In text, the escape character prints as the four characters \x1b and the newline as \n, so
    // the forged "+ row 9" stays inside one quoted name on one line.
    QCOMPARE(text.out, QByteArray("~ row 1 \"Leg\\x1b[31mato\\n+ row 9\": renamed \"Legato\" -> "
                                  "\"Leg\\x1b[31mato\\n+ row 9\"\n"));
    const Run json = run_cli({QStringLiteral("diff"), QStringLiteral("--format=json"), plain, hostile});
    QVERIFY(json.out.contains("\"new\": \"Leg\\u001b[31mato\\n+ row 9\""));
    QVERIFY(!json.out.contains('\x1b'));
    const Run show = run_cli({QStringLiteral("show"), hostile});
    QCOMPARE(show.status, 0);
    // show escapes names in the same way. The Pizz articulation has no events, so it prints with
    // no output part.
    QCOMPARE(show.out, QByteArray("map \"Strings\"\n- \"Leg\\x1b[31mato\\n+ row 9\": out Note On C0 vel 100\n"
                                  "- \"Pizz\"\n"));
}

void TestCliDiff::maps_chosen_in_files_of_several()
{
    const QString banks = path(QStringLiteral("banks.reabank"));
    // "Strings" names two banks: by position only
    const Run named =
        run_cli({QStringLiteral("diff"), QStringLiteral("--map"), QStringLiteral("Strings"), banks, banks});
    // A name that matches more than one map is refused with status 2 instead of picking one.
    QCOMPARE(named.status, 2);
    QVERIFY2(named.err.contains(QLatin1String("2 maps are named \"Strings\": give the position")),
             qPrintable(named.err));
    // --map picks the old side's map and --new-map the new side's, by 1-based position. Map 1
    // (Legato, Pizz) against map 2 (Legato) leaves one removal.
    const Run two = run_cli({QStringLiteral("diff"), QStringLiteral("--map"), QStringLiteral("1"),
                             QStringLiteral("--new-map"), QStringLiteral("2"), banks, banks});
    QCOMPARE(two.status, 1);
    // a bank's note without a velocity is sent with 127
    QCOMPARE(two.out, QByteArray("- row 2: 2 \"Pizz\": out Note On C#0 vel 127\n"));
    const Run same = run_cli({QStringLiteral("diff"), QStringLiteral("--map=Winds"), banks, banks});
    QCOMPARE(same.status, 0);
    // a set holds one map: --map chooses in the bank only
    const QString winds = path(QStringLiteral("winds.plist"));
    // convert writes bank map 3 (Winds) as a plist. Diffing Winds against it must find nothing, so
    // --map applies to the bank only and the conversion keeps everything diff compares.
    QCOMPARE(run_cli({QStringLiteral("convert"), banks, QStringLiteral("--map=3"), QStringLiteral("-o"), winds}).status,
             0);
    const Run against_set = run_cli({QStringLiteral("diff"), QStringLiteral("--map=Winds"), banks, winds});
    QCOMPARE(against_set.status, 0);
    QCOMPARE(against_set.out, QByteArray());
    // show without --map lists every map in file order, separated by a blank line, including both
    // maps named "Strings".
    const Run listed = run_cli({QStringLiteral("show"), banks});
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out,
             QByteArray("map \"Strings\"\n1 \"Legato\": out Note On C0 vel 127\n2 \"Pizz\": out Note On C#0 "
                        "vel 127\n\nmap \"Strings\"\n1 \"Legato\": out Note On C0 vel 127\n\n"
                        "map \"Winds\"\nattribute \"Bank MSB\" \"1\"\nattribute \"Bank LSB\" \"2\"\n1 \"Flute\": out "
                        "Note On F#0 vel 127\n"));
    // Position 3 picks Winds alone.
    const Run one = run_cli({QStringLiteral("show"), QStringLiteral("--map"), QStringLiteral("3"), banks});
    QCOMPARE(one.out, QByteArray("map \"Winds\"\nattribute \"Bank MSB\" \"1\"\nattribute \"Bank LSB\" \"2\"\n1 "
                                 "\"Flute\": out Note On F#0 vel 127\n"));
}

void TestCliDiff::show_is_pinned()
{
    // show prints articulation numbers, not positions: Tremolo keeps 4 although it is the third
    // row.
    const Run run = run_cli({QStringLiteral("show"), path(QStringLiteral("new.plist"))});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("map \"Strings\"\n"
                                 "key \"OctaveOffset\" 1\n"
                                 "1 \"Legato\": out Note On C0 vel 100; trigger Note On C-2; id 1001; switch id 1001\n"
                                 "2 \"Staccatissimo\": out Note On C#0; id 1002\n"
                                 "4 \"Tremolo\": out Note On D#0; id 1004\n"));
    // A file that exists but cannot be loaded exits 1 here, while a missing file or no file at all
    // exits 2.
    QCOMPARE(run_cli({QStringLiteral("show"), path(QStringLiteral("broken.plist"))}).status, 1);
    QCOMPARE(run_cli({QStringLiteral("show"), path(QStringLiteral("none.plist"))}).status, 2);
    QCOMPARE(run_cli({QStringLiteral("show")}).status, 2);
}

// Checks that the top-level usage names both commands, indented by two spaces. For each command,
// the manual must have a .SY synopsis line and must contain every option the command's help
// prints.
void TestCliDiff::help_and_manual_name_every_option()
{
    const QByteArray usage = run_cli({QStringLiteral("--help")}).out;
    QVERIFY(usage.contains("  diff ") && usage.contains("  show "));
    QFile page(QStringLiteral(VELMORA_MAN_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    // Needs at least two characters after "--", so a bare "--" or a one-letter tail is not taken
    // as an option.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]+"));
    for (const char* command : {"diff", "show"}) {
        const Run help = run_cli({QString::fromLatin1(command), QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(manual.contains(QStringLiteral(".SY \"velmora-cli ") + QString::fromLatin1(command)));
        QRegularExpressionMatchIterator found = option.globalMatch(QString::fromUtf8(help.out));
        while (found.hasNext()) {
            QString name = found.next().captured(0);
            // roff needs hyphens written as \-, so "--ignore-order" is searched for as
            // "\-\-ignore\-order". replace changes name in place and written holds the result.
            const QString written = name.replace(QLatin1Char('-'), QLatin1String("\\-"));
            QVERIFY2(manual.contains(written), qPrintable(QString::fromLatin1(command) + QLatin1Char(' ') + written));
        }
    }
}

// Provides main with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCliDiff)
#include "test_cli_diff.moc"
