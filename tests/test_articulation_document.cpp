// The text forms a load shows, the checks it makes before touching the table, and pairing by "ID".
#include "files/articulation_document.h"

#include "plist_test_support.h"

#include <QtTest>

#include <limits>

using namespace velmora;

using plist_test::array;
using plist_test::dict;
using plist_test::text;

class TestArticulationDocument : public QObject {
    Q_OBJECT
private slots:
    void cell_texts_data();
    void cell_texts();
    void record_text_reads_like_a_dictionary();
    void channel_texts_data();
    void channel_texts();
    void saved_channels_data();
    void saved_channels();
    void saved_integers_data();
    void saved_integers();
    void document_faults_data();
    void document_faults();
    void pairing_by_id();
    void ids_pair_by_value_data();
    void ids_pair_by_value();
    void rows_to_document();
    void channel_rule_on_save_data();
    void channel_rule_on_save();
};

// Each row pairs a stored value with the text a cell shows for it. Whole reals keep ".0". Reals
// switch to exponent form at 1e16 and at 1.5e-5, but 0.0001 stays fixed. Integers beyond 64 bits
// show all their digits.
void TestArticulationDocument::cell_texts_data()
{
    QTest::addColumn<PlistValue>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text unchanged") << text(" a & b ") << " a & b ";
    QTest::newRow("negative integer") << plist_test::integer(-5) << "-5";
    // 2^64-1 cannot pass through a signed 64-bit value, so it is built from a quint64 magnitude.
    QTest::newRow("largest integer") << PlistValue::make_integer(false, std::numeric_limits<quint64>::max())
                                     << "18446744073709551615";
    QTest::newRow("smallest integer") << plist_test::integer(std::numeric_limits<qint64>::min())
                                      << "-9223372036854775808";
    QTest::newRow("true") << PlistValue::make_boolean(true) << "True";
    QTest::newRow("whole real keeps .0") << PlistValue::make_real(60.0) << "60.0";
    QTest::newRow("real with a fraction") << PlistValue::make_real(7.5) << "7.5";
    QTest::newRow("negative small real") << PlistValue::make_real(-0.25) << "-0.25";
    QTest::newRow("large real in exponent form") << PlistValue::make_real(1e16) << "1e+16";
    QTest::newRow("tiny real in exponent form") << PlistValue::make_real(1.5e-5) << "1.5e-05";
    QTest::newRow("0.0001 stays fixed") << PlistValue::make_real(0.0001) << "0.0001";
    // An array reads like a list: items are joined by ", " and texts are wrapped in single quotes.
    QTest::newRow("array") << array({plist_test::integer(1), text("x")}) << "[1, 'x']";
    QTest::newRow("nan") << PlistValue::make_real(std::numeric_limits<double>::quiet_NaN()) << "nan";
    QTest::newRow("-inf") << PlistValue::make_real(-std::numeric_limits<double>::infinity()) << "-inf";
    // big_integer holds a number wider than 64 bits as digits, and the cell shows those digits
    // unchanged.
    QTest::newRow("2^64") << plist_test::big_integer("18446744073709551616") << "18446744073709551616";
    // Inside a record, non-finite reals and wide integers show just as they do alone in a cell.
    QTest::newRow("in a record") << array({PlistValue::make_real(std::numeric_limits<double>::infinity()),
                                           plist_test::big_integer("-99999999999999999999")})
                                 << "[inf, -99999999999999999999]";
}

void TestArticulationDocument::cell_texts()
{
    // QFETCH names must match the addColumn names and types of the _data slot, or the test aborts
    // at run time.
    QFETCH(PlistValue, value);
    QFETCH(QString, shown);
    QCOMPARE(cell_text(value), shown);
}

