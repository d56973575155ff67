// velmora-cli check as a repository uses it: rules chosen on the command line and in a configuration file,
// folders walked as a repository holds them, standard input, quiet and counted output, names and texts that
// stay one safe line, and the places of problems in XML sets.
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Outcome of one run of the command-line program: its exit code and everything it wrote to
// standard output and standard error, read in full after it ends.
struct Run {
    // Stays -1 when the process times out or does not exit normally, so a test comparing it
    // against 0, 1 or 2 fails instead of passing by accident.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the built velmora-cli with the given arguments, feeds it the input on standard input and
// waits for it to end, returning its exit code and both outputs; every test that needs no working
// directory of its own runs the program through here.
Run run_cli(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_CLI), arguments);
    // The input goes in before the write channel closes: the closing is the end of input a command
    // reading "-" waits for, and without it such a run would block until the timeout.
    process.write(input);
    process.closeWriteChannel();
    Run run;
    // Waits up to 120 seconds; on a timeout or a crash the Run keeps status -1 and empty outputs,
    // so nothing read from a half-finished process reaches a comparison.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Same as run_cli with "check" put before the arguments, so tests name only the check's options
// and paths.
Run run_check(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    return run_cli(QStringList{QStringLiteral("check")} + arguments, input);
}

// Maps a fixture's bare name to its file built into the fixtures folder, e.g. "clean" becomes
// "<fixtures>/clean.plist"; the name carries no extension.
QString fixture(const QString& name)
{
    return QStringLiteral(VELMORA_CHECK_FIXTURES_DIR "/") + name + QStringLiteral(".plist");
}

// Gives an empty array when the file cannot be opened, so a missing fixture shows up as a failing
// comparison or an unexpected report rather than as an error here.
QByteArray content_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rules of the problems a text report lists, in order.
QStringList rules_of(const QByteArray& out)
{
    // Each problem line of a text report ends with its rule in brackets, e.g. "a.plist:24:3:
    // warning: row 2 "": the articulation has no name [empty-name]" yields "empty-name"; the
    // summary line and the empty piece after the last newline do not end with ']' and are skipped.
    QStringList rules;
    for (const QByteArray& line : out.split('\n')) {
        // The last '[' is taken so that a bracket inside a message or a path does not cut the rule
        // short; chopped(1) drops the closing ']'.
        if (line.endsWith(']'))
            rules << QString::fromUtf8(line.mid(line.lastIndexOf('[') + 1).chopped(1));
    }
    return rules;
}

} // namespace

// Runs the built velmora-cli as a separate process in every slot and checks its exit codes,
// outputs and reports; the slots share one scratch folder, so each keeps its files under its own
// subfolder and a slot that rewrites a configuration puts the old one back before it goes on.
class TestCliCheckOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rules_chosen_data();
    void rules_chosen();
    void unknown_rule_is_a_usage_error();
    void list_and_explain_rules();
    void configuration_file();
    void configuration_errors_data();
    void configuration_errors();
    void configuration_booleans_data();
    void configuration_booleans();
    void junit_counts_failing_sets();
    void excluded_paths_and_paths_given_twice();
    void empty_folder_is_a_usage_error();
    void standard_input();
    void quiet_and_statistics();
    void format_names_in_any_case();
    void report_formats_data();
    void report_formats();
    void usage_errors_of_every_command_data();
    void usage_errors_of_every_command();
    void help_command();
    void man_page_covers_every_option();
    void name_that_is_not_utf8_is_checked();
    void control_characters_stay_escaped();
    void deep_folders_are_walked();
    void real_sets_name_their_elements();
    void unreadable_xml_names_its_fault_data();
    void unreadable_xml_names_its_fault();
    void json_document_says_so();
    void places_hold_in_every_shape_of_xml_data();
    void places_hold_in_every_shape_of_xml();

private:
    // One temporary folder for the whole test case, removed when the object is destroyed; its
    // files persist from slot to slot and from data row to data row.
    QTemporaryDir scratch;
    // Writes a file below the scratch folder and returns its full path.
    QString write(const QString& name, const QByteArray& content);
};

// Stops the whole test case early when the program or its fixtures are not built, so later
// failures cannot come from a missing build; the scratch folder must exist before any slot writes
// to it.
void TestCliCheckOptions::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(VELMORA_CLI)), "velmora-cli is built");
    QVERIFY2(QFile::exists(fixture(QStringLiteral("name-escapes"))), "the build makes the check fixtures");
    QVERIFY(scratch.isValid());
}

QString TestCliCheckOptions::write(const QString& name, const QByteArray& content)
{
    // The name may hold subfolders, e.g. "blame/a.plist", so the parent folders are made first.
    const QString path = scratch.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // WriteOnly truncates an existing file, which lets later data rows and slots replace a
    // configuration with shorter content; a failed write only warns, and the path still comes back
    // so the failure shows up in the run that follows.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// name-escapes holds a lost-on-save, a duplicate-output and an unknown-mode, all warnings.
void TestCliCheckOptions::rules_chosen_data()
{
    // Each row gives the options put before the name-escapes fixture, the rules its text report
    // should list in report order, and the exit code.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<int>("status");
    const QStringList all = {QStringLiteral("lost-on-save"), QStringLiteral("duplicate-output"),
                             QStringLiteral("unknown-mode")};
    // Warnings alone leave the exit code at 0 when --strict is not given.
    QTest::newRow("every rule") << QStringList{} << all << 0;
    QTest::newRow("--select one rule") << QStringList{"--select", "duplicate-output"} << QStringList{"duplicate-output"}
                                       << 0;
    // The rules come back in the order the report lists them, not the order they were named in:
    // lost-on-save before unknown-mode.
    QTest::newRow("--select two, with a comma")
        << QStringList{"--select", "unknown-mode,lost-on-save"} << QStringList{"lost-on-save", "unknown-mode"} << 0;
    // A severity stands for every rule that has it; the fixture holds warnings only, so selecting
    // "error" leaves nothing to report.
    QTest::newRow("--select a severity") << QStringList{"--select", "error"} << QStringList{} << 0;
    // --ignore takes a rule out of what --select chose: of the three warnings the two others stay.
    QTest::newRow("--select warning less one") << QStringList{"--select", "warning", "--ignore", "unknown-mode"}
                                               << QStringList{"lost-on-save", "duplicate-output"} << 0;
    QTest::newRow("--ignore repeated") << QStringList{"--ignore", "lost-on-save", "--ignore", "duplicate-output"}
                                       << QStringList{"unknown-mode"} << 0;
    QTest::newRow("names in any case") << QStringList{"--select", "Unknown-Mode"} << QStringList{"unknown-mode"} << 0;
    // Ignoring every warning leaves no problem for --strict to fail on, so the run passes.
    QTest::newRow("--strict counts only the rules chosen")
        << QStringList{"--strict", "--ignore", "warning"} << QStringList{} << 0;
    // The one warning chosen is reported and, with --strict, fails the run with exit code 1.
    QTest::newRow("--strict with a warning chosen")
        << QStringList{"--strict", "--select", "unknown-mode"} << QStringList{"unknown-mode"} << 1;
}

void TestCliCheckOptions::rules_chosen()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, rules);
    QFETCH(int, status);
    // The fixture is named after the options, as a user would write them.
    const Run run = run_check(options + QStringList{fixture(QStringLiteral("name-escapes"))});
    QCOMPARE(rules_of(run.out), rules);
    QCOMPARE(run.status, status);
}

