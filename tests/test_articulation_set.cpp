// The widget-free reading of a set agrees with the window: the same files refused with the same box text,
// and the same texts in every cell after a load, for the real sets in both forms and for odd documents.
#include "app/plist_editor.h"
#include "base/console.h"
#include "base/dialogs.h"
#include "files/articulation_set.h"
#include "table/custom_table_widget.h"
#include "test_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

namespace {

// HEAD and TAIL wrap a dictionary body in an XML plist, so each row writes only the keys it needs.
const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
const QByteArray TAIL = "\n</dict>\n</plist>\n";

// A file that cannot be opened reads as empty bytes, which the library then sees as a blank file.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing item shows as "no item" and a present one in quotes, so an empty cell and an absent
// one stay apart in a failure.
QString show(const std::optional<QString>& cell)
{
    return cell ? QLatin1Char('"') + *cell + QLatin1Char('"') : QStringLiteral("no item");
}

} // namespace

// Each test function gets a fresh editor and a fresh console capture: init builds them and cleanup
// takes them down.
class TestArticulationSet : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void library_reads_as_the_window_does_data();
    void library_reads_as_the_window_does();
    void real_sets_show_alike_data();
    void real_sets_show_alike();

private:
    // Loads `path` in the window and compares the outcome with the library's reading of the same bytes.
    void compare_with_window(const QString& path);

    PlistEditor* editor = nullptr;
    QStringList console;
};

void TestArticulationSet::init()
{
    // Dialog test mode is on before the editor is built, and console lines go into this test's
    // list.
    dialogs::enable_test_mode();
    console.clear();
    set_console_capture(&console);
    editor = new PlistEditor();
}

void TestArticulationSet::cleanup()
{
    // Teardown runs in reverse: the editor is deleted before capture and test mode end, so its
    // destruction is still captured.
    delete editor;
    editor = nullptr;
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

void TestArticulationSet::compare_with_window(const QString& path)
{
    // The library reads the same bytes the window will load, so both outcomes come from one file.
    const ArticulationSetRead read = read_articulation_set(read_all(path));
    // a row the load must replace, so a refused load shows as the row still there
    editor->table->setRowCount(0);
    editor->add_row();
    // Boxes from earlier steps are cleared, and the file dialog the load opens is answered with
    // path.
    dialogs::clear_shown();
    dialogs::preset_file_name(path);
    editor->load_from_plist();
    QStringList boxes;
    // Only critical boxes count; boxes of any other kind are ignored.
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == QLatin1String("critical"))
            boxes.append(shown.text);
    }
    // A refused read must show exactly one critical box whose text is the library's message.
    if (!read.ok()) {
        QCOMPARE(boxes, QStringList{read.message});
        return;
    }
    QCOMPARE(boxes, QStringList());
    const std::vector<RowTexts> rows = shown_rows(*read.document);
    const QTableWidget& table = *editor->table;
    // After a good load the row count must match, so the added row must have been replaced.
    QCOMPARE(static_cast<size_t>(table.rowCount()), rows.size());
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            const std::optional<QString> in_window = item ? std::optional<QString>(item->text()) : std::nullopt;
            const std::optional<QString>& in_library = rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
            // The first cell that differs fails the test, naming the file, the row, the column and
            // both texts.
            if (in_window != in_library)
                QFAIL(qPrintable(QStringLiteral("%1: row %2, column %3: the window shows %4, the library %5")
                                     .arg(path)
                                     .arg(row)
                                     .arg(column)
                                     .arg(show(in_window), show(in_library))));
        }
    }
}