// Keys come out in the order the dictionary was built (Name, Output, Empty), not sorted, and an
// empty dictionary shows as {}.
void TestArticulationDocument::record_text_reads_like_a_dictionary()
{
    const PlistValue output = dict({{"MB1", plist_test::integer(24)}, {"Status", text("Note On")}});
    const PlistValue articulation =
        dict({{"Name", text("it's \"x\"\n")}, {"Output", array({output})}, {"Empty", PlistValue::make_dict()}});
    // In a single-quoted text the apostrophe becomes \' and the newline \n, while double quotes
    // stay as they are.
    QCOMPARE(record_text(articulation),
             QStringLiteral("{'Name': 'it\\'s \"x\"\\n', 'Output': [{'MB1': 24, 'Status': 'Note On'}], 'Empty': {}}"));
    // A lone text that holds an apostrophe but no double quote is wrapped in double quotes and
    // needs no escape.
    QCOMPARE(record_text(text("it's")), QStringLiteral("\"it's\""));
}

// A stored channel shows one more than its value. The step carries and borrows across the 64-bit
// limits and through wide digits: 99999999999999999999 shows 100000000000000000000. Reals add 1
// too (1.5 shows 2.5), while nan and inf stay as they are.
void TestArticulationDocument::channel_texts_data()
{
    QTest::addColumn<PlistValue>("stored");
    QTest::addColumn<QString>("shown"); // "x": not a number
    QTest::newRow("0 shows 1") << plist_test::integer(0) << "1";
    QTest::newRow("15 shows 16") << plist_test::integer(15) << "16";
    QTest::newRow("-1 shows 0") << plist_test::integer(-1) << "0";
    QTest::newRow("2^64-1 shows 2^64") << PlistValue::make_integer(false, std::numeric_limits<quint64>::max())
                                       << "18446744073709551616";
    QTest::newRow("-2^63 shows -2^63+1") << plist_test::integer(std::numeric_limits<qint64>::min())
                                         << "-9223372036854775807";
    QTest::newRow("a real counts") << PlistValue::make_real(1.5) << "2.5";
    QTest::newRow("2^64 shows 2^64+1") << plist_test::big_integer("18446744073709551616") << "18446744073709551617";
    QTest::newRow("999...9 carries into a new digit")
        << plist_test::big_integer("99999999999999999999") << "100000000000000000000";
    QTest::newRow("-2^63-1 shows -2^63") << plist_test::big_integer("-9223372036854775809") << "-9223372036854775808";
    // -10^20 plus one is -99999999999999999999, so the borrow runs through every zero and the
    // number loses a digit.
    QTest::newRow("-10^20 borrows") << plist_test::big_integer("-100000000000000000000") << "-99999999999999999999";
    QTest::newRow("nan stays nan") << PlistValue::make_real(std::numeric_limits<double>::quiet_NaN()) << "nan";
    QTest::newRow("inf stays inf") << PlistValue::make_real(std::numeric_limits<double>::infinity()) << "inf";
    // A text holding "1" is still no number, so channel_text gives no value rather than reading
    // its digits.
    QTest::newRow("a text is no number") << text("1") << "x";
    QTest::newRow("an array is no number") << array({}) << "x";
}

void TestArticulationDocument::channel_texts()
{
    QFETCH(PlistValue, stored);
    QFETCH(QString, shown);
    // channel_text gives no value for anything that is not a number, and value_or turns that into
    // the "x" the rows expect.
    const std::optional<QString> result = channel_text(stored);
    QCOMPARE(result.value_or(QStringLiteral("x")), shown);
}

// The shown text is trimmed, may carry a sign, and is stored one lower, held at 0 from below. No
// upper bound is applied.
void TestArticulationDocument::saved_channels_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored"); // -1: the key is left out
    QTest::newRow("1 is stored 0") << "1" << 0;
    QTest::newRow("16 is stored 15") << "16" << 15;
    // " +5 " trims to +5, reads as 5 and is stored as 4.
    QTest::newRow("sign and spaces read") << " +5 " << 4;
    QTest::newRow("0 is held at 0") << "0" << 0;
    QTest::newRow("leading zeros are read") << "007" << 6;
    QTest::newRow("zeros alone are held at 0") << "00" << 0;
    QTest::newRow("a negative number is held at 0") << "-3" << 0;
    // Only the lower bound is held, so 17 is stored as 16 rather than being clipped.
    QTest::newRow("17 is not held at 15") << "17" << 16;
    QTest::newRow("a text that is no number leaves the key out") << "x" << -1;
}

