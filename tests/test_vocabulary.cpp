// The MIDI vocabulary, the selector kinds and the one rule for reading a text as an integer.
#include "table/int_text.h"
#include "table/midi_vocabulary.h"
#include "table/selector_kind.h"

#include <QSet>
#include <QtTest>

using namespace velmora;

// Qt Test data-driven cases that pin down the note-name table, the status and switch-mode lists,
// the mapping from a type cell to a selector kind, and the integer-reading rules; each foo_data
// slot feeds rows to the same-named test slot.
class TestVocabulary : public QObject {
    Q_OBJECT
private slots:
    void note_names_data();
    void note_names();
    void note_names_are_distinct();
    void note_index_refuses_near_misses_data();
    void note_index_refuses_near_misses();
    void status_lists();
    void selector_kinds_data();
    void selector_kinds();
    void read_int_data();
    void read_int();
    void read_int_clamped_data();
    void read_int_clamped();
};

// Names count octaves from -2 using sharps only; for example index 69 is 69 / 12 = 5, minus 2
// gives octave 3, and 69 % 12 = 9 selects A, giving A3.
void TestVocabulary::note_names_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("0 is C-2") << 0 << "C-2";
    QTest::newRow("1 is C#-2") << 1 << "C#-2";
    QTest::newRow("11 is B-2") << 11 << "B-2";
    QTest::newRow("12 is C-1") << 12 << "C-1";
    QTest::newRow("22 is A#-1") << 22 << "A#-1";
    QTest::newRow("24 is C0") << 24 << "C0";
    QTest::newRow("60 is C3") << 60 << "C3";
    QTest::newRow("69 is A3") << 69 << "A3";
    QTest::newRow("120 is C8") << 120 << "C8";
    QTest::newRow("127 is G8") << 127 << "G8";
}

void TestVocabulary::note_names()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QCOMPARE(MIDI_NOTES.at(index), name);
    // Checking both directions proves that note_index inverts the table lookup for every listed
    // row.
    QCOMPARE(note_index(name), index);
}

void TestVocabulary::note_names_are_distinct()
{
    QCOMPARE(MIDI_NOTES.size(), 128);
    // Building a set collapses duplicates, so a size of 128 shows all 128 names differ.
    QCOMPARE(QSet<QString>(MIDI_NOTES.begin(), MIDI_NOTES.end()).size(), 128);
}

void TestVocabulary::note_index_refuses_near_misses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lower case") << "c3";
    QTest::newRow("trailing space") << "C3 ";
    QTest::newRow("leading space") << " C3";
    QTest::newRow("flat name") << "Db3";
    QTest::newRow("digits of a note number") << "60";
    QTest::newRow("above G8") << "G#8";
    QTest::newRow("below C-2") << "B-3";
    QTest::newRow("empty") << "";
}

void TestVocabulary::note_index_refuses_near_misses()
{
    QFETCH(QString, text);
    // -1 is the no-match result, so the lookup is an exact, case- and whitespace-sensitive match
    // limited to the 128 sharp names.
    QCOMPARE(note_index(text), -1);
}

void TestVocabulary::status_lists()
{
    QCOMPARE(STATUS_OPTIONS, QStringList({"Note On", "Note Off", "Poly Aftertouch", "Controller", "Program",
                                          "Aftertouch", "Pitch Bend"}));
    QCOMPARE(SWITCH_MODE_OPTIONS.size(), 10);
    // The first switch mode is blank, so index 0 stands for no mode.
    QVERIFY(SWITCH_MODE_OPTIONS.first().isEmpty());
    QCOMPARE(SWITCH_MODE_OPTIONS.at(2), QString("Permanent (Retrigger)"));
    QCOMPARE(SWITCH_MODE_OPTIONS.last(), QString("Toggle (Trigger)"));
}

