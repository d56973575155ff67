// Reading the binary form: every object kind, a table of damaged files made by a tiny builder, and shared
// containers that must neither loop nor expand without bound.
#include "plist/plist_reader.h"
#include "plist_test_support.h"

#include <QtTest>

#include <limits>

using namespace velmora;
using namespace plist_test;
using Fault = PlistReadResult::Fault;

// Holds the binary-reader tests; each test slot runs once per row of its _data table.
class TestPlistBinaryReader : public QObject {
    Q_OBJECT
private slots:
    void binary_reading_rules_data();
    void binary_reading_rules();
    void binary_damage_data();
    void binary_damage();
    void shared_containers_data();
    void shared_containers();
    void depth_limit_through_shared_objects_data();
    void depth_limit_through_shared_objects();
};

// Each string given to build_hex is one object's bytes in hex, indexed by its place in the list; a
// marker byte's high nibble is the kind and its low nibble a count or a size power, so "a2 01 02"
// is an array of objects 1 and 2.
void TestPlistBinaryReader::binary_reading_rules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistValue>("expected");

    const quint64 max = std::numeric_limits<quint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("booleans") << build_hex({"a2 01 02", "09", "08"})
                              << array({PlistValue::make_boolean(true), PlistValue::make_boolean(false)});
    // For integers the low nibble is a power of two: 0x10 reads one byte, 0x11 two, 0x12 four,
    // 0x13 eight, 0x14 sixteen.
    QTest::newRow("1-byte integer is unsigned") << build_hex({"10 ff"}) << integer(255);
    QTest::newRow("2-byte integer is unsigned") << build_hex({"11 ffff"}) << integer(65535);
    QTest::newRow("4-byte integer is unsigned") << build_hex({"12 ffffffff"}) << integer(4294967295);
    // Only the 8-byte form is signed, so all-ones is -1 here while the shorter forms read all-ones
    // as their largest unsigned value.
    QTest::newRow("8-byte integer is signed") << build_hex({"13 ffffffffffffffff"}) << integer(-1);
    QTest::newRow("8-byte integer 2^63-1")
        << build_hex({"13 7fffffffffffffff"}) << integer(std::numeric_limits<qint64>::max());
    QTest::newRow("8-byte integer -2^63") << build_hex({"13 8000000000000000"}) << integer(min);
    // 2^64-1 does not fit a qint64, so the expected value is built with make_integer's
    // two-argument form rather than integer().
    QTest::newRow("16-byte integer 2^64-1")
        << build_hex({"14 0000000000000000 ffffffffffffffff"}) << PlistValue::make_integer(false, max);
    QTest::newRow("16-byte integer -2^63") << build_hex({"14 ffffffffffffffff 8000000000000000"}) << integer(min);
    QTest::newRow("16-byte integer -1") << build_hex({"14 ffffffffffffffff ffffffffffffffff"}) << integer(-1);
    QTest::newRow("4-byte real") << build_hex({"22 3fc00000"}) << PlistValue::make_real(1.5);
    QTest::newRow("8-byte real") << build_hex({"23 c002000000000000"}) << PlistValue::make_real(-2.25);
    // 86400 seconds is one day past the start of 2001, the point these dates count from.
    QTest::newRow("date counts seconds from 2001")
        << build_hex({"33 40f5180000000000"}) << PlistValue::make_date(86400.0);
    QTest::newRow("data") << build_hex({"43 00ff10"}) << PlistValue::make_data(QByteArray("\x00\xff\x10", 3));
    // A low nibble of f means the count follows as an integer object: "10 10" is a one-byte
    // integer 16, so 16 data bytes follow.
    QTest::newRow("data with its count in a following integer")
        << build_hex({"4f 10 10 000102030405060708090a0b0c0d0e0f"})
        << PlistValue::make_data(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    QTest::newRow("ASCII text") << build_hex({"53 616263"}) << text(QStringLiteral("abc"));
    QTest::newRow("empty ASCII text") << build_hex({"50"}) << text(QString());
    // UTF-16 counts are in 16-bit big-endian units, so 3 units give two characters because d83c
    // dfbb form one surrogate pair.
    QTest::newRow("UTF-16 text with a surrogate pair")
        << build_hex({"63 00e9 d83c dfbb"}) << text(QStringLiteral("\u00e9") + QString::fromUcs4(U"\U0001F3BB"));
    // A UID's low nibble is its byte count minus one, so 0x80 reads one byte and 0x87 eight.
    QTest::newRow("1-byte reference") << build_hex({"80 07"}) << PlistValue::make_uid(7);
    QTest::newRow("8-byte reference") << build_hex({"87 0000010000000000"}) << PlistValue::make_uid(quint64(1) << 40);
    QTest::newRow("dictionary keeps file order")
        << build_hex({"d2 01 02 03 04", "51 7a", "51 61", "10 01", "10 02"})
        << dict({{QStringLiteral("z"), integer(1)}, {QStringLiteral("a"), integer(2)}});
    // Keys are objects 1, 2, 1 paired with values 3, 4, 5; "a" appears at the front with 3, the
    // value of its second pairing.
    QTest::newRow("repeated key keeps its first place and the last value")
        << build_hex({"d3 01 02 01 03 04 05", "51 61", "51 62", "10 01", "10 02", "10 03"})
        << dict({{QStringLiteral("a"), integer(3)}, {QStringLiteral("b"), integer(2)}});
    QTest::newRow("array with its count in a following integer")
        << build_hex({"af 10 10 01010101010101010101010101010101", "09"})
        << array({PlistValue::make_boolean(true), PlistValue::make_boolean(true), PlistValue::make_boolean(true),
                  PlistValue::make_boolean(true), PlistValue::make_boolean(true), PlistValue::make_boolean(true),
                  PlistValue::make_boolean(true), PlistValue::make_boolean(true), PlistValue::make_boolean(true),
                  PlistValue::make_boolean(true), PlistValue::make_boolean(true), PlistValue::make_boolean(true),
                  PlistValue::make_boolean(true), PlistValue::make_boolean(true), PlistValue::make_boolean(true),
                  PlistValue::make_boolean(true)});
    // Referring to one object from two places is allowed when it forms no cycle, and each place
    // gets an equal value.
    QTest::newRow("one text referenced twice")
        << build_hex({"a2 01 01", "51 61"}) << array({text(QStringLiteral("a")), text(QStringLiteral("a"))});
    // The second argument names the top object, here index 1, so object 0 is reached only through
    // the array.
    QTest::newRow("top object other than the first")
        << build_hex({"51 61", "a1 00"}, 1) << array({text(QStringLiteral("a"))});
    // build_binary's two size arguments give 2-byte offsets and references, hence each reference
    // written as "0001".
    QTest::newRow("2-byte offsets and references")
        << build_binary({QByteArray::fromHex("a2 0001 0001"), QByteArray::fromHex("10 05")}, 2, 2)
        << array({integer(5), integer(5)});
}

