// Values at the corners of what a file may hold, loaded and saved through the window: reals that are not
// finite, integers beyond 64 bits in both forms, and binary files whose objects are shared.
#include "app/plist_editor.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "files/articulation_set.h"
#include "plist_test_support.h"
#include "table/custom_table_widget.h"
#include "test_paths.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

namespace {

// Wraps a root dictionary's body in the XML declaration and the plist and dict elements; the body
// is spliced in as given, so callers pass key and value elements already written as XML.
QByteArray xml_set(const QByteArray& root_body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + root_body +
           "\n</dict>\n</plist>\n";
}

QByteArray ascii_object(const QByteArray& text)
{
    // One marker byte, 0x50 plus the text's length, followed by the text itself; the longest text
    // passed here is "ArticulationID" at 14 characters, so the sum stays below 0x60.
    return static_cast<char>(0x50 + text.size()) + text;
}

// {"Articulations": [{"ArticulationID": 2^64, "Output": [{"Status": "Controller", "MB1": -2^100}]}]} in the
// binary form, both integers 16 bytes long.
QByteArray binary_big_integers()
{
    const QList<QByteArray> objects{
        QByteArray::fromHex("d10102"),
        ascii_object("Articulations"),
        QByteArray::fromHex("a103"),
        QByteArray::fromHex("d204050607"),
        ascii_object("ArticulationID"),
        ascii_object("Output"),
        QByteArray::fromHex("14 0000000000000001 0000000000000000"),
        QByteArray::fromHex("a108"),
        QByteArray::fromHex("d2090b0a0c"),
        ascii_object("Status"),
        ascii_object("Controller"),
        ascii_object("MB1"),
        QByteArray::fromHex("14 fffffff000000000 0000000000000000"),
    };
    // The objects go to build_binary in the order listed, with the root dictionary first.
    return plist_test::build_binary(objects);
}

} // namespace

// Each case writes a fixture into a temporary directory, loads it through a fresh PlistEditor
// whose dialogs only record what they would show, and then checks three things: the table's cell
// texts, the critical boxes recorded, and the trace lines caught from the console.
class TestValueCorners : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void non_finite_reals_in_every_column_data();
    void non_finite_reals_in_every_column();
    void integers_beyond_64_bits_shown_data();
    void integers_beyond_64_bits_shown();
    void saving_an_integer_beyond_the_range_fails_as_typed_data();
    void saving_an_integer_beyond_the_range_fails_as_typed();
    void shared_objects_load_as_their_unshared_twin();

private:
    QString write(const QString& name, const QByteArray& content);
    void load(const QString& path);
    QStringList critical_boxes() const;
    QString cell(int row, int column) const;
    QStringList table_snapshot() const;

    PlistEditor* editor = nullptr;
    QTemporaryDir* dir = nullptr;
    QStringList console;
};

// Test mode goes on before the editor is made, so that every box the editor shows during a case is
// recorded rather than waited on.
void TestValueCorners::init()
{
    dialogs::enable_test_mode();
    console.clear();
    set_console_capture(&console);
    dir = new QTemporaryDir();
    editor = new PlistEditor();
}

// The capture is detached so that nothing printed after this case lands in the member list; init
// makes a new editor and directory for the next case.
void TestValueCorners::cleanup()
{
    delete editor;
    delete dir;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

// A fixture that cannot be written in full stops the whole run with qFatal rather than failing one
// case, because every check that follows reads this file.
QString TestValueCorners::write(const QString& name, const QByteArray& content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a fixture");
    return path;
}

// The editor asks for its file through dialogs, so the path is preset there before load_from_plist
// runs.
void TestValueCorners::load(const QString& path)
{
    dialogs::preset_file_name(path);
    editor->load_from_plist();
}

// Keeps only the texts of boxes whose kind is "critical"; an empty list means the load or save
// raised no error, and boxes of any other kind are ignored.
QStringList TestValueCorners::critical_boxes() const
{
    QStringList texts;
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == QLatin1String("critical"))
            texts.append(shown.text);
    }
    return texts;
}