// IDs lose their leading zeros whatever their count. Values from -2^63 to 2^64-1 fit, and past
// either end the save fails. Any character that is not an ASCII digit leaves the key out.
void TestArticulationDocument::saved_integers_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // empty: the key is left out; "!": the save fails
    QTest::newRow("plain digits") << "1001"
                                  << "1001";
    QTest::newRow("leading zeros") << "0042"
                                   << "42";
    QTest::newRow("19 digits") << "9999999999999999999"
                               << "9999999999999999999";
    QTest::newRow("19 digits with leading zeros") << "0000000000000000007"
                                                  << "7";
    QTest::newRow("20 digits, 2^64-1") << "18446744073709551615"
                                       << "18446744073709551615";
    QTest::newRow("2^64 does not fit") << "18446744073709551616"
                                       << "!";
    // This text is 23 characters long, but the zeros are stripped before the width is judged, so
    // it still fits.
    QTest::newRow("many leading zeros before 2^64-1") << "00018446744073709551615"
                                                      << "18446744073709551615";
    QTest::newRow("sign and spaces") << " -12 "
                                     << "-12";
    QTest::newRow("-2^63") << "-9223372036854775808"
                           << "-9223372036854775808";
    QTest::newRow("-2^63-1 does not fit") << "-9223372036854775809"
                                          << "!";
    QTest::newRow("a digit and a letter") << "12a"
                                          << "";
    // U+FF11, the full-width digit one, is not taken as a digit, so the key is left out.
    QTest::newRow("full-width digits are no number") << QStringLiteral("\uFF11") << "";
}

// An integer column stores the number the cell shows, whatever its width or zeros, within the file's range.
void TestArticulationDocument::saved_integers()
{
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    RowTexts row;
    row[columns::ART_NAME] = QStringLiteral("a");
    row[columns::ART_ID] = shown;
    QString reason;
    // document_from_rows builds the whole document from the rows, or gives no value and fills
    // reason.
    const std::optional<PlistValue> document = document_from_rows({row}, &reason);
    if (stored == QLatin1String("!")) {
        QVERIFY(!document);
        // The bound named in the reason follows the sign of the trimmed text: a leading minus
        // expects "too small", anything else "too large".
        const bool below = shown.trimmed().startsWith(QLatin1Char('-'));
        QVERIFY2(
            reason.contains(below ? QLatin1String("too small for the file") : QLatin1String("too large for the file")),
            qPrintable(reason));
        return;
    }
    QVERIFY(document);
    // The path into the document is root, then Articulations, then the first entry, then
    // ArticulationID. find gives nullptr for an absent key, which is how a left-out key shows.
    const PlistValue* id =
        document->find(QStringLiteral("Articulations"))->at(0).find(QStringLiteral("ArticulationID"));
    // With no key the empty QString meets the empty "stored" column, so both outcomes share one
    // comparison.
    QCOMPARE(id ? id->integer_text() : QString(), stored);
    if (id)
        QCOMPARE(*id, *PlistValue::make_integer(stored));
}

// Both channel columns store the shown number minus one, and the stored value loads back as the shown text.
void TestArticulationDocument::saved_channels()
{
    QFETCH(QString, shown);
    QFETCH(int, stored);
    RowTexts row;
    row[columns::ART_NAME] = QStringLiteral("a");
    // The articulation channel and the output channel are fed the same text, so one rule is
    // checked on both keys.
    row[columns::ART_CH] = shown;
    row[columns::OUT_MIDI_CH] = shown;
    QString reason;
    const std::optional<PlistValue> document = document_from_rows({row}, &reason);
    QVERIFY(document);
    const PlistValue& articulation = document->find(QStringLiteral("Articulations"))->at(0);
    const PlistValue* art_channel = articulation.find(QStringLiteral("MidiChannel"));
    const PlistValue* output = articulation.find(QStringLiteral("Output"));
    // Output is an array of dictionaries. The channel is read from its first entry, and only when
    // Output exists.
    const PlistValue* out_channel = output ? output->at(0).find(QStringLiteral("MidiChannel")) : nullptr;
    // A stored value of -1 marks the rows where neither channel key may be written.
    if (stored < 0) {
        QVERIFY(!art_channel);
        QVERIFY(!out_channel);
        return;
    }
    QVERIFY(art_channel && out_channel);
    QCOMPARE(art_channel->integer_text(), QString::number(stored));
    QCOMPARE(out_channel->integer_text(), QString::number(stored));
    // Loading adds the one back, so "0" and "-3" typed in a cell load back as "1", not as the text
    // typed.
    QCOMPARE(loaded_cell_text(columns::ART_CH, articulation), QString::number(stored + 1));
}