void TestVocabulary::selector_kinds_data()
{
    QTest::addColumn<bool>("has_type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("kind");
    // Kinds are stored as int because the table columns use plain int values.
    const int note = int(SelectorKind::note), integer = int(SelectorKind::integer),
              disabled = int(SelectorKind::disabled);
    QTest::newRow("Note On") << true << "Note On" << note;
    QTest::newRow("Note Off") << true << "Note Off" << note;
    QTest::newRow("Poly Aftertouch") << true << "Poly Aftertouch" << note;
    QTest::newRow("Aftertouch is not a note status") << true << "Aftertouch" << disabled;
    QTest::newRow("Controller") << true << "Controller" << integer;
    // Only exact status texts map to a kind; any variation in spacing or case falls back to
    // disabled.
    QTest::newRow("Controller with a trailing space") << true << "Controller " << disabled;
    QTest::newRow("note status in lower case") << true << "note on" << disabled;
    QTest::newRow("Program") << true << "Program" << disabled;
    QTest::newRow("Pitch Bend") << true << "Pitch Bend" << disabled;
    QTest::newRow("empty text") << true << "" << disabled;
    // A missing type cell (nullopt) and an empty text both give disabled.
    QTest::newRow("no type cell") << false << "" << disabled;
}

void TestVocabulary::selector_kinds()
{
    QFETCH(bool, has_type);
    QFETCH(QString, status);
    QFETCH(int, kind);
    // When has_type is false, the status column is ignored and nullopt is passed, which models an
    // absent cell.
    const std::optional<QString> value = has_type ? std::optional<QString>(status) : std::nullopt;
    QCOMPARE(int(selector_kind(value)), kind);
}

void TestVocabulary::read_int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits"); // "x" when the text does not read
    QTest::newRow("plain") << "12"
                           << "12";
    // Surrounding whitespace, a plus sign and leading zeros are dropped, so "  +05 " reduces to
    // "5".
    QTest::newRow("plus sign and spaces") << "  +05 "
                                          << "5";
    QTest::newRow("negative") << "-3"
                              << "-3";
    // Negative zero is normalised to "0", with no sign kept.
    QTest::newRow("minus zero") << "-0"
                                << "0";
    QTest::newRow("tab and line feed around") << "\t7\n"
                                              << "7";
    // Digit reading has no width limit; only read_int later depends on whether the value fits 64
    // bits.
    QTest::newRow("thirty digits") << "123456789012345678901234567890"
                                   << "123456789012345678901234567890";
    QTest::newRow("empty") << ""
                           << "x";
    QTest::newRow("spaces only") << "   "
                                 << "x";
    QTest::newRow("sign only") << "-"
                               << "x";
    QTest::newRow("decimal point") << "7.5"
                                   << "x";
    QTest::newRow("inner space") << "1 2"
                                 << "x";
    QTest::newRow("two signs") << "+-1"
                               << "x";
    QTest::newRow("letters after digits") << "12a"
                                          << "x";
    QTest::newRow("hexadecimal") << "0x10"
                                 << "x";
    QTest::newRow("exponent") << "1e3"
                              << "x";
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xd9\xa3") << "x";
}

void TestVocabulary::read_int()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    // read_int_digits returns the normalised digit string, or nothing when the text is not a plain
    // decimal integer.
    const std::optional<QString> read = read_int_digits(text);
    if (digits == "x") {
        QVERIFY(!read);
        QVERIFY(!velmora::read_int(text));
        return;
    }
    QVERIFY(read);
    QCOMPARE(*read, digits);
    bool fits = false;
    const qint64 number = digits.toLongLong(&fits);
    // read_int must succeed exactly when the normalised digits fit a qint64, as judged by
    // toLongLong; the thirty-digit row therefore reads as digits but yields no number.
    QCOMPARE(bool(velmora::read_int(text)), fits);
    if (fits)
        QCOMPARE(*velmora::read_int(text), number);
}

void TestVocabulary::read_int_clamped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -999 when it does not read
    QTest::newRow("inside") << "7" << qint64(7);
    QTest::newRow("below the lowest") << "0" << qint64(1);
    QTest::newRow("above the highest") << "17" << qint64(16);
    // Text wider than 64 bits still clamps to the nearer bound by its sign instead of failing to
    // read.
    QTest::newRow("wider than 64 bits") << "99999999999999999999999" << qint64(16);
    QTest::newRow("negative wider than 64 bits") << "-99999999999999999999999" << qint64(1);
    QTest::newRow("not a number") << "x" << qint64(-999);
}

void TestVocabulary::read_int_clamped()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> value = velmora::read_int_clamped(text, 1, 16);
    // -999 lies outside the clamp range 1..16, so it cannot collide with a real clamped result.
    if (expected == -999)
        QVERIFY(!value);
    else
        QCOMPARE(*value, expected);
}

// The GUILESS variant runs the tests without a GUI application, since none of them need widgets.
QTEST_GUILESS_MAIN(TestVocabulary)
#include "test_vocabulary.moc"