// "(no item)" tells a cell without an item apart from an item whose text is empty; the widget-free
// comparison further down maps absent rows to the same text.
QString TestValueCorners::cell(int row, int column) const
{
    const QTableWidgetItem* item = editor->table->item(row, column);
    return item ? item->text() : QStringLiteral("(no item)");
}

// Row by row, then column by column; joined with tabs, two snapshots compare equal only if every
// cell's text matches in the same order.
QStringList TestValueCorners::table_snapshot() const
{
    QStringList cells;
    for (int row = 0; row < editor->table->rowCount(); ++row) {
        for (int column = 0; column < editor->table->columnCount(); ++column)
            cells.append(cell(row, column));
    }
    return cells;
}

// Two spellings of the not-a-number word both show as "nan", while the JSON column uses the NaN,
// Infinity and -Infinity names instead.
void TestValueCorners::non_finite_reals_in_every_column_data()
{
    QTest::addColumn<QByteArray>("word"); // as the file writes it
    QTest::addColumn<QString>("shown");   // in a cell and a console record
    QTest::addColumn<QString>("json");    // in the trace's JSON
    QTest::newRow("nan") << QByteArray("nan") << "nan"
                         << "NaN";
    QTest::newRow("NaN spelled otherwise") << QByteArray("NaN") << "nan"
                                           << "NaN";
    QTest::newRow("inf") << QByteArray("inf") << "inf"
                         << "Infinity";
    QTest::newRow("-Infinity") << QByteArray("-Infinity") << "-inf"
                               << "-Infinity";
}

// These showed as "n.an", "i.nf" and "-i.nf", read past the digits' buffer on the way.
void TestValueCorners::non_finite_reals_in_every_column()
{
    QFETCH(QByteArray, word);
    QFETCH(QString, shown);
    QFETCH(QString, json);
    // Built once and spliced into every slot, so one row checks the same word across every kind of
    // column.
    const QByteArray real = "<real>" + word + "</real>";
    // row 0: a real in every column but the statuses and the IDs that pair it; row 1: a real status and ID
    const QByteArray content =
        xml_set("<key>Articulations</key><array>"
                "<dict><key>ArticulationID</key>" +
                real + "<key>Name</key>" + real + "<key>MidiChannel</key>" + real +
                "<key>ID</key><integer>1</integer><key>Symbol</key>" + real +
                "<key>Output</key><array><dict><key>Status</key><string>Controller</string><key>MB1</key>" + real +
                "<key>ValueLow</key>" + real + "<key>MidiChannel</key>" + real +
                "</dict></array></dict>"
                "<dict><key>Name</key><string>b</string><key>ID</key>" +
                real + "<key>Output</key><dict><key>Status</key>" + real + "<key>MB1</key>" + real +
                "</dict></dict>"
                "</array><key>Switches</key><array><dict><key>ID</key><integer>1</integer>"
                "<key>Status</key><string>Note On</string><key>MB1</key>" +
                real + "<key>Mode</key>" + real + "<key>ValueLow</key>" + real + "<key>ValueHigh</key>" + real +
                "</dict></array>");
    // A non-finite real must load without any critical box.
    load(write(QStringLiteral("reals.plist"), content));
    QCOMPARE(critical_boxes(), QStringList());
    QCOMPARE(editor->table->rowCount(), 2);
    // text, integer, channel, selector under "Controller" and under a note status, mode: every column kind
    for (const int column : {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12})
        QVERIFY2(cell(0, column) == shown,
                 qPrintable(QStringLiteral("column %1: %2").arg(column).arg(cell(0, column))));
    // Row 1 carries the real as its status (column 3) and as its ID (column 13).
    QCOMPARE(cell(1, 3), shown);
    QCOMPARE(cell(1, 13), shown);
    // a real status enables no selector
    QCOMPARE(cell(1, 4), QString());
    // the widget-free reading shows the same
    const ArticulationSetRead read = read_articulation_set(content);
    // read_articulation_set parses the same bytes without any widgets, and shown_rows must give
    // row 0 exactly the texts the table shows, column by column.
    QVERIFY(read.ok());
    const std::vector<RowTexts> rows = shown_rows(*read.document);
    for (int column = 0; column < editor->table->columnCount(); ++column)
        QCOMPARE(rows[0][static_cast<size_t>(column)].value_or(QStringLiteral("(no item)")), cell(0, column));
    // The console record prints the first articulation's keys in file order, each real written as
    // the shown text, and the record must match a whole captured line.
    const QString record = QStringLiteral("Articulation: {'ArticulationID': %1, 'Name': %1, 'MidiChannel': %1, "
                                          "'ID': 1, 'Symbol': %1, 'Output': [{'Status': 'Controller', 'MB1': %1, "
                                          "'ValueLow': %1, 'MidiChannel': %1}]}")
                               .arg(shown);
    QVERIFY2(console.contains(record), qPrintable(console.join(QLatin1Char('\n'))));
    // The trace lines are matched whole, including their six- and ten-space indents and the
    // trailing comma after ArticulationID.
    QVERIFY(console.contains(QStringLiteral("      \"ArticulationID\": %1,").arg(json)));
    QVERIFY(console.contains(QStringLiteral("          \"MidiChannel\": %1").arg(json)));
}