void TestArticulationSet::library_reads_as_the_window_does_data()
{
    QTest::addColumn<QByteArray>("content");
    // art opens an Articulations array and its first dictionary, and each row closes them itself.
    const QByteArray art = "<key>Articulations</key><array><dict>";
    QTest::newRow("blank") << QByteArray(" \n\t ");
    QTest::newRow("neither form") << QByteArray("hello");
    QTest::newRow("XML not well-formed") << QByteArray("<?xml version=\"1.0\"?><plist><dict>");
    // Dropping the last 7 bytes of HEAD removes "<dict>\n", so an array can stand as the root.
    QTest::newRow("root is an array") << QByteArray(HEAD.left(HEAD.size() - 7) + "<array/>\n</plist>\n");
    QTest::newRow("data value") << HEAD + "<key>Blob</key><data>AAEC</data>" + TAIL;
    QTest::newRow("date value") << HEAD + "<key>When</key><date>2020-01-01T00:00:00Z</date>" + TAIL;
    QTest::newRow("articulations not an array") << HEAD + "<key>Articulations</key><string>x</string>" + TAIL;
    QTest::newRow("channel not a number")
        << HEAD + art + "<key>MidiChannel</key><string>x</string></dict></array>" + TAIL;
    QTest::newRow("no articulations") << HEAD + TAIL;
    QTest::newRow("output a text")
        << HEAD + art + "<key>Name</key><string>A</string><key>Output</key><string>x</string></dict></array>" + TAIL;
    QTest::newRow("empty output array") << HEAD + art + "<key>Output</key><array/></dict></array>" + TAIL;
    QTest::newRow("selectors of every kind")
        << HEAD + art +
               "<key>ID</key><integer>7</integer><key>MidiChannel</key><real>2.5</real>"
               "<key>Output</key><array><dict><key>Status</key><string>Note On</string><key>MB1</key>"
               "<integer>300</integer><key>MidiChannel</key><integer>-1</integer></dict></array></dict>"
               "<dict><key>Output</key><dict><key>Status</key><string>Poly Aftertouch</string><key>MB1</key>"
               "<string>x</string></dict></dict>"
               "<dict><key>Output</key><dict><key>Status</key><string>Controller</string></dict></dict>"
               "<dict><key>Output</key><dict><key>Status</key><string>Pitch Bend</string><key>MB1</key>"
               "<integer>5</integer></dict></dict>"
               "<dict><key>Output</key><dict><key>Status</key><string>Note Off</string><key>MB1</key>"
               "<true/></dict></dict></array>"
               "<key>Switches</key><array><dict><key>ID</key><integer>7</integer><key>Status</key>"
               "<string>Note On</string><key>MB1</key><integer>127</integer><key>ValueHigh</key>"
               "<integer>99999999999999999</integer></dict></array>" +
               TAIL;
    QTest::newRow("integers beyond 64 bits and reals that are not finite")
        << HEAD + art +
               "<key>ID</key><integer>18446744073709551616</integer><key>MidiChannel</key>"
               "<integer>-9223372036854775810</integer><key>Output</key><dict><key>Status</key>"
               "<string>Note On</string><key>MB1</key><integer>1000000000000000000000</integer><key>MidiChannel</key>"
               "<real>-inf</real></dict></dict><dict><key>Output</key><dict><key>Status</key><string>Controller"
               "</string><key>MB1</key><integer>-1000000000000000000000</integer></dict></dict></array>"
               "<key>Switches</key><array><dict><key>ID</key><integer>18446744073709551616</integer>"
               "<key>Status</key><string>Note Off</string><key>MB1</key><real>nan</real></dict></array>" +
               TAIL;
}

void TestArticulationSet::library_reads_as_the_window_does()
{
    QFETCH(QByteArray, content);
    // The temporary directory, and the file in it, live only until this function returns, after
    // the comparison.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.plist"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    compare_with_window(path);
}

void TestArticulationSet::real_sets_show_alike_data()
{
    QTest::addColumn<QString>("path");
    // With no corpus file in either folder, a single empty-path row makes the test skip rather
    // than have no rows.
    bool any = false;
    for (const QString& folder : {QStringLiteral("real"), QStringLiteral("real-binary")}) {
        // Both the XML folder and the binary folder are listed, sorted by name, and each row is
        // named folder/file.
        const QDir dir(QStringLiteral(VELMORA_CORPUS_DIR "/") + folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name)) {
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + name)) << dir.filePath(name);
            any = true;
        }
    }
    if (!any)
        QTest::newRow("no corpus") << QString();
}

void TestArticulationSet::real_sets_show_alike()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("SKIPPED: the corpus of real sets (../shared/corpus beside the project) is not there");
    compare_with_window(path);
}

QTEST_MAIN(TestArticulationSet)
#include "test_articulation_set.moc"