// A rule misspelt on the command line is the command line's fault, even where a configuration file applies.
void TestCliCheckOptions::unknown_rule_is_a_usage_error()
{
    // The folder holds a clean set and a configuration that ignores a real rule, so the only fault
    // left in the run is the misspelt rule on the command line.
    const QString folder = scratch.filePath(QStringLiteral("blame"));
    write(QStringLiteral("blame/a.plist"), content_of(fixture(QStringLiteral("clean"))));
    write(QStringLiteral("blame/.velmora-check.ini"), "[check]\nignore = empty-name\n");
    // The message must name --ignore, the place of the misspelling, and suggest the nearest known
    // rule.
    Run run = run_check({QStringLiteral("--ignore"), QStringLiteral("duplicat-output"), folder});
    QCOMPARE(run.status, 2);
    // A usage error stops the check before any report is written.
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err, QByteArray("velmora-cli: check: --ignore: unknown rule 'duplicat-output' (did you mean "
                                 "'duplicate-output'?)\nRun 'velmora-cli check --help' for its options.\n"));
    // In a comma list the valid entry ("error", a severity) is accepted and only the misspelt one
    // is named.
    run = run_check({QStringLiteral("--select"), QStringLiteral("error,swich-conflict"), folder});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith("velmora-cli: check: --select: unknown rule 'swich-conflict' (did you mean "
                                "'switch-conflict'?)\n"),
             run.err.constData());
}

void TestCliCheckOptions::list_and_explain_rules()
{
    // --list-rules prints one line per rule with its name, severity and description in fixed-width
    // columns: 13 lines, the same count as the SARIF driver's rules in report_formats.
    const Run list = run_check({QStringLiteral("--list-rules")});
    QCOMPARE(list.status, 0);
    // Trimming first drops the last newline, so splitting gives no empty last line to count.
    const QList<QByteArray> lines = list.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.first(),
             QByteArray("unreadable                 error    the file is not an articulation set the editor can load"));
    QVERIFY(lines.last().startsWith("too-many-rows              warning  "));
    // --explain starts with the rule, its severity and summary, then a blank line, then the Why,
    // Fix and Example parts.
    const Run explain = run_check({QStringLiteral("--explain"), QStringLiteral("switch-conflict")});
    QCOMPARE(explain.status, 0);
    QVERIFY(explain.out.startsWith("switch-conflict (error): two switches answer the same incoming event\n\n"));
    for (const char* part : {"\nWhy: ", "\nFix: ", "\nExample: "})
        QVERIFY2(explain.out.contains(part), part);
    // --explain names no option in its message, unlike --ignore and --select, but exits 2 with the
    // same kind of suggestion.
    const Run unknown = run_check({QStringLiteral("--explain"), QStringLiteral("swich-conflict")});
    QCOMPARE(unknown.status, 2);
    QVERIFY(unknown.err.startsWith("velmora-cli: check: unknown rule 'swich-conflict' (did you mean "
                                   "'switch-conflict'?)\n"));
}

