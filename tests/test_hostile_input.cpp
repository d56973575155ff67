// Hostile and huge input through the real window: files, clipboard data and bulk tools over many rows. Each
// case shows the program answering with its box or its clear refusal, and staying usable afterwards.
#include "base/console.h"
#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "editing/clipboard_format.h"
#include "plist/plist_reader.h"
#include "table/custom_table_widget.h"
#include "table/midi_vocabulary.h"
#include "test_paths.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtTest>

using namespace velmora;

namespace {

// Shared XML prologue: declaration, DOCTYPE and the opening plist tag, with no closing tag. Each
// builder below appends its own root and "</plist>" after it.
const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";
const QString SMALL_SET = QStringLiteral(VELMORA_TEST_DATA_DIR "/load/small.plist");
// INVALID_FILE starts with FAILED_TO_LOAD, so a check against FAILED_TO_LOAD's prefix also matches
// any box that says "Invalid file".
const QString FAILED_TO_LOAD = QStringLiteral("Failed to load file: ");
const QString INVALID_FILE = QStringLiteral("Failed to load file: Invalid file");
const QString FAILED_TO_SAVE = QStringLiteral("Failed to save file: ");
// 1,048,576 bytes; 50 * MEGABYTE is 52,428,800 bytes and 10 * MEGABYTE is 10,485,760.
constexpr int MEGABYTE = 1024 * 1024;

// Wraps `root_body` in the root dictionary, so the body must be a run of key and value elements.
QByteArray plist(const QByteArray& root_body)
{
    return HEAD + "<dict>\n" + root_body + "\n</dict>\n</plist>\n";
}

// The caller passes the whole Name element rather than a text, so raw bytes, character references
// or a non-string element can be placed there unescaped.
QByteArray named_articulation(const QByteArray& name_element)
{
    return plist("<key>Articulations</key><array><dict><key>ID</key><integer>1</integer><key>Name</key>" +
                 name_element + "</dict></array>");
}

// Builds a binary property list object by object; references and offsets are four bytes wide.
class BinaryPlist {
public:
    // The count is `text.size()`, which is UTF-16 code units, not characters. Each unit is written
    // high byte first and unchecked, so lone or reversed surrogates reach the file exactly as
    // given.
    int add_utf16(const QString& text)
    {
        QByteArray object = marker(0x6, text.size());
        for (const QChar c : text)
            object.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xff));
        return add(object);
    }
    // The count is the byte count. Nothing checks that the bytes really are ASCII.
    int add_ascii(const QByteArray& text) { return add(marker(0x5, text.size()) + text); }
    // The same 0x12 byte that `marker` writes before a long count, followed by the value in four
    // big-endian bytes.
    int add_integer(quint32 value) { return add(QByteArray(1, '\x12') + big_endian(value)); }
    // Each ref is an index returned by an earlier add call, written as four bytes.
    int add_array(const QList<int>& refs)
    {
        QByteArray object = marker(0xA, refs.size());
        for (const int ref : refs)
            object.append(big_endian(static_cast<quint32>(ref)));
        return add(object);
    }
    // All key references come first, then all value references in the same order. The first key
    // therefore pairs with the first value.
    int add_dict(const QList<QPair<int, int>>& entries)
    {
        QByteArray object = marker(0xD, entries.size());
        for (const auto& entry : entries)
            object.append(big_endian(static_cast<quint32>(entry.first)));
        for (const auto& entry : entries)
            object.append(big_endian(static_cast<quint32>(entry.second)));
        return add(object);
    }
    // Lays out the header, the objects in add order, the offset table and a 32-byte trailer. The
    // trailer holds six zero bytes, offset width 4, reference width 4, the object count, `top` and
    // the table's start, each of the last three in eight bytes. Example with one object from
    // `add_ascii("a")`: the object sits at offset 8 and is two bytes long, the table starts at 10,
    // and the file is 10 + 4 + 32 = 46 bytes.
    QByteArray build(int top) const
    {
        QByteArray data = "bplist00";
        QByteArray table;
        for (const QByteArray& object : objects) {
            // The offset is taken before the object is appended, so it points at the object's
            // first byte.
            table.append(big_endian(static_cast<quint32>(data.size())));
            data.append(object);
        }
        const quint64 table_start = static_cast<quint64>(data.size());
        data.append(table);
        data.append(QByteArray(6, '\0')).append('\x04').append('\x04');
        data.append(big_endian64(static_cast<quint64>(objects.size())));
        data.append(big_endian64(static_cast<quint64>(top)));
        data.append(big_endian64(table_start));
        return data;
    }