void TestValueCorners::integers_beyond_64_bits_shown_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("id");         // column 0
    QTest::addColumn<QString>("mb1");        // column 4, under "Controller"
    QTest::addColumn<QString>("switch_mb1"); // column 8, under a note status when the file has a switch
    const QByteArray output = "<key>Output</key><array><dict><key>Status</key><string>Controller</string>"
                              "<key>MB1</key><integer>-1267650600228229401496703205376</integer></dict></array>";
    QTest::newRow("XML, 20 and 31 digits") << xml_set("<key>Articulations</key><array><dict><key>ArticulationID</key>"
                                                      "<integer>18446744073709551616</integer>" +
                                                      output +
                                                      "</dict></array><key>Switches</key><array><dict><key>Status"
                                                      "</key><string>Note On</string><key>MB1</key><integer>"
                                                      "1000000000000000000000</integer></dict></array>")
                                           << "18446744073709551616"
                                           << "-1267650600228229401496703205376"
                                           << "1000000000000000000000";
    // The binary fixture has no Switches array, so column 8 is expected to stay empty.
    QTest::newRow("binary, 16-byte integers") << binary_big_integers() << "18446744073709551616"
                                              << "-1267650600228229401496703205376"
                                              << "";
}

// A file's integers beyond -2^63..2^64-1 load and show their digits, in the cells and in the trace.
void TestValueCorners::integers_beyond_64_bits_shown()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, id);
    QFETCH(QString, mb1);
    QFETCH(QString, switch_mb1);
    // Loading must succeed with a single row even though no 64-bit type can hold these numbers.
    load(write(QStringLiteral("big.plist"), content));
    QCOMPARE(critical_boxes(), QStringList());
    QCOMPARE(editor->table->rowCount(), 1);
    QCOMPARE(cell(0, 0), id);
    QCOMPARE(cell(0, 4), mb1);
    // no note has such a number: the digits stay, as for any integer outside 0-127
    QCOMPARE(cell(0, 8), switch_mb1);
    QVERIFY(console.contains(QStringLiteral("      \"ArticulationID\": %1,").arg(id)));
    QVERIFY(console.contains(QStringLiteral("          \"MB1\": %1").arg(mb1)));
    // arg(id, mb1) fills %1 and %2 in one pass, so digits inside id cannot be read as a marker.
    QVERIFY(console.contains(
        QStringLiteral("Articulation: {'ArticulationID': %1, 'Output': [{'Status': 'Controller', 'MB1': %2}]}")
            .arg(id, mb1)));
}