void TestCliCheckOptions::configuration_file()
{
    // A repository of its own, apart from the scratch folder, so the configuration written here is
    // the one the check finds above the folder it checks.
    QTemporaryDir repo;
    QVERIFY(repo.isValid());
    QDir().mkpath(repo.filePath(QStringLiteral("sets/strings")));
    QVERIFY(
        QFile::copy(fixture(QStringLiteral("name-escapes")), repo.filePath(QStringLiteral("sets/strings/a.plist"))));
    QFile config(repo.filePath(QStringLiteral(".velmora-check.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Ignore takes a comma list with spaces around the names; strict = true makes the warnings
    // left fail the run.
    config.write("[check]\nignore = duplicate-output, lost-on-save\nstrict = true\n");
    config.close();
    // found two folders above the folder checked: the ignored rules are gone, strict fails the warning left
    const QString folder = repo.filePath(QStringLiteral("sets/strings"));
    Run run = run_check({folder});
    QCOMPARE(rules_of(run.out), QStringList{QStringLiteral("unknown-mode")});
    QCOMPARE(run.status, 1);
    // --select replaces the file's select, --ignore adds to its ignore
    run = run_check({QStringLiteral("--ignore"), QStringLiteral("unknown-mode"), folder});
    QCOMPARE(rules_of(run.out), QStringList{});
    QCOMPARE(run.status, 0);
    // --no-config skips the repository's file altogether: all three warnings come back and,
    // without strict, the run passes.
    run = run_check({QStringLiteral("--no-config"), folder});
    QCOMPARE(rules_of(run.out).size(), 3);
    QCOMPARE(run.status, 0);
    // --config names another file, wherever it is
    const QString other = write(QStringLiteral("other.ini"), "select = lost-on-save\n");
    // Only lost-on-save is reported and the status is 0: the named file replaces the one found
    // above the folder, so that file's ignore list and its strict are not applied.
    run = run_check({QStringLiteral("--config"), other, folder});
    QCOMPARE(rules_of(run.out), QStringList{QStringLiteral("lost-on-save")});
    QCOMPARE(run.status, 0);
}

// Each way a configuration can be wrong is a usage error naming the file and the line: a check never runs with
// less than the file asked for.
void TestCliCheckOptions::configuration_errors_data()
{
    // Each row gives a configuration's content and the message that follows "<path>:" on the first
    // line of standard error, which starts with the line number the fault is on.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("an unknown key") << QByteArray("[check]\nselekt = error\n")
                                    << QStringLiteral("2: unknown key 'selekt' (did you mean 'select'?)");
    QTest::newRow("an unknown key far from any")
        << QByteArray("; rules\n\ncolour = red\n")
        << QStringLiteral("3: unknown key 'colour' (select, ignore, strict or exclude)");
    // the fault that turned strict checking off in silence: the keys of a misspelt section were never read
    QTest::newRow("a misspelt section") << QByteArray("[chekc]\nstrict = true\n")
                                        << QStringLiteral("1: unknown section '[chekc]' (did you mean '[check]'?)");
    // Only [check] is a section: a second one is an error and not a place to put keys.
    QTest::newRow("a second section") << QByteArray("[check]\nstrict = true\n[lint]\nstrict = false\n")
                                      << QStringLiteral("3: unknown section '[lint]' (the keys stand in [check])");
    QTest::newRow("a section without its bracket")
        << QByteArray("[check\nstrict = true\n") << QStringLiteral("1: '[check' is no section: it lacks its ']'");
    QTest::newRow("a line that is no setting")
        << QByteArray("[check]\nstrict\n") << QStringLiteral("2: 'strict' is neither a section nor 'key = value'");
    // The fault is put on the second appearance of the key, not the first.
    QTest::newRow("a key given twice") << QByteArray("strict = true\nstrict = false\n")
                                       << QStringLiteral("2: 'strict' is given twice");
    QTest::newRow("strict that is no boolean")
        << QByteArray("strict = sometimes\n")
        << QStringLiteral("1: strict is 'sometimes' (true, false, yes, no, on, off, 1 or 0)");
    // An empty value is no boolean: the message shows it quoted as ''.
    QTest::newRow("strict without a value")
        << QByteArray("strict =\n") << QStringLiteral("1: strict is '' (true, false, yes, no, on, off, 1 or 0)");
    // CRLF line ends count lines like LF ones: the blank line makes the ignore line the third.
    QTest::newRow("an unknown rule in ignore")
        << QByteArray("[check]\r\n\r\nignore = empty-nam\r\n")
        << QStringLiteral("3: ignore: unknown rule 'empty-nam' (did you mean 'empty-name'?)");
    QTest::newRow("an unknown rule in select")
        << QByteArray("select = error, swich-conflict\n")
        << QStringLiteral("1: select: unknown rule 'swich-conflict' (did you mean 'switch-conflict'?)");
}

// Each row writes its configuration beside a clean set, so the exit code 2 can come only from the
// configuration; the same folder serves every row, and write truncates the previous row's file.
void TestCliCheckOptions::configuration_errors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString config = write(QStringLiteral("bad/.velmora-check.ini"), content);
    write(QStringLiteral("bad/a.plist"), content_of(fixture(QStringLiteral("clean"))));
    const Run run = run_check({scratch.filePath(QStringLiteral("bad"))});
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    // Only the first line of standard error is pinned: "velmora-cli: check: " then the
    // configuration's path, a colon, and the row's message, e.g.
    // "<scratch>/bad/.velmora-check.ini:2: unknown key 'selekt' (did you mean 'select'?)".
    QCOMPARE(QString::fromUtf8(run.err.split('\n').first()),
             QStringLiteral("velmora-cli: check: ") + config + QLatin1Char(':') + message);
}

// Every spelling of a boolean that the configuration takes, in any case; the keys in any case too.
void TestCliCheckOptions::configuration_booleans_data()
{
    // Each row gives a spelling of strict's value and the exit code it should give over a set with
    // one warning: 1 for a true spelling, 0 for a false one.
    QTest::addColumn<QByteArray>("strict");
    QTest::addColumn<int>("status");
    // A true value in double quotes counts as true too.
    for (const char* yes : {"true", "Yes", "ON", "1", "\"true\""})
        QTest::addRow("strict = %s fails on the warnings", yes) << QByteArray(yes) << 1;
    for (const char* no : {"false", "no", "Off", "0"})
        QTest::addRow("strict = %s passes them", no) << QByteArray(no) << 0;
}

void TestCliCheckOptions::configuration_booleans()
{
    QFETCH(QByteArray, strict);
    QFETCH(int, status);
    // "[Check]" and "Strict" are capitalised on purpose: the section and key names are matched in
    // any case.
    const QString config = write(QStringLiteral("booleans/.velmora-check.ini"), "[Check]\nStrict = " + strict + "\n");
    // The empty-name fixture holds one warning, so strict alone decides whether the run fails.
    write(QStringLiteral("booleans/a.plist"), content_of(fixture(QStringLiteral("empty-name"))));
    const Run run = run_check({QStringLiteral("--config"), config, scratch.filePath(QStringLiteral("booleans"))});
    // No spelling may turn into a usage error: standard error stays empty.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.status, status);
}

void TestCliCheckOptions::excluded_paths_and_paths_given_twice()
{
    // Each of the five copies holds one warning, so the summary's counts of files and warnings
    // tell which copies were checked.
    const QByteArray set = content_of(fixture(QStringLiteral("empty-name")));
    const QString tree = scratch.filePath(QStringLiteral("excluded"));
    write(QStringLiteral("excluded/keep.plist"), set);
    write(QStringLiteral("excluded/keep-old.plist"), set);
    write(QStringLiteral("excluded/drafts/a.plist"), set);
    write(QStringLiteral("excluded/sub/drafts/b.plist"), set);
    write(QStringLiteral("excluded/sub/c.plist"), set);
    // The folder's configuration excludes keep-old.plist by a file pattern.
    write(QStringLiteral("excluded/.velmora-check.ini"), "exclude = *-old.plist\n");
    // A bare "drafts" takes out both drafts folders, the one at the top and the one below sub,
    // leaving keep.plist and sub/c.plist: 2 files, 2 warnings, status 0 as they are only warnings.
    Run run = run_check({QStringLiteral("--exclude"), QStringLiteral("drafts"), tree});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("/excluded/keep.plist:") && run.out.contains("/excluded/sub/c.plist:"));
    QVERIFY2(run.out.endsWith("2 files, 0 errors, 2 warnings\n"), run.out.constData());
    // a pattern with a folder matches the path below the folder checked
    run = run_check({QStringLiteral("--exclude"), QStringLiteral("sub/*"), tree});
    QVERIFY2(run.out.endsWith("2 files, 0 errors, 2 warnings\n"), run.out.constData());
    // the configuration's patterns are paths below its own folder, wherever the check starts
    write(QStringLiteral("excluded/.velmora-check.ini"), "exclude = *-old.plist, sub/drafts\n");
    // Checking sub alone, the configuration found one folder up still excludes sub/drafts,
    // measured from its own folder, leaving sub/c.plist: the summary then reads in the singular,
    // "1 file" and "1 warning".
    run = run_check({tree + QStringLiteral("/sub")});
    QVERIFY2(run.out.endsWith("1 file, 0 errors, 1 warning\n"), run.out.constData());
    // Restores the configuration so the rest of the test excludes only *-old.plist.
    write(QStringLiteral("excluded/.velmora-check.ini"), "exclude = *-old.plist\n");
    // a file named twice, or once alone and once in its folder, is checked once
    const QString keep = tree + QStringLiteral("/keep.plist");
    // The folder gives keep.plist, drafts/a.plist, sub/drafts/b.plist and sub/c.plist; keep.plist,
    // named three more times and once through "/./", adds nothing, so the count stays at 4.
    run = run_check({keep, keep, tree + QStringLiteral("/./keep.plist"), tree});
    QVERIFY2(run.out.endsWith("4 files, 0 errors, 4 warnings\n"), run.out.constData());
}

void TestCliCheckOptions::empty_folder_is_a_usage_error()
{
    // The folder holds no set at its top, and the .plist below .git is not counted, so the check
    // finds no set at all.
    const QString empty = scratch.filePath(QStringLiteral("empty"));
    write(QStringLiteral("empty/readme.txt"), "no sets here");
    write(QStringLiteral("empty/.git/config.plist"), "ignored");
    Run run = run_check({empty});
    QCOMPARE(run.status, 2);
    // Exit code 2 with a message naming the folder and the option that accepts it.
    QCOMPARE(run.err, QByteArray("velmora-cli: check: " + empty.toUtf8() +
                                 ": no articulation set (*.plist) in the folder; --allow-empty accepts that\n"));
    // With --allow-empty the run passes and prints only a summary of zeros.
    run = run_check({QStringLiteral("--allow-empty"), empty});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("0 files, 0 errors, 0 warnings\n"));
}