void TestPlistBinaryReader::binary_reading_rules()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    const PlistReadResult result = read_plist(content);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    // The whole value tree is compared, so kind, order and every nested value must match.
    QCOMPARE(*result.value, expected);
}

// The 32-byte trailer keeps the offset size at -26, the reference size at -25, the object count at
// -24, the top object at -16 and the offset table's start at -8, each patched below relative to
// the end.
void TestPlistBinaryReader::binary_damage_data()
{
    QTest::addColumn<QByteArray>("content");

    // objects: [ "a", true ]; offsets at 14, trailer at 17, 49 bytes in all
    const QByteArray valid = build_hex({"a2 01 02", "51 61", "09"});
    // The unpatched file must read, so each row below fails only because of its own change.
    QVERIFY(read_plist(valid).ok());
    QTest::newRow("header only") << QByteArray("bplist00");
    QTest::newRow("cut inside the trailer") << valid.chopped(1);
    QTest::newRow("cut inside the object table") << valid.left(12);
    QTest::newRow("wrong header on request to read binary") << patched(valid, 0, "bplist01");
    QTest::newRow("offset size 0") << patched(valid, -26, QByteArray(1, '\0'));
    // Offsets may take 1 to 8 bytes; both 0 and 9 fall outside that.
    QTest::newRow("offset size 9") << patched(valid, -26, QByteArray(1, '\x09'));
    QTest::newRow("reference size 0") << patched(valid, -25, QByteArray(1, '\0'));
    QTest::newRow("no objects") << patched(valid, -24, big_endian(0, 8));
    QTest::newRow("trailer claiming 2^60 objects") << patched(valid, -24, big_endian(quint64(1) << 60, 8));
    QTest::newRow("trailer claiming 2^64-1 objects") << patched(valid, -24, big_endian(~quint64(0), 8));
    // With 3 objects the valid top indices are 0 to 2, so 3 is one past the end.
    QTest::newRow("top object out of range") << patched(valid, -16, big_endian(3, 8));
    QTest::newRow("top object 2^63") << patched(valid, -16, big_endian(quint64(1) << 63, 8));
    // At 4 the table would sit inside the 8-byte header; at 15 its three bytes would run to 18,
    // past the trailer's start at 17.
    QTest::newRow("offset table inside the header") << patched(valid, -8, big_endian(4, 8));
    QTest::newRow("offset table running into the trailer") << patched(valid, -8, big_endian(15, 8));
    QTest::newRow("offset table beyond the data") << patched(valid, -8, big_endian(1000, 8));
    QTest::newRow("offset table at 2^64-1") << patched(valid, -8, big_endian(~quint64(0), 8));
    // The table holds offsets 8, 11 and 13; changing the first to 2 points into the header, the
    // second to 14 points at the table itself, and the third to 240 lies past the 49-byte file.
    QTest::newRow("object offset inside the header") << patched(valid, 14, QByteArray(1, '\x02'));
    QTest::newRow("object offset at the offset table") << patched(valid, 15, QByteArray(1, '\x0e'));
    QTest::newRow("object offset beyond the data") << patched(valid, 16, QByteArray(1, '\xf0'));
    // The array refers to object 5 when only objects 0 and 1 exist.
    QTest::newRow("reference to a missing object") << build_hex({"a1 05", "09"});
    // A container reached again while still being read forms a cycle, whether directly, through a
    // dictionary value or through another array.
    QTest::newRow("array holding itself") << build_hex({"a1 00"});
    QTest::newRow("dictionary whose value is itself") << build_hex({"d1 01 00", "51 6b"});
    QTest::newRow("two arrays holding each other") << build_hex({"a1 01", "a1 00"});
    QTest::newRow("dictionary key that is an integer") << build_hex({"d1 01 02", "10 01", "09"});
    QTest::newRow("dictionary key that is an array") << build_hex({"d1 01 02", "a0", "09"});
    // A dictionary of two pairs needs four references, but only two bytes follow its marker.
    QTest::newRow("dictionary without room for its values") << build_hex({"d2 01 02"});
    QTest::newRow("array count larger than the data") << build_hex({"af 12 7fffffff"});
    QTest::newRow("text longer than the data") << build_hex({"55 61"});
    // A count must be checked against the bytes left before anything is allocated, and 2^62 cannot
    // fit.
    QTest::newRow("text length 2^62") << build_hex({"5f 13 4000000000000000 61"});
    // Counts read as 8-byte integers are signed, so all-ones is -1 and must be refused.
    QTest::newRow("negative 8-byte count") << build_hex({"4f 13 ffffffffffffffff"});
    // The byte length of UTF-16 text is twice its count, and doubling 2^63-1 overflows a signed
    // 64-bit value.
    QTest::newRow("UTF-16 count that overflows when doubled") << build_hex({"6f 13 7fffffffffffffff"});
    QTest::newRow("count given by a real") << build_hex({"5f 22 00000000"});
    QTest::newRow("count given by a 16-byte integer") << build_hex({"5f 14 00000000000000000000000000000001 61"});
    // Markers for null, fill, UTF-8 text and sets are refused, as are real, date, integer and UID
    // sizes the format does not allow.
    QTest::newRow("null") << build_hex({"00"});
    QTest::newRow("fill byte") << build_hex({"0f"});
    QTest::newRow("UTF-8 text marker") << build_hex({"71 61"});
    QTest::newRow("set") << build_hex({"c1 01", "09"});
    QTest::newRow("2-byte real") << build_hex({"21 0000"});
    QTest::newRow("date of 4 bytes") << build_hex({"32 00000000"});
    QTest::newRow("32-byte integer") << build_hex(
        {"15 0000000000000000000000000000000000000000000000000000000000000001"});
    // Text is checked too: ASCII text may not hold bytes above 0x7f, and every UTF-16 surrogate
    // must sit in a high-then-low pair.
    QTest::newRow("ASCII text with a byte above 0x7f") << build_hex({"52 c3a9"});
    QTest::newRow("UTF-16 lone high surrogate") << build_hex({"61 d83c"});
    QTest::newRow("UTF-16 lone low surrogate") << build_hex({"61 dc00"});
    QTest::newRow("UTF-16 high surrogate before a letter") << build_hex({"62 d83c 0061"});
    QTest::newRow("9-byte reference") << build_hex({"88 000000000000000001"});
}

