// velmora-cli convert and export run as processes and held against the window: the table a load shows,
// the bytes Save writes, and the box a refused file brings up.
#include "app/plist_editor.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "base/program_files.h"
#include "files/articulation_set.h"
#include "formats_test_support.h"
#include "table/columns.h"
#include "table/custom_table_widget.h"
#include "test_paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace velmora;

namespace {

// The XML prolog, doctype and opening plist tag that every XML fixture here starts with; convert
// output is also checked to begin with these exact bytes.
const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";

// Wraps `root_body` in a root dict and closes the plist, so callers pass only key/value pairs.
QByteArray plist(const QByteArray& root_body)
{
    return HEAD + "<dict>\n" + root_body + "\n</dict>\n</plist>\n";
}

// Builds a set whose root holds only an "Articulations" array of the given dict elements, which
// are concatenated raw with no separator.
QByteArray articulations(const QByteArray& dicts)
{
    return plist("<key>Articulations</key><array>" + dicts + "</array>");
}

// An unreadable or missing file gives an empty array, so a caller cannot tell it apart from an
// empty file.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One velmora-cli run. A status of -1 is left in place when the process timed out or crashed, so
// any comparison against 0, 1 or 2 fails.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Starts the binary at the VELMORA_CLI path with the arguments given directly, so no shell quoting
// applies, and waits up to two minutes. Standard output is kept as raw bytes because convert
// writes plist bytes, while standard error is decoded as UTF-8 text.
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

// The one line velmora-cli writes on standard error for a refused file.
QString refusal_line(const QString& path, const QString& message)
{
    // For example, path "/t/a.plist" and message "bad" give "velmora-cli: /t/a.plist: bad"
    // followed by a newline.
    return QStringLiteral("velmora-cli: ") + path + QStringLiteral(": ") + message + QLatin1Char('\n');
}

// Returns the text of the first recorded box of kind "critical", or an empty string when none was
// recorded since the last dialogs::clear_shown.
QString critical_box()
{
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == QLatin1String("critical"))
            return shown.text;
    }
    return QString();
}

// What the window does with a file: the box a refused load shows, or the table's texts ("" for a cell
// without an item) and what Save writes to `save_path` (its bytes, or the text of its box).
struct WindowOutcome {
    // Text of the critical box raised by the load; when it is set, every other field stays empty.
    QString load_box;
    // One string list per table row, holding every column in order.
    QList<QStringList> table;
    QString save_box;
    QByteArray saved;
};

// The recorded boxes are cleared before the load, so a box from an earlier call is not read as
// this one's. They are not cleared again before Save, but the early return makes sure the load
// raised none, so any critical box found afterwards belongs to Save. The saved bytes are read only
// when Save raised no box.
WindowOutcome open_and_save(const QString& path, const QString& save_path)
{
    WindowOutcome outcome;
    PlistEditor editor;
    dialogs::clear_shown();
    dialogs::preset_file_name(path);
    editor.load_from_plist();
    outcome.load_box = critical_box();
    if (!outcome.load_box.isEmpty())
        return outcome;
    // A cell with no item is recorded as an empty string, which matches the "" cells that export
    // writes in JSON, so the two tables can be compared directly.
    for (int row = 0; row < editor.table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < editor.table->columnCount(); ++column) {
            const QTableWidgetItem* item = editor.table->item(row, column);
            cells.append(item ? item->text() : QString());
        }
        outcome.table.append(cells);
    }
    dialogs::preset_file_name(save_path);
    editor.save_to_plist();
    outcome.save_box = critical_box();
    if (outcome.save_box.isEmpty())
        outcome.saved = read_all(save_path);
    return outcome;
}

// Turns JSON rows into the same shape as WindowOutcome::table. A cell that is not a string becomes
// "", so a number in the export would show up as a mismatch instead of a silent match.
QList<QStringList> json_rows(const QJsonArray& rows)
{
    QList<QStringList> texts;
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        texts.append(cells);
    }
    return texts;
}

// Flattens one JSON array into its string values, with non-strings becoming "", for comparison
// against COLUMN_HEADERS.
QStringList json_texts(const QJsonArray& array)
{
    QStringList texts;
    for (const QJsonValue& value : array)
        texts.append(value.toString());
    return texts;
}