void TestCliCheckOptions::standard_input()
{
    // "-" reads the set from standard input and names it "-" in the report; the duplicate-id
    // fixture holds one error, hence status 1.
    const Run run = run_check({QStringLiteral("-")}, content_of(fixture(QStringLiteral("duplicate-id"))));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.startsWith("-:"), run.out.constData());
    QVERIFY(run.out.contains("[duplicate-id]"));
    QVERIFY(run.out.endsWith("1 file, 1 error, 0 warnings\n"));
}

void TestCliCheckOptions::quiet_and_statistics()
{
    const QString warning = fixture(QStringLiteral("name-escapes"));
    const QString error = fixture(QStringLiteral("duplicate-id"));
    // --quiet prints nothing for a file with only warnings, not even the summary line.
    Run run = run_check({QStringLiteral("--quiet"), warning});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.isEmpty());
    // With an error present, the error is the only line printed: a single newline means that no
    // warning and no summary came out.
    run = run_check({QStringLiteral("-q"), warning, error});
    QCOMPARE(run.status, 1);
    QCOMPARE(rules_of(run.out), QStringList{QStringLiteral("duplicate-id")});
    QCOMPARE(run.out.count('\n'), 1);
    // --statistics adds, after the summary, one line per rule with its count right-aligned in six
    // columns, most frequent first; here the ties come by name. name-escapes gives three warnings
    // and the duplicate-output fixture a fourth.
    run = run_check({QStringLiteral("--statistics"), warning, error, fixture(QStringLiteral("duplicate-output"))});
    QVERIFY2(run.out.endsWith("3 files, 1 error, 4 warnings\n"
                              "     2  duplicate-output\n"
                              "     1  duplicate-id\n"
                              "     1  lost-on-save\n"
                              "     1  unknown-mode\n"),
             run.out.constData());
    // In JSON the counts are an object keyed by rule: name-escapes has three rules, one problem
    // each.
    run = run_check({QStringLiteral("--statistics"), QStringLiteral("--format"), QStringLiteral("json"), warning});
    const QJsonObject counts = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("statistics")).toObject();
    QCOMPARE(counts.value(QStringLiteral("unknown-mode")).toInt(), 1);
    QCOMPARE(counts.size(), 3);
}

void TestCliCheckOptions::format_names_in_any_case()
{
    // The format name is matched in any case; "JSON" gives a JSON object.
    const Run run = run_check({QStringLiteral("--format"), QStringLiteral("JSON"), fixture(QStringLiteral("clean"))});
    QCOMPARE(run.status, 0);
    QVERIFY(QJsonDocument::fromJson(run.out).isObject());
    const Run unknown =
        run_check({QStringLiteral("--format"), QStringLiteral("xml"), fixture(QStringLiteral("clean"))});
    QCOMPARE(unknown.status, 2);
    QVERIFY(unknown.err.startsWith("velmora-cli: check: unknown format 'xml' (text, json, github, sarif or junit)\n"));
}