void TestPlistBinaryReader::binary_damage()
{
    QFETCH(QByteArray, content);
    // Forcing the binary form means the "bplist01" header is refused rather than tried as another
    // form; every damage must give the same fault, the same reason and no value.
    const PlistReadResult result = read_plist(content, PlistForm::binary);
    QCOMPARE(result.fault, Fault::invalid);
    QCOMPARE(result.reason, QStringLiteral("Invalid file"));
    QVERIFY(!result.value);
}

void TestPlistBinaryReader::shared_containers_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("read");

    // One level is an array holding the next object twice, the innermost being true.
    QTest::newRow("5 levels of an array held twice is read") << 5 << true;
    // each level doubles the document: L levels unfold into 2^(L+1)-1 values, and the bound is 2^24
    QTest::newRow("23 levels, 2^24-1 values, is read") << 23 << true;
    QTest::newRow("24 levels, 2^25-1 values, is refused") << 24 << false;
    // 2^60 values and more must be refused at once, not built
    QTest::newRow("60 levels of an array held twice is refused") << 60 << false;
    QTest::newRow("61 levels, more than 2^61 values, is refused") << 61 << false;
}

// Builds levels arrays where object i refers twice to object i + 1, ending with true; two levels
// give [[true,true],[true,true]], 7 values, matching 2^(L+1)-1.
void TestPlistBinaryReader::shared_containers()
{
    QFETCH(int, levels);
    QFETCH(bool, read);
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects << QByteArray("\xA2", 1) + static_cast<char>(i + 1) + static_cast<char>(i + 1);
    objects << QByteArray("\x09", 1);
    const PlistReadResult result = read_plist(build_binary(objects));
    QCOMPARE(result.ok(), read);
    // The expected tree is only built up to 20 levels, since at 23 it would itself hold over
    // sixteen million values.
    if (!read || levels > 20)
        return;
    PlistValue expected = PlistValue::make_boolean(true);
    for (int i = 0; i < levels; ++i)
        expected = array({expected, expected});
    QCOMPARE(*result.value, expected);
}