// check_document gives a fault text or no value. Wrong kinds for the root, Articulations,
// Switches, an articulation or a channel are refused, while an empty dictionary and an empty
// Output pass. For switches the rows expect a bad entry to count only when it comes before the
// first switch pairing with an articulation, or when none pairs.
void TestArticulationDocument::document_faults_data()
{
    QTest::addColumn<PlistValue>("root");
    QTest::addColumn<bool>("refused");
    // An articulation with ID 1, reused as the switch that pairs with it.
    const PlistValue art = dict({{"ID", plist_test::integer(1)}});
    QTest::newRow("root array") << array({}) << true;
    QTest::newRow("no keys at all") << PlistValue::make_dict() << false;
    QTest::newRow("Articulations is a text") << dict({{"Articulations", text("x")}}) << true;
    QTest::newRow("Switches is a number")
        << dict({{"Articulations", array({})}, {"Switches", plist_test::integer(1)}}) << true;
    QTest::newRow("articulation is a text") << dict({{"Articulations", array({art, text("x")})}}) << true;
    QTest::newRow("channel is a text") << dict({{"Articulations", array({dict({{"MidiChannel", text("1")}})})}})
                                       << true;
    QTest::newRow("output channel is a text")
        << dict({{"Articulations", array({dict({{"Output", array({dict({{"MidiChannel", text("1")}})})}})})}}) << true;
    QTest::newRow("switch is a text before the match")
        << dict({{"Articulations", array({art})}, {"Switches", array({text("x"), art})}}) << true;
    QTest::newRow("switch is a text after the match")
        << dict({{"Articulations", array({art})}, {"Switches", array({art, text("x")})}}) << false;
    // With no articulation of ID 1 nothing pairs, so the text entry is reached and refused.
    QTest::newRow("switch is a text and nothing matches")
        << dict({{"Articulations", array({dict({{"ID", plist_test::integer(2)}})})},
                 {"Switches", array({art, text("x")})}})
        << true;
    QTest::newRow("empty Output array is no fault")
        << dict({{"Articulations", array({dict({{"Output", array({})}})})}}) << false;
}

void TestArticulationDocument::document_faults()
{
    QFETCH(PlistValue, root);
    QFETCH(bool, refused);
    const std::optional<QString> fault = check_document(root);
    QCOMPARE(bool(fault), refused);
    // A refusal must carry words to show, never an empty message.
    if (fault)
        QVERIFY(!fault->isEmpty());
}

// SwitchIndex::find gives the position of the first switch whose ID pairs with the articulation's
// ID, or -1 when none does. The text "7" and the integer 7 do not pair. Of two equal IDs the first
// wins, and an articulation without an ID pairs with a switch that lacks one.
void TestArticulationDocument::pairing_by_id()
{
    const PlistValue switches = array({dict({{"ID", text("7")}}), dict({{"Mode", text("none")}}),
                                       dict({{"ID", plist_test::integer(7)}}), dict({{"ID", plist_test::integer(7)}})});
    const SwitchIndex index(switches);
    // Switches 2 and 3 both hold the integer 7, and the first, 2, is returned.
    QCOMPARE(index.find(dict({{"ID", plist_test::integer(7)}})), 2);
    QCOMPARE(index.find(dict({{"ID", text("7")}})), 0);
    // The dictionary without an ID at position 1 is the match for an articulation that has none.
    QCOMPARE(index.find(PlistValue::make_dict()), 1);
    QCOMPARE(index.find(dict({{"ID", plist_test::integer(8)}})), -1);

    // integers beyond 64 bits pair by their digits, not by an empty magnitude
    const PlistValue big = array({dict({{"ID", *PlistValue::make_integer(QStringLiteral("100000000000000000000"))}}),
                                  dict({{"ID", *PlistValue::make_integer(QStringLiteral("200000000000000000000"))}}),
                                  dict({{"ID", plist_test::integer(0)}})});
    const SwitchIndex big_index(big);
    QCOMPARE(big_index.find(dict({{"ID", *PlistValue::make_integer(QStringLiteral("200000000000000000000"))}})), 1);
    QCOMPARE(big_index.find(dict({{"ID", *PlistValue::make_integer(QStringLiteral("300000000000000000000"))}})), -1);
    // Zero pairs only with the zero, never with the wide values listed before it.
    QCOMPARE(big_index.find(dict({{"ID", plist_test::integer(0)}})), 2);
}

