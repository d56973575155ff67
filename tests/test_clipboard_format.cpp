// The internal clipboard text: its exact form when written, and how it reads back, malformed data included.
#include "editing/clipboard_format.h"

#include <QtTest>

#include <limits>

using velmora::ClipboardCell;
using velmora::ClipboardRows;
using velmora::CopiedCell;

// Each private slot is one test; a slot whose name ends in _data fills the table of rows that
// QtTest feeds to the slot of the same name without it, which then runs once for each newRow.
class TestClipboardFormat : public QObject {
    Q_OBJECT
private slots:
    void kind_tags();
    void encodes_the_exact_line_data();
    void encodes_the_exact_line();
    void reads_back_what_it_writes();
    void member_order_and_spacing_do_not_matter();
    void malformed_data_is_absent_data();
    void malformed_data_is_absent();
    void unusable_objects_are_skipped_data();
    void unusable_objects_are_skipped();
    void big_integers_read_back_exactly_data();
    void big_integers_read_back_exactly();
    void integers_are_read_as_written_data();
    void integers_are_read_as_written();
};

// Every integer kind, signed or unsigned and 32- or 64-bit, maps to "int". A null QString still
// has a string kind, so it maps to "str". Only an invalid QVariant maps to "NoneType".
void TestClipboardFormat::kind_tags()
{
    QCOMPARE(velmora::value_kind_tag(QVariant(QStringLiteral("x"))), QStringLiteral("str"));
    QCOMPARE(velmora::value_kind_tag(QVariant(QString())), QStringLiteral("str"));
    QCOMPARE(velmora::value_kind_tag(QVariant(5)), QStringLiteral("int"));
    QCOMPARE(velmora::value_kind_tag(QVariant(qint64(5))), QStringLiteral("int"));
    QCOMPARE(velmora::value_kind_tag(QVariant(5u)), QStringLiteral("int"));
    QCOMPARE(velmora::value_kind_tag(QVariant(quint64(5))), QStringLiteral("int"));
    QCOMPARE(velmora::value_kind_tag(QVariant()), QStringLiteral("NoneType"));
}

using CopiedRows = QList<QList<CopiedCell>>;
// QTest::addColumn and QFETCH need the nested list type registered as a meta-type. The alias is
// needed because the comma in the template arguments would otherwise split the macro argument in
// two.
Q_DECLARE_METATYPE(CopiedRows)

void TestClipboardFormat::encodes_the_exact_line_data()
{
    QTest::addColumn<CopiedRows>("rows");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes fix the member order (value, type, column) and a comma and space between
    // members and between objects, with no space inside brackets. A null QString is written as ""
    // and not as null.
    QTest::newRow("three text cells of a default row")
        << CopiedRows{{{QStringLiteral("Note On"), 3}, {QStringLiteral("C#-2"), 4}, {QString(), 5}}}
        << QByteArray(R"([[{"value": "Note On", "type": "str", "column": 3}, )"
                      R"({"value": "C#-2", "type": "str", "column": 4}, )"
                      R"({"value": "", "type": "str", "column": 5}]])");
    // An invalid QVariant is written as the JSON null with the tag NoneType. The qint64 -12 shows
    // that a negative 64-bit value is written in plain decimal.
    QTest::newRow("integer, negative integer and no value")
        << CopiedRows{{{QVariant(7), 4}, {QVariant(qint64(-12)), 5}, {QVariant(), 6}}}
        << QByteArray(R"([[{"value": 7, "type": "int", "column": 4}, {"value": -12, "type": "int", "column": 5}, )"
                      R"({"value": null, "type": "NoneType", "column": 6}]])");
    // Empty rows are written as [] rather than dropped, so every row keeps its index through a
    // round trip.
    QTest::newRow("empty row arrays keep their place")
        << CopiedRows{{}, {{QStringLiteral("a"), 1}}, {}}
        << QByteArray(R"([[], [{"value": "a", "type": "str", "column": 1}], []])");
    // No rows gives the two bytes [] and never empty data.
    QTest::newRow("nothing copied") << CopiedRows{} << QByteArray("[]");
    QTest::newRow("escapes keep the text ASCII")
        << CopiedRows{{{QString::fromUtf8("\"a\\b\"\n\t\xc3\xa9\xf0\x9f\x8e\xbb"), 1}}}
        << QByteArray(R"([[{"value": "\"a\\b\"\n\t\u00e9\ud83c\udfbb", "type": "str", "column": 1}]])");
}

void TestClipboardFormat::encodes_the_exact_line()
{
    QFETCH(CopiedRows, rows);
    QFETCH(QByteArray, expected);
    // The comparison is byte for byte, so any change of spacing or member order fails here even
    // when the JSON means the same thing.
    QCOMPARE(velmora::encode_clipboard(rows), expected);
}

