// Opening and saving articulation sets through the real handlers, with the dialogs answered by the test.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "base/program_files.h"
#include "files/articulation_document.h"
#include "plist/plist_reader.h"
#include "files/success_dialog.h"
#include "table/custom_table_widget.h"
#include "test_paths.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace velmora;

namespace {

// The XML declaration, doctype and opening plist tag that every fixture starts with; some failure
// rows use it alone to build a file with no closing tag or with an array as root.
const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";

// A whole property list around the body of its root dictionary.
QByteArray plist(const QByteArray& root_body)
{
    return HEAD + "<dict>\n" + root_body + "\n</dict>\n</plist>\n";
}

// Wraps one articulation body in an "Articulations" array with one element; "Switches" is added
// only when switches is non-empty, so the default gives a root with no "Switches" key at all, not
// an empty array.
QByteArray one_articulation(const QByteArray& articulation_body, const QByteArray& switches = "")
{
    return plist("<key>Articulations</key><array><dict>" + articulation_body + "</dict></array>" +
                 (switches.isEmpty() ? QByteArray() : "<key>Switches</key><array>" + switches + "</array>"));
}

// Gives empty bytes when the file cannot be opened, so a comparison against a file that was never
// written fails on its content rather than here.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One text per cell: the shown text and the kind of the value, or "-" for a cell without an item.
QStringList row_snapshot(const QTableWidget& table, int row)
{
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem* item = table.item(row, column);
        if (!item) {
            cells.append(QStringLiteral("-"));
            continue;
        }
        // The kind is "s" only when the EditRole value holds a QString and "i" for any other type,
        // so a cell filled by setText("7") snapshots as "7|s" while one holding an integer 7 gives
        // "7|i".
        const QVariant value = item->data(Qt::EditRole);
        const QString kind = value.userType() == QMetaType::QString ? QStringLiteral("s") : QStringLiteral("i");
        cells.append(item->text() + QLatin1Char('|') + kind);
    }
    return cells;
}

// One row_snapshot per row in table order, so comparing two snapshots checks the row count, order,
// texts and value kinds together.
QList<QStringList> snapshot(const QTableWidget& table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row)
        rows.append(row_snapshot(table, row));
    return rows;
}

} // namespace

// Each test gets a fresh editor and temporary folder from init, and cleanup removes them; dialogs
// run in test mode, where a preset file name answers the next file dialog and each shown box is
// recorded for box_texts.
class TestLoadSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void load_trace_line_for_line();
    void load_binary_twin_gives_the_same_table();
    void load_selectors_data();
    void load_selectors();
    void load_channels_data();
    void load_channels();
    void load_pairing();
    void load_output_kinds();
    void load_without_articulations();
    void load_more_than_128_articulations();
    void load_cancelled();
    void load_failures_data();
    void load_failures();

    void save_new_set_exact_bytes();
    void save_empty_table();
    void save_cells_data();
    void save_cells();
    void save_faults_data();
    void save_faults();
    void save_cancelled();
    void success_dialog_with_and_without_image();
    void title_changes_after_the_dialog_closes();
    void round_trip_differences();
    void corpus_round_trip();

private:
    QString write(const QString& name, const QByteArray& content);
    bool load(const QString& path);
    bool save(const QString& path);
    QStringList box_texts(const QString& kind) const;

    // Both pointers are created in init and deleted in cleanup, so no state passes from one test
    // to the next.
    PlistEditor* editor = nullptr;
    QTemporaryDir* dir = nullptr;
    // Receives the console lines while capture is on; tests clear it before a step so that only
    // that step's lines are compared.
    QStringList console;
};

// Test mode and capture are set before the editor is built, so anything it prints or shows while
// being constructed already goes to the capture and to the test-mode dialogs.
void TestLoadSave::init()
{
    dialogs::enable_test_mode();
    console.clear();
    set_console_capture(&console);
    // Clears any program files folder left behind, because success_dialog_with_and_without_image
    // points it at other folders.
    set_program_files_dir(QString());
    dir = new QTemporaryDir();
    editor = new PlistEditor();
}

// Capture and the program files folder are reset after the editor is gone, so later tests start
// with neither set.
void TestLoadSave::cleanup()
{
    delete editor;
    delete dir;
    set_console_capture(nullptr);
    set_program_files_dir(QString());
    dialogs::disable_test_mode();
}

// Writes content under name in the temporary folder, replacing any earlier file of that name; a
// failed open or a short write stops the whole run, because every check after it would be
// meaningless.
QString TestLoadSave::write(const QString& name, const QByteArray& content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a fixture");
    return path;
}