// Numeric IDs pair by value whatever their kind. For example, real 1002.0 pairs with integer 1002,
// -0.0 with 0, booleans with 0 and 1, and 1e20 with its digits. A text never pairs with a number,
// NaN never pairs, and infinity pairs with itself.
void TestArticulationDocument::ids_pair_by_value_data()
{
    QTest::addColumn<PlistValue>("switch_id");
    QTest::addColumn<PlistValue>("articulation_id");
    QTest::addColumn<bool>("paired");
    const auto real = [](double number) { return PlistValue::make_real(number); };
    const auto integer = [](qint64 number) { return plist_test::integer(number); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // regression: two real sets store IDs as reals, and their rows lost their switches
    QTest::newRow("real 1002.0 and integer 1002") << real(1002.0) << integer(1002) << true;
    QTest::newRow("integer 1002 and real 1002.0") << integer(1002) << real(1002.0) << true;
    QTest::newRow("-0.0 and 0") << real(-0.0) << integer(0) << true;
    QTest::newRow("-0.0 and 0.0") << real(-0.0) << real(0.0) << true;
    QTest::newRow("true and 1") << PlistValue::make_boolean(true) << integer(1) << true;
    QTest::newRow("false and 0.0") << PlistValue::make_boolean(false) << real(0.0) << true;
    QTest::newRow("1.5 and 1.5") << real(1.5) << real(1.5) << true;
    QTest::newRow("1.5 and 1") << real(1.5) << integer(1) << false;
    QTest::newRow("-3.0 and -3") << real(-3.0) << integer(-3) << true;
    QTest::newRow("2^63 as real and integer")
        << real(9223372036854775808.0) << PlistValue::make_integer(false, quint64(1) << 63) << true;
    QTest::newRow("1e20 and its digits") << real(1e20)
                                         << *PlistValue::make_integer(QStringLiteral("100000000000000000000")) << true;
    // 1e40 pairs with the exact integer the double holds, not with a 1 followed by forty zeros, so
    // the comparison uses the real's exact value.
    QTest::newRow("1e40 and the digits it holds")
        << real(1e40) << *PlistValue::make_integer(QStringLiteral("10000000000000000303786028427003666890752")) << true;
    QTest::newRow("-1e40 and 1e40") << real(-1e40) << real(1e40) << false;
    QTest::newRow("NaN and NaN") << real(nan) << real(nan) << false;
    QTest::newRow("text 1 and integer 1") << plist_test::text("1") << integer(1) << false;
    QTest::newRow("infinity and infinity")
        << real(std::numeric_limits<double>::infinity()) << real(std::numeric_limits<double>::infinity()) << true;
}

// IDs that are numbers pair by their value, whatever kind holds it; a NaN pairs with nothing.
void TestArticulationDocument::ids_pair_by_value()
{
    QFETCH(PlistValue, switch_id);
    QFETCH(PlistValue, articulation_id);
    QFETCH(bool, paired);
    // The text ID at position 0 comes before the switch under test, so a pairing must land at 1
    // and cannot come from the first entry.
    const SwitchIndex index(array({dict({{"ID", plist_test::text("other")}}), dict({{"ID", switch_id}})}));
    QCOMPARE(index.find(dict({{"ID", articulation_id}})), paired ? 1 : -1);
}

void TestArticulationDocument::rows_to_document()
{
    // The columns are used by number here. The expected text shows 0 as ArticulationID, 3 as the
    // output Status, 4 as the output MB1 (the name "G8" is stored as 127) and 14 as the switch ID.
    RowTexts row;
    row[0] = QStringLiteral("1");
    row[3] = QStringLiteral("Note On");
    row[4] = QStringLiteral("G8");
    row[14] = QStringLiteral("-9223372036854775808");
    QString reason;
    // The empty second row adds neither an articulation nor a switch. SwitchingEnabled 1 appears
    // although no cell sets it.
    const std::optional<PlistValue> document = document_from_rows({row, RowTexts()}, &reason);
    QVERIFY(document);
    QCOMPARE(record_text(*document), QStringLiteral("{'SwitchingEnabled': 1, 'Articulations': [{'ArticulationID': "
                                                    "1, 'Output': [{'Status': 'Note On', 'MB1': 127}]}], "
                                                    "'Switches': [{'ID': -9223372036854775808}]}"));
    // a number the file cannot hold is a fault, not a key left out
    row[0] = QStringLiteral("-9223372036854775809");
    // Refused: the document gives no value, and the reason quotes the text that did not fit.
    QVERIFY(!document_from_rows({row}, &reason));
    QVERIFY(reason.contains(QStringLiteral("-9223372036854775809")));
}

// The expected text in channel_rule_on_save shows column 2 as the articulation's MidiChannel and
// column 6 as the first output's MidiChannel. Only the stored number, shown minus one, must fit
// -2^63..2^64-1, so the shown 2^64 is still accepted.
void TestArticulationDocument::channel_rule_on_save_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // empty: the save fails
    QTest::newRow("1 stores 0") << 2 << "1"
                                << "0";
    QTest::newRow("17 stores 16") << 6 << "17"
                                  << "16";
    QTest::newRow("0 stores 0") << 2 << "0"
                                << "0";
    QTest::newRow("10 stores 9") << 6 << " +10 "
                                 << "9";
    // 2^63+1 minus one is 2^63, past the signed range but inside the unsigned one, so it is
    // stored.
    QTest::newRow("2^63+1 stores 2^63") << 2 << "9223372036854775809"
                                        << "9223372036854775808";
    // regression: the shown number was range-checked before the minus 1, so 2^64 failed the save
    QTest::newRow("2^64 stores 2^64-1") << 2 << "18446744073709551616"
                                        << "18446744073709551615";
    // 2^64+1 minus one is 2^64, which does not fit, so the save fails.
    QTest::newRow("2^64+1 fails") << 6 << "18446744073709551617"
                                  << "";
    QTest::newRow("10^30 fails") << 2 << "1000000000000000000000000000000"
                                 << "";
    // regression: a number below -2^63 failed the save instead of storing 0
    QTest::newRow("-2^63-1 stores 0") << 6 << "-9223372036854775809"
                                      << "0";
    // A number far below every bound is held at 0 before any range check, so it is stored rather
    // than refused.
    QTest::newRow("-10^30 stores 0") << 2 << "-1000000000000000000000000000000"
                                     << "0";
}