// Each row sits just past an edge, or far past it: 18446744073709551616 is 2^64, one above the
// largest unsigned 64-bit value, and -9223372036854775809 is one below the smallest signed value.
void TestValueCorners::saving_an_integer_beyond_the_range_fails_as_typed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("digits");
    // Wraps a single articulation's body into a whole set that holds no switches.
    const auto articulation = [](const QByteArray& body) {
        return xml_set("<key>Articulations</key><array><dict>" + body + "</dict></array>");
    };
    QTest::newRow("Art ID 2^64") << articulation("<key>ArticulationID</key><integer>18446744073709551616</integer>")
                                 << 0 << "18446744073709551616";
    QTest::newRow("Value Low -2^63-1")
        << articulation("<key>Output</key><dict><key>ValueLow</key><integer>-9223372036854775809</integer></dict>") << 5
        << "-9223372036854775809";
    QTest::newRow("Controller MB1 of 30 digits")
        << articulation("<key>Output</key><dict><key>Status</key><string>Controller</string><key>MB1</key>"
                        "<integer>123456789012345678901234567890</integer></dict>")
        << 4 << "123456789012345678901234567890";
    QTest::newRow("binary 16-byte Art ID") << binary_big_integers() << 0 << "18446744073709551616";
}

// A loaded integer that the file cannot hold fails the save with the reason a cell typed with it gives.
void TestValueCorners::saving_an_integer_beyond_the_range_fails_as_typed()
{
    QFETCH(QByteArray, content);
    QFETCH(int, column);
    QFETCH(QString, digits);
    // The load must keep the exact digits in the cell before the save is tried.
    load(write(QStringLiteral("big.plist"), content));
    QCOMPARE(cell(0, column), digits);
    dialogs::preset_file_name(dir->filePath(QStringLiteral("saved.plist")));
    editor->save_to_plist();
    const QStringList loaded_boxes = critical_boxes();
    // A leading minus picks "small", and anything else picks "large"; for example,
    // -9223372036854775809 gives "The number -9223372036854775809 is too small for the file".
    const QString side = digits.startsWith(QLatin1Char('-')) ? QStringLiteral("small") : QStringLiteral("large");
    QCOMPARE(
        loaded_boxes,
        QStringList{QStringLiteral("Failed to save file: The number %1 is too %2 for the file").arg(digits, side)});

    // the same number typed into a fresh row of a new window
    delete editor;
    // A new window makes sure nothing loaded earlier is left in the typed case.
    editor = new PlistEditor();
    // Clearing the record leaves only the typed save's boxes to be compared with the loaded ones.
    dialogs::clear_shown();
    editor->add_row();
    // The 30-digit MB1 row sits under a Controller status, so the fresh row is given that status
    // first, as in the loaded file.
    if (column == 4)
        editor->table->item(0, 3)->setText(QStringLiteral("Controller"));
    editor->table->item(0, column)->setText(digits);
    dialogs::preset_file_name(dir->filePath(QStringLiteral("typed.plist")));
    editor->save_to_plist();
    // Both saves must give exactly the same list of messages, not just the same count.
    QCOMPARE(critical_boxes(), loaded_boxes);
}

// Files that plistlib writes with one object referred to from many places load like the same set
// written without sharing: the same table and the same trace.
void TestValueCorners::shared_objects_load_as_their_unshared_twin()
{
    // The three fixture files share this stem and differ only in their suffix: .xml.plist,
    // .unshared.plist and .binary.plist.
    const QString stem = QStringLiteral(VELMORA_TEST_DATA_DIR "/reader/shared_objects");
    QStringList traces;
    QStringList tables;
    for (const QString& form :
         {QStringLiteral(".xml.plist"), QStringLiteral(".unshared.plist"), QStringLiteral(".binary.plist")}) {
        // Cleared before each load, so each trace and each list of boxes holds only that form's
        // output.
        console.clear();
        dialogs::clear_shown();
        load(stem + form);
        QVERIFY2(critical_boxes().isEmpty(), qPrintable(form + QLatin1Char(' ') + critical_boxes().join(' ')));
        QVERIFY(editor->table->rowCount() > 0);
        traces.append(console.join(QLatin1Char('\n')));
        tables.append(table_snapshot().join(QLatin1Char('\t')));
    }
    // The XML form's trace is the reference that the binary and unshared forms must match
    // character for character.
    QCOMPARE(traces[2], traces[0]);
    QCOMPARE(traces[1], traces[0]);
    QCOMPARE(tables[2], tables[0]);
    QCOMPARE(tables[1], tables[0]);
}

QTEST_MAIN(TestValueCorners)
#include "test_value_corners.moc"