private:
    // The returned index is the object's reference number, which the other add methods and `build`
    // take.
    int add(const QByteArray& object)
    {
        objects.append(object);
        return objects.size() - 1;
    }
    // Keeps the low four of the eight bytes. Example: 0x0102 becomes 00 00 01 02.
    static QByteArray big_endian(quint32 value) { return big_endian64(value).right(4); }
    // Fills from the last byte backwards, shifting eight bits each step, so the most significant
    // byte comes first.
    static QByteArray big_endian64(quint64 value)
    {
        QByteArray bytes(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8)
            bytes[i] = static_cast<char>(value & 0xff);
        return bytes;
    }
    // a count of 15 or more follows the marker as an integer object of 4 bytes
    static QByteArray marker(int type, int count)
    {
        // A count below 15 fits in the marker's low nibble. For example, "Articulations" has 13
        // characters, which gives the single byte 0x5D.
        if (count < 15)
            return QByteArray(1, static_cast<char>(type << 4 | count));
        return QByteArray(1, static_cast<char>(type << 4 | 0xf)) + '\x12' + big_endian(static_cast<quint32>(count));
    }

    // Objects in add order. An object's position here is its reference and its place in the file.
    QList<QByteArray> objects;
};

// A binary set of one articulation whose name is `name`, stored as UTF-16.
QByteArray binary_set_with_name(const QString& name)
{
    BinaryPlist out;
    // Keys are added afresh each time; nothing is shared or deduplicated. Braced-list elements are
    // evaluated left to right, so the object numbers follow the written order.
    const int articulation =
        out.add_dict({{out.add_ascii("ID"), out.add_integer(1)}, {out.add_ascii("Name"), out.add_utf16(name)}});
    // The root dictionary is added last, and its index becomes the trailer's top object.
    return out.build(out.add_dict({{out.add_ascii("Articulations"), out.add_array({articulation})}}));
}

// Starts from an empty array and wraps it `depth - 1` times, each level referring to the one
// before, so there are `depth` containers. All dictionary levels share the one key object.
// Example: depth 3 with arrays gives [[[]]], built from objects 1 to 3 after the key, with top 3.
QByteArray binary_nesting(int depth, bool dictionaries)
{
    BinaryPlist out;
    const int key = out.add_ascii("a");
    int inner = out.add_array({});
    for (int level = 1; level < depth; ++level)
        inner = dictionaries ? out.add_dict({{key, inner}}) : out.add_array({inner});
    return out.build(inner);
}

// Puts `depth - 1` open tags around one "<array/>", giving `depth` containers directly under
// plist, with no root dictionary. One dictionary level is 25 bytes, so 100,000 levels come to
// about 2.5 MB.
QByteArray xml_nesting(int depth, bool dictionaries)
{
    const QByteArray open = dictionaries ? "<dict><key>a</key>" : "<array>";
    const QByteArray close = dictionaries ? "</dict>" : "</array>";
    return HEAD + open.repeated(depth - 1) + "<array/>" + close.repeated(depth - 1) + "\n</plist>\n";
}

// About `size` bytes of XML: a small set of two articulations and, under a root key the loader ignores,
// strings of 10 KB; cut off before its closing tags when `complete` is false.
QByteArray huge_set(int size, bool complete)
{
    // Only the two small articulations are real content. Everything after them fills the "Notes"
    // array.
    QByteArray text = HEAD + "<dict>\n<key>Articulations</key><array>"
                             "<dict><key>ID</key><integer>1</integer><key>Name</key><string>One</string></dict>"
                             "<dict><key>ID</key><integer>2</integer><key>Name</key><string>Two</string></dict>"
                             "</array>\n<key>Notes</key><array>\n";
    // 10,240 x's plus 18 bytes of tags, so 10,258 bytes per line. The loop stops at the first size
    // of at least `size`, overshooting by less than one line.
    const QByteArray line = "<string>" + QByteArray(10 * 1024, 'x') + "</string>\n";
    text.reserve(size + 1024);
    while (text.size() < size)
        text.append(line);
    // Without the tail, the text ends inside the Notes array with the root dict and plist still
    // open.
    if (complete)
        text.append("</array>\n</dict>\n</plist>\n");
    return text;
}

// A set of `count` articulations, each with an output and a paired switch.
QByteArray many_rows_set(int count)
{
    QByteArray articulations;
    QByteArray switches;
    for (int i = 0; i < count; ++i) {
        // IDs start at 100000, so they never equal the ArticulationIDs 1 to `count`. The switch
        // carries the same ID as its articulation.
        const QByteArray id = QByteArray::number(100000 + i);
        // MB1 and ValueLow cycle through 0–127 and MidiChannel through 0–15. Row 9999 thus gets
        // MB1 15 and channel 15.
        articulations += "<dict><key>ArticulationID</key><integer>" + QByteArray::number(i + 1) +
                         "</integer><key>ID</key><integer>" + id + "</integer><key>Name</key><string>Art " +
                         QByteArray::number(i) + "</string><key>Output</key><dict><key>MB1</key><integer>" +
                         QByteArray::number(i % 128) + "</integer><key>MidiChannel</key><integer>" +
                         QByteArray::number(i % 16) +
                         "</integer><key>Status</key><string>Note On</string><key>ValueLow</key><integer>" +
                         QByteArray::number(i % 128) + "</integer></dict></dict>\n";
        // Switch MB1 values are i * 7 modulo 128, so they differ from the articulation's own MB1
        // in most rows.
        switches += "<dict><key>ID</key><integer>" + id + "</integer><key>MB1</key><integer>" +
                    QByteArray::number(i * 7 % 128) + "</integer><key>Status</key><string>Note On</string></dict>\n";
    }
    return plist("<key>Articulations</key><array>\n" + articulations + "</array><key>Switches</key><array>\n" +
                 switches + "</array>");
}