// A binary property list of one articulation whose name is `name` (UTF-16), with one-byte references.
QByteArray binary_set_with_name(const QString& name)
{
    // Every object is appended in order and its start offset recorded, so the object index used in
    // references equals its position in `offsets`.
    QByteArray data = "bplist00";
    QList<int> offsets;
    const auto add = [&](const QByteArray& object) {
        offsets.append(data.size());
        data.append(object);
    };
    add(QByteArray("\x5d") + "Articulations"); // 0: an ASCII text of 13 characters
    add(QByteArray("\x52") + "ID");            // 1
    add(QByteArray("\x10\x01", 2));            // 2: integer 1
    add(QByteArray("\x54") + "Name");          // 3
    // In the binary plist format a marker of 0x6 in the high four bits means UTF-16 text, with the
    // count of UTF-16 units in the low four bits. Names must stay below 15 units for this one-byte
    // marker to hold. The surrogate-pair case in the data, "violin" plus a space and one emoji, is
    // 7 + 2 = 9 units.
    QByteArray text(1, static_cast<char>(0x60 | name.size()));
    // Each UTF-16 unit is written high byte first, because binary plist text is big-endian.
    for (const QChar c : name)
        text.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xff));
    add(text);                                  // 4
    // A dict marker lists all key references first and then all value references, so keys 1 and 3
    // pair with values 2 and 4.
    add(QByteArray("\xd2\x01\x03\x02\x04", 5)); // 5: {ID: 1, Name: name}
    add(QByteArray("\xa1\x05", 2));             // 6: [5]
    add(QByteArray("\xd1\x00\x06", 3));         // 7: {Articulations: [5]}
    // The offset table starts right after the last object, and the trailer records that position.
    const int table_start = data.size();
    // Offsets are written one byte each, so the whole object section must stay under 256 bytes.
    // The short names used in the data keep it far below that limit.
    for (const int offset : offsets)
        data.append(static_cast<char>(offset));
    // The trailer is six unused bytes, then the offset-entry width and the object-reference width,
    // both 1. Three 64-bit big-endian numbers follow: the object count, the top object's index,
    // and the offset table's position.
    data.append(QByteArray(6, '\0')).append('\x01').append('\x01');
    const auto big_endian64 = [](quint64 value) {
        QByteArray bytes(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8)
            bytes[i] = static_cast<char>(value & 0xff);
        return bytes;
    };
    data.append(big_endian64(static_cast<quint64>(offsets.size())));
    // The top object is index 7, the root dict added last.
    data.append(big_endian64(7));
    data.append(big_endian64(static_cast<quint64>(table_start)));
    return data;
}

// Nests `depth` arrays directly under plist, with no root dict. For example, depth 3 gives
// "<array><array><array/></array></array>".
QByteArray xml_nesting(int depth)
{
    return HEAD + QByteArray("<array>").repeated(depth - 1) + "<array/>" + QByteArray("</array>").repeated(depth - 1) +
           "\n</plist>\n";
}

} // namespace

// Each slot runs velmora-cli as a separate process and, where a window exists, compares its output
// against what PlistEditor shows and saves for the same file.
class TestCliConvert : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void corpus_matches_the_window();
    void strict_passes_real_files_that_lose_nothing();
    void export_formats_data();
    void export_formats();
    void export_format_from_output_data();
    void export_format_from_output();
    void spreadsheet_safe_csv_data();
    void spreadsheet_safe_csv();
    void as_saved_names_the_set_after_its_target();
    void usage_and_paths_data();
    void usage_and_paths();
    void refusals_match_the_window_data();
    void refusals_match_the_window();
    void damaged_binaries_match_the_window();

private:
    QString write(const QString& name, const QByteArray& content);
    void compare_with_window(const QString& path);

    // A fresh temporary folder for each test function. It is created in init and removed in
    // cleanup.
    QTemporaryDir* dir = nullptr;
    // Receives the console lines that set_console_capture routes here during each test.
    QStringList console;
};

// Test-mode dialogs must be on before any PlistEditor is built, so its boxes are recorded and its
// file prompts answered by the presets. The "window" and "cli" subfolders let both sides save
// under the same file name, which matters because --as-saved names the set after its target file.
void TestCliConvert::init()
{
    dialogs::enable_test_mode();
    console.clear();
    set_console_capture(&console);
    set_program_files_dir(QString());
    dir = new QTemporaryDir();
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("window")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("cli")));
}