void TestClipboardFormat::reads_back_what_it_writes()
{
    // The three rows hold a non-ASCII text with quotes next to an int, then an empty row, then a
    // cell with no value next to a quint64.
    const CopiedRows rows = {{{QString::fromUtf8("Legato \xe2\x99\xaa \"x\""), 1}, {QVariant(64), 4}},
                             {},
                             {{QVariant(), 12}, {QVariant(quint64(9)), 13}}};
    // The decoded form is not the written one. Each cell carries its value as text, its type tag
    // and its column, so the integer 64 comes back as the text "64".
    const std::optional<ClipboardRows> decoded = velmora::decode_clipboard(velmora::encode_clipboard(rows));
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), 3);
    QCOMPARE(decoded->at(0).size(), 2);
    QCOMPARE(decoded->at(0).at(0).text, QString::fromUtf8("Legato \xe2\x99\xaa \"x\""));
    QCOMPARE(decoded->at(0).at(0).type, QStringLiteral("str"));
    QCOMPARE(decoded->at(0).at(0).column, 1);
    QCOMPARE(decoded->at(0).at(1).text, QStringLiteral("64"));
    QCOMPARE(decoded->at(0).at(1).type, QStringLiteral("int"));
    // The empty middle row survives decoding, so the third row is still at index 2.
    QVERIFY(decoded->at(1).isEmpty());
    // A null value reads back as an empty text tagged NoneType, and not as a missing cell.
    QCOMPARE(decoded->at(2).at(0).text, QString());
    QCOMPARE(decoded->at(2).at(0).type, QStringLiteral("NoneType"));
    // The quint64 is tagged "int", as kind_tags shows, and reads back as its digits.
    QCOMPARE(decoded->at(2).at(1).text, QStringLiteral("9"));
    QCOMPARE(decoded->at(2).at(1).column, 13);
}

void TestClipboardFormat::member_order_and_spacing_do_not_matter()
{
    // Members in reverse order, no space after the colons and spaces around the brackets all
    // decode, because members are found by key and not by position.
    const std::optional<ClipboardRows> decoded =
        velmora::decode_clipboard(R"( [ [ {"column":7,"type":"str","value":"Note Off"} ] ] )");
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), 1);
    QCOMPARE(decoded->at(0).size(), 1);
    QCOMPARE(decoded->at(0).at(0).text, QStringLiteral("Note Off"));
    QCOMPARE(decoded->at(0).at(0).column, 7);
}

void TestClipboardFormat::malformed_data_is_absent_data()
{
    // Every row here must make decode_clipboard return an empty optional, never a partial list of
    // rows.
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty data") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("Note On\tC3");
    // The closing brackets are missing, so even the one complete cell is not returned.
    QTest::newRow("truncated JSON") << QByteArray(R"([[{"value": "a", "type": "str", "column": 1})");
    // A wrong shape at any level rejects the whole data: the top level is not an array, or a row
    // is not an array, or a cell is not an object. Problems inside a single cell object only drop
    // that cell, as unusable_objects_are_skipped shows.
    QTest::newRow("top level is an object") << QByteArray(R"({"value": "a", "type": "str", "column": 1})");
    QTest::newRow("row is an object") << QByteArray(R"([{"value": "a", "type": "str", "column": 1}])");
    QTest::newRow("row is a number") << QByteArray("[[], 3]");
    QTest::newRow("cell is a string") << QByteArray(R"([["a"]])");
    QTest::newRow("cell is an array") << QByteArray(R"([[[1, 2]]])");
    // a member stated twice over an array or an object (which the JSON parser would leak)
    QTest::newRow("value stated twice, an array first")
        << QByteArray(R"([[{"value": [1], "value": "a", "type": "str", "column": 1}]])");
    // The duplicate sits two objects deep inside a member that the cell does not use, so the check
    // reaches nested objects as well as the cell's own members.
    QTest::newRow("member stated twice in a nested object")
        << QByteArray(R"([[{"value": "a", "type": "str", "column": 1, "x": {"k": {"n": 1}, "k": 2}}]])");
    // A string holding a byte that is not valid UTF-8 rejects the whole data.
    QTest::newRow("invalid UTF-8 in a string")
        << QByteArray("[[{\"value\": \"\xff\", \"type\": \"str\", \"column\": 1}]]");
    // what the toolkit's own item views put under the same type: a binary stream, not JSON
    QTest::newRow("toolkit item data stream")
        << QByteArray::fromHex("00000000000000030000000100000000000a0000000e0043");
}

void TestClipboardFormat::malformed_data_is_absent()
{
    QFETCH(QByteArray, data);
    // An empty optional converts to false, so this checks that no result came back at all.
    QVERIFY(!velmora::decode_clipboard(data));
}