// Success means the title changed or file_name became path; the second test covers reloading the
// file just saved, e.g. after saving round.plist the title is already "Velmora - round.plist", so
// only file_name shows that the load happened.
bool TestLoadSave::load(const QString& path)
{
    dialogs::preset_file_name(path);
    const QString before = editor->windowTitle();
    editor->load_from_plist();
    return editor->windowTitle() != before || editor->file_name == path;
}

// Success means file_name took the chosen path; a cancelled or failed save leaves it as it was,
// which save_faults relies on.
bool TestLoadSave::save(const QString& path)
{
    dialogs::preset_file_name(path);
    editor->save_to_plist();
    return editor->file_name == path;
}

// Returns "title: text" for each recorded box of the given kind, in the order shown; the tests use
// the kinds "critical", "save" and "dialog".
QStringList TestLoadSave::box_texts(const QString& kind) const
{
    QStringList texts;
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == kind)
            texts.append(shown.title + QStringLiteral(": ") + shown.text);
    }
    return texts;
}

void TestLoadSave::load_trace_line_for_line()
{
    // The stored trace must match every captured console line, in order.
    QVERIFY(load(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist")));
    QString expected = QString::fromUtf8(read_all(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.trace")));
    expected.chop(1); // the file's last line feed
    QCOMPARE(console, expected.split(QLatin1Char('\n')));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - small.plist"));
    QCOMPARE(editor->table->rowCount(), 2);
    // Under a "Note On" status the selector shows a note name ("C0"), while in row 1 under
    // "Controller" it stays the integer 7, hence "7|i".
    QCOMPARE(row_snapshot(*editor->table, 0),
             QStringList({"1|s", "Legato|s", "|s", "Note On|s", "C0|s", "|s", "|s", "Note On|s", "C-2|s", "Toggle|s",
                          "|s", "|s", "|s", "1001|s", "1001|s"}));
    QCOMPARE(row_snapshot(*editor->table, 1), QStringList({"|s", "Spicc|s", "1|s", "Controller|s", "7|i", "100|s", "|s",
                                                           "|s", "|s", "|s", "|s", "|s", "|s", "1002|s", "|s"}));
    // Only the open dialog with its filter was recorded, so a clean load shows no message box.
    const QList<dialogs::Shown>& shown = dialogs::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Open File"));
    QCOMPARE(shown.first().text, QStringLiteral("Plist Files (*.plist)"));
}

void TestLoadSave::load_binary_twin_gives_the_same_table()
{
    QVERIFY(load(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist")));
    const QList<QStringList> from_xml = snapshot(*editor->table);
    // The console is cleared between the loads, so the second trace holds only the binary file's
    // lines and must equal the first.
    const QStringList xml_trace = console;
    console.clear();
    QVERIFY(load(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small-binary.plist")));
    QCOMPARE(snapshot(*editor->table), from_xml);
    QCOMPARE(console, xml_trace);
}

// Each row builds one output with a Status and an optional MB1, then checks column 4 and its
// "Display value" lines; note names count 0 as C-2 with 12 per octave, so 24 gives C0 and 127 (ten
// octaves plus 7) gives G8.
void TestLoadSave::load_selectors_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("mb1"); // empty: no "MB1" key
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("lines");
    const QString unchanged = QStringLiteral("Display value unchanged for row 0, column 4: ");
    const QString updated = QStringLiteral("Display value updated for row 0, column 4: ");
    QTest::newRow("note status and 24 shows C0")
        << QByteArray("Note On") << QByteArray("24") << "C0|s" << QStringList({unchanged + "C0", updated + "C0"});
    QTest::newRow("Poly Aftertouch and 127 shows G8") << QByteArray("Poly Aftertouch") << QByteArray("127") << "G8|s"
                                                      << QStringList({unchanged + "G8", updated + "G8"});
    // A value outside the note range stays an integer and logs only the "unchanged" line; a value
    // turned into a name also logs "updated".
    QTest::newRow("note status and 200 keeps the integer")
        << QByteArray("Note On") << QByteArray("200") << "200|i" << QStringList({unchanged + "200"});
    QTest::newRow("note status and -1 keeps the integer")
        << QByteArray("Note Off") << QByteArray("-1") << "-1|i" << QStringList({unchanged + "-1"});
    QTest::newRow("missing MB1 under a note status is C-2")
        << QByteArray("Note On") << QByteArray() << "C-2|s" << QStringList({unchanged + "C-2", updated + "C-2"});
    QTest::newRow("Controller and 24 keeps the integer")
        << QByteArray("Controller") << QByteArray("24") << "24|i" << QStringList({unchanged + "24"});
    QTest::newRow("missing MB1 under Controller is 0")
        << QByteArray("Controller") << QByteArray() << "0|i" << QStringList({unchanged + "0"});
    // Under "Program" the cell is an empty string, and both lines end in empty text.
    QTest::newRow("Program and 24 shows nothing")
        << QByteArray("Program") << QByteArray("24") << "|s" << QStringList({unchanged, updated});
    // The full unsigned 64-bit maximum comes through as an integer with all its digits.
    QTest::newRow("2^64-1 under Controller")
        << QByteArray("Controller") << QByteArray("18446744073709551615") << "18446744073709551615|i"
        << QStringList({unchanged + "18446744073709551615"});
}

void TestLoadSave::load_selectors()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, mb1);
    QFETCH(QString, cell);
    QFETCH(QStringList, lines);
    // MB1 is written only when the row gives one, which is how the "missing MB1" rows are built.
    const QByteArray output = "<key>Status</key><string>" + status + "</string>" +
                              (mb1.isEmpty() ? QByteArray() : "<key>MB1</key><integer>" + mb1 + "</integer>");
    QVERIFY(load(write("s.plist", one_articulation("<key>Output</key><array><dict>" + output + "</dict></array>"))));
    QCOMPARE(row_snapshot(*editor->table, 0).at(4), cell);
    // Only column 4 lines are kept, since the switch selector in column 8 logs its own "Display
    // value" lines.
    QStringList column4;
    for (const QString& line : console) {
        if (line.startsWith(QStringLiteral("Display value")) && line.contains(QStringLiteral("column 4")))
            column4.append(line);
    }
    QCOMPARE(column4, lines);
}

// Channels are stored from 0 and shown one higher, with no clamping, so 20 shows 21 and -1 shows
// 0.
void TestLoadSave::load_channels_data()
{
    QTest::addColumn<QByteArray>("channel"); // empty: no "MidiChannel" key
    QTest::addColumn<QString>("shown");
    QTest::newRow("0 shows 1") << QByteArray("<integer>0</integer>") << "1";
    QTest::newRow("15 shows 16") << QByteArray("<integer>15</integer>") << "16";
    QTest::newRow("20 shows 21, no clamping") << QByteArray("<integer>20</integer>") << "21";
    QTest::newRow("-1 shows 0") << QByteArray("<integer>-1</integer>") << "0";
    QTest::newRow("missing shows an empty cell") << QByteArray() << "";
}

void TestLoadSave::load_channels()
{
    QFETCH(QByteArray, channel);
    QFETCH(QString, shown);
    // The same key goes at articulation level and inside the Output dictionary, so one fixture
    // checks both column 2 and column 6; Output is a dictionary here, not an array.
    const QByteArray key = channel.isEmpty() ? QByteArray() : "<key>MidiChannel</key>" + channel;
    QVERIFY(load(write("c.plist", one_articulation(key + "<key>Output</key><dict>" + key + "</dict>"))));
    QCOMPARE(editor->table->item(0, 2)->text(), shown);
    QCOMPARE(editor->table->item(0, 6)->text(), shown);
}

void TestLoadSave::load_pairing()
{
    // Two articulations share integer ID 5, one has no ID, and one holds "5" as text.
    const QByteArray articulations = "<dict><key>ID</key><integer>5</integer><key>Name</key><string>a</string></dict>"
                                     "<dict><key>ID</key><integer>5</integer><key>Name</key><string>b</string></dict>"
                                     "<dict><key>Name</key><string>c</string></dict>"
                                     "<dict><key>ID</key><string>5</string><key>Name</key><string>d</string></dict>";
    // The unmatched ID 9 comes first, and two switches share ID 5, so the order decides which Mode
    // is shown.
    const QByteArray switches =
        "<dict><key>ID</key><integer>9</integer><key>Mode</key><string>unmatched</string></dict>"
        "<dict><key>Mode</key><string>no id</string></dict>"
        "<dict><key>ID</key><integer>5</integer><key>Mode</key><string>first</string></dict>"
        "<dict><key>ID</key><integer>5</integer><key>Mode</key><string>second</string></dict>";
    QVERIFY(load(write("p.plist", plist("<key>Articulations</key><array>" + articulations +
                                        "</array><key>Switches</key><array>" + switches + "</array>"))));
    QCOMPARE(editor->table->rowCount(), 4);
    // two articulations with the same "ID" both take the first switch with that "ID"
    QCOMPARE(editor->table->item(0, 9)->text(), QStringLiteral("first"));
    QCOMPARE(editor->table->item(1, 9)->text(), QStringLiteral("first"));
    // an articulation without "ID" takes the first switch without "ID"
    QCOMPARE(editor->table->item(2, 9)->text(), QStringLiteral("no id"));
    // a text "ID" never equals an integer one
    QCOMPARE(editor->table->item(3, 9)->text(), QString());
    // The text "5" finds no switch and logs this line.
    QVERIFY(console.contains(QStringLiteral("No matching switch found")));
    QCOMPARE(console.filter(QStringLiteral("unmatched")).size(), 1); // only in the JSON text
}

void TestLoadSave::load_output_kinds()
{
    const QByteArray status = "<key>Status</key><string>Note On</string><key>MB1</key><integer>60</integer>";
    // A dictionary Output works like an array of one; MB1 60 under "Note On" shows C3.
    QVERIFY(load(write("dict.plist", one_articulation("<key>Output</key><dict>" + status + "</dict>"))));
    QCOMPARE(editor->table->item(0, 4)->text(), QStringLiteral("C3"));

    const QStringList empty_output = {"|s", "|s", "|s", "|s"};
    for (const QByteArray& output : {QByteArray(), QByteArray("<key>Output</key><array/>")}) {
        // an empty "Output" array reads like a missing "Output", as real sets hold such arrays
        console.clear();
        QVERIFY(load(write("none.plist", one_articulation("<key>Name</key><string>x</string>" + output))));
        // Columns 3 to 6 exist as empty strings, so the output cells are still created when there
        // is no output.
        QCOMPARE(row_snapshot(*editor->table, 0).mid(3, 4), empty_output);
        QVERIFY(console.filter(QStringLiteral("Warning")).isEmpty());
        QVERIFY(box_texts(QStringLiteral("critical")).isEmpty());
    }

    console.clear();
    // A string inside the Output array logs a warning and leaves columns 3 to 6 with no items at
    // all, yet the name and column 14 are still filled, so the row is built anyway.
    QVERIFY(load(write("text.plist", one_articulation("<key>Output</key><array><string>x</string></array>"
                                                      "<key>Name</key><string>n</string>"))));
    QVERIFY(console.contains(QStringLiteral("Warning: Expected dictionary for output, got string")));
    QCOMPARE(row_snapshot(*editor->table, 0).mid(3, 4), QStringList({"-", "-", "-", "-"}));
    QCOMPARE(editor->table->item(0, 1)->text(), QStringLiteral("n"));
    QVERIFY(editor->table->item(0, 14));
}

void TestLoadSave::load_without_articulations()
{
    // A row is added first, so the empty table afterwards proves the load replaced the old rows.
    editor->add_row();
    QVERIFY(load(write("only root.plist", plist("<key>Name</key><string>x</string>"
                                                "<key>SwitchingEnabled</key><true/>"))));
    QCOMPARE(editor->table->rowCount(), 0);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - only root.plist"));
    // With no rows, save and batch are disabled, while load stays enabled.
    QVERIFY(!editor->save_button->isEnabled());
    QVERIFY(!editor->batch_button->isEnabled());
    QVERIFY(editor->load_button->isEnabled());
}

void TestLoadSave::load_more_than_128_articulations()
{
    QByteArray articulations;
    // 300 rows with IDs 0 to 299 show that the row count has no cap at 128; the last row's column
    // 13 shows its own ID.
    for (int i = 0; i < 300; ++i)
        articulations += "<dict><key>ID</key><integer>" + QByteArray::number(i) + "</integer></dict>";
    QVERIFY(load(write("big.plist", plist("<key>Articulations</key><array>" + articulations + "</array>"))));
    QCOMPARE(editor->table->rowCount(), 300);
    QCOMPARE(editor->table->item(299, 13)->text(), QStringLiteral("299"));
}

void TestLoadSave::load_cancelled()
{
    // A row is added so the unchanged snapshot is not simply an empty table.
    editor->add_row();
    console.clear();
    const QList<QStringList> before = snapshot(*editor->table);
    editor->load_from_plist(); // no preset name: the dialog is cancelled
    QCOMPARE(snapshot(*editor->table), before);
    QVERIFY(console.isEmpty());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
}

void TestLoadSave::load_failures_data()
{
    // box is the text expected right after "Error: "; wrote_loaded_data tells whether the first
    // console line is "Loaded data:", which is true for the rows that fail after the file has been
    // parsed.
    QTest::addColumn<QByteArray>("content"); // "<directory>": the path names a folder
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("wrote_loaded_data");
    const QString empty = QStringLiteral("Failed to load file: The file is empty");
    const QString invalid = QStringLiteral("Failed to load file: Invalid file");
    const QString unexpected = QStringLiteral("Unexpected error: ");
    QTest::newRow("empty file") << QByteArray() << empty << false;
    // Whitespace alone counts as an empty file, not an invalid one.
    QTest::newRow("only spaces and line ends") << QByteArray("  \n\t\r\n \v\f") << empty << false;
    QTest::newRow("text that is no property list") << QByteArray("hello") << invalid << false;
    QTest::newRow("missing closing tag") << QByteArray(HEAD + "<dict><key>a</key><string>b</string></dict>\n")
                                         << invalid << false;
    // One line feed before the XML declaration is enough to make the file invalid.
    QTest::newRow("blank line before the declaration") << QByteArray("\n" + plist("")) << invalid << false;
    // Only the common prefix is checked here, since the reader's detail text follows it.
    QTest::newRow("integer element that is no number")
        << plist("<key>a</key><integer>x1</integer>") << QStringLiteral("Failed to load file: ") << false;
    QTest::newRow("a date cannot be written as JSON")
        << plist("<key>d</key><date>2020-01-01T00:00:00Z</date>") << unexpected << true;
    QTest::newRow("root is an array") << QByteArray(HEAD + "<array/>\n</plist>\n") << unexpected << true;
    QTest::newRow("articulation that is no dictionary")
        << plist("<key>Articulations</key><array><dict/><string>x</string></array>") << unexpected << true;
    QTest::newRow("articulation channel stored as text")
        << one_articulation("<key>MidiChannel</key><string>1</string>") << unexpected << true;
    QTest::newRow("output channel stored as text")
        << one_articulation("<key>Output</key><dict><key>MidiChannel</key><string>1</string></dict>") << unexpected
        << true;
    QTest::newRow("switch that is no dictionary before the match")
        << one_articulation("<key>ID</key><integer>1</integer>",
                            "<string>x</string><dict><key>ID</key><integer>1</integer></dict>")
        << unexpected << true;
    // This marker makes the test create a folder at the path instead of writing a file.
    QTest::newRow("file that cannot be read") << QByteArray("<directory>") << unexpected << false;
}

void TestLoadSave::load_failures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QFETCH(bool, wrote_loaded_data);
    // A real set is loaded and one cell edited, so the later comparisons show that a failed load
    // keeps unsaved edits, not just the file's content.
    QVERIFY(load(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist")));
    editor->table->item(1, 1)->setText(QStringLiteral("edited"));
    const QList<QStringList> before = snapshot(*editor->table);
    const QString title = editor->windowTitle();
    const QString file = editor->file_name;
    console.clear();
    // Recorded boxes from the first load are dropped, so exactly one critical box must come from
    // the failing load.
    dialogs::clear_shown();

    // The folder path is set up first for the directory row; every other row replaces it with the
    // written file.
    QString path = dir->filePath(QStringLiteral("folder.plist"));
    if (content == "<directory>")
        QDir().mkpath(path);
    else
        path = write(QStringLiteral("bad.plist"), content);
    dialogs::preset_file_name(path);
    // load_from_plist is called directly, because load() would report false when nothing changes.
    editor->load_from_plist();

    const QStringList boxes = box_texts(QStringLiteral("critical"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: ") + box), qPrintable(boxes.first()));
    // a failed load leaves the user's work alone
    QCOMPARE(snapshot(*editor->table), before);
    QCOMPARE(editor->windowTitle(), title);
    QCOMPARE(editor->file_name, file);
    QVERIFY(editor->save_button->isEnabled());
    // The first line is "Loaded data:" exactly for the rows marked true.
    QCOMPARE(console.value(0) == QStringLiteral("Loaded data:"), wrote_loaded_data);
    // The articulation count line is never printed, so every failure comes before the rows are
    // read.
    QVERIFY(!console.contains(QStringLiteral("Number of articulations: 1")));
}

void TestLoadSave::save_new_set_exact_bytes()
{
    // The file written for a new set must match the stored reference byte for byte.
    editor->new_set();
    const QString path = dir->filePath(QStringLiteral("My Set.plist"));
    QVERIFY(save(path));
    QCOMPARE(read_all(path), read_all(QStringLiteral(VELMORA_TEST_DATA_DIR "/load/new_set.plist")));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - My Set.plist"));
    // One save dialog with its filter, then one success dialog whose text is empty.
    QCOMPARE(box_texts(QStringLiteral("save")), QStringList({"Save File As: Plist Files (*.plist)"}));
    QCOMPARE(box_texts(QStringLiteral("dialog")), QStringList({"Success: "}));
}

void TestLoadSave::save_empty_table()
{
    // With no rows, the file still holds both arrays as empty, Name taken from the file name, and
    // SwitchingEnabled as integer 1; in this output the keys come in alphabetical order and are
    // indented by tabs.
    const QString path = dir->filePath(QStringLiteral("empty.plist"));
    QVERIFY(save(path));
    QCOMPARE(read_all(path), HEAD + "<dict>\n\t<key>Articulations</key>\n\t<array/>\n\t<key>Name</key>\n"
                                    "\t<string>empty.plist</string>\n\t<key>Switches</key>\n\t<array/>\n"
                                    "\t<key>SwitchingEnabled</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n");
}

void TestLoadSave::save_cells_data()
{
    // Expected arrays are compared in record_text's form.
    QTest::addColumn<QStringList>("cells"); // 15 texts; "-" for a cell without an item
    QTest::addColumn<QString>("articulations");
    QTest::addColumn<QString>("switches");
    const QStringList empty_row = {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
    // Builds a 15-column row of "-" and sets only the listed column texts.
    auto row = [&](std::initializer_list<std::pair<int, QString>> cells) {
        QStringList texts = empty_row;
        for (const auto& cell : cells)
            texts[cell.first] = cell.second;
        return texts;
    };
    // Shown channels are stored one lower, so 1 stores 0 and 16 stores 15.
    QTest::newRow("channels 1 and 16 store 0 and 15")
        << row({{2, "1"}, {6, "16"}}) << "[{'MidiChannel': 0, 'Output': [{'MidiChannel': 15}]}]"
        << "[]";
    // Channels 0 and -3 both store 0, so values below 1 end at 0; the 17 sits in column 13 and
    // becomes 'ID' 17.
    QTest::newRow("channels 0, -3 and 17 store 0, 0 and 16")
        << row({{2, "0"}, {6, "-3"}, {13, "17"}}) << "[{'ID': 17, 'MidiChannel': 0, 'Output': [{'MidiChannel': 0}]}]"
        << "[]";
    // A non-numeric channel leaves the key out, while the rest of the row is still written.
    QTest::newRow("channel x leaves the key out") << row({{2, "x"}, {1, "n"}}) << "[{'Name': 'n'}]"
                                                  << "[]";
    // "C3" under "Note On" turns back into 60, the reverse of load_output_kinds.
    QTest::newRow("C3 under Note On stores 60")
        << row({{3, "Note On"}, {4, "C3"}}) << "[{'Output': [{'MB1': 60, 'Status': 'Note On'}]}]"
        << "[]";
    // A lower-case name and plain digits under a note status both leave MB1 out but keep Status.
    QTest::newRow("c3 and digits under a note status store no MB1")
        << row({{3, "Note Off"}, {4, "c3"}, {7, "Note On"}, {8, "60"}}) << "[{'Output': [{'Status': 'Note Off'}]}]"
        << "[{'Status': 'Note On'}]";
    // Under "Controller" the text is read as a number, with surrounding spaces and a plus sign
    // accepted, so " +64 " stores 64.
    QTest::newRow("64 under Controller stores 64") << row({{7, "Controller"}, {8, " +64 "}}) << "[]"
                                                   << "[{'MB1': 64, 'Status': 'Controller'}]";
    QTest::newRow("no MB1 under Program, Pitch Bend or an empty type")
        << row({{3, "Program"}, {4, "C3"}, {7, "Pitch Bend"}, {8, "5"}}) << "[{'Output': [{'Status': 'Program'}]}]"
        << "[{'Status': 'Pitch Bend'}]";
    // A status that differs only in case counts as outside the list, so MB1 is dropped.
    QTest::newRow("a status outside the list is written unchanged")
        << row({{3, "note on"}, {4, "C3"}}) << "[{'Output': [{'Status': 'note on'}]}]"
        << "[]";
    // A row with only switch columns gives no articulation and one switch, with Mode from column
    // 9, values from 10 and 11 and ID from 14.
    QTest::newRow("switch without articulation") << row({{9, "Toggle"}, {10, "0"}, {11, "127"}, {14, "1001"}}) << "[]"
                                                 << "[{'ID': 1001, 'Mode': 'Toggle', 'ValueHigh': 127, 'ValueLow': 0}]";
    // " 007 " in column 0 stores ArticulationID 7, the blank name and "&<>" are kept as written,
    // and "7.5" in column 5 is left out.
    QTest::newRow("texts untrimmed, integers in plain decimal")
        << row({{0, " 007 "}, {1, "  "}, {5, "7.5"}, {12, "&<>"}})
        << "[{'ArticulationID': 7, 'Name': '  ', 'Symbol': '&<>'}]"
        << "[]";
}

void TestLoadSave::save_cells()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, articulations);
    QFETCH(QString, switches);
    // One row, with items only where the row data is not "-".
    editor->table->setRowCount(1);
    // type cells first, so the coupling leaves the selector texts as written
    for (int column : {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 4, 8}) {
        if (cells.at(column) != QStringLiteral("-"))
            editor->table->setItem(0, column, new QTableWidgetItem(cells.at(column)));
    }
    const QString path = dir->filePath(QStringLiteral("cells.plist"));
    QVERIFY(save(path));
    // The written file is read back with read_plist, so the check covers what reaches the file
    // rather than the editor's own state.
    const PlistReadResult read = read_plist(read_all(path));
    QVERIFY(read.ok());
    QCOMPARE(record_text(*read.value->find(QStringLiteral("Articulations"))), articulations);
    QCOMPARE(record_text(*read.value->find(QStringLiteral("Switches"))), switches);
}

void TestLoadSave::save_faults_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    // Each row makes one cell unsavable: a control character, integers of 2^64 and beyond (one
    // past the largest value the reader keeps), or a target in a folder that does not exist.
    QTest::newRow("control character in a name") << 1 << QStringLiteral("a\u0001b") << "old.plist";
    QTest::newRow("thirty digits in Art ID") << 0 << QStringLiteral("123456789012345678901234567890") << "old.plist";
    QTest::newRow("2^64 in Switch ID") << 14 << QStringLiteral("18446744073709551616") << "old.plist";
    QTest::newRow("2^64+1 in Out Midi CH") << 6 << QStringLiteral("18446744073709551617") << "old.plist";
    QTest::newRow("folder that does not exist") << 1 << QStringLiteral("fine") << "missing/new.plist";
}

void TestLoadSave::save_faults()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, target);
    const QByteArray old_content = "old content, not a property list\n";
    // The existing file is written first, so the rows aiming at it show that a failed save does
    // not touch it.
    write(QStringLiteral("old.plist"), old_content);
    editor->add_row();
    // add_row creates an item in every column the rows use, so the text can be set directly.
    editor->table->item(0, column)->setText(text);
    const QString path = dir->filePath(target);
    QVERIFY(!save(path));
    const QStringList boxes = box_texts(QStringLiteral("critical"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: Failed to save file: ")), qPrintable(boxes.first()));
    // The message must carry detail after the common prefix.
    QVERIFY(boxes.first().size() > QStringLiteral("Error: Failed to save file: ").size());
    QVERIFY(box_texts(QStringLiteral("dialog")).isEmpty());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    // an existing file is left byte for byte as it was, and no temporary file stays behind
    QCOMPARE(read_all(dir->filePath(QStringLiteral("old.plist"))), old_content);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList({"old.plist"}));
}

void TestLoadSave::save_cancelled()
{
    editor->add_row();
    console.clear();
    // No preset name, so the save dialog is cancelled and nothing may be written, printed or
    // renamed.
    editor->save_to_plist();
    QVERIFY(console.isEmpty());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - Untitled"));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

void TestLoadSave::success_dialog_with_and_without_image()
{
    // The build folder holds the picture, so the first dialog shows an image; the inner block
    // destroys it before the folder changes.
    set_program_files_dir(QStringLiteral(VELMORA_BUILD_DIR));
    {
        SuccessDialog dialog(editor);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Success"));
        QCOMPARE(dialog.width(), 310);
        const QPixmap picture = dialog.picture_label->pixmap(Qt::ReturnByValue);
        QVERIFY(!picture.isNull());
        // scaled to the largest size within 140 by 275 that keeps the aspect ratio
        QVERIFY(picture.width() == 140 || picture.height() == 275);
        QVERIFY(picture.width() <= 140 && picture.height() <= 275);
        QCOMPARE(dialog.title_label->text(), QStringLiteral("File saved successfully!"));
        QVERIFY(dialog.message_label->text().contains(QStringLiteral(">buying me a coffee</a>")));
        QVERIFY(dialog.message_label->openExternalLinks());
        QVERIFY(console.isEmpty());
    }
    // The empty temporary folder has no picture, so the dialog falls back to text and prints the
    // path it tried.
    set_program_files_dir(dir->path());
    SuccessDialog dialog(editor);
    QCOMPARE(dialog.picture_label->text(), QStringLiteral("\u2139\ufe0f"));
    QCOMPARE(console, QStringList({"Warning: Icon file not found at " + dir->path() + "/resources/Tivorn.png"}));
    // findChild returns the first QPushButton below the dialog, here the OK button.
    QPushButton* ok = dialog.findChild<QPushButton*>();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
}

void TestLoadSave::title_changes_after_the_dialog_closes()
{
    editor->add_row();
    QString title_while_open;
    // The hook runs while the success dialog is shown, so it records the title before the dialog
    // closes.
    dialogs::set_dialog_hook([&](QDialog&) { title_while_open = editor->windowTitle(); });
    QVERIFY(save(dir->filePath(QStringLiteral("named.plist"))));
    QCOMPARE(title_while_open, QStringLiteral("Velmora - Untitled"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - named.plist"));
}

void TestLoadSave::round_trip_differences()
{
    // Row 2 has its articulation cells cleared below and is expected to disappear after the round
    // trip, leaving two rows.
    editor->add_row(); // row 0: a plain default row
    editor->add_row(); // row 1: cells changed below
    editor->add_row(); // row 2: no articulation values at all
    QTableWidget& table = *editor->table;
    // On reload: " +12 " comes back as 12, channel 0 as 1 because it stores 0, "x" in column 5 is
    // dropped, "\r\n" becomes "\n", digits under "Note On" fall back to C-2, and "D3" under
    // "Controller" comes back as integer 0.
    table.item(1, 0)->setText(QStringLiteral(" +12 "));
    table.item(1, 2)->setText(QStringLiteral("0"));
    table.item(1, 5)->setText(QStringLiteral("x"));
    table.item(1, 1)->setText(QStringLiteral("a\r\nb"));
    table.item(1, 4)->setText(QStringLiteral("60"));
    table.item(1, 7)->setText(QStringLiteral("Controller"));
    table.item(1, 8)->setText(QStringLiteral("D3"));
    for (int column : {0, 1, 2, 3, 4, 5, 6, 12, 13})
        table.item(2, column)->setText(QString());
    const QString path = dir->filePath(QStringLiteral("round.plist"));
    QVERIFY(save(path));
    QVERIFY(load(path));
    // The empty row 2 was not written, so only rows 0 and 1 return.
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(row_snapshot(table, 0), QStringList({"1|s", "Articulation 1|s", "|s", "Note On|s", "C-2|s", "|s", "|s",
                                                  "Note On|s", "C-2|s", "|s", "|s", "|s", "|s", "1001|s", "1001|s"}));
    QCOMPARE(row_snapshot(table, 1), QStringList({"12|s", "a\nb|s", "1|s", "Note On|s", "C-2|s", "|s", "|s",
                                                  "Controller|s", "0|i", "|s", "|s", "|s", "|s", "1002|s", "1002|s"}));
}

void TestLoadSave::corpus_round_trip()
{
    // The real sets live outside the project, so the test is skipped when they are missing.
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    if (!corpus.exists())
        QSKIP("SKIPPED: the corpus of real sets (../shared/corpus beside the project) is not there");
    const QStringList names = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        // Each set is tried as XML and, when a binary twin exists, as binary too.
        for (const QString& folder : {QStringLiteral("/real/"), QStringLiteral("/real-binary/")}) {
            const QString source = QStringLiteral(VELMORA_CORPUS_DIR) + folder + name;
            // A set may have no binary twin.
            if (!QFileInfo::exists(source))
                continue;
            dialogs::clear_shown();
            QVERIFY2(load(source), qPrintable(source));
            QVERIFY2(box_texts(QStringLiteral("critical")).isEmpty(), qPrintable(source));
            const QList<QStringList> loaded = snapshot(*editor->table);
            // The same copy file is overwritten for each source; load(copy) still counts as
            // success because file_name becomes its path even when the title does not change.
            const QString copy = dir->filePath(QStringLiteral("copy.plist"));
            QVERIFY2(save(copy), qPrintable(source));
            QVERIFY2(load(copy), qPrintable(source));
            // The table after save and reload must equal the table from the source.
            QVERIFY2(snapshot(*editor->table) == loaded, qPrintable(source));
        }
    }
}

QTEST_MAIN(TestLoadSave)
#include "test_load_save.moc"