// Deleting the QTemporaryDir removes the folder and everything the runs wrote into it. Capture and
// test mode are then undone in the reverse order of init.
void TestCliConvert::cleanup()
{
    delete dir;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

// qFatal stops the whole test binary, since no check after a failed write would mean anything.
QString TestCliConvert::write(const QString& name, const QByteArray& content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a fixture");
    return path;
}

// Runs export (JSON) and convert --as-saved (to a file of the same name, and to standard output, which names
// the set after the input) on `path`, and compares them with the window's load and Save of the same file.
void TestCliConvert::compare_with_window(const QString& path)
{
    // The file name is kept and the folder changed, so the window's save and the CLI's output
    // carry the same set name.
    const QString name = file_name_of(path);
    const WindowOutcome window = open_and_save(path, dir->filePath(QStringLiteral("window/") + name));
    const Run exported = run_cli({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"), path});
    const QString cli_path = dir->filePath(QStringLiteral("cli/") + name);
    const Run to_file =
        run_cli({QStringLiteral("convert"), QStringLiteral("--as-saved"), path, QStringLiteral("-o"), cli_path});
    const Run to_stdout = run_cli({QStringLiteral("convert"), QStringLiteral("--as-saved"), path});
    // When the window refuses the load, all three commands must fail with status 1 and the
    // window's exact box text, print nothing on standard output, and leave no output file behind.
    if (!window.load_box.isEmpty()) {
        for (const Run& run : {exported, to_file, to_stdout}) {
            QCOMPARE(run.status, 1);
            QCOMPARE(run.err, refusal_line(path, window.load_box));
            QVERIFY(run.out.isEmpty());
        }
        QVERIFY(!QFileInfo::exists(cli_path));
        return;
    }
    // Export must succeed whenever the window loads the file, even if Save later refuses it.
    QCOMPARE(exported.status, 0);
    // what the table cannot hold (the set's name, a note without a number) is said, never anything else
    for (const QString& line : exported.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.contains(QLatin1String(": warning: ")), qPrintable(line));
    QJsonParseError fault;
    // A parse failure leaves an empty object, so the error check that follows is what reports the
    // problem.
    const QJsonObject table = QJsonDocument::fromJson(exported.out, &fault).object();
    QVERIFY2(fault.error == QJsonParseError::NoError, qPrintable(fault.errorString()));
    QCOMPARE(json_texts(table.value(QStringLiteral("columns")).toArray()), COLUMN_HEADERS);
    QCOMPARE(json_rows(table.value(QStringLiteral("rows")).toArray()), window.table);
    // When Save raises a box, both convert runs must repeat its text and create no file, even
    // though export already succeeded.
    if (!window.save_box.isEmpty()) {
        for (const Run& run : {to_file, to_stdout}) {
            QCOMPARE(run.status, 1);
            QCOMPARE(run.err, refusal_line(path, window.save_box));
        }
        QVERIFY(!QFileInfo::exists(cli_path));
        return;
    }
    QCOMPARE(to_file.status, 0);
    QVERIFY(to_file.out.isEmpty());
    // The file written with -o and the bytes on standard output must each equal the window's Save
    // byte for byte. For a file with the same name in both folders, the set names in them also
    // agree.
    QCOMPARE(read_all(cli_path), window.saved);
    QCOMPARE(to_stdout.status, 0);
    QCOMPARE(to_stdout.out, window.saved);
}

void TestCliConvert::corpus_matches_the_window()
{
    // VELMORA_CORPUS_DIR is a build-time path. When it has no "real" folder the test is skipped,
    // not failed.
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    if (!corpus.exists())
        QSKIP("the shared corpus of real sets is not here");
    const QStringList names = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        // Each XML set may have a binary twin of the same name under "real-binary". Only the
        // copies that exist are compared.
        for (const QString& folder : {QStringLiteral("/real/"), QStringLiteral("/real-binary/")}) {
            const QString source = QStringLiteral(VELMORA_CORPUS_DIR) + folder + name;
            if (QFileInfo::exists(source))
                compare_with_window(source);
            // A QCOMPARE that fails inside compare_with_window returns only from that helper. The
            // loop checks here so it stops at once and names the source that differed.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("differs from the window: ") + source));
        }
    }
    // The bundled small set is compared even when the corpus loop ran, so the test data's own
    // sample is always covered.
    compare_with_window(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist"));
}

// --strict on real files: every host articulation map and key-switch list into its own format (a folder of
// one file per map); every real set into each of the two and back, where the way back loses nothing, and the
// way there fails only with the warning that names what was lost.
void TestCliConvert::strict_passes_real_files_that_lose_nothing()
{
    // Only files whose suffix is "artmap" or "keyswitch" are converted; any other host file is
    // skipped.
    const QStringList hosts = velmora::formats::host_files();
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (hosts.isEmpty() || sets.isEmpty())
        QSKIP("../shared/hosts or ../shared/corpus is absent");
    int files = 0;
    for (const QString& path : hosts) {
        const QString format = QFileInfo(path).suffix();
        if (format != QLatin1String("artmap") && format != QLatin1String("keyswitch"))
            continue;
        // Each host file gets its own numbered folder, "own1/", "own2/" and so on, so the outputs
        // of different maps never overwrite each other.
        const QString folder = dir->filePath(QStringLiteral("own%1/").arg(++files));
        const Run run = run_cli({QStringLiteral("convert"), path, QStringLiteral("--to"), format,
                                 QStringLiteral("--strict"), QStringLiteral("-o"), folder});
        QVERIFY2(run.status == 0 && !run.err.contains(QLatin1String("warning:")),
                 qPrintable(path + QLatin1Char('\n') + run.err));
    }
    // At least 60 host files must have been converted, so a corpus that lost most of its maps
    // fails instead of passing quietly.
    QVERIFY(files >= 60);
    for (const QString& name : sets)
        for (const QString& format : {QStringLiteral("artmap"), QStringLiteral("keyswitch")}) {
            const QString there = dir->filePath(QStringLiteral("there.") + format);
            const QStringList to{QStringLiteral("convert"), corpus.filePath(name), QStringLiteral("--renumber"),
                                 QStringLiteral("-o"), there};
            // Going from a set to a host format may lose data. The strict run must either succeed
            // or name what was dropped, and in that case the same conversion without --strict must
            // succeed so that "there" exists for the way back.
            const Run strict = run_cli(to + QStringList{QStringLiteral("--strict")});
            QVERIFY2(strict.status == 0 || strict.err.contains(QLatin1String(" dropped")),
                     qPrintable(name + QLatin1Char('\n') + strict.err));
            if (strict.status != 0)
                QCOMPARE(run_cli(to).status, 0);
            // The way back under --strict must succeed with nothing at all on standard error.
            // "there" and "back.plist" are overwritten on every pass.
            const Run back = run_cli({QStringLiteral("convert"), there, QStringLiteral("--strict"),
                                      QStringLiteral("-o"), dir->filePath(QStringLiteral("back.plist"))});
            QVERIFY2(back.status == 0 && back.err.isEmpty(), qPrintable(name + QLatin1Char('\n') + back.err));
        }
}

void TestCliConvert::export_formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("expected");
    // The header row is the fifteen column titles in table order, shared by CSV, TSV, JSON and
    // Markdown.
    const QByteArray head = "Art ID,Art Name,Art CH,Out Type,Out Selector,Out Value,Out Midi CH,Switch Type,"
                            "Switch Selector,Switch Mode,Switch ValueStart,Switch ValueEnd,Art Symbol,ID,Switch ID";
    QByteArray tsv_head = head;
    tsv_head.replace(',', '\t');
    // quotes, separators and line breaks of both kinds in the name; the second row has no output items
    QTest::newRow("csv") << "csv"
                         << head + "\r\n"
                                   "1,\"a,\"\"b\"\"|c\",5,Note On,C0,100,2,,,,,,,1001,\r\n"
                                   "2,\"tab\there\r\nnext *x*\",,,,,,,,,,,\xc3\xa9,1002,\r\n";
    // TSV uses tabs and LF line ends but quotes fields the same way, so the name holding a tab and
    // a CRLF stays inside one quoted field.
    QTest::newRow("tsv") << "tsv"
                         << tsv_head + "\n"
                                       "1\t\"a,\"\"b\"\"|c\"\t5\tNote On\tC0\t100\t2\t\t\t\t\t\t\t1001\t\n"
                                       "2\t\"tab\there\r\nnext *x*\"\t\t\t\t\t\t\t\t\t\t\t\xc3\xa9\t1002\t\n";
    // JSON escapes the quotes, the tab and the CRLF, and writes one array per row; all cells are
    // strings, empty ones included.
    QTest::newRow("json")
        << "json"
        << QByteArray("{\n  \"columns\": [\"Art ID\", \"Art Name\", \"Art CH\", \"Out Type\", \"Out Selector\", "
                      "\"Out Value\", \"Out Midi CH\", \"Switch Type\", \"Switch Selector\", \"Switch Mode\", "
                      "\"Switch ValueStart\", \"Switch ValueEnd\", \"Art Symbol\", \"ID\", \"Switch ID\"],\n"
                      "  \"rows\": [\n"
                      "    [\"1\", \"a,\\\"b\\\"|c\", \"5\", \"Note On\", \"C0\", \"100\", \"2\", \"\", \"\", "
                      "\"\", \"\", \"\", \"\", \"1001\", \"\"],\n"
                      "    [\"2\", \"tab\\there\\r\\nnext *x*\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", "
                      "\"\", \"\", \"\", \"\xc3\xa9\", \"1002\", \"\"]\n"
                      "  ]\n}\n");
    // Markdown escapes "|" and "*" with a backslash, turns the line break into <br>, and leaves
    // the tab as it is.
    QTest::newRow("markdown")
        << "markdown"
        << QByteArray("| Art ID | Art Name | Art CH | Out Type | Out Selector | Out Value | Out Midi CH | Switch Type "
                      "| Switch "
                      "Selector | Switch Mode | Switch ValueStart | Switch ValueEnd | Art Symbol | ID | Switch ID |\n"
                      "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n"
                      "| 1 | a,\"b\"\\|c | 5 | Note On | C0 | 100 | 2 |  |  |  |  |  |  | 1001 |  |\n"
                      "| 2 | tab\there<br>next \\*x\\* |  |  |  |  |  |  |  |  |  |  | \xc3\xa9 | 1002 |  |\n");
}

// The same two-articulation set is written fresh for each row of the data. The second dict has a
// string as its Output, so every output column stays empty for it.
void TestCliConvert::export_formats()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, expected);
    // the carriage return comes from a character reference: XML reading turns a raw one into a line feed
    const QString path =
        write(QStringLiteral("formats.plist"),
              articulations("<dict><key>ArticulationID</key><integer>1</integer><key>ID</key><integer>1001</integer>"
                            "<key>MidiChannel</key><integer>4</integer><key>Name</key><string>a,\"b\"|c</string>"
                            "<key>Output</key><dict><key>MB1</key><integer>24</integer><key>MidiChannel</key>"
                            "<integer>1</integer><key>Status</key><string>Note On</string><key>ValueLow</key>"
                            "<integer>100</integer></dict></dict>"
                            "<dict><key>ArticulationID</key><integer>2</integer><key>ID</key><integer>1002</integer>"
                            "<key>Name</key><string>tab\there&#13;\nnext *x*</string><key>Output</key>"
                            "<string>not an event</string><key>Symbol</key><string>\xc3\xa9</string></dict>"));
    // Standard error is compared before the status, so an unexpected message shows up in the
    // failure instead of a bare status mismatch.
    const Run run = run_cli({QStringLiteral("export"), QStringLiteral("--format"), format, path});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
    // the default format is CSV, and -o writes the same bytes to a file
    if (format == QLatin1String("csv")) {
        QCOMPARE(run_cli({QStringLiteral("export"), path}).out, expected);
        const QString out = dir->filePath(QStringLiteral("table.csv"));
        QCOMPARE(run_cli({QStringLiteral("export"), path, QStringLiteral("-o"), out}).status, 0);
        QCOMPARE(read_all(out), expected);
    }
}