// Each report format over the same run: an error and a warning in XML sets, and a path that cannot be opened.
void TestCliCheckOptions::report_formats_data()
{
    // Each row gives a format and the report expected for duplicate-id.plist, empty-name.plist and
    // missing.plist, named relative to the folder the program runs in; the missing path makes the
    // third, unopened entry.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("expected");
    // A raw string literal, so the message's double quotes need no escaping.
    const QByteArray error_message = R"(row 2 "Art 2": "ID" 1001 is also row 1's: both show the same switch)";
    // The text report ends with a summary that counts the unopened path apart from the files.
    QTest::newRow("text")
        << "text"
        << "duplicate-id.plist:27:4: error: " + error_message +
               " [duplicate-id]\n"
               "empty-name.plist:24:3: warning: row 2 \"\": the articulation has no name [empty-name]\n"
               "2 files, 1 error, 1 warning, 1 path not opened\n";
    // In JSON "articulation" is the row counted from 0 (1 for the text's "row 2"), and the message
    // leaves out the row prefix the text format puts before it.
    QTest::newRow("json") << "json" << QByteArray(R"({
  "files": [
    {"path": "duplicate-id.plist", "articulations": 3, "switches": 2, "problems": [
      {"rule": "duplicate-id", "severity": "error", "map": null, "articulation": 1, "switch": null, "line": 27, "column": 4, "message": "\"ID\" 1001 is also row 1's: both show the same switch"}
    ]},
    {"path": "empty-name.plist", "articulations": 3, "switches": 3, "problems": [
      {"rule": "empty-name", "severity": "warning", "map": null, "articulation": 1, "switch": null, "line": 24, "column": 3, "message": "the articulation has no name"}
    ]}
  ],
  "unopened": [
    {"path": "missing.plist", "reason": "No such file or directory"}
  ],
  "summary": {"files": 2, "errors": 1, "warnings": 1, "unopened": 1}
}
)");
    // GitHub annotations: the unopened path becomes an error with no line or column, and the
    // summary line still closes the output.
    QTest::newRow("github") << "github"
                            << "::error file=duplicate-id.plist,line=27,col=4,title=duplicate-id::" + error_message +
                                   "\n::warning file=empty-name.plist,line=24,col=3,title=empty-name::row 2 \"\": the "
                                   "articulation has no name\n"
                                   "::error file=missing.plist,title=unopened::cannot open: No such file or directory\n"
                                   "2 files, 1 error, 1 warning, 1 path not opened\n";
    // JUnit: each path is one test case, three in all; the set with an error is a failure, the set
    // with a warning only passes with its line in system-out, and the unopened path is an error;
    // quotes are escaped as &quot; in attributes and texts.
    QTest::newRow("junit") << "junit" << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="velmora-cli check" tests="3" failures="1" errors="1">
  <testsuite name="velmora-cli check" tests="3" failures="1" errors="1" skipped="0">
    <testcase classname="velmora-cli check" name="duplicate-id.plist" file="duplicate-id.plist">
      <failure type="duplicate-id" message="row 2 &quot;Art 2&quot;: &quot;ID&quot; 1001 is also row 1's: both show the same switch">duplicate-id.plist:27:4: error: row 2 &quot;Art 2&quot;: &quot;ID&quot; 1001 is also row 1's: both show the same switch [duplicate-id]</failure>
    </testcase>
    <testcase classname="velmora-cli check" name="empty-name.plist" file="empty-name.plist">
      <system-out>empty-name.plist:24:3: warning: row 2 &quot;&quot;: the articulation has no name [empty-name]
</system-out>
    </testcase>
    <testcase classname="velmora-cli check" name="missing.plist" file="missing.plist">
      <error type="unopened" message="cannot open: No such file or directory"/>
    </testcase>
  </testsuite>
</testsuites>
)");
    // the rules' descriptions make the whole log long: its run's results and invocation are pinned
    QTest::newRow("sarif")
        << "sarif"
        << QByteArray(
               R"({"invocations": [{"executionSuccessful": false, "toolExecutionNotifications": [{"level": "error", "message": {"text": "cannot open: No such file or directory"}, "locations": [{"physicalLocation": {"artifactLocation": {"uri": "missing.plist"}}}]}]}], "results": [{"ruleId": "duplicate-id", "ruleIndex": 1, "level": "error", "message": {"text": "row 2 \"Art 2\": \"ID\" 1001 is also row 1's: both show the same switch"}, "locations": [{"physicalLocation": {"artifactLocation": {"uri": "duplicate-id.plist"}, "region": {"startLine": 27, "startColumn": 4}}, "logicalLocations": [{"name": "row 2"}]}]}, {"ruleId": "empty-name", "ruleIndex": 11, "level": "warning", "message": {"text": "row 2 \"\": the articulation has no name"}, "locations": [{"physicalLocation": {"artifactLocation": {"uri": "empty-name.plist"}, "region": {"startLine": 24, "startColumn": 3}}, "logicalLocations": [{"name": "row 2"}]}]}]})");
}

// Copies the two fixtures into one folder and runs the program from there with relative paths,
// then compares the report with the row's expectation in full, or, for SARIF, in the parts pinned.
void TestCliCheckOptions::report_formats()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, expected);
    const QString folder = scratch.filePath(QStringLiteral("pinned"));
    QDir().mkpath(folder);
    for (const char* name : {"duplicate-id", "empty-name"}) {
        const QString copy = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".plist");
        // The copies are made only once: every data row uses the same folder.
        if (!QFile::exists(copy))
            QVERIFY(QFile::copy(fixture(QString::fromLatin1(name)), copy));
    }
    // relative paths, as a CI job names them
    QProcess process;
    // run_cli cannot set a working directory, so the process is started here.
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VELMORA_CLI),
                  {QStringLiteral("check"), QStringLiteral("--format"), format, QStringLiteral("duplicate-id.plist"),
                   QStringLiteral("empty-name.plist"), QStringLiteral("missing.plist")});
    QVERIFY(process.waitForFinished(60000));
    // Exit code 2 although one set has an error: a path that cannot be opened takes precedence
    // over the error's exit code 1.
    QCOMPARE(process.exitCode(), 2);
    QByteArray out = process.readAllStandardOutput();
    // SARIF is compared as parsed JSON, so key order and white space do not matter; the version,
    // the tool's name and its 13 rules are checked, then only the run's invocations and results
    // are compared with the row.
    if (format == QLatin1String("sarif")) {
        const QJsonObject log = QJsonDocument::fromJson(out).object();
        QCOMPARE(log.value(QStringLiteral("version")).toString(), QStringLiteral("2.1.0"));
        const QJsonObject run = log.value(QStringLiteral("runs")).toArray().at(0).toObject();
        const QJsonObject driver =
            run.value(QStringLiteral("tool")).toObject().value(QStringLiteral("driver")).toObject();
        QCOMPARE(driver.value(QStringLiteral("name")).toString(), QStringLiteral("velmora-cli"));
        QCOMPARE(driver.value(QStringLiteral("rules")).toArray().size(), 13);
        QJsonObject pinned;
        pinned.insert(QStringLiteral("invocations"), run.value(QStringLiteral("invocations")));
        pinned.insert(QStringLiteral("results"), run.value(QStringLiteral("results")));
        QCOMPARE(pinned, QJsonDocument::fromJson(expected).object());
        return;
    }
    QCOMPARE(out, expected);
}

