// Bank files read as the bank host reads them (lines, names, attributes, clones, numbers) and written so it
// reads them back as meant: what only a bank holds comes back from bank to bank and is named when another
// format drops it.
#include "formats/reabank_format.h"
#include "formats/set_format.h"
#include "formats_test_support.h"

#include <QtTest>

using namespace velmora::formats;

class TestBankFormat : public QObject {
    Q_OBJECT
private slots:
    void reads_lines_as_the_host_does_data();
    void reads_lines_as_the_host_does();
    void fills_clones_through_chains();
    void refuses_what_unfolds_beyond_the_bounds();
    void keeps_what_only_a_bank_holds();
    void names_what_another_format_drops();
    void writes_what_the_host_requires();
};

// Each bank's maps as "Name | #n Articulation: events", then the warnings, one a line.
void TestBankFormat::reads_lines_as_the_host_does_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("maps");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("names trimmed, split at the first run of spaces")
        << QByteArray("Bank * *   Strings  \n20  legato \n21 Two  words\n")
        << "Strings | #20 legato:  | #21 Two  words: " << QStringList();
    QTest::newRow("a lowercase bank line starts a bank") << QByteArray("bank 0 1 Lower\n1 A\nBANK * * Upper\n2 B\n")
                                                         << "Lower | #1 A:  || Upper | #2 B: " << QStringList();
    QTest::newRow("a tab after the number is no program line")
        << QByteArray("Bank * * B\n1\tTabbed\n2 Spaced\n")
        << "B | #2 Spaced: " << QStringList{"line 2: neither a bank nor a program line, skipped"};
    QTest::newRow("the first value of a key counts, comments keep what was gathered")
        << QByteArray("Bank * * B\n//! o=note:24\n// a comment\n\n//! o=note:30 c=long\n1 A\n")
        << "B | #1 A: note 24 127" << QStringList();
    QTest::newRow("another line drops what was gathered")
        << QByteArray("Bank * * B\n//! o=note:24\nnot a program\n1 A\n")
        << "B | #1 A: " << QStringList{"line 3: neither a bank nor a program line, skipped"};
    QTest::newRow("a note without velocity is sent with 127")
        << QByteArray("Bank * * B\n//! o=note:24/note-hold@2:25/note:26,0\n1 A\n")
        << "B | #1 A: note 24 127, note-hold 25 127 @2, note 26 0" << QStringList();
    // pitch bend: -8192..8191 as two data bytes, least significant first
    QTest::newRow("pitch bend as two data bytes")
        << QByteArray("Bank * * B\n//! o=pitch:-8192/pitch:0/pitch:100/pitch:8191\n1 A\n")
        << "B | #1 A: pitch-bend 0 0, pitch-bend 0 64, pitch-bend 100 64, pitch-bend 127 127" << QStringList();
    QTest::newRow("data bytes outside their range are clamped with a line")
        << QByteArray("Bank * * B\n//! o=note:200/cc:1,999/program:300/pitch:9000\n1 A\n")
        << "B | #1 A: note 127 127, controller 1 127, program-change 127 -, pitch-bend 127 127"
        << QStringList{"map 1 \"B\": row 1 \"A\": output \"note:200\": 200 is outside 0-127, read as 127",
                       "map 1 \"B\": row 1 \"A\": output \"cc:1,999\": 999 is outside 0-127, read as 127",
                       "map 1 \"B\": row 1 \"A\": output \"program:300\": 300 is outside 0-127, read as 127",
                       "map 1 \"B\": row 1 \"A\": output \"pitch:9000\": 9000 is outside -8192 to 8191, read as "
                       "8191"};
    QTest::newRow("a Bank line the host cannot read is skipped with its programs")
        << QByteArray("Bank * * Good\n1 A\nBank x\n2 B\nBank 1 2 Next\n3 C\n") << "Good | #1 A:  || Next | #3 C: "
        << QStringList{"line 3: a Bank line without two numbers and a name, skipped with its programs"};
    QTest::newRow("CRLF, form feeds and tabs at the ends")
        << QByteArray("\tBank 5 6 Tabs\t\r\n\f1 A \r\n") << "Tabs | #1 A: " << QStringList();
}

