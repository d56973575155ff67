// velmora-cli check run as a process: one fixture per rule, the text and JSON reports, exit statuses, folders
// and paths, the real sets in both forms, and hostile files reported as the editor's load reports them.
#include "files/articulation_set.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// status stays -1 when the process does not finish normally, and out and err then stay empty. Any
// comparison on such a run therefore fails instead of passing by chance.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Every call prepends the check subcommand to the given arguments. VELMORA_CLI is a path set by
// the build. A run that passes the 120-second wait or crashes returns the default Run.
Run run_cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_CLI), QStringList{QStringLiteral("check")} + arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    // The exit code is read only after a normal exit.
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A parse failure only warns. The null document then gives an empty object, so "files" reads as an
// empty array and the size checks that follow fail.
QJsonObject json_of(const Run& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// "rule row N" / "rule switch N" (counted from 1, as the text output counts) / "rule file", per problem.
QStringList problems_of(const QJsonObject& file)
{
    // Turns each problem into one short string. Indexes in the JSON start at 0 and are shown from
    // 1, so rule duplicate-id with articulation 1 becomes "duplicate-id row 2". The articulation
    // is tried before the switch, and when both are null the problem is the file's.
    QStringList found;
    for (const QJsonValue& value : file.value(QStringLiteral("problems")).toArray()) {
        const QJsonObject p = value.toObject();
        const QString rule = p.value(QStringLiteral("rule")).toString();
        // Relies on the report writing explicit null values. An absent key reads as undefined, not
        // null, and would be taken as row 1.
        if (!p.value(QStringLiteral("articulation")).isNull())
            found << QStringLiteral("%1 row %2").arg(rule).arg(p.value(QStringLiteral("articulation")).toInt() + 1);
        else if (!p.value(QStringLiteral("switch")).isNull())
            found << QStringLiteral("%1 switch %2").arg(rule).arg(p.value(QStringLiteral("switch")).toInt() + 1);
        else
            found << rule + QStringLiteral(" file");
    }
    return found;
}

QString fixture(const QString& name)
{
    // VELMORA_CHECK_FIXTURES_DIR comes from the build. fixture("clean") names the clean.plist
    // fixture in that folder.
    return QStringLiteral(VELMORA_CHECK_FIXTURES_DIR "/") + name + QStringLiteral(".plist");
}

// The thirteen rule names the real-set test accepts. Any other rule name found there fails that
// test.
const QStringList KNOWN_RULES = {
    QStringLiteral("unreadable"),      QStringLiteral("duplicate-id"),     QStringLiteral("duplicate-articulation-id"),
    QStringLiteral("switch-conflict"), QStringLiteral("out-of-range"),     QStringLiteral("orphan-switch"),
    QStringLiteral("unknown-status"),  QStringLiteral("unknown-mode"),     QStringLiteral("wrong-kind"),
    QStringLiteral("lost-on-save"),    QStringLiteral("duplicate-output"), QStringLiteral("empty-name"),
    QStringLiteral("too-many-rows")};

// The five rules whose presence makes an exit status of 1. A fixture whose problems all come from
// other rules must exit with 0.
const QStringList ERROR_RULES = {QStringLiteral("unreadable"), QStringLiteral("duplicate-id"),
                                 QStringLiteral("duplicate-articulation-id"), QStringLiteral("switch-conflict"),
                                 QStringLiteral("out-of-range")};

} // namespace

// Each test runs the built command-line tool as a child process and reads its output. No widgets
// are used, so the test runs without a GUI.
class TestCliCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void each_fixture_reports_its_rule_and_row_data();
    void each_fixture_reports_its_rule_and_row();
    void one_cause_is_reported_once_data();
    void one_cause_is_reported_once();
    void text_lines_name_the_row_switch_and_file();
    void lost_on_save_messages_data();
    void lost_on_save_messages();
    void json_report_shape();
    void exit_status_data();
    void exit_status();
    void folders_sorted_and_loops_ended();
    void missing_paths_reported_and_others_checked();
    void real_sets_in_both_forms();
    void hostile_files_data();
    void hostile_files();

private:
    // A single scratch folder shared by every slot, removed when the test object is destroyed.
    QTemporaryDir scratch;
    QString write(const QString& name, const QByteArray& content);
};