// Without --format, OUT's extension names the format, in any case, as keymap's does.
void TestCliConvert::export_format_from_output_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("start");
    // Upper-case ".JSON" picks JSON, which shows that the extension is matched without regard to
    // case.
    QTest::newRow(".JSON") << QStringList{"-o", "@/table.JSON"} << QByteArray("{\n  \"columns\": [");
    QTest::newRow(".md") << QStringList{"-o", "@/table.md"} << QByteArray("| Art ID | Art Name |");
    QTest::newRow(".tsv") << QStringList{"-o", "@/table.tsv"} << QByteArray("Art ID\tArt Name\t");
    // an extension no format has is refused (test_cli_output); a name without one is CSV
    QTest::newRow("no extension: csv") << QStringList{"-o", "@/table"} << QByteArray("Art ID,Art Name,");
    QTest::newRow("--format names what the extension does not")
        << QStringList{"--format", "csv", "-o", "@/table.txt"} << QByteArray("Art ID,Art Name,");
    // An explicit --format, itself given in mixed case, overrides the extension of the output
    // name.
    QTest::newRow("--format wins, in any case")
        << QStringList{"--format", "Markdown", "-o", "@/table.csv"} << QByteArray("| Art ID | Art Name |");
}

void TestCliConvert::export_format_from_output()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, start);
    // The options are a local copy from QFETCH, so replacing "@" here does not touch the data
    // table.
    for (QString& option : options)
        option.replace(QLatin1Char('@'), dir->path());
    const QString set = QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist");
    const Run run = run_cli(QStringList{QStringLiteral("export"), set} + options);
    QCOMPARE(run.status, 0);
    // On a mismatch, the message shows the first 60 bytes of what was actually written.
    QVERIFY2(read_all(options.last()).startsWith(start), read_all(options.last()).left(60).constData());
}