// One text per cell: its shown text and whether it holds an integer, or "-" for a cell without an item.
QList<QStringList> snapshot(const QTableWidget& table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            // Adding "|i" or "|s" makes a cell whose text stays the same but whose stored type
            // changes between int and string count as different.
            const bool integer = item && item->data(Qt::EditRole).userType() == QMetaType::Int;
            cells.append(item ? item->text() + (integer ? QStringLiteral("|i") : QStringLiteral("|s"))
                              : QStringLiteral("-"));
        }
        rows.append(cells);
    }
    return rows;
}

// Only boxes of kind "critical", each as "title: text". The expected "Error: ..." strings rely on
// that joining.
QStringList criticals()
{
    QStringList texts;
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == QLatin1String("critical"))
            texts.append(shown.title + QStringLiteral(": ") + shown.text);
    }
    return texts;
}

// Returns an empty array when the file cannot be opened, so a comparison with real content fails
// instead of the test stopping.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each case gets a fresh window and temporary directory from `init`, which `cleanup` removes.
// Files are chosen through preset names and boxes are read back from `dialogs::shown`.
class TestHostileInput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void huge_xml_file_data();
    void huge_xml_file();
    void deep_nesting_data();
    void deep_nesting();
    void entity_declarations_data();
    void entity_declarations();
    void damaged_binary_data();
    void damaged_binary();
    void files_that_unfold_too_far_data();
    void files_that_unfold_too_far();
    void control_characters_and_surrogates_data();
    void control_characters_and_surrogates();
    void unpaired_surrogates_pasted_then_saved_data();
    void unpaired_surrogates_pasted_then_saved();
    void huge_plain_text_paste_data();
    void huge_plain_text_paste();
    void malformed_internal_clipboard_data();
    void malformed_internal_clipboard();
    void bulk_tools_over_10000_rows();
    void window_destroyed_with_an_editor_open();

private:
    QString write(const QString& name, const QByteArray& content);
    bool load(const QString& path);
    bool save(const QString& path);
    QList<QStringList> load_known_table();
    void expect_refused_load(const QByteArray& content, const QString& box);
    void check_still_usable();

    // Owned by the test. Deleted in `cleanup`, or earlier by a case that then sets it to null, so
    // the delete in `cleanup` does nothing.
    PlistEditor* editor = nullptr;
    QTemporaryDir* dir = nullptr;
    // Console lines the program prints while capture is set. Cases clear it before the step whose
    // output they check.
    QStringList console;
};

void TestHostileInput::init()
{
    // Boxes and file choices go through the dialogs test mode for the whole case, before the
    // window exists.
    dialogs::enable_test_mode();
    console.clear();
    set_console_capture(&console);
    dir = new QTemporaryDir();
    QVERIFY(dir->isValid());
    // Created last, after capture and test mode are in place, so anything the window prints or
    // shows while being built is caught.
    editor = new PlistEditor();
}

void TestHostileInput::cleanup()
{
    delete editor;
    delete dir;
    // Clears clipboard data of up to 10 MB, so a later case never pastes what an earlier one left
    // behind.
    QApplication::clipboard()->clear();
    set_console_capture(nullptr);
    dialogs::disable_test_mode();
}

QString TestHostileInput::write(const QString& name, const QByteArray& content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // A short write counts as failure too. `qFatal` stops the whole run, since every later check
    // would rest on a missing input.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write a test input");
    return path;
}

bool TestHostileInput::load(const QString& path)
{
    // The editor's file choice will return `path`. A load counts as done only if the editor adopts
    // that path as its file name; a refused load keeps the old one.
    dialogs::preset_file_name(path);
    editor->load_from_plist();
    return editor->file_name == path;
}

bool TestHostileInput::save(const QString& path)
{
    // Same judgment as `load`: a refused save leaves `file_name` at the previously loaded file.
    dialogs::preset_file_name(path);
    editor->save_to_plist();
    return editor->file_name == path;
}

// Loads the small set and edits one cell, so that a refused load can be seen to leave the table alone.
QList<QStringList> TestHostileInput::load_known_table()
{
    if (!load(SMALL_SET))
        qFatal("the small set does not load");
    // The edit makes the table differ from a fresh load of the small set, so a refused load that
    // reloaded from disk would still show up.
    editor->table->item(0, 1)->setText(QStringLiteral("edited before"));
    // Console and boxes are emptied after the setup load, so later checks see only what the next
    // step produces.
    console.clear();
    dialogs::clear_shown();
    return snapshot(*editor->table);
}