void TestClipboardFormat::unusable_objects_are_skipped_data()
{
    QTest::addColumn<QByteArray>("object");

    // Each object is unusable as a cell. The test slot places it next to a good cell to show that
    // it is skipped while the data as a whole is still accepted.
    QTest::newRow("no value") << QByteArray(R"({"type": "str", "column": 1})");
    QTest::newRow("no type") << QByteArray(R"({"value": "b", "column": 1})");
    QTest::newRow("no column") << QByteArray(R"({"value": "b", "type": "str"})");
    QTest::newRow("empty object") << QByteArray("{}");
    // The number 1.5 is not whole, so the cell is skipped even though its tag says "int".
    QTest::newRow("fractional value") << QByteArray(R"({"value": 1.5, "type": "int", "column": 1})");
    // Booleans and arrays are neither text, a whole number nor null, so such a value is not
    // accepted whatever the tag says.
    QTest::newRow("boolean value") << QByteArray(R"({"value": true, "type": "str", "column": 1})");
    QTest::newRow("array value") << QByteArray(R"({"value": [], "type": "str", "column": 1})");
    QTest::newRow("type is not a string") << QByteArray(R"({"value": "b", "type": 3, "column": 1})");
    QTest::newRow("column is a string") << QByteArray(R"({"value": "b", "type": "str", "column": "1"})");
    // A column must be a whole JSON number. A string "1" or the number 1.5 makes the cell
    // unusable.
    QTest::newRow("fractional column") << QByteArray(R"({"value": "b", "type": "str", "column": 1.5})");
    // The number 4294967296 is 2^32, outside the range of an int, so the column cannot be held and
    // the cell is skipped.
    QTest::newRow("column beyond an int") << QByteArray(R"({"value": "b", "type": "str", "column": 4294967296})");
}

void TestClipboardFormat::unusable_objects_are_skipped()
{
    QFETCH(QByteArray, object);
    // The object under test appears twice, first before a good cell in row 0 and then alone in row
    // 1. Traced through: row 0 keeps only "kept", and row 1 becomes an empty row but still counts,
    // so there are 2 rows.
    const QByteArray data = "[[" + object + R"(, {"value": "kept", "type": "str", "column": 2}], [)" + object + "]]";
    const std::optional<ClipboardRows> decoded = velmora::decode_clipboard(data);
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), 2);
    QCOMPARE(decoded->at(0).size(), 1);
    QCOMPARE(decoded->at(0).at(0).text, QStringLiteral("kept"));
    // The row that lost its only cell stays in place as an empty row and is not removed.
    QVERIFY(decoded->at(1).isEmpty());
}

void TestClipboardFormat::big_integers_read_back_exactly_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("digits");
    // 2^53 is the last point where a double holds every integer. 2^53+1 has no double of its own,
    // so a read through a double would give back the digits of 2^53.
    QTest::newRow("2^53") << QVariant(qint64(1) << 53) << "9007199254740992";
    QTest::newRow("2^53+1") << QVariant((qint64(1) << 53) + 1) << "9007199254740993";
    QTest::newRow("2^63-1") << QVariant(std::numeric_limits<qint64>::max()) << "9223372036854775807";
    // 2^63 and 2^64-1 are beyond qint64 and are held as quint64, while -2^63 is the qint64
    // minimum. Together they cover both ends of both 64-bit kinds.
    QTest::newRow("2^63") << QVariant(quint64(1) << 63) << "9223372036854775808";
    QTest::newRow("2^64-1") << QVariant(std::numeric_limits<quint64>::max()) << "18446744073709551615";
    QTest::newRow("-2^63") << QVariant(std::numeric_limits<qint64>::min()) << "-9223372036854775808";
}

// Every integer a cell can hold is written in plain decimal and reads back as the same digits, tagged "int".
void TestClipboardFormat::big_integers_read_back_exactly()
{
    QFETCH(QVariant, value);
    QFETCH(QString, digits);
    // The int cell at column 4 is followed by a text cell at column 5, so a number that is misread
    // or dropped also changes the size of the row.
    const QByteArray encoded = velmora::encode_clipboard({{{value, 4}, {QStringLiteral("after"), 5}}});
    // The digits appear bare, with no quotes, exponent or decimal point, at the value position of
    // the fixed member order.
    QCOMPARE(encoded, R"([[{"value": )" + digits.toLatin1() +
                          R"(, "type": "int", "column": 4}, {"value": "after", "type": "str", "column": 5}]])");
    const std::optional<ClipboardRows> decoded = velmora::decode_clipboard(encoded);
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), 1);
    // regression: numbers beyond 64-bit signed came back from the JSON reader as doubles and were dropped
    QCOMPARE(decoded->at(0).size(), 2);
    // The text must equal the written digits exactly, which a conversion through a double would
    // break for 2^53+1 and above.
    QCOMPARE(decoded->at(0).at(0).text, digits);
    QCOMPARE(decoded->at(0).at(0).type, QStringLiteral("int"));
    QCOMPARE(decoded->at(0).at(1).text, QStringLiteral("after"));
}