void TestCliConvert::spreadsheet_safe_csv_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected"); // the rows after the header line
    // "-5" is never prefixed, while the "=", "+" and "@" names get a leading apostrophe under
    // --safe. The HYPERLINK name is quoted in both rows because of its inner quotes.
    const QByteArray plain = "1,\"=HYPERLINK(\"\"x\"\")\",,,,,,,,,,,,1001,\r\n"
                             "2,-5,,,,,,,,,,,,1002,\r\n"
                             "3,+cresc,,,,,,,,,,,,1003,\r\n"
                             "4,@legato,,,,,,,,,,,,1004,\r\n"
                             "5,Detach\xc3\xa9,,,,,,,,,,,,1005,\r\n";
    // a plain export stays the table's exact texts
    QTest::newRow("plain") << QStringList{} << plain;
    QTest::newRow("--safe") << QStringList{"--safe"}
                            << QByteArray("1,\"'=HYPERLINK(\"\"x\"\")\",,,,,,,,,,,,1001,\r\n"
                                          "2,-5,,,,,,,,,,,,1002,\r\n"
                                          "3,'+cresc,,,,,,,,,,,,1003,\r\n"
                                          "4,'@legato,,,,,,,,,,,,1004,\r\n"
                                          "5,Detach\xc3\xa9,,,,,,,,,,,,1005,\r\n");
    // --bom adds only the byte order mark. The rows are the same as the plain ones.
    QTest::newRow("--bom") << QStringList{"--bom"} << plain;
}