// The load of `content` shows exactly one error box starting with `box` and changes nothing.
void TestHostileInput::expect_refused_load(const QByteArray& content, const QString& box)
{
    const QList<QStringList> before = load_known_table();
    const QString title = editor->windowTitle();
    // Every hostile input goes to the same name in the temporary directory, and the load must be
    // refused.
    QVERIFY(!load(write(QStringLiteral("hostile.plist"), content)));
    const QStringList boxes = criticals();
    QCOMPARE(boxes.size(), 1);
    // The message is cut to 200 characters because a box may quote large content.
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: ") + box), qPrintable(boxes.first().left(200)));
    // "Error: " is 7 characters and FAILED_TO_LOAD is 21, so the box must exceed 28 characters.
    // Some reason must follow the prefix.
    QVERIFY2(boxes.first().size() > QStringLiteral("Error: ").size() + FAILED_TO_LOAD.size(), "the box gives a reason");
    // Table content with cell types, window title and file name must all match what they were
    // before the refused load.
    QCOMPARE(snapshot(*editor->table), before);
    QCOMPARE(editor->windowTitle(), title);
    QCOMPARE(editor->file_name, SMALL_SET);
}

// A normal load and "+" still work.
void TestHostileInput::check_still_usable()
{
    dialogs::clear_shown();
    // Loads the small set again after the hostile case. Success here means the window took a good
    // file normally.
    QVERIFY(load(SMALL_SET));
    QVERIFY(criticals().isEmpty());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - small.plist"));
    const int rows = editor->table->rowCount();
    QVERIFY(rows > 0);
    // Adding one row must grow the table by exactly one.
    editor->add_row();
    QCOMPARE(editor->table->rowCount(), rows + 1);
}

void TestHostileInput::huge_xml_file_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("50 MB set, its bulk under a root key the loader ignores, loads") << true;
    QTest::newRow("50 MB set cut off before its closing tags is refused") << false;
}

void TestHostileInput::huge_xml_file()
{
    QFETCH(bool, complete);
    // About 50 MB regardless of the row. Only the closing tags differ between the two rows.
    const QByteArray content = huge_set(50 * MEGABYTE, complete);
    if (!complete) {
        expect_refused_load(content, INVALID_FILE);
    } else {
        // Called only to clear the console and boxes after a known load.
        load_known_table();
        const QString path = write(QStringLiteral("huge.plist"), content);
        QVERIFY(load(path));
        QVERIFY(criticals().isEmpty());
        QCOMPARE(editor->table->rowCount(), 2);
        QCOMPARE(editor->table->item(1, 1)->text(), QStringLiteral("Two"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - huge.plist"));
        // The two-line set under 50 MB of filler must still be counted as two articulations.
        QVERIFY(console.contains(QStringLiteral("Number of articulations: 2")));
    }
    // Dropped so the large load's output does not mix with the check's own.
    console.clear();
    check_still_usable();
}

void TestHostileInput::deep_nesting_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box");
    // XML rows are matched only on the load prefix, while binary rows must give exactly the
    // "Invalid file" text.
    QTest::newRow("XML arrays 100,000 deep") << xml_nesting(100000, false) << FAILED_TO_LOAD;
    QTest::newRow("XML dictionaries 100,000 deep") << xml_nesting(100000, true) << FAILED_TO_LOAD;
    QTest::newRow("binary arrays 100,000 deep") << binary_nesting(100000, false) << INVALID_FILE;
    QTest::newRow("binary dictionaries 100,000 deep") << binary_nesting(100000, true) << INVALID_FILE;
}

void TestHostileInput::deep_nesting()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    expect_refused_load(content, box);
    check_still_usable();
}

void TestHostileInput::entity_declarations_data()
{
    // Level 0 is "lol", and each higher level holds ten references to the level below. &l9; would
    // therefore expand to 10^9 copies of "lol", which is 3,000,000,000 characters.
    QByteArray laughs = "<!ENTITY l0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level)
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                  QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    // Builds a document whose DOCTYPE has an internal subset, with one nameless-ID articulation
    // whose Name text is `name`.
    const auto with_subset = [](const QByteArray& subset, const QByteArray& name) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist [\n" + subset + "]>\n" +
               "<plist version=\"1.0\"><dict><key>Articulations</key><array><dict><key>Name</key><string>" + name +
               "</string></dict></array></dict></plist>\n";
    };
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a billion laughs: nine levels of ten references") << with_subset(laughs, "&l9;");
    // 102,400 bytes referenced 10,000 times would expand to 1,024,000,000 bytes.
    QTest::newRow("one 100 KB entity referenced 10,000 times")
        << with_subset("<!ENTITY big \"" + QByteArray(100 * 1024, 'x') + "\">\n", QByteArray("&big;").repeated(10000));
    QTest::newRow("an external entity naming a system file")
        << with_subset("<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n", "&secret;");
    QTest::newRow("a parameter entity") << with_subset("<!ENTITY % p \"<!ENTITY q 'x'>\">\n%p;\n", "&q;");
}

void TestHostileInput::entity_declarations()
{
    QFETCH(QByteArray, content);
    // Every row must be refused, including the small parameter entity whose expansion is tiny.
    expect_refused_load(content, FAILED_TO_LOAD);
    check_still_usable();
}