void TestCliCheck::initTestCase()
{
    // Stops the whole run at once if the tool or the fixtures are missing, instead of letting
    // every slot fail on empty output.
    QVERIFY2(QFile::exists(QStringLiteral(VELMORA_CLI)), "velmora-cli is built");
    QVERIFY2(QFile::exists(fixture(QStringLiteral("clean"))), "the build makes the check fixtures");
    QVERIFY(scratch.isValid());
}

QString TestCliCheck::write(const QString& name, const QByteArray& content)
{
    // mkpath creates nested folders such as tree/a first. A failed or short write only warns, and
    // the path is returned anyway.
    const QString path = scratch.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void TestCliCheck::each_fixture_reports_its_rule_and_row_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    // The expected list is compared as a whole and in report order, so a second problem or a
    // different order fails the row.
    const auto row = [](const char* tag, const char* name, const QStringList& expected) {
        QTest::newRow(tag) << QString::fromLatin1(name) << expected;
    };
    row("a clean set has no problem", "clean", {});
    row("a root name other than the file's and a missing SwitchingEnabled are no loss",
        "root-name-and-missing-switching", {});
    row("duplicate-id on the second row with the ID", "duplicate-id", {"duplicate-id row 2"});
    row("duplicate-articulation-id", "duplicate-articulation-id", {"duplicate-articulation-id row 3"});
    row("switch-conflict: same status and MB1, full ranges", "switch-conflict", {"switch-conflict switch 3"});
    row("switch-conflict: missing bounds count as 0 and 127", "switch-conflict-missing-bounds",
        {"switch-conflict switch 3"});
    row("ranges 0-63 and 64-127 do not conflict", "switch-ranges-apart", {});
    row("out-of-range: output value 200", "out-of-range-value", {"out-of-range row 2"});
    row("out-of-range: stored channel 16", "out-of-range-channel", {"out-of-range row 2"});
    row("out-of-range: controller 128 on a switch", "out-of-range-controller", {"out-of-range switch 2"});
    row("out-of-range: ValueLow above ValueHigh", "out-of-range-low-above-high", {"out-of-range switch 2"});
    row("orphan-switch", "orphan-switch", {"orphan-switch switch 4"});
    row("unknown-status without a note", "unknown-status", {"unknown-status row 2"});
    row("unknown-mode", "unknown-mode", {"unknown-mode switch 2"});
    row("wrong-kind: a root name that is an integer", "wrong-kind-root-name", {"wrong-kind file"});
    row("lost-on-save: output events after the first", "lost-output-events", {"lost-on-save row 2"});
    row("lost-on-save: a root key", "lost-root-keys", {"lost-on-save file"});
    // a boolean SwitchingEnabled was reported twice, as wrong-kind and as lost-on-save
    row("lost-on-save alone: SwitchingEnabled false", "lost-switching-disabled", {"lost-on-save file"});
    row("lost-on-save: an unknown articulation key", "lost-unknown-key", {"lost-on-save row 2"});
    row("lost-on-save: MB1 under Program is emptied", "lost-program-mb1", {"lost-on-save row 2"});
    row("lost-on-save: a switch behind an earlier one with its ID", "lost-shadowed-switch", {"lost-on-save switch 4"});
    // This cause yields three problems, in this order: wrong-kind on the row, lost-on-save on the
    // row, and wrong-kind on the switch.
    row("lost-on-save: text IDs dropped by the save make row 2 pair with row 1's switch", "lost-pairing",
        {"wrong-kind row 2", "lost-on-save row 2", "wrong-kind switch 2"});
    row("lost-on-save: a name the save's writer refuses fails the whole save", "lost-unwritable-name",
        {"lost-on-save file"});
    row("duplicate-output", "duplicate-output", {"duplicate-output row 3"});
    row("empty-name", "empty-name", {"empty-name row 2"});
    row("too-many-rows", "too-many-rows", {"too-many-rows file"});
}

void TestCliCheck::each_fixture_reports_its_rule_and_row()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const Run run = run_cli({QStringLiteral("--format"), QStringLiteral("json"), fixture(name)});
    const QJsonArray files = json_of(run).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(problems_of(files.at(0).toObject()), expected);
    // The rule is the first word of each expected entry: "duplicate-id row 2" gives duplicate-id,
    // an error rule, so the expected status is 1. "empty-name row 2" alone gives 0, and an empty
    // list gives 0.
    const bool error = std::any_of(expected.begin(), expected.end(), [](const QString& p) {
        return ERROR_RULES.contains(p.section(QLatin1Char(' '), 0, 0));
    });
    QCOMPARE(run.status, error ? 1 : 0);
    // No fixture may write anything to standard error.
    QVERIFY(run.err.isEmpty());
}