void TestCliConvert::spreadsheet_safe_csv()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    QByteArray dicts;
    // The "&quot;" entities become real quote characters when the XML is read, so the table holds
    // =HYPERLINK("x").
    const QList<QByteArray> names = {"=HYPERLINK(&quot;x&quot;)", "-5", "+cresc", "@legato", "Detach\xc3\xa9"};
    for (int i = 0; i < names.size(); ++i)
        dicts += "<dict><key>ArticulationID</key><integer>" + QByteArray::number(i + 1) +
                 "</integer><key>ID</key><integer>" + QByteArray::number(1001 + i) +
                 "</integer><key>Name</key><string>" + names[i] + "</string></dict>";
    const QString path = write(QStringLiteral("formulas.plist"), articulations(dicts));
    const Run run = run_cli(QStringList{QStringLiteral("export"), path} + options);
    QCOMPARE(run.status, 0);
    const bool bom = options.contains(QStringLiteral("--bom"));
    QCOMPARE(run.out.startsWith("\xEF\xBB\xBF"), bom);
    // Everything before the first CRLF, the header line with any BOM in front of it, is cut off,
    // so only the rows are compared.
    QCOMPARE(run.out.mid(run.out.indexOf("\r\n") + 2), expected);
    // both options belong to the separated formats
    const Run json = run_cli(QStringList{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
                                         QStringLiteral("--safe"), path});
    // Status 2 marks an option misuse, the same status the usage and path errors get.
    QCOMPARE(json.status, 2);
    QVERIFY(json.err.contains("export: --bom and --safe apply to csv and tsv only\n"));
}