// JUnit readers count test cases: a set with three problems that fail the run is one failing case with one
// failure naming them all, and a set of warnings only (without --strict) passes.
void TestCliCheckOptions::junit_counts_failing_sets()
{
    // clean passes, duplicate-id fails on its error and name-escapes passes on warnings, so 3
    // cases with 1 failure and no errors since every path opened; the error gives status 1.
    const Run run = run_check({QStringLiteral("--format"), QStringLiteral("junit"), fixture(QStringLiteral("clean")),
                               fixture(QStringLiteral("duplicate-id")), fixture(QStringLiteral("name-escapes"))});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains("<testsuite name=\"velmora-cli check\" tests=\"3\" failures=\"1\" errors=\"0\""),
             run.out.constData());
    QCOMPARE(run.out.count("<failure "), 1);
    // With --strict the warnings fail name-escapes too: 2 cases, 2 failures.
    const Run strict = run_check({QStringLiteral("--format"), QStringLiteral("junit"), QStringLiteral("--strict"),
                                  fixture(QStringLiteral("duplicate-id")), fixture(QStringLiteral("name-escapes"))});
    QVERIFY2(strict.out.contains("tests=\"2\" failures=\"2\" errors=\"0\""), strict.out.constData());
    QCOMPARE(strict.out.count("<failure "), 2);
    // A set failing on several problems has one failure whose type joins the rules with commas in
    // report order and whose message counts them.
    QVERIFY2(strict.out.contains(
                 "<failure type=\"lost-on-save,duplicate-output,unknown-mode\" message=\"3 problems fail the set\">"),
             strict.out.constData());
    QCOMPARE(strict.out.count("name-escapes.plist:"), 3); // each problem's line in the one failure
}

// Every command words Qt's parser messages and its help hint alike.
void TestCliCheckOptions::usage_errors_of_every_command_data()
{
    // Each row gives the arguments and the exact standard error; every row expects exit code 2 and
    // empty standard output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");
    // An unknown option to each of the four commands gives the same wording, with that command
    // named in the message and in the help hint.
    for (const char* command : {"check", "convert", "export", "keymap"}) {
        const QByteArray name(command);
        QTest::newRow(command) << QStringList{QString::fromLatin1(command), QStringLiteral("--bogus")}
                               << "velmora-cli: " + name + ": unknown option '--bogus'\nRun 'velmora-cli " + name +
                                      " --help' for its options.\n";
    }
    // A command close to a known one gets a suggestion; one unlike any, in the next row, gets
    // none, and both point to the top-level help.
    QTest::newRow("a mistyped command") << QStringList{QStringLiteral("exprot")}
                                        << QByteArray("velmora-cli: unknown command 'exprot' (did you mean 'export'?)\n"
                                                      "Run 'velmora-cli --help' for its commands.\n");
    QTest::newRow("a command unlike any") << QStringList{QStringLiteral("frobnicate")}
                                          << QByteArray("velmora-cli: unknown command 'frobnicate'\n"
                                                        "Run 'velmora-cli --help' for its commands.\n");
}

// Runs without "check" before the arguments, since the rows name the command themselves.
void TestCliCheckOptions::usage_errors_of_every_command()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, err);
    QVERIFY(run.out.isEmpty());
}

void TestCliCheckOptions::help_command()
{
    // "help COMMAND" must print exactly what "COMMAND --help" prints, starting with that command's
    // usage line.
    for (const char* command : {"check", "convert", "export", "keymap"}) {
        const Run help = run_cli({QStringLiteral("help"), QString::fromLatin1(command)});
        QCOMPARE(help.status, 0);
        QCOMPARE(help.out, run_cli({QString::fromLatin1(command), QStringLiteral("--help")}).out);
        QVERIFY(help.out.startsWith("Usage: velmora-cli " + QByteArray(command)));
    }
    // "help" alone prints the usage of the program as a whole.
    QVERIFY(run_cli({QStringLiteral("help")}).out.startsWith("Usage: velmora-cli COMMAND"));
}

// Every long option that a command's help shows must also be in the manual page.
void TestCliCheckOptions::man_page_covers_every_option()
{
    QFile page(QStringLiteral(VELMORA_MAN_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    QVERIFY(manual.contains(QLatin1String(".SH SEE ALSO")));
    // Matches "--" and a lowercase letter then letters and dashes, e.g. "--allow-empty"; static,
    // so it is built once.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]+"));
    for (const char* command : {"check", "convert", "export", "keymap"}) {
        const QString help = QString::fromUtf8(run_cli({QString::fromLatin1(command), QStringLiteral("--help")}).out);
        QRegularExpressionMatchIterator found = option.globalMatch(help);
        int options = 0;
        while (found.hasNext()) {
            QString name = found.next().captured(0);
            // the page writes each dash escaped
            const QString written = name.replace(QLatin1Char('-'), QLatin1String("\\-"));
            QVERIFY2(manual.contains(written), qPrintable(QString::fromLatin1(command) + QLatin1Char(' ') + written));
            ++options;
        }
        // At least two options per command, so a help text that matches nothing cannot pass the
        // check by having no options to look for.
        QVERIFY(options >= 2);
    }
}

// A file whose name is not UTF-8 was skipped in silence ("0 files, 0 errors").
void TestCliCheckOptions::name_that_is_not_utf8_is_checked()
{
#ifdef Q_OS_WIN
    QSKIP("names on Windows are UTF-16: every one of them has a UTF-8 form");
#endif
    const QString folder = scratch.filePath(QStringLiteral("latin1"));
    QDir().mkpath(folder);
    // The name is built as bytes, the folder encoded by QFile::encodeName and the last part a raw
    // byte that is no valid UTF-8, and the file is made with fopen, since a QString path cannot
    // spell it.
    const QByteArray name = QFile::encodeName(folder) + "/caf\xe9.plist";
    std::FILE* file = std::fopen(name.constData(), "wb");
    QVERIFY(file);
    const QByteArray set = content_of(fixture(QStringLiteral("duplicate-id")));
    QCOMPARE(std::fwrite(set.constData(), 1, static_cast<size_t>(set.size()), file), static_cast<size_t>(set.size()));
    std::fclose(file);
    const Run run = run_check({folder});
    QCOMPARE(run.status, 1);
    // Found by walking the folder, the set is checked and its name printed with the byte escaped
    // as the text "\xe9"; standard error stays empty.
    QVERIFY2(run.out.startsWith(folder.toUtf8() + "/caf\\xe9.plist:"), run.out.constData());
    QVERIFY(run.out.endsWith("1 file, 1 error, 0 warnings\n"));
    QVERIFY(run.err.isEmpty());
    // named on the command line, where Qt's decoded arguments cannot spell it (a shell passes the bytes)
    QProcess shell;
    shell.setWorkingDirectory(folder);
    // The shell runs the program as "$0" and builds the name's raw byte with printf, so the
    // argument reaches velmora-cli as undecoded bytes.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" check \"$(printf 'caf\\351.plist')\""),
                 QStringLiteral(VELMORA_CLI)});
    QVERIFY(shell.waitForFinished(60000));
    const QByteArray out = shell.readAllStandardOutput();
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY2(out.startsWith("caf\\xe9.plist:27:4: error: "), out.constData());
    // the temporary folder's clean-up cannot spell the name either
    QCOMPARE(std::remove(name.constData()), 0);
}