// One cause that two rules could report is reported once: the rule that says what is wrong in the file owns
// it, and lost-on-save says nothing of what a save does to that value. Each case held two problems before.
void TestCliCheck::one_cause_is_reported_once_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* tag, const char* name, const QStringList& expected) {
        QTest::newRow(tag) << QString::fromLatin1(name) << expected;
    };
    row("a real NaN channel the save leaves out", "wrong-kind-nan-channel", {"wrong-kind row 2"});
    row("an integer symbol the save turns into a text", "wrong-kind-symbol", {"wrong-kind row 2"});
    row("an integer output status, and the note it empties", "once-status-integer", {"wrong-kind row 2"});
    row("a note outside 0-127 the save empties", "once-note-out-of-range", {"out-of-range row 2"});
    row("a text switch note the save empties", "once-note-text", {"wrong-kind switch 2"});
    row("an empty name the save leaves out", "once-empty-name", {"empty-name row 2"});
    row("an Output that is an integer", "once-output-integer", {"wrong-kind row 2"});
    row("an output event that is an integer", "once-output-event-integer", {"wrong-kind row 2"});
    // the pairing the save changes is a cause of its own and stays lost-on-save's
    row("text IDs on a row and its switch", "once-text-ids", {"wrong-kind row 2", "wrong-kind switch 2"});
    row("an unknown output status and the note it empties", "unknown-status-with-note", {"unknown-status row 2"});
    row("an unknown switch status and the note it empties", "once-switch-status-unknown", {"unknown-status switch 2"});
    // a save writes 1 whatever "SwitchingEnabled" holds, which only lost-on-save says
    row("SwitchingEnabled as a text", "once-switching-text", {"lost-on-save file"});
}

void TestCliCheck::one_cause_is_reported_once()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    // Only the problem lists are compared here, not the exit status.
    const Run run = run_cli({QStringLiteral("--format"), QStringLiteral("json"), fixture(name)});
    const QJsonArray files = json_of(run).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(problems_of(files.at(0).toObject()), expected);
}

void TestCliCheck::text_lines_name_the_row_switch_and_file()
{
    // Without --format, the report is text. Each line reads path:line:column: severity: element:
    // message [rule], ending with a summary line.
    const QString path = fixture(QStringLiteral("name-escapes"));
    const Run run = run_cli({path});
    QCOMPARE(run.status, 0);
    // The quote and the newline in the row's name are printed escaped, keeping each problem on one
    // line.
    const QByteArray p = path.toUtf8();
    // each line names the element: the root key, the row's dictionary, the switch's key
    QCOMPARE(run.out,
             p + ":62:2: warning: a save changes 1 thing: drops root key \"OctaveOffset\" [lost-on-save]\n" + p +
                 ":41:3: warning: row 3 \"Say \\\"hi\\\"\\nthere\": sends the same output events as row 2 "
                 "[duplicate-output]\n" +
                 p +
                 ":81:4: warning: switch 2: \"Mode\" \"Latch\" is not one of the editor's modes [unknown-mode]\n"
                 "1 file, 0 errors, 3 warnings\n");
    // the binary twin has no lines: rows and switches keep their numbers
    const QString binary = fixture(QStringLiteral("name-escapes-binary"));
    // Without positions, the row or switch moves ahead of the severity word: "row 3 ...: warning:"
    // instead of "warning: row 3 ...".
    QCOMPARE(run_cli({binary}).out,
             binary.toUtf8() + ": warning: a save changes 1 thing: drops root key \"OctaveOffset\" [lost-on-save]\n" +
                 binary.toUtf8() +
                 ": row 3 \"Say \\\"hi\\\"\\nthere\": warning: sends the same output events as row 2 "
                 "[duplicate-output]\n" +
                 binary.toUtf8() +
                 ": switch 2: warning: \"Mode\" \"Latch\" is not one of the editor's modes [unknown-mode]\n"
                 "1 file, 0 errors, 3 warnings\n");
}