// Window and CLI both save to "Other Name.plist", and the saved set carries that file name.
// Writing to standard output falls back to the input's name, "In Put.plist".
void TestCliConvert::as_saved_names_the_set_after_its_target()
{
    const QString path =
        write(QStringLiteral("In Put.plist"), articulations("<dict><key>ID</key><integer>7</integer><key>Name</key>"
                                                            "<string>One</string></dict>"));
    const WindowOutcome window = open_and_save(path, dir->filePath(QStringLiteral("window/Other Name.plist")));
    const QString target = dir->filePath(QStringLiteral("cli/Other Name.plist"));
    QCOMPARE(
        run_cli({QStringLiteral("convert"), QStringLiteral("--as-saved"), path, QStringLiteral("-o"), target}).status,
        0);
    QCOMPARE(read_all(target), window.saved);
    QVERIFY(window.saved.contains("<string>Other Name.plist</string>"));
    // "-" is standard output, and the set is then named after the input
    const Run to_stdout = run_cli(
        {QStringLiteral("convert"), QStringLiteral("--as-saved"), path, QStringLiteral("-o"), QStringLiteral("-")});
    QVERIFY(to_stdout.out.contains("<string>In Put.plist</string>"));
}

void TestCliConvert::usage_and_paths_data()
{
    // Arguments are passed as separate strings with no shell involved, so "@" paths with spaces
    // need no quoting.
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the temporary folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // a part of what standard error shows
    const QString set = QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist");
    // Usage and path errors all exit with 2. --help and -h exit with 0 and print usage on standard
    // output.
    QTest::newRow("convert without IN") << QStringList{"convert"} << 2 << "convert: no input file given";
    QTest::newRow("export with two inputs") << QStringList{"export", set, set} << 2 << "export: give one input file";
    QTest::newRow("unknown option") << QStringList{"convert", "--bogus", set} << 2
                                    << "convert: unknown option '--bogus'\n";
    QTest::newRow("-o without its value")
        << QStringList{"convert", set, "-o"} << 2 << "convert: missing value after '-o'\n";
    QTest::newRow("unknown format") << QStringList{"export", "--format", "xml", set} << 2 << "unknown format 'xml'";
    QTest::newRow("convert of a missing file")
        << QStringList{"convert", "@/missing.plist"} << 2 << "@/missing.plist: No such file or directory";
    // For a folder or a missing output folder, only the path and separator are checked, because
    // the text after them comes from the system.
    QTest::newRow("export of a folder") << QStringList{"export", "@"} << 2 << "@: ";
    QTest::newRow("convert into a missing folder")
        << QStringList{"convert", set, "-o", "@/missing/out.plist"} << 2 << "@/missing/out.plist: ";
    QTest::newRow("export into a missing folder")
        << QStringList{"export", set, "-o", "@/missing/out.csv"} << 2 << "@/missing/out.csv: ";
    QTest::newRow("convert --help") << QStringList{"convert", "--help"} << 0 << "";
    QTest::newRow("export -h") << QStringList{"export", "-h"} << 0 << "";
}

void TestCliConvert::usage_and_paths()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    for (QString& argument : arguments)
        argument.replace(QLatin1Char('@'), dir->path());
    error.replace(QLatin1Char('@'), dir->path());
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, status);
    if (status == 0) {
        // The usage text must begin with the subcommand given, followed by " IN".
        QVERIFY(run.out.startsWith("Usage: velmora-cli " + arguments.first().toUtf8() + " IN"));
        QVERIFY(run.err.isEmpty());
        return;
    }
    QVERIFY2(run.err.startsWith(QStringLiteral("velmora-cli: ")) && run.err.contains(error), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Failed runs must not create the missing output folder on their way to the error.
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("missing"))));
}