void TestHostileInput::damaged_binary_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("box");
    // The directory comes from the build, which must have produced valid.plist. Without it the
    // data function stops with that message.
    const QDir damaged(QStringLiteral(VELMORA_DAMAGED_BINARIES_DIR));
    QVERIFY2(damaged.exists(QStringLiteral("valid.plist")), "the build makes the damaged binaries");
    QTest::newRow("the intact original loads") << damaged.filePath(QStringLiteral("valid.plist")) << QString();
    // Files are taken in name order, so the row order is stable between runs.
    for (const QString& name : damaged.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("valid.plist"))
            continue;
        // The row name is the file name without ".plist" and with hyphens as spaces; "a-b.plist"
        // becomes "a b".
        const QString row = QString(name).chopped(6).replace(QLatin1Char('-'), QLatin1Char(' '));
        QTest::newRow(qPrintable(row)) << damaged.filePath(name) << INVALID_FILE;
    }
}

void TestHostileInput::damaged_binary()
{
    QFETCH(QString, path);
    QFETCH(QString, box);
    const QByteArray content = read_all(path);
    // Every file in the directory must start with the binary signature, so each row tests the
    // binary reader.
    QVERIFY(content.startsWith("bplist00"));
    if (box.isEmpty()) {
        // The file is copied into the temporary directory first, so the load never touches the
        // build's copy.
        QVERIFY(load(write(QStringLiteral("valid.plist"), content)));
        QVERIFY(criticals().isEmpty());
        QCOMPARE(editor->table->rowCount(), 2);
        QCOMPARE(editor->table->item(1, 1)->text(), QStringLiteral("Pizzicato caf\u00e9"));
        return;
    }
    expect_refused_load(content, box);
    // The box must be exactly "Error: Failed to load file: Invalid file", with nothing more.
    QCOMPARE(criticals().first(), QStringLiteral("Error: ") + INVALID_FILE);
    // Nothing is printed: the refusal comes before any console output.
    QVERIFY(console.isEmpty());
    check_still_usable();
}

void TestHostileInput::files_that_unfold_too_far_data()
{
    QTest::addColumn<QString>("name");
    // regression: 400 bytes of one shared text took the window to 2.1 GB before it crashed
    QTest::newRow("one text shared millions of times") << "shared_text.binary.plist";
    // regression: 50 rows that took one switch of a shared array wrote 515 MB of trace
    QTest::newRow("a shared array fanned out to 300 rows by pairing") << "shared_switch.binary.plist";
    QTest::newRow("a megabyte ID over 1,000 rows") << "long_id.binary.plist";
}

// Refused by the reading, before the trace and the table, with the reader's reason.
void TestHostileInput::files_that_unfold_too_far()
{
    QFETCH(QString, name);
    // The files are read from the build's directory, then written to the temporary one by
    // `expect_refused_load`.
    expect_refused_load(read_all(QStringLiteral(VELMORA_BOMBS_DIR "/") + name), INVALID_FILE);
    QCOMPARE(criticals().first(), QStringLiteral("Error: ") + INVALID_FILE);
    QVERIFY(console.isEmpty());
    check_still_usable();
}