// lost-on-save saves the rows as the window's Save does: rows that write no articulation or a switch of one
// field keep their places, and a save that fails at one row is named with that row. Whole messages.
void TestCliCheck::lost_on_save_messages_data()
{
    QTest::addColumn<QByteArray>("articulation_id"); // row 5's "ArticulationID"
    QTest::addColumn<QStringList>("lines");
    // every line names where its element begins in the compact file below
    const QStringList shared = {
        QStringLiteral("SET:5:1: warning: row 2 \"\": a save changes 2 things: drops the row: none of its fields is "
                       "written; drops unknown key \"Extra\" [lost-on-save]"),
        QStringLiteral("SET:5:1: warning: row 2 \"\": the articulation has no name [empty-name]"),
        QStringLiteral("SET:7:1: warning: row 4 \"\": the articulation has no name [empty-name]")};
    // An integer ArticulationID lets the whole save succeed, leaving three warnings.
    QTest::newRow("the save writes every row")
        << QByteArray("<integer>7</integer>") << shared + QStringList{QStringLiteral("1 file, 0 errors, 3 warnings")};
    // A 23-digit text ID makes the save fail at row 5. The file-level line comes first, then the
    // shared three, then row 5's wrong-kind and its loss, for six warnings in all.
    QTest::newRow("the save fails at row 5")
        << QByteArray("<string>99999999999999999999999</string>")
        << QStringList{QStringLiteral("SET:2:22: warning: a save changes 1 thing: the save fails at row 5: The number "
                                      "99999999999999999999999 is too large for the file [lost-on-save]")} +
               shared +
               QStringList{QStringLiteral("SET:8:42: warning: row 5 \"Big\": \"ArticulationID\" is a text "
                                          "(\"99999999999999999999999\") where an integer belongs [wrong-kind]"),
                           QStringLiteral("SET:8:1: warning: row 5 \"Big\": a save changes 2 things: drops the row: "
                                          "none of its fields is written; drops \"Name\" \"Big\" [lost-on-save]"),
                           QStringLiteral("1 file, 0 errors, 6 warnings")};
}

void TestCliCheck::lost_on_save_messages()
{
    QFETCH(QByteArray, articulation_id);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rows.plist"));
    // The set is written into a folder of its own. The raw string literal keeps the XML's quotes
    // unescaped, and articulation_id is spliced into row 5's dictionary.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // row 2 writes nothing the save keeps; rows 3 and 4 pair with switches of one field each
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Name</key><string>rows</string><key>Articulations</key><array>
<dict><key>ID</key><integer>1</integer><key>Name</key><string>Plain</string><key>Output</key><array>
<dict><key>Status</key><string>Note On</string><key>MB1</key><integer>24</integer></dict></array></dict>
<dict><key>Extra</key><string>only an unknown key</string></dict>
<dict><key>ID</key><integer>3</integer><key>Name</key><string>Range only</string></dict>
<dict><key>ID</key><integer>4</integer></dict>
<dict><key>Name</key><string>Big</string><key>ArticulationID</key>)" +
               articulation_id + R"(</dict>
</array><key>Switches</key><array>
<dict><key>ID</key><integer>3</integer><key>ValueLow</key><integer>5</integer></dict>
<dict><key>ID</key><integer>4</integer><key>Mode</key><string>Toggle</string></dict>
</array></dict></plist>
)");
    file.close();
    const Run run = run_cli({path});
    // Replacing the path with SET makes the expected lines independent of where the folder lives.
    // SkipEmptyParts drops the empty piece after the final newline.
    QCOMPARE(
        QString::fromUtf8(run.out).replace(path, QStringLiteral("SET")).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        lines);
}