void TestBankFormat::reads_lines_as_the_host_does()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, maps);
    QFETCH(QStringList, warnings);
    const ReadOutcome read = read_reabank(content);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    QStringList described;
    for (const ArticulationMap& map : read.maps)
        described.append(describe(map));
    QCOMPARE(described.join(QStringLiteral(" || ")), maps);
    QCOMPARE(read.warnings, warnings);
}

// A clone holds its own articulations, then its source's, through a chain of clones in any order of the
// file, found by group path and short name or by id; a loop and a missing source are named.
void TestBankFormat::fills_clones_through_chains()
{
    const QByteArray content = "//! clone=\"G/Middle\"\nBank * * Last\n9 Own\n"
                               "//! g=G n=Middle clone=first-id\nBank * * Middle bank\n5 Mid\n"
                               "//! g=G id=first-id chase=1,2\nBank 3 4 First\n1 One\n2 Two\n"
                               "//! clone=Loop\nBank * * Loop\n"
                               "//! clone=Nowhere\nBank * * Lost\n";
    const ReadOutcome read = read_reabank(content);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    QCOMPARE(read.maps.size(), size_t{5});
    QCOMPARE(describe(read.maps[0]), QStringLiteral("Last | #9 Own:  | #5 Mid:  | #1 One:  | #2 Two: "));
    QCOMPARE(describe(read.maps[1]), QStringLiteral("Middle bank | #5 Mid:  | #1 One:  | #2 Two: "));
    QCOMPARE(describe(read.maps[2]), QStringLiteral("First | #1 One:  | #2 Two: "));
    // what the clone does not state comes from its source, but the id
    QCOMPARE(extra_value(read.maps[1].extras, QStringLiteral("chase")), QStringLiteral("1,2"));
    QCOMPARE(extra_value(read.maps[1].extras, QStringLiteral("id")), std::nullopt);
    QCOMPARE(read.warnings,
             (QStringList{"map 4 \"Loop\": line 12: its clones lead back to it",
                          "map 5 \"Lost\": line 14: the bank it clones, \"Nowhere\", is not in the file"}));
}

void TestBankFormat::refuses_what_unfolds_beyond_the_bounds()
{
    // a small file that clones one bank of 200 programs a thousand times stands for 200,200 articulations
    QByteArray content = "//! id=big\nBank * * Big\n";
    for (int i = 0; i < 200; ++i)
        content += QByteArray::number(i % 128) + " Program " + QByteArray::number(i) + "\n";
    for (int i = 0; i < 1000; ++i)
        content += "//! clone=big\nBank * * Copy " + QByteArray::number(i) + "\n";
    QVERIFY(content.size() < 60000);
    const ReadOutcome read = read_reabank(content);
    QCOMPARE(read.refusal, QStringLiteral("more than 200000 articulations once clones are filled in"));
    QVERIFY(read.maps.empty());
    // text that is not UTF-8 is refused at its line
    QCOMPARE(read_reabank("Bank * * B\n1 Caf\xe9\n").refusal, QStringLiteral("line 2: not valid UTF-8 (byte 0xE9)"));
    QCOMPARE(read_reabank("Bank * * B\n\n\n1 \xed\xa0\x80\n").refusal,
             QStringLiteral("line 4: not valid UTF-8 (byte 0xED)"));
}