void TestHostileInput::control_characters_and_surrogates_data()
{
    QString controls;
    // 32 characters from U+0000 to U+001F, then U+007F, so 33 in all.
    for (ushort c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    controls.append(QChar(0x7f));
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");     // what the name cell holds after the load; null: the load is refused
    QTest::addColumn<QString>("save_box"); // the start of the save's error box; empty: the save succeeds
    const QString lone_high = QStringLiteral("end ") + QChar(0xd83c);
    const QString lone_low = QChar(0xdfbb) + QStringLiteral(" start");
    // A low surrogate directly before a high one. Neither forms a pair.
    const QString reversed = QStringLiteral("a") + QChar(0xdfbb) + QChar(0xd83c) + QStringLiteral("b");
    const QString pair = QStringLiteral("violin \U0001F3BB");
    const QString nonchars = QStringLiteral("a") + QChar(0xfffe) + QChar(0xffff) + QStringLiteral("b");
    // The binary form carries these characters, so the load keeps them, but the save must refuse
    // them.
    QTest::newRow("binary name holding U+0000 to U+001F and U+007F")
        << binary_set_with_name(controls) << controls << FAILED_TO_SAVE + QStringLiteral("A text holds the control");
    // UTF-16 that does not decode is damaged content
    QTest::newRow("binary name ending in a lone high surrogate")
        << binary_set_with_name(lone_high) << QString() << QString();
    QTest::newRow("binary name starting with a lone low surrogate")
        << binary_set_with_name(lone_low) << QString() << QString();
    QTest::newRow("binary name with a low surrogate before a high one")
        << binary_set_with_name(reversed) << QString() << QString();
    QTest::newRow("binary name with a proper surrogate pair") << binary_set_with_name(pair) << pair << QString();
    // regression: the save wrote them and reported success, though no XML reader takes them back
    QTest::newRow("binary name holding the noncharacters U+FFFE and U+FFFF")
        << binary_set_with_name(nonchars) << nonchars
        << FAILED_TO_SAVE + QStringLiteral("A text holds the character U+FFFE");
    // All XML rows below expect a refused load: raw, referenced or UTF-8-encoded characters the
    // XML form does not allow.
    QTest::newRow("XML name holding a raw U+0001")
        << named_articulation("<string>a\x01z</string>") << QString() << QString();
    QTest::newRow("XML name holding the reference &#1;")
        << named_articulation("<string>a&#1;z</string>") << QString() << QString();
    QTest::newRow("XML name holding the reference &#xD800;")
        << named_articulation("<string>a&#xD800;z</string>") << QString() << QString();
    QTest::newRow("XML name holding a surrogate encoded as UTF-8 bytes")
        << named_articulation("<string>a\xed\xa0\x80z</string>") << QString() << QString();
    QTest::newRow("XML name holding the reference &#xFFFE;")
        << named_articulation("<string>a&#xFFFE;z</string>") << QString() << QString();
}

void TestHostileInput::control_characters_and_surrogates()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, save_box);
    // A null name marks a row whose load must fail. An empty but non-null string would not take
    // this branch.
    if (name.isNull()) {
        expect_refused_load(content, FAILED_TO_LOAD);
        check_still_usable();
        return;
    }
    // If the load fails, the message shows every critical box.
    QVERIFY2(load(write(QStringLiteral("names.plist"), content)), qPrintable(criticals().join(QLatin1Char('\n'))));
    QCOMPARE(editor->table->item(0, 1)->text(), name);

    // The target already exists with known bytes, so a refused save can be seen to leave it
    // untouched.
    const QByteArray old_content = "an existing file, left alone\n";
    const QString target = write(QStringLiteral("target.plist"), old_content);
    const bool saved = save(target);
    if (save_box.isEmpty()) {
        QVERIFY(saved);
        // The saved file must load again with the name unchanged.
        QVERIFY(load(target));
        QCOMPARE(editor->table->item(0, 1)->text(), name);
    } else {
        // a name the XML form cannot carry is refused, never written as something else
        QVERIFY(!saved);
        const QStringList boxes = criticals();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: ") + save_box), qPrintable(boxes.first()));
        QCOMPARE(read_all(target), old_content);
        // The title still names the loaded file, so the failed save did not switch the window to
        // the target.
        QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - names.plist"));
        // With a plain name the same save must succeed. This ties the refusal to the name alone.
        editor->table->item(0, 1)->setText(QStringLiteral("plain"));
        QVERIFY(save(target));
    }
    check_still_usable();
}

void TestHostileInput::unpaired_surrogates_pasted_then_saved_data()
{
    QTest::addColumn<QByteArray>("internal"); // data in the internal format; empty: `text` as plain text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name"); // what the pasted name cell holds
    const QString lone_high = QStringLiteral("end ") + QChar(0xd83c);
    const QString reversed = QStringLiteral("a") + QChar(0xdfbb) + QChar(0xd83c) + QStringLiteral("b");
    QTest::newRow("internal data with a lone \\ud83c escape")
        << QByteArray(R"([[{"value": "end \ud83c", "type": "str", "column": 1}]])") << QString() << lone_high;
    QTest::newRow("plain text ending in a lone high surrogate") << QByteArray() << lone_high << lone_high;
    QTest::newRow("plain text with a low surrogate before a high one") << QByteArray() << reversed << reversed;
}

// A name the XML form cannot carry is refused by the save, never written as something else.
void TestHostileInput::unpaired_surrogates_pasted_then_saved()
{
    QFETCH(QByteArray, internal);
    QFETCH(QString, text);
    QFETCH(QString, name);
    load_known_table();
    // `QClipboard::setMimeData` takes ownership of the object, so it is not deleted here.
    auto* mime = new QMimeData();
    if (internal.isEmpty())
        mime->setText(text);
    else
        mime->setData(CLIPBOARD_MIME_TYPE, internal);
    QApplication::clipboard()->setMimeData(mime);
    // Pastes into the single selected name cell of row 0.
    editor->table->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
    editor->copy_paste_handler();
    QCOMPARE(editor->table->item(0, 1)->text(), name);

    const QByteArray old_content = "an existing file, left alone\n";
    const QString target = write(QStringLiteral("target.plist"), old_content);
    // The save must fail with a box naming an unpaired surrogate, leave the target's bytes alone
    // and keep the title.
    QVERIFY(!save(target));
    const QStringList boxes = criticals();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: ") + FAILED_TO_SAVE +
                                      QStringLiteral("A text holds the unpaired surrogate U+")),
             qPrintable(boxes.first()));
    QCOMPARE(read_all(target), old_content);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora - small.plist"));
    editor->table->item(0, 1)->setText(QStringLiteral("plain"));
    QVERIFY(save(target));
    check_still_usable();
}

void TestHostileInput::huge_plain_text_paste_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("into Art Name: one line per row, rows stop at 128") << 1;
    QTest::newRow("into Art ID: the whole text into each selected cell") << 0;
}