void TestCliCheck::json_report_shape()
{
    const QString path = fixture(QStringLiteral("duplicate-id"));
    const Run run = run_cli({QStringLiteral("--format"), QStringLiteral("json"), path});
    const QJsonObject root = json_of(run);
    // The report holds one file object per path checked; the first is the only one here.
    const QJsonObject file = root.value(QStringLiteral("files")).toArray().at(0).toObject();
    QCOMPARE(file.value(QStringLiteral("path")).toString(), path);
    QCOMPARE(file.value(QStringLiteral("articulations")).toInt(), 3);
    QCOMPARE(file.value(QStringLiteral("switches")).toInt(), 2);
    const QJsonObject problem = file.value(QStringLiteral("problems")).toArray().at(0).toObject();
    QCOMPARE(problem.value(QStringLiteral("rule")).toString(), QStringLiteral("duplicate-id"));
    QCOMPARE(problem.value(QStringLiteral("severity")).toString(), QStringLiteral("error"));
    // Indexes in the JSON start at 0, so 1 is row 2, the row the text output names. toInt(-1)
    // makes a missing value fail.
    QCOMPARE(problem.value(QStringLiteral("articulation")).toInt(-1), 1);
    QVERIFY(problem.value(QStringLiteral("switch")).isNull());
    // The message must name the duplicated ID value.
    QVERIFY(problem.value(QStringLiteral("message")).toString().contains(QLatin1String("1001")));
    const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
    QCOMPARE(summary.value(QStringLiteral("files")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("errors")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("warnings")).toInt(), 0);
    // the same run twice gives the same bytes
    QCOMPARE(run_cli({QStringLiteral("--format"), QStringLiteral("json"), path}).out, run.out);
}

void TestCliCheck::exit_status_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString clean = fixture(QStringLiteral("clean"));
    const QString warning = fixture(QStringLiteral("empty-name"));
    const QString error = fixture(QStringLiteral("duplicate-id"));
    // A path under a folder that does not exist, so the tool cannot open it.
    const QString missing = QStringLiteral("/nonexistent/set.plist");
    QTest::newRow("clean set: 0") << QStringList{clean} << 0;
    QTest::newRow("warnings only: 0") << QStringList{warning} << 0;
    QTest::newRow("warnings with --strict: 1") << QStringList{QStringLiteral("--strict"), warning} << 1;
    QTest::newRow("clean with --strict: 0") << QStringList{QStringLiteral("--strict"), clean} << 0;
    QTest::newRow("an error: 1") << QStringList{clean, error} << 1;
    QTest::newRow("a missing path: 2") << QStringList{missing} << 2;
    // Status 2 outranks the 1 that the error would give on its own.
    QTest::newRow("a missing path beside an error: 2 wins") << QStringList{error, missing} << 2;
    QTest::newRow("no path: 2") << QStringList{} << 2;
    QTest::newRow("unknown format: 2") << QStringList{QStringLiteral("--format"), QStringLiteral("xml"), clean} << 2;
    QTest::newRow("unknown option: 2") << QStringList{QStringLiteral("--fast"), clean} << 2;
    QTest::newRow("--help: 0") << QStringList{QStringLiteral("--help")} << 0;
}

void TestCliCheck::exit_status()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, status);
    // --help prints the usage to standard output. For a status of 2 caused by the arguments
    // themselves, standard output must be empty and standard error must carry the prefixed
    // message. The missing-path rows are left out of that check because the tool still reports the
    // other paths.
    if (arguments.contains(QStringLiteral("--help")))
        QVERIFY(run.out.startsWith("Usage: velmora-cli check [OPTIONS] PATH..."));
    else if (status == 2 && !arguments.contains(QStringLiteral("/nonexistent/set.plist")))
        QVERIFY(run.out.isEmpty() && run.err.startsWith("velmora-cli: check: "));
}