// The Bank line's numbers and every attribute come back from bank to bank, in the file's order.
void TestBankFormat::keeps_what_only_a_bank_holds()
{
    const QByteArray content = "//! g=\"Lib/Strings\" n=Violins m=\"Use the wheel\" chase=1,11 off=127 f=chase\n"
                               "//! u=unknown id=abc\nBank 12 34 Violins Long\n"
                               "//! c=long i=legato g=2 f=toggle o=note@3:24,90/cc:1,64 spacer=1 n=Leg transpose=-12\n"
                               "//! velocity=0.5 velrange=10-100 pitchrange=24-96 el=x\n1 Legato\n";
    const ReadOutcome read = read_reabank(content);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    const ArticulationMap& map = read.maps.front();
    QCOMPARE(map.extras, (FormatExtras{{"Bank MSB", "12"},
                                       {"Bank LSB", "34"},
                                       {"g", "Lib/Strings"},
                                       {"n", "Violins"},
                                       {"m", "Use the wheel"},
                                       {"chase", "1,11"},
                                       {"off", "127"},
                                       {"f", "chase"},
                                       {"u", "unknown"},
                                       {"id", "abc"}}));
    const MapArticulation& legato = map.articulations.front();
    QCOMPARE(legato.extras, (FormatExtras{{"spacer", "1"},
                                          {"n", "Leg"},
                                          {"transpose", "-12"},
                                          {"velocity", "0.5"},
                                          {"velrange", "10-100"},
                                          {"pitchrange", "24-96"},
                                          {"el", "x"}}));
    QCOMPARE(legato.symbol, QStringLiteral("legato"));
    WriteOptions options;
    options.file_name = QStringLiteral("Violins.reabank");
    const WriteOutcome written = write_reabank(map, options);
    QVERIFY2(written.ok(), qPrintable(written.refusal));
    QCOMPARE(written.losses, QStringList());
    QVERIFY2(written.bytes.contains("\nBank 12 34 Violins Long\n"), written.bytes.constData());
    const ReadOutcome again = read_reabank(written.bytes);
    QVERIFY2(again.ok(), qPrintable(again.refusal));
    QCOMPARE(again.maps.front().extras, map.extras);
    QCOMPARE(again.maps.front().articulations, map.articulations);
}

void TestBankFormat::names_what_another_format_drops()
{
    const ReadOutcome read = read_reabank("//! g=Lib n=V chase=1\nBank 1 2 V\n//! spacer=1 o=note:24\n1 A\n2 B\n");
    QVERIFY(read.ok());
    const WriteOutcome set = write_set(read.maps.front(), WriteOptions{});
    QVERIFY2(set.ok(), qPrintable(set.refusal));
    QCOMPARE(set.losses, (QStringList{"bank attributes dropped: Bank MSB, Bank LSB, g, n, chase",
                                      "row 1 \"A\": program attributes dropped: spacer"}));
}

// A bank needs a group on its bank and an icon on each program: taken from the map where it has them, else
// made from the names, which is said but loses nothing; a map that went through a bank and back holds
// nothing it did not hold.
void TestBankFormat::writes_what_the_host_requires()
{
    ArticulationMap map;
    map.name = QStringLiteral("Horns");
    map.vocabulary = QStringLiteral("plist");
    MapArticulation staccato;
    staccato.name = QStringLiteral("Staccato");
    staccato.number = 2;
    staccato.events = {make_event(EventKind::note_on, 24, 100)};
    MapArticulation blank;
    blank.name = QStringLiteral("  ");
    blank.number = 3;
    blank.events = {make_event(EventKind::note_on, 25, 0), make_event(EventKind::pitch_bend, 100, 64)};
    map.articulations = {staccato, blank};
    WriteOptions options;
    options.file_name = QStringLiteral("Horns.reabank");
    const WriteOutcome written = write_reabank(map, options);
    QVERIFY2(written.ok(), qPrintable(written.refusal));
    QCOMPARE(written.bytes, QByteArray("//! g=Horns\nBank * * Horns\n//! i=staccato o=note:24,100\n2 Staccato\n"
                                       "//! i=note-whole o=note:25,0/pitch:100\n3 Articulation 3\n"));
    QCOMPARE(written.losses,
             (QStringList{"row 2 \"  \": note with velocity 0, which the bank host sends as 127",
                          "row 2 \"  \": a blank name, which a bank cannot hold, is written as \"Articulation 3\""}));
    QCOMPARE(written.notes, (QStringList{"the bank's group, which a bank needs, is made from its name: g=\"Horns\"",
                                         "an icon, which a bank needs, is made from the name (2 articulations)"}));
    // read back, the made group and icons are what a bank writer makes: no loss when a set leaves them out
    map.articulations[1].name = QStringLiteral("Articulation 3");
    const ReadOutcome back = read_reabank(written.bytes);
    QVERIFY(back.ok());
    QCOMPARE(describe(back.maps.front()), describe(map));
    QCOMPARE(write_set(back.maps.front(), WriteOptions{}).losses, QStringList());
}

QTEST_GUILESS_MAIN(TestBankFormat)
#include "test_bank_format.moc"