void TestCliConvert::refusals_match_the_window_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("converts"); // plain convert writes it (the reading accepts it and XML can carry it)
    // The controls name is "a", U+0001, U+001F and "z": four UTF-16 units.
    QString controls = QStringLiteral("a");
    controls.append(QChar(0x01)).append(QChar(0x1f)).append(QLatin1Char('z'));
    // Entity l0 is "ha" and each next level is ten references to the previous one, so l9 would
    // expand to 10^9 copies of "ha", about two billion characters.
    QByteArray laughs = "<!ENTITY l0 \"ha\">";
    for (int level = 1; level < 10; ++level)
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                  QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    // `converts` is true when a plain convert of the file writes XML. The window may still refuse
    // to load such a file.
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("blank file") << QByteArray(" \n\t\n") << false;
    QTest::newRow("not a property list") << QByteArray("hello, world\n") << false;
    // Keeping only the first 200 bytes cuts the XML before its closing tags.
    QTest::newRow("XML cut off") << articulations("<dict><key>Name</key><string>x</string></dict>").left(200) << false;
    QTest::newRow("XML arrays 100,000 deep") << xml_nesting(100000) << false;
    QTest::newRow("a billion laughs") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [" + laughs +
                                                    "]>\n<plist><string>&l9;</string></plist>")
                                      << false;
    // A root array is a valid property list but holds no Articulations array, so convert writes it
    // with a warning.
    QTest::newRow("root is an array") << HEAD + "<array/>\n</plist>\n" << true;
    QTest::newRow("a date the load refuses")
        << plist("<key>When</key><date>2020-01-02T03:04:05Z</date><key>Articulations</key><array/>") << true;
    QTest::newRow("a channel that is no number")
        << articulations("<dict><key>MidiChannel</key><string>one</string></dict>") << true;
    // the save refuses an integer beyond 64 bits in Art ID; the window's box and the command's reason agree
    QTest::newRow("thirty digits in Art ID")
        << articulations("<dict><key>ArticulationID</key><string>123456789012345678901234567890</string></dict>")
        << true;
    // The binary builder stores the control characters as they are, but they cannot be carried
    // into XML, so plain convert refuses this file.
    QTest::newRow("binary name with control characters") << binary_set_with_name(controls) << false;
    QTest::newRow("binary name with a surrogate pair")
        << binary_set_with_name(QStringLiteral("violin \U0001F3BB")) << true;
}

// Refused and awkward files: export and --as-saved give the window's box, convert the reading's reason.
void TestCliConvert::refusals_match_the_window()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, converts);
    const QString path = write(QStringLiteral("hostile.plist"), content);
    compare_with_window(path);
    if (QTest::currentTestFailed())
        return;
    const Run run = run_cli({QStringLiteral("convert"), path});
    // The reading from the linked library is the reference for what plain convert should say about
    // the same bytes.
    const ArticulationSetRead read = read_set_document(content);
    // A file that converts gets no message at all, unless the reading succeeded on a document
    // without an Articulations array; then exactly one warning line is expected.
    if (converts) {
        // a property list that is no set is converted all the same, and said to be one
        QCOMPARE(run.err, read.ok() && !holds_articulations(*read.document)
                              ? QStringLiteral("velmora-cli: ") + path +
                                    QStringLiteral(": warning: a property list but no articulation set: it has no "
                                                   "\"Articulations\" array; read as an empty set\n")
                              : QString());
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(HEAD));
    } else if (!read.ok()) {
        QCOMPARE(run.err, refusal_line(path, read.message));
        QCOMPARE(run.status, 1);
    } else {
        // The reading succeeded but XML cannot carry the result. chopped(1) drops refusal_line's
        // trailing newline so that only the prefix up to "cannot be written as XML: " is matched,
        // whatever reason follows.
        QVERIFY2(run.err.startsWith(refusal_line(path, QStringLiteral("cannot be written as XML: ")).chopped(1)),
                 qPrintable(run.err));
        QCOMPARE(run.status, 1);
    }
}

void TestCliConvert::damaged_binaries_match_the_window()
{
    // VELMORA_DAMAGED_BINARIES_DIR is a build-time folder of generated files. Requiring more than
    // one file catches a build that did not make them.
    const QDir damaged(QStringLiteral(VELMORA_DAMAGED_BINARIES_DIR));
    const QStringList names = damaged.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    QVERIFY2(names.size() > 1, "the damaged binaries were not made");
    for (const QString& name : names) {
        const QString path = damaged.filePath(name);
        compare_with_window(path);
        const ArticulationSetRead read = read_set_document(read_all(path));
        const Run run = run_cli({QStringLiteral("convert"), path});
        // Whatever the window does, plain convert succeeds silently when the reading accepts the
        // bytes, and otherwise exits with 1 and the reading's message.
        QCOMPARE(run.status, read.ok() ? 0 : 1);
        QCOMPARE(run.err, read.ok() ? QString() : refusal_line(path, read.message));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("differs from the window: ") + path));
    }
}

// QTEST_MAIN builds the application object that PlistEditor needs before the slots run.
QTEST_MAIN(TestCliConvert)
#include "test_cli_convert.moc"