void TestPlistBinaryReader::depth_limit_through_shared_objects_data()
{
    QTest::addColumn<int>("wrappers");
    QTest::addColumn<bool>("read");
    QTest::newRow("chain of 511 arrays held twice at one depth is read") << 0 << true;
    QTest::newRow("the same chain held again one level deeper is refused") << 1 << false;
}

// A chain of arrays read once at a shallow depth and referred to again from deeper must still meet the depth
// limit there: its unshared equivalent nests deeper than PLIST_MAX_DEPTH.
void TestPlistBinaryReader::depth_limit_through_shared_objects()
{
    QFETCH(int, wrappers);
    QFETCH(bool, read);
    // The chain's length is tied to PLIST_MAX_DEPTH, so the two rows keep meaning the same if the
    // limit changes.
    const int chain = PLIST_MAX_DEPTH - 1;
    // References take 2 bytes because the object indices run past 255.
    const auto ref = [](int index) { return big_endian(static_cast<quint64>(index), 2); };
    const int deeper = chain + 1;
    // 0: the top array; 1..chain: the chain, each holding the next; then the wrappers around object 1
    QList<QByteArray> objects{QByteArray("\xA2", 1) + ref(1) + ref(wrappers > 0 ? deeper : 1)};
    for (int i = 1; i < chain; ++i)
        objects << QByteArray("\xA1", 1) + ref(i + 1);
    // The innermost link of the chain is an empty array.
    objects << QByteArray("\xA0", 1);
    for (int i = 0; i < wrappers; ++i)
        objects << QByteArray("\xA1", 1) + ref(i + 1 < wrappers ? deeper + i + 1 : 1);
    const PlistReadResult result = read_plist(build_binary(objects, 2, 2));
    QCOMPARE(result.ok(), read);
}

QTEST_GUILESS_MAIN(TestPlistBinaryReader)
#include "test_plist_binary_reader.moc"