void TestClipboardFormat::integers_are_read_as_written_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("text");

    // Thirty digits are more than any 64-bit integer can hold, yet every digit is kept. The digits
    // therefore come from the raw text and not from a parsed number.
    QTest::newRow("thirty digits") << QByteArray(
                                          R"({"value": 123456789012345678901234567890, "type": "int", "column": 1})")
                                   << "123456789012345678901234567890";
    // This value is one below the qint64 minimum, so the negative side is also read beyond 64
    // bits.
    QTest::newRow("below -2^63") << QByteArray(R"({"value": -9223372036854775809, "type": "int", "column": 1})")
                                 << "-9223372036854775809";
    // Both orders are tested with the same pair of values, so the later member wins whichever of
    // the two values is larger.
    QTest::newRow("the last of two values wins")
        << QByteArray(R"({"value": 1, "type": "int", "column": 1, "value": 18446744073709551615})")
        << "18446744073709551615";
    QTest::newRow("the last of two values wins, a small one")
        << QByteArray(R"({"value": 18446744073709551615, "type": "int", "column": 1, "value": 1})") << "1";
    QTest::newRow("an escaped key") << QByteArray(R"({"\u0076alue": 18446744073709551615, "type": "int", "column": 1})")
                                    << "18446744073709551615";
    // A nested object has its own value key and a string that holds a closing brace. The cell's
    // own later value must still be the one read, so the scan cannot stop at the first brace or
    // match a nested key.
    QTest::newRow("a value nested in another member")
        << QByteArray(R"({"x": {"value": 5, "y": ["}"]}, "column": 1, "type": "int", "value": 18446744073709551615})")
        << "18446744073709551615";
    // Carriage return, line feed and tab around the colon and comma are skipped like spaces.
    QTest::newRow("spread over lines") << QByteArray("{\r\n\t\"value\"\n:\t18446744073709551615\n,\"type\":\"int\","
                                                     "\"column\":1}")
                                       << "18446744073709551615";
    // -0 reads as the text "0", without a sign.
    QTest::newRow("minus zero") << QByteArray(R"({"value": -0, "type": "int", "column": 1})") << "0";
    // 1e2 is whole, so it is accepted as an integer and written out as the text "100".
    QTest::newRow("a whole number with an exponent")
        << QByteArray(R"({"value": 1e2, "type": "int", "column": 1})") << "100";
    // The value is 2^64 written inside quotes, so it stays the text as given and is never read as
    // a number.
    QTest::newRow("digits in a string stay a text")
        << QByteArray(R"({"value": "18446744073709551616", "type": "str", "column": 1})") << "18446744073709551616";
}

// The digits of each "value" come from the text, each object keeping its own; the objects before it (one with
// a string full of brackets, quotes and escapes) and after it keep theirs.
void TestClipboardFormat::integers_are_read_as_written()
{
    QFETCH(QByteArray, object);
    QFETCH(QString, text);
    // The first cell's note string holds ], }, an escaped quote, [, { and an escaped backslash, so
    // any scan that loses track of strings or escapes goes wrong. The object under test sits at
    // column 1 between two big integers, and a last row with 2^63+1 follows an empty row.
    const QByteArray data =
        R"([[{"note": "]}\"[{\\", "value": 18446744073709551614, "type": "int", "column": 0}, )" + object +
        R"(, {"value": 18446744073709551613, "type": "int", "column": 2}], [], [{"value": 9223372036854775809, )"
        R"("type": "int", "column": 3}]])";
    const std::optional<ClipboardRows> decoded = velmora::decode_clipboard(data);
    QVERIFY(decoded);
    QCOMPARE(decoded->size(), 3);
    // The unknown note member is ignored, and its cell is kept with the other two.
    QCOMPARE(decoded->at(0).size(), 3);
    QCOMPARE(decoded->at(0).at(0).text, QStringLiteral("18446744073709551614"));
    QCOMPARE(decoded->at(0).at(1).text, text);
    // Every object in the data table states column 1, so this checks that the right cell was
    // matched with the digits.
    QCOMPARE(decoded->at(0).at(1).column, 1);
    QCOMPARE(decoded->at(0).at(2).text, QStringLiteral("18446744073709551613"));
    // The last cell's digits come after an empty row and a second array, so the reading position
    // stays right across rows.
    QCOMPARE(decoded->at(2).at(0).text, QStringLiteral("9223372036854775809"));
}

QTEST_GUILESS_MAIN(TestClipboardFormat)
#include "test_clipboard_format.moc"