void TestCliCheck::folders_sorted_and_loops_ended()
{
    // The lambda reads the empty-name fixture's bytes once, or gives empty bytes if it cannot open
    // the file. Every copy written below therefore carries one empty-name warning.
    const QByteArray set = [] {
        QFile file(fixture(QStringLiteral("empty-name")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The names test the order. The full paths sort byte by byte, and a space sorts before a
    // slash, so "a b.plist" comes before "a/z.plist", which comes before "b.plist".
    write(QStringLiteral("tree/b.plist"), set);
    write(QStringLiteral("tree/a/z.plist"), set);
    write(QStringLiteral("tree/a b.plist"), set);
    // A file without the .plist extension is not checked and is not counted.
    write(QStringLiteral("tree/notes.txt"), "not a set");
    // a link back up to the tree: followed once, never round and round
    QVERIFY(QFile::link(scratch.filePath(QStringLiteral("tree")), scratch.filePath(QStringLiteral("tree/a/up"))));
    const QString tree = scratch.filePath(QStringLiteral("tree"));
    const Run run = run_cli({tree});
    QCOMPARE(run.status, 0);
    QStringList paths;
    // Keeps only the empty-name lines. indexOf(".plist:") + 6 keeps ".plist" and drops the colon,
    // so "T/b.plist:5:1: ..." yields "T/b.plist".
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.contains("[empty-name]"))
            paths << QString::fromUtf8(line.left(line.indexOf(".plist:") + 6));
    }
    QCOMPARE(paths, (QStringList{tree + QStringLiteral("/a b.plist"), tree + QStringLiteral("/a/z.plist"),
                                 tree + QStringLiteral("/b.plist")}));
    // Three files and three warnings: each set is reported once, even with the link back up.
    QVERIFY(run.out.endsWith("3 files, 0 errors, 3 warnings\n"));
}

void TestCliCheck::missing_paths_reported_and_others_checked()
{
    // The folder holds a dangling link and a copy of the error fixture. It is checked alongside a
    // missing path and the clean fixture.
    const QString folder = scratch.filePath(QStringLiteral("broken"));
    QDir().mkpath(folder);
    // a dangling link found in a folder cannot be opened
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/target.plist"), folder + QStringLiteral("/dangling.plist")));
    QVERIFY(QFile::copy(fixture(QStringLiteral("duplicate-id")), folder + QStringLiteral("/error.plist")));
    const QString missing = scratch.filePath(QStringLiteral("no-such-set.plist"));
    const Run run = run_cli({missing, folder, fixture(QStringLiteral("clean"))});
    // The unopened paths raise the status to 2 even though the other files were checked.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(missing.toUtf8() + ": "), run.err.constData());
    QVERIFY2(run.err.contains("dangling.plist: "), run.err.constData());
    QVERIFY(run.out.contains(": error: row 2 \"Art 2\": \"ID\" 1001 is also row 1's"));
    // Two files were opened (the error copy and the clean fixture), and two paths were not (the
    // missing set and the dangling link).
    QVERIFY(run.out.endsWith("2 files, 1 error, 0 warnings, 2 paths not opened\n"));
    // the JSON report stays one valid document when paths fail
    const Run json = run_cli({QStringLiteral("--format"), QStringLiteral("json"), missing, folder});
    QCOMPARE(json.status, 2);
    const QJsonObject report = json_of(json);
    // Only the error copy in the folder counts as a file; the two failures go to "unopened".
    QCOMPARE(report.value(QStringLiteral("summary")).toObject().value(QStringLiteral("files")).toInt(), 1);
    // and names each path it could not open with the reason
    const QJsonArray unopened = report.value(QStringLiteral("unopened")).toArray();
    QCOMPARE(unopened.size(), 2);
    // The first unopened entry is the missing path given on the command line, with the system's
    // reason text.
    QCOMPARE(unopened.at(0).toObject().value(QStringLiteral("path")).toString(), missing);
    QCOMPARE(unopened.at(0).toObject().value(QStringLiteral("reason")).toString(),
             QStringLiteral("No such file or directory"));
}

void TestCliCheck::real_sets_in_both_forms()
{
    // VELMORA_CORPUS_DIR comes from the build. The slot is skipped rather than failed when either
    // form's folder is absent.
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR));
    if (!corpus.exists(QStringLiteral("real")) || !corpus.exists(QStringLiteral("real-binary")))
        QSKIP("the real sets are not here (../shared/corpus/real and real-binary)");
    // One map per form, from file name to that file's problem list, so the two forms can be
    // matched by name.
    QHash<QString, QStringList> by_name[2];
    const QStringList forms = {QStringLiteral("real"), QStringLiteral("real-binary")};
    for (int form = 0; form < 2; ++form) {
        const QString folder = corpus.filePath(forms[form]);
        const Run run = run_cli({QStringLiteral("--format"), QStringLiteral("json"), folder});
        // 0 or 1 are accepted. Standard error is shown if a path could not be opened.
        QVERIFY2(run.status == 0 || run.status == 1, run.err.constData());
        const QJsonObject root = json_of(run);
        const QJsonArray files = root.value(QStringLiteral("files")).toArray();
        // The report must have one entry per .plist file listed directly in the folder.
        QCOMPARE(files.size(), QDir(folder).entryList({QStringLiteral("*.plist")}, QDir::Files).size());
        int problems = 0;
        for (const QJsonValue& value : files) {
            const QJsonObject file = value.toObject();
            const QStringList found = problems_of(file);
            for (const QString& problem : found)
                QVERIFY2(KNOWN_RULES.contains(problem.section(QLatin1Char(' '), 0, 0)), qPrintable(problem));
            problems += found.size();
            by_name[form].insert(QFileInfo(file.value(QStringLiteral("path")).toString()).fileName(), found);
        }
        const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
        // The summary's errors plus warnings must equal the number of problems listed across the
        // files.
        QCOMPARE(summary.value(QStringLiteral("errors")).toInt() + summary.value(QStringLiteral("warnings")).toInt(),
                 problems);
    }
    // a binary twin reads to the same document, so it has the same problems
    for (auto it = by_name[1].constBegin(); it != by_name[1].constEnd(); ++it) {
        if (by_name[0].contains(it.key()))
            QCOMPARE(it.value(), by_name[0].value(it.key()));
    }
}