// Channels are stored as the larger of 0 and the shown number minus 1, and only the stored number must fit
// the file (-2^63..2^64-1).
void TestArticulationDocument::channel_rule_on_save()
{
    QFETCH(int, column);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    RowTexts row;
    // Column 1 holds the name, which the expected text shows as 'n'.
    row[1] = QStringLiteral("n");
    row[static_cast<size_t>(column)] = shown;
    QString reason;
    const std::optional<PlistValue> document = document_from_rows({row}, &reason);
    if (stored.isEmpty()) {
        QVERIFY(!document);
        // regression: the reason quoted the stored number, one less than the cell shows
        QCOMPARE(reason, QStringLiteral("The number %1 is too large for the file").arg(shown));
        return;
    }
    QVERIFY2(document, qPrintable(reason));
    // Column 2 puts the channel on the articulation itself, and column 6 inside its single Output
    // entry.
    const QString expected = column == 2 ? QStringLiteral("[{'Name': 'n', 'MidiChannel': %1}]")
                                         : QStringLiteral("[{'Name': 'n', 'Output': [{'MidiChannel': %1}]}]");
    QCOMPARE(record_text(*document->find(QStringLiteral("Articulations"))), expected.arg(stored));
}

// Runs the tests without a GUI application. The moc include is required because a Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestArticulationDocument)
#include "test_articulation_document.moc"