// Names from a set and from a path wrote escape sequences and forged lines in a terminal or a CI log.
void TestCliCheckOptions::control_characters_stay_escaped()
{
    // The articulation names get character references that the set's XML turns into control
    // characters; Art 3's name is emptied.
    QByteArray set = content_of(fixture(QStringLiteral("empty-name")));
    set.replace("<string>Art 1</string>", "<string>Art&#x1b;]0;owned&#x7;</string>");
    set.replace("<string>Art 3</string>", "<string></string>");
    // The file's name holds an escape sequence, a newline, and text shaped like a GitHub error
    // annotation.
    const QString path = write(QStringLiteral("ctl/evil\x1b[2J\n::error ::forged.plist"), set);
    for (const char* format : {"text", "github"}) {
        const Run run = run_check(
            {QStringLiteral("--format"), QString::fromLatin1(format), scratch.filePath(QStringLiteral("ctl"))});
        // Neither the escape byte nor the bell byte may appear in the output, raw, in either
        // format.
        QVERIFY2(!run.out.contains('\x1b') && !run.out.contains('\x07'), run.out.constData());
        // Each line must either mention the file's name, so that the newline inside it did not
        // break a report line in two, or be the summary.
        for (const QByteArray& line : run.out.split('\n')) {
            QVERIFY2(line.isEmpty() || line.contains("forged.plist") || line.contains(" files, ") ||
                         line.contains(" file, "),
                     line.constData());
            // No line may start as a GitHub error annotation forged from the name.
            QVERIFY2(!line.startsWith("::error ::"), line.constData());
        }
        // The escape byte shows as the text "\x1b" inside the name.
        QVERIFY(run.out.contains("evil\\x1b[2J"));
    }
    // nor does the reason a path cannot be opened, on standard error
    const QString missing = scratch.filePath(QStringLiteral("ctl/gone\x07\x1b[31m.plist"));
    const Run gone = run_check({missing});
    QCOMPARE(gone.status, 2);
    QVERIFY2(!gone.err.contains('\x1b') && !gone.err.contains('\x07'), gone.err.constData());
    QVERIFY(gone.err.contains("gone\\x07\\x1b[31m.plist: No such file or directory\n"));
    // The path is not read: the check is run on its folder.
    Q_UNUSED(path);
}

// The walk was quadratic in depth: 20,301 link reads at depth 200, 62 s at depth 1,500.
void TestCliCheckOptions::deep_folders_are_walked()
{
    // Builds a chain of 1,500 nested folders named "d" with one set at the bottom; run_cli's
    // 120-second timeout bounds the walk.
    QString relative = QStringLiteral("deep");
    for (int depth = 0; depth < 1500; ++depth)
        relative += QStringLiteral("/d");
    write(relative + QStringLiteral("/bottom.plist"), content_of(fixture(QStringLiteral("clean"))));
    const Run run = run_check({scratch.filePath(QStringLiteral("deep"))});
    QCOMPARE(run.status, 0);
    // Only the summary is printed, and it counts the one set at the bottom.
    QCOMPARE(run.out, QByteArray("1 file, 0 errors, 0 warnings\n"));
}

void TestCliCheckOptions::real_sets_name_their_elements()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    // The real sets are optional: without them the test is skipped, not failed.
    if (!corpus.exists())
        QSKIP("the real sets are not here (../shared/corpus/real)");
    const Run run = run_check({QStringLiteral("--format"), QStringLiteral("json"), corpus.path()});
    int located = 0;
    // Every problem's line and column must fall inside its file and point at the element it names.
    for (const QJsonValue& value : QJsonDocument::fromJson(run.out).object().value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QStringList lines =
            QString::fromUtf8(content_of(file.value(QStringLiteral("path")).toString())).split(QLatin1Char('\n'));
        for (const QJsonValue& p : file.value(QStringLiteral("problems")).toArray()) {
            const QJsonObject problem = p.toObject();
            const int line = problem.value(QStringLiteral("line")).toInt();
            const int column = problem.value(QStringLiteral("column")).toInt();
            // Lines and columns count from 1, so line N is lines[N - 1] and the text at column C
            // starts at index C - 1.
            QVERIFY2(line > 0 && line <= lines.size(), qPrintable(problem.value(QStringLiteral("message")).toString()));
            // the element begins there: a row's or a switch's dictionary, or the key the message names
            const QString at = lines[line - 1].mid(column - 1);
            // A problem that names an articulation points at its row's dictionary; any other
            // points at a key.
            const bool row = !problem.value(QStringLiteral("articulation")).isNull();
            QVERIFY2(at.startsWith(QLatin1String(row ? "<dict>" : "<key>")), qPrintable(at));
            ++located;
        }
    }
    // At least one problem must have been checked, so an empty or unparsable report cannot pass.
    QVERIFY(located > 0);
}