void TestCliCheck::hostile_files_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // The XML declaration and plist opening tag that several rows start from.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    const QString invalid = QStringLiteral("Failed to load file: Invalid file");
    // White space alone gets its own "empty" message; other broken text gets the invalid-file
    // message.
    QTest::newRow("only white space") << QByteArray(" \n\t\r\n")
                                      << QStringLiteral("Failed to load file: The file is empty");
    QTest::newRow("plain text") << QByteArray("hello") << invalid;
    QTest::newRow("a missing closing tag") << head + "<dict><key>Articulations</key><array>\n" << invalid;
    // Only the message prefix is fixed for these rows, since hostile_files compares with
    // startsWith.
    QTest::newRow("a date") << head + "<dict><key>When</key><date>2020-01-01T00:00:00Z</date></dict></plist>\n"
                            << QStringLiteral("Unexpected error: ");
    QTest::newRow("a root array") << head + "<array/></plist>\n" << QStringLiteral("Unexpected error: ");
    QTest::newRow("an articulation that is a text")
        << head + "<dict><key>Articulations</key><array><string>x</string></array></dict></plist>\n"
        << QStringLiteral("Unexpected error: ");
    QTest::newRow("an entity declaration")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a \"b\">]>\n<plist><dict/></plist>\n")
        << QStringLiteral("Failed to load file: ");
    // 99,999 opening tags plus the empty <array/> make 100,000 nested arrays.
    QTest::newRow("arrays 100,000 deep") << head + QByteArray("<array>").repeated(99999) + "<array/>" +
                                                QByteArray("</array>").repeated(99999) + "\n</plist>\n"
                                         << QStringLiteral("Failed to load file: ");
    const QDir damaged(QStringLiteral(VELMORA_DAMAGED_BINARIES_DIR));
    // Every .plist in the damaged-binaries folder becomes one row, sorted by name. valid.plist is
    // skipped; all the others must give the invalid-file message.
    for (const QString& name : damaged.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("valid.plist"))
            continue;
        QFile file(damaged.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QStringLiteral("damaged binary: ") + name)) << file.readAll() << invalid;
    }
}

void TestCliCheck::hostile_files()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Every row overwrites the same scratch file name with its own bytes.
    const QString path = write(QStringLiteral("hostile.plist"), content);
    const Run run = run_cli({QStringLiteral("--format"), QStringLiteral("json"), path});
    // unreadable is an error rule, so the status must be 1.
    QCOMPARE(run.status, 1);
    const QJsonObject file = json_of(run).value(QStringLiteral("files")).toArray().at(0).toObject();
    QCOMPARE(problems_of(file), QStringList{QStringLiteral("unreadable file")});
    // The default of -1 makes an absent count fail, so both counts must be present and equal to 0.
    QCOMPARE(file.value(QStringLiteral("articulations")).toInt(-1), 0);
    QCOMPARE(file.value(QStringLiteral("switches")).toInt(-1), 0);
    // the message is the box the editor's load shows for the same bytes
    const QString reported =
        file.value(QStringLiteral("problems")).toArray().at(0).toObject().value(QStringLiteral("message")).toString();
    QVERIFY2(reported.startsWith(message), qPrintable(reported));
    // the box the editor's load shows for the same bytes, and where XML breaks, the parser's place of it
    QVERIFY2(reported.startsWith(velmora::read_articulation_set(content).message), qPrintable(reported));
}

// Runs the slots without creating a GUI application, since the test only starts processes and
// reads files.
QTEST_GUILESS_MAIN(TestCliCheck)
#include "test_cli_check.moc"