void TestHostileInput::huge_plain_text_paste()
{
    QFETCH(int, column);
    QStringList lines;
    lines.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    const QString text = lines.join(QLatin1Char('\n'));
    const QList<QStringList> before = load_known_table();
    QApplication::clipboard()->setText(text);
    editor->table->setRangeSelected(QTableWidgetSelectionRange(0, column, 0, column), true);
    editor->copy_paste_handler();
    QVERIFY(dialogs::shown().isEmpty());
    if (column == 1) {
        QCOMPARE(editor->table->rowCount(), 128);
        QCOMPARE(editor->table->item(0, 1)->text(), QStringLiteral("line 0"));
        QCOMPARE(editor->table->item(127, 1)->text(), QStringLiteral("line 127"));
    } else {
        // ID column: the whole text goes into the one selected cell. The row count and every other
        // row must stay as before.
        QCOMPARE(editor->table->rowCount(), before.size());
        QCOMPARE(editor->table->item(0, column)->text(), text);
        QCOMPARE(snapshot(*editor->table).mid(1), before.mid(1));
    }
    check_still_usable();
}

void TestHostileInput::malformed_internal_clipboard_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("rows"); // the row count after the paste; 0: the table is left exactly as it was
    QByteArray random(10 * MEGABYTE, '\0');
    // A fixed seed gives the same 10 MB on every run.
    QRandomGenerator generator(20240611);
    for (char& byte : random)
        byte = static_cast<char>(generator.generate() & 0xff);
    QByteArray item_data;
    QDataStream stream(&item_data, QIODevice::WriteOnly);
    // Each record is a row number, column 1 and a role map, repeated until the data reaches 10 MB.
    for (int row = 0; item_data.size() < 10 * MEGABYTE; ++row)
        stream << row << 1 << QMap<int, QVariant>{{Qt::DisplayRole, QStringLiteral("toolkit cell")}};
    const QByteArray cell = R"({"value": "pasted", "type": "str", "column": 1})";
    // `start`, then `piece` repeated until at least 10 MB, then `end`. The reserve covers the last
    // piece and `end`.
    const auto ten_megabytes_of = [](const QByteArray& start, const QByteArray& piece, const QByteArray& end) {
        QByteArray data = start;
        data.reserve(10 * MEGABYTE + end.size() + piece.size());
        while (data.size() < 10 * MEGABYTE)
            data.append(piece);
        return data + end;
    };
    QTest::newRow("random bytes") << random << 0;
    QTest::newRow("the toolkit's own serialized item data") << item_data << 0;
    // 10,485,760 opening brackets with no close.
    QTest::newRow("arrays nested 10 million deep") << QByteArray(10 * MEGABYTE, '[') << 0;
    QTest::newRow("JSON cut off inside a string") << ten_megabytes_of(R"([[{"value": ")", "x", "") << 0;
    QTest::newRow("a string with bytes that are no UTF-8") << ten_megabytes_of(R"([[{"value": ")", "\xff\xfe", "") << 0;
    QTest::newRow("objects lacking their members") << ten_megabytes_of("[[", R"({"x": 1}, )", R"({"x": 1}]])") << 0;
    QTest::newRow("members of the wrong kinds")
        << ten_megabytes_of("[[", R"({"value": [1], "type": 3, "column": "1"}, )", "{}]]") << 0;
    QTest::newRow("column numbers that are no int")
        << ten_megabytes_of("[", R"([{"value": "a", "type": "str", "column": -9223372036854775808}], )",
                            R"([{"value": "b", "type": "str", "column": 1e300}]])")
        << 0;
    QTest::newRow("a top level that is an object") << ten_megabytes_of(R"({"a": [)", "1, ", "1]}") << 0;
    // Every row holds one well-formed cell for column 1, so the paste fills rows until the 128-row
    // stop.
    QTest::newRow("well-formed rows: rows stop at 128") << ten_megabytes_of("[", "[" + cell + "], ", "[]]") << 128;
    // the second object lands 2^32 - 1 columns right of the first: skipped, no overflow
    QTest::newRow("columns from the lowest to the highest int: rows stop at 128")
        << ten_megabytes_of("[",
                            R"([{"value": "pasted", "type": "str", "column": -2147483648}, )"
                            R"({"value": "b", "type": "str", "column": 2147483647}], )",
                            "[]]")
        << 128;
}

void TestHostileInput::malformed_internal_clipboard()
{
    QFETCH(QByteArray, data);
    QFETCH(int, rows);
    const QList<QStringList> before = load_known_table();
    auto* mime = new QMimeData();
    mime->setData(CLIPBOARD_MIME_TYPE, data);
    QApplication::clipboard()->setMimeData(mime);
    editor->table->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
    editor->copy_paste_handler();
    // Malformed data must be dropped silently; no box of any kind may appear.
    QVERIFY(dialogs::shown().isEmpty());
    if (rows == 0) {
        // A zero row count means the table must match the snapshot exactly, cell types included.
        QCOMPARE(snapshot(*editor->table), before);
    } else {
        QCOMPARE(editor->table->rowCount(), rows);
        // Row 127 must hold the first cell's text. In the last row's data, the 2147483647 column
        // is 4,294,967,295 columns right of -2147483648, and it must be skipped.
        QCOMPARE(editor->table->item(rows - 1, 1)->text(), QStringLiteral("pasted"));
    }
    check_still_usable();
}