// Line and column as Python's plistlib names them (its column counts from 0).
void TestCliCheckOptions::unreadable_xml_names_its_fault_data()
{
    // Each row gives a broken XML document and the fault text expected inside the report's
    // parentheses, with its column counted from 0.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fault");
    // The opening lines every row but the last three shares: the declaration, the plist tag and
    // the top dictionary.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    QTest::newRow("mismatched tag") << head + "  <key>Name</key><string>Strings</dict>\n</plist>\n"
                                    << QStringLiteral("mismatched tag: line 4, column 34");
    QTest::newRow("a bare ampersand") << head + "  <key>A & B</key>\n</dict></plist>\n"
                                      << QStringLiteral("not well-formed (invalid token): line 4, column 10");
    QTest::newRow("the file ends early") << head + "  <key>Articulations</key><array>\n"
                                         << QStringLiteral("no element found: line 5, column 0");
    QTest::newRow("junk after the root") << QByteArray("<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n<x/>\n")
                                         << QStringLiteral("junk after document element: line 3, column 0");
    QTest::newRow("an attribute without quotes")
        << QByteArray("<?xml version=\"1.0\"?>\n<plist version=1.0><dict/></plist>\n")
        << QStringLiteral("not well-formed (invalid token): line 2, column 15");
    QTest::newRow("a control character")
        << QByteArray("<?xml version=\"1.0\"?>\n<plist><dict><key>a\x01</key></dict></plist>\n")
        << QStringLiteral("not well-formed (invalid token): line 2, column 19");
}

// Writes the row's document and checks the first report line, where the fault's line is repeated
// and its column is moved to count from 1.
void TestCliCheckOptions::unreadable_xml_names_its_fault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    const QString path = write(QStringLiteral("broken.plist"), content);
    const Run run = run_check({path});
    // A file that cannot be read is an error in the report, status 1, not a usage error.
    QCOMPARE(run.status, 1);
    const QString line = QString::fromUtf8(run.out.split('\n').first());
    const QString place = fault.section(QStringLiteral(": line "), 1);
    const int row = place.section(QLatin1Char(','), 0, 0).toInt();
    const int column = place.section(QStringLiteral("column "), 1).toInt();
    QCOMPARE(line, QStringLiteral("%1:%2:%3: error: Failed to load file: Invalid file (%4) [unreadable]")
                       .arg(path)
                       .arg(row)
                       .arg(column + 1)
                       .arg(fault));
}

void TestCliCheckOptions::json_document_says_so()
{
    // A JSON document saved with the .plist extension is an unreadable file whose message says
    // that it is JSON.
    const Run run = run_check({write(QStringLiteral("set.plist"), "{\"Articulations\": []}\n")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(": error: Failed to load file: Invalid file (a JSON document, not a property list) "
                              "[unreadable]\n"),
             run.out.constData());
}

// The places of problems are read byte by byte where the XML is plain and by Qt's stream reader otherwise: in
// every shape the same elements are named, lines counted as the file's and columns in UTF-16 units.
void TestCliCheckOptions::places_hold_in_every_shape_of_xml_data()
{
    // Each row names one way of rewriting the fixtures' XML without changing the sets they hold.
    QTest::addColumn<QString>("shape");
    for (const char* shape : {"CRLF line ends", "a comment and an instruction", "a byte-order mark",
                              "one line after wide characters", "CDATA in a text", "a reference in a key"})
        QTest::newRow(shape) << QString::fromLatin1(shape);
}

void TestCliCheckOptions::places_hold_in_every_shape_of_xml()
{
    QFETCH(QString, shape);
    // the text from a problem's place on, without white space
    const auto placed = [](const QByteArray& content, const QJsonObject& problem) {
        const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
        const int line = problem.value(QStringLiteral("line")).toInt();
        const int column = problem.value(QStringLiteral("column")).toInt();
        if (line < 1 || line > lines.size())
            return QString();
        QString rest = lines.mid(line - 1).join(QString()).mid(column - 1);
        rest.remove(QRegularExpression(QStringLiteral("\\s")));
        return rest.left(30);
    };
    // The problems of the first file in a JSON report; an empty array if the run printed no JSON.
    const auto problems = [](const QString& path) {
        const Run run = run_check({QStringLiteral("--format"), QStringLiteral("json"), path});
        return QJsonDocument::fromJson(run.out)
            .object()
            .value(QStringLiteral("files"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("problems"))
            .toArray();
    };
    // Each fixture is checked unchanged and rewritten; the problems must match in number, and each
    // must point at the same text.
    for (const char* name : {"name-escapes", "out-of-range-value", "out-of-range-controller", "duplicate-id"}) {
        const QByteArray plain = content_of(fixture(QString::fromLatin1(name)));
        QByteArray changed = plain;
        if (shape == QLatin1String("CRLF line ends"))
            changed.replace("\n", "\r\n");
        else if (shape == QLatin1String("a comment and an instruction"))
            changed.replace("<plist version",
                            "<!-- a comment\nover <dict> two lines -->\n<?editor hint?>\n<plist version");
        else if (shape == QLatin1String("a byte-order mark"))
            changed.prepend("\xEF\xBB\xBF");
        else if (shape == QLatin1String("one line after wide characters"))
            changed = changed.replace("\n", "").replace("\t", "").replace(
                "<plist version", "<!-- \xc3\xa9\xf0\x9d\x84\x9e --><plist version");
        else if (shape == QLatin1String("CDATA in a text"))
            changed.replace("<string>Note On</string>", "<string><![CDATA[Note On]]></string>");
        else
            changed.replace("<key>Name</key>", "<key>&#78;ame</key>");
        const QJsonArray expected = problems(fixture(QString::fromLatin1(name)));
        // One file per fixture under shapes/, overwritten by each row.
        const QJsonArray found = problems(write(QStringLiteral("shapes/") + QLatin1String(name) + ".plist", changed));
        QCOMPARE(found.size(), expected.size());
        for (int k = 0; k < found.size(); ++k) {
            // The place found in the rewritten file must show the same text as the place found in
            // the fixture, and that text must begin an element.
            const QString at = placed(changed, found.at(k).toObject());
            QCOMPARE(at, placed(plain, expected.at(k).toObject()));
            QVERIFY2(at.startsWith(QLatin1String("<dict>")) || at.startsWith(QLatin1String("<key>")),
                     qPrintable(QLatin1String(name) + QLatin1String(": ") + at));
        }
    }
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCliCheckOptions)
#include "test_cli_check_options.moc"