void TestHostileInput::bulk_tools_over_10000_rows()
{
    constexpr int ROWS = 10000;
    QVERIFY(load(write(QStringLiteral("many.plist"), many_rows_set(ROWS))));
    QVERIFY(criticals().isEmpty());
    QCOMPARE(editor->table->rowCount(), ROWS);
    // Row 9999 has MB1 9999 % 128 = 15, shown in column 4 as MIDI_NOTES[15].
    QCOMPARE(editor->table->item(ROWS - 1, 4)->text(), MIDI_NOTES.at((ROWS - 1) % 128));
    console.clear();

    const auto select_column = [this](int column) {
        editor->table->clearSelection();
        editor->table->setRangeSelected(QTableWidgetSelectionRange(0, column, ROWS - 1, column), true);
    };
    // Column 0 counts up from the top cell: -5 + 9999 gives 9994 in row 9999.
    editor->table->item(0, 0)->setText(QStringLiteral("-5"));
    select_column(0);
    editor->batch_edit();
    select_column(2);
    // Of the five edits, this is the only refusal. The check after them expects exactly one
    // critical box.
    editor->batch_edit(); // Art CH is empty: refused
    editor->table->item(0, 4)->setText(QStringLiteral("G8"));
    select_column(4);
    editor->batch_edit();
    select_column(6);
    editor->batch_edit();
    select_column(5);
    editor->batch_edit();
    QCOMPARE(criticals(), QStringList({QStringLiteral("Error: The top cell must contain a valid integer.")}));
    // Row 9999 must hold 9994, that is -5 + 9999.
    QCOMPARE(editor->table->item(ROWS - 1, 0)->text(), QString::number(ROWS - 6));
    QCOMPARE(editor->table->item(ROWS - 1, 2)->text(), QString());
    // The expectation treats G8 as index 127 of MIDI_NOTES and wraps at 128: 127 + 9999 = 10126,
    // and 10126 % 128 = 14.
    QCOMPARE(editor->table->item(ROWS - 1, 4)->text(), MIDI_NOTES.at((127 + ROWS - 1) % 128));
    // Row 9999 must hold 16, which is 9999 % 16 + 1.
    QCOMPARE(editor->table->item(ROWS - 1, 6)->text(), QString::number((ROWS - 1) % 16 + 1));
    QCOMPARE(editor->table->item(ROWS - 1, 5)->text(), QStringLiteral("127"));

    // the first cell of the selection gives the text; the selection then grows to the whole column
    editor->table->setCurrentCell(3, 1);
    select_column(1);
    editor->apply_first_selected_values();
    // Both the top and bottom rows take "Art 3", the text of the current cell at row 3.
    QCOMPARE(editor->table->item(0, 1)->text(), QStringLiteral("Art 3"));
    QCOMPARE(editor->table->item(ROWS - 1, 1)->text(), QStringLiteral("Art 3"));
    // After applying to the whole column, no single selected value may remain recorded.
    QVERIFY(!editor->last_single_selected_value);

    // the whole table is saved and reads back
    dialogs::clear_shown();
    const QString path = dir->filePath(QStringLiteral("saved.plist"));
    QVERIFY(save(path));
    // The saved file is read back by `read_plist` directly, not through the window, and must list
    // all 10,000 articulations.
    const PlistReadResult read = read_plist(read_all(path));
    QVERIFY(read.ok());
    QCOMPARE(read.value->find(QStringLiteral("Articulations"))->size(), ROWS);
    console.clear();
    check_still_usable();
}

// regression: destroying the window with a cell editor open let the editor's commit reach the half-destroyed
// window through the table's item-changed signal
void TestHostileInput::window_destroyed_with_an_editor_open()
{
    QVERIFY(load(SMALL_SET));
    // The window must be shown and active before a cell editor can open in it.
    editor->show();
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    const QModelIndex type_cell = editor->table->model()->index(0, 3);
    editor->table->setCurrentIndex(type_cell);
    // Column 3 opens a combo box as its editor. The new text is left uncommitted while the window
    // is destroyed.
    editor->table->edit(type_cell);
    auto* combo = editor->table->findChild<QComboBox*>();
    QVERIFY(combo);
    combo->setCurrentText(QStringLiteral("Program"));
    // Cleared so the check that follows covers only output from the destruction.
    console.clear();
    delete editor;
    // Prevents `cleanup` from deleting the window a second time.
    editor = nullptr;
    QVERIFY2(console.isEmpty(), qPrintable(console.join(QLatin1Char('\n'))));
}

// Creates the QApplication the window and clipboard need, then runs every private slot in order.
// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestHostileInput)
#include "test_hostile_input.moc"
