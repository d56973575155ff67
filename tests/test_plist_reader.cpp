// Reading property lists: form detection, the XML reading rules and their three kinds of fault, an entity
// bomb, and the nesting limit of both forms up to hostile depths.
#include "plist/plist_reader.h"
#include "plist/plist_xml_reader.h"
#include "plist_test_support.h"

#include <QtTest>

#include <limits>

using namespace velmora;
using namespace plist_test;
using Fault = PlistReadResult::Fault;

namespace {

// A whole XML document as saved files have it, around the given inside of <plist>.
QByteArray xml_doc(const QByteArray& body)
{
    // The document type names only a public identifier and has no internal subset, so no entity is
    // declared. The body gets its own line and a line feed follows it, so xml_doc("<true/>") ends
    // with "<true/>\n</plist>\n". The truncation row in xml_faults_data counts on that ending.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Turns each QChar, which is one UTF-16 code unit, into two bytes after a byte-order mark, so a
// character above U+FFFF would come out as its surrogate pair. The callers pass only ASCII text.
QByteArray utf16_with_bom(const QString& content, bool little_endian)
{
    // FF FE marks little-endian order and FE FF marks big-endian order.
    QByteArray bytes = little_endian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : content) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        // For '<' (0x3C) this appends 3C 00 in little-endian order and 00 3C in big-endian order.
        bytes.append(little_endian ? low : high).append(little_endian ? high : low);
    }
    return bytes;
}

// A chain of arrays, each holding the next, `levels` deep (4-byte offsets and references).
QByteArray binary_nested(int levels)
{
    // Object i holds one 4-byte reference to object i + 1, and the last object is an empty array.
    // So levels = 3 gives two one-element arrays and one empty array, three arrays in all, and
    // levels = 1 gives only the empty array.
    QList<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects << QByteArray("\xA1", 1) + big_endian(static_cast<quint64>(i + 1), 4);
    objects << QByteArray("\xA0", 1);
    // Four-byte references are needed because the 100,000-level rows refer to object numbers above
    // 65,535, which two bytes cannot hold.
    return build_binary(objects, 4, 4);
}

QByteArray xml_nested(int levels)
{
    // For levels = 2 the body is "<array><array></array></array>". The innermost array is empty
    // and still counts as a level in the walk in nesting_limit.
    return xml_doc(QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels));
}

} // namespace

// Each slot ending in _data fills a table of rows, and QtTest runs the slot of the same name
// without the suffix once for each row.
class TestPlistReader : public QObject {
    Q_OBJECT
private slots:
    void form_detection_data();
    void form_detection();
    void xml_reading_rules_data();
    void xml_reading_rules();
    void xml_faults_data();
    void xml_faults();
    void integers_of_any_size_data();
    void integers_of_any_size();
    void entity_expansion_bomb_is_refused();
    void nesting_limit_data();
    void nesting_limit();
};

// Every row that should read decodes to the text "x", since form_detection compares each success
// against that one value. The form column says whether the kind of content is detected or forced
// to binary.
void TestPlistReader::form_detection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistForm>("form");
    QTest::addColumn<bool>("read");

    const QByteArray doc = xml_doc("<string>x</string>");
    const QString no_declaration = QStringLiteral("<plist version=\"1.0\"><string>x</string></plist>");
    // The declaration names UTF-16 so that it matches the UTF-16 bytes utf16_with_bom makes of it,
    // while no_declaration has no declaration at all.
    const QString utf16_doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + no_declaration;
    QTest::newRow("XML with declaration") << doc << PlistForm::detect << true;
    QTest::newRow("XML starting at <plist") << no_declaration.toUtf8() << PlistForm::detect << true;
    QTest::newRow("UTF-8 byte-order mark before the declaration") << "\xEF\xBB\xBF" + doc << PlistForm::detect << true;
    QTest::newRow("UTF-16 LE with byte-order mark") << utf16_with_bom(utf16_doc, true) << PlistForm::detect << true;
    QTest::newRow("UTF-16 BE with byte-order mark") << utf16_with_bom(utf16_doc, false) << PlistForm::detect << true;
    QTest::newRow("UTF-16 LE starting at <plist") << utf16_with_bom(no_declaration, true) << PlistForm::detect << true;
    // As these rows show, after an optional byte-order mark the content must begin with the
    // declaration or with <plist itself. A line feed or a space first makes it a refusal.
    QTest::newRow("blank line before the declaration is refused") << "\n" + doc << PlistForm::detect << false;
    QTest::newRow("space before <plist is refused") << " " + no_declaration.toUtf8() << PlistForm::detect << false;
    QTest::newRow("UTF-8 mark then a blank line is refused") << "\xEF\xBB\xBF\n" + doc << PlistForm::detect << false;
    // mid(2) drops the two mark bytes, leaving bare little-endian UTF-16 text.
    QTest::newRow("UTF-16 without byte-order mark is refused")
        << utf16_with_bom(utf16_doc, true).mid(2) << PlistForm::detect << false;
    // The FF FE mark claims little-endian order, but the bytes after it are in big-endian order.
    QTest::newRow("UTF-16 mark with the prefix in the other order is refused")
        << "\xFF\xFE" + utf16_with_bom(utf16_doc, false).mid(2) << PlistForm::detect << false;
    // mid(5) drops the five characters "<?xml", so the document starts with "<?XML" instead.
    QTest::newRow("declaration in upper case is refused") << "<?XML" + doc.mid(5) << PlistForm::detect << false;
    QTest::newRow("plain text is refused") << QByteArray("Hello, world") << PlistForm::detect << false;
    QTest::newRow("JSON is refused") << QByteArray("{\"a\": 1}") << PlistForm::detect << false;
    QTest::newRow("empty content is refused") << QByteArray() << PlistForm::detect << false;
    // Content that begins with the binary prefix is taken as binary and, being too short, is
    // refused as invalid.
    QTest::newRow("bplist00 with nothing after it is damaged binary")
        << QByteArray("bplist00") << PlistForm::detect << false;
    // Forcing the binary form skips detection, so a valid XML document is refused.
    QTest::newRow("XML read as binary on request is refused") << doc << PlistForm::binary << false;
    QTest::newRow("binary read as binary on request") << build_hex({"5178"}) << PlistForm::binary << true;
}

// Refusals are not told apart here: every failing row must give fault invalid, the fixed reason
// "Invalid file" and no value.
void TestPlistReader::form_detection()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistForm, form);
    QFETCH(bool, read);
    const PlistReadResult result = read_plist(content, form);
    if (read) {
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(*result.value, text(QStringLiteral("x")));
    } else {
        QCOMPARE(result.fault, Fault::invalid);
        QCOMPARE(result.reason, QStringLiteral("Invalid file"));
        QVERIFY(!result.value);
    }
}

void TestPlistReader::xml_reading_rules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistValue>("expected");

    const quint64 max = std::numeric_limits<quint64>::max();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("text kept exactly, spaces and line feeds included")
        << xml_doc("<string>  a  b\n\tc </string>") << text(QStringLiteral("  a  b\n\tc "));
    QTest::newRow("empty string element is the empty text") << xml_doc("<string/>") << text(QString());
    QTest::newRow("entities and character references decoded")
        << xml_doc("<string>&amp;&lt;&gt;&quot;&apos;&#233;&#x1F3BB;</string>")
        << text(QStringLiteral("&<>\"'\u00e9") + QString::fromUcs4(U"\U0001F3BB"));
    QTest::newRow("UTF-8 text beyond the BMP") << xml_doc("<string>caf\xC3\xA9 \xF0\x9F\x8E\xBB</string>")
                                               << text(QStringLiteral("caf\u00e9 ") + QString::fromUcs4(U"\U0001F3BB"));
    QTest::newRow("CR LF and lone CR become LF")
        << xml_doc("<string>a\r\nb\rc</string>") << text(QStringLiteral("a\nb\nc"));
    QTest::newRow("CDATA is text") << xml_doc("<string><![CDATA[<a&b>]]></string>") << text(QStringLiteral("<a&b>"));
    QTest::newRow("comment inside a text is skipped")
        << xml_doc("<string>a<!-- note -->b</string>") << text(QStringLiteral("ab"));
    QTest::newRow("integer") << xml_doc("<integer>42</integer>") << integer(42);
    QTest::newRow("negative integer") << xml_doc("<integer>-7</integer>") << integer(-7);
    // White space on both sides and a plus sign are accepted around the digits.
    QTest::newRow("integer with plus sign and white space") << xml_doc("<integer> +7\n</integer>") << integer(7);
    QTest::newRow("hexadecimal integer") << xml_doc("<integer>0x1F</integer>") << integer(31);
    // 2^64-1 is above qint64, so the expected value is built with the two-argument make_integer
    // from an unsigned quint64 rather than through integer().
    QTest::newRow("integer 2^64-1") << xml_doc("<integer>18446744073709551615</integer>")
                                    << PlistValue::make_integer(false, max);
    QTest::newRow("integer -2^63") << xml_doc("<integer>-9223372036854775808</integer>")
                                   << integer(std::numeric_limits<qint64>::min());
    QTest::newRow("real") << xml_doc("<real>1.5</real>") << PlistValue::make_real(1.5);
    QTest::newRow("real with exponent") << xml_doc("<real>-2.5E-3</real>") << PlistValue::make_real(-2.5e-3);
    QTest::newRow("real without digits after the point") << xml_doc("<real>5.</real>") << PlistValue::make_real(5);
    QTest::newRow("real as integer digits") << xml_doc("<real>3</real>") << PlistValue::make_real(3);
    QTest::newRow("real nan") << xml_doc("<real>nan</real>")
                              << PlistValue::make_real(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("real -Infinity") << xml_doc("<real>-Infinity</real>") << PlistValue::make_real(-inf);
    // 1e400 is beyond the range of double, so it reads as infinity rather than as a fault.
    QTest::newRow("real too large is infinity") << xml_doc("<real>1e400</real>") << PlistValue::make_real(inf);
    QTest::newRow("true and false") << xml_doc("<array><true/><false></false></array>")
                                    << array({PlistValue::make_boolean(true), PlistValue::make_boolean(false)});
    // Dates are seconds from 2001-01-01T00:00:00Z. One day and one second is 86400 + 1 = 86401,
    // and one second before that moment is -1.
    QTest::newRow("date") << xml_doc("<date>2001-01-02T00:00:01Z</date>") << PlistValue::make_date(86401.0);
    QTest::newRow("date before 2001") << xml_doc("<date>2000-12-31T23:59:59Z</date>") << PlistValue::make_date(-1.0);
    // The white space inside the base64 text is skipped, so the two lines join into one
    // eight-character text of four bytes.
    QTest::newRow("data with white space inside")
        << xml_doc("<data>\n\tYWJj\n\tZA==\n</data>") << PlistValue::make_data("abcd");
    QTest::newRow("empty data") << xml_doc("<data></data>") << PlistValue::make_data(QByteArray());
    QTest::newRow("dictionary keeps file order")
        << xml_doc("<dict><key>z</key><integer>1</integer><key>a</key><integer>2</integer></dict>")
        << dict({{QStringLiteral("z"), integer(1)}, {QStringLiteral("a"), integer(2)}});
    // With "a" given twice the dictionary still has two entries: "a" stays first with the later
    // value 3, and "b" keeps 2.
    QTest::newRow("repeated key keeps its first place and the last value")
        << xml_doc("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
                   "<key>a</key><integer>3</integer></dict>")
        << dict({{QStringLiteral("a"), integer(3)}, {QStringLiteral("b"), integer(2)}});
    QTest::newRow("empty key") << xml_doc("<dict><key/><string>v</string></dict>")
                               << dict({{QString(), text(QStringLiteral("v"))}});
    QTest::newRow("empty containers") << xml_doc("<array><dict/><array/><dict></dict></array>")
                                      << array({dict({}), array({}), dict({})});
    QTest::newRow("nested containers")
        << xml_doc("<dict><key>list</key><array><dict><key>k</key><array><string>v</string></array></dict>"
                   "</array></dict>")
        << dict({{QStringLiteral("list"), array({dict({{QStringLiteral("k"), array({text(QStringLiteral("v"))})}})})}});
    QTest::newRow("comments and processing instructions between elements")
        << xml_doc("<!-- c --><?pi x?><array><!-- c --><integer>1</integer></array>") << array({integer(1)});
    // Neither the document type declaration nor the version attribute of <plist> is required.
    QTest::newRow("no document type declaration")
        << QByteArray("<?xml version=\"1.0\"?><plist><true/></plist>") << PlistValue::make_boolean(true);
}

void TestPlistReader::xml_reading_rules()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    // No form is passed, so the kind of content is detected.
    const PlistReadResult result = read_plist(content);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(*result.value, expected);
}

// Syntax rows leave the reason empty, so xml_faults only checks that some reason is given.
// Structure rows compare the reason exactly, and entity rows are checked for the fault alone.
void TestPlistReader::xml_faults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    const Fault syntax = Fault::not_well_formed;
    const Fault structure = Fault::structure;
    QTest::newRow("missing closing tag") << xml_doc("<dict><key>a</key><string>x</string>") << syntax << QString();
    QTest::newRow("mismatched tags") << xml_doc("<string>x</integer>") << syntax << QString();
    // Without a document type declaration the undeclared &nbsp; is a syntax fault; compare the
    // &ext; row below, which has one.
    QTest::newRow("undeclared entity") << QByteArray("<plist><string>&nbsp;</string></plist>") << syntax << QString();
    QTest::newRow("text after the root element") << xml_doc("<true/>") + "junk" << syntax << QString();
    // The document ends in "</string>\n</plist>\n". Chopping 14 bytes removes "\n</plist>\n" (10
    // bytes) and "ing>" (4 bytes), leaving "<string>abc</str".
    QTest::newRow("cut short inside an end tag") << xml_doc("<string>abc</string>").chopped(14) << syntax << QString();
    QTest::newRow("bare ampersand") << xml_doc("<string>a & b</string>") << syntax << QString();
    // The <foo/> fault comes first in the text, yet the fault reported is syntax.
    QTest::newRow("syntax error after a structure fault still counts as syntax")
        << xml_doc("<foo/><string>x</integer>") << syntax << QString();

    QTest::newRow("key in an array") << xml_doc("<array><key>a</key></array>") << structure
                                     << QStringLiteral("Key outside a dictionary");
    QTest::newRow("key directly in plist")
        << xml_doc("<key>a</key>") << structure << QStringLiteral("Key outside a dictionary");
    // The reason names the key that has no value.
    QTest::newRow("key without a value at the end of its dictionary")
        << xml_doc("<dict><key>a</key></dict>") << structure << QStringLiteral("Key without a value: a");
    QTest::newRow("key followed by a key") << xml_doc("<dict><key>a</key><key>b</key><true/></dict>") << structure
                                           << QStringLiteral("Key without a value: a");
    QTest::newRow("value where a key is expected")
        << xml_doc("<dict><string>x</string></dict>") << structure << QStringLiteral("Expected a key, found <string>");
    // A long element name is cut short in the reason. In the next row 1,000 characters become the
    // first 40 and "...", just as the 1025-digit integer below is cut.
    QTest::newRow("unknown element") << xml_doc("<array><foo/></array>") << structure
                                     << QStringLiteral("Unknown element: <foo>");
    // regression: the reason quoted an element name of any length whole
    QTest::newRow("unknown element with a name of 1,000 characters")
        << xml_doc("<" + QByteArray(1000, 'e') + "/>") << structure
        << QStringLiteral("Unknown element: <") + QString(40, QLatin1Char('e')) + QStringLiteral("...>");
    QTest::newRow("nested plist element")
        << xml_doc("<plist><true/></plist>") << structure << QStringLiteral("Unknown element: <plist>");
    QTest::newRow("integer text that is not a number")
        << xml_doc("<integer>abc</integer>") << structure << QStringLiteral("Invalid integer value: abc");
    // The reason still ends with ": " when the text is empty.
    QTest::newRow("empty integer") << xml_doc("<integer/>") << structure << QStringLiteral("Invalid integer value: ");
    QTest::newRow("integer with a decimal point")
        << xml_doc("<integer>1.0</integer>") << structure << QStringLiteral("Invalid integer value: 1.0");
    // 1025 hexadecimal digits are refused as out of range, while the big integers of
    // integers_of_any_size read. The reason keeps the first 40 characters, "0x" and 38 digits,
    // then "...".
    QTest::newRow("hexadecimal integer of 1025 digits")
        << xml_doc("<integer>0x" + QByteArray(1025, 'f') + "</integer>") << structure
        << QStringLiteral("Integer out of range: 0x") + QString(38, QLatin1Char('f')) + QStringLiteral("...");
    QTest::newRow("real text that is not a number")
        << xml_doc("<real>1.5x</real>") << structure << QStringLiteral("Invalid real value: 1.5x");
    QTest::newRow("real with a decimal comma")
        << xml_doc("<real>1,5</real>") << structure << QStringLiteral("Invalid real value: 1,5");
    QTest::newRow("date in another layout") << xml_doc("<date>2021-03-04 05:06:07</date>") << structure
                                            << QStringLiteral("Invalid date value: 2021-03-04 05:06:07");
    // The layout matches here, and the date is refused for the day itself.
    QTest::newRow("date on a day that does not exist") << xml_doc("<date>2021-02-30T00:00:00Z</date>") << structure
                                                       << QStringLiteral("Invalid date value: 2021-02-30T00:00:00Z");
    QTest::newRow("data outside base64") << xml_doc("<data>YW*j</data>") << structure
                                         << QStringLiteral("Invalid data value: YW*j");
    QTest::newRow("element inside a text")
        << xml_doc("<string>a<b/></string>") << structure << QStringLiteral("Unexpected element <b> inside <string>");
    QTest::newRow("element inside a key") << xml_doc("<dict><key><string/></key></dict>") << structure
                                          << QStringLiteral("Unexpected element <string> inside <key>");
    QTest::newRow("text between the entries of a dictionary")
        << xml_doc("<dict>stray</dict>") << structure << QStringLiteral("Unexpected text in <dict>: stray");
    QTest::newRow("root element other than plist")
        << QByteArray("<?xml version=\"1.0\"?><dict/>") << structure
        << QStringLiteral("Expected <plist> as the root element, found <dict>");
    QTest::newRow("plist without a value") << xml_doc("") << structure << QStringLiteral("No value in <plist>");
    QTest::newRow("plist with two values")
        << xml_doc("<true/><false/>") << structure << QStringLiteral("More than one value in <plist>");
    // With the document type naming the Apple identifiers, an undeclared entity is reported as
    // unresolved, a structure fault, and not as a syntax fault.
    QTest::newRow("entity that only an external definition could resolve")
        << xml_doc("<string>&ext;</string>") << structure << QStringLiteral("Unresolved entity reference: &ext;");

    const QByteArray declaration("<?xml version=\"1.0\"?>");
    const QByteArray body("<plist><string>x</string></plist>");
    // Any entity declaration in the internal subset is refused as an entities fault. This holds
    // whether the entity is used or not, general or parameter, internal or external, and also
    // beside the Apple system identifier.
    QTest::newRow("internal entity declared and used")
        << declaration + "<!DOCTYPE plist [<!ENTITY name \"value\">]><plist><string>&name;</string></plist>"
        << Fault::entities << QString();
    QTest::newRow("internal entity declared and unused")
        << declaration + "<!DOCTYPE plist [<!ENTITY name \"value\">]>" + body << Fault::entities << QString();
    QTest::newRow("parameter entity declared")
        << declaration + "<!DOCTYPE plist [<!ENTITY % p \"x\">]>" + body << Fault::entities << QString();
    QTest::newRow("external entity declared")
        << declaration + "<!DOCTYPE plist [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
                         "<plist><string>&ext;</string></plist>"
        << Fault::entities << QString();
    QTest::newRow("entity declared beside the Apple system identifier")
        << declaration +
               "<!DOCTYPE plist SYSTEM \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" "
               "[<!ENTITY a \"b\">]>" +
               body
        << Fault::entities << QString();
}

// Every fault row must give no value and a non-empty reason.
void TestPlistReader::xml_faults()
{
    QFETCH(QByteArray, content);
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    const PlistReadResult result = read_plist(content);
    QCOMPARE(result.fault, fault);
    QVERIFY(!result.value);
    QVERIFY(!result.reason.isEmpty());
    // An empty expected reason means any wording is accepted.
    if (!reason.isEmpty())
        QCOMPARE(result.reason, reason);
    // the load's second attempt reads the same content as binary, which fails for XML text
    if (fault == Fault::not_well_formed)
        QCOMPARE(read_plist(content, PlistForm::binary).reason, QStringLiteral("Invalid file"));
}

// The digits column is the decimal text integer_text must give, also for the hexadecimal and
// binary rows.
void TestPlistReader::integers_of_any_size_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistValue>("expected");
    QTest::addColumn<QString>("digits");

    QTest::newRow("XML 2^64") << xml_doc("<integer>18446744073709551616</integer>")
                              << big_integer("18446744073709551616") << QStringLiteral("18446744073709551616");
    QTest::newRow("XML -2^63-1") << xml_doc("<integer>-9223372036854775809</integer>")
                                 << big_integer("-9223372036854775809") << QStringLiteral("-9223372036854775809");
    QTest::newRow("XML 30 digits with white space and plus sign")
        << xml_doc("<integer> +123456789012345678901234567890\n</integer>")
        << big_integer("123456789012345678901234567890") << QStringLiteral("123456789012345678901234567890");
    // The leading zeros are dropped. What remains is -2^63, which fits 64 bits and so compares
    // equal to a plain integer.
    QTest::newRow("XML leading zeros fit 64 bits")
        << xml_doc("<integer>-0000000000000000000000009223372036854775808</integer>")
        << integer(std::numeric_limits<qint64>::min()) << QStringLiteral("-9223372036854775808");
    QTest::newRow("XML hexadecimal 2^64")
        << xml_doc("<integer>0x10000000000000000</integer>") << big_integer("18446744073709551616")
        << QStringLiteral("18446744073709551616");
    QTest::newRow("XML hexadecimal -2^100")
        << xml_doc("<integer>-0x10000000000000000000000000</integer>")
        << big_integer("-1267650600228229401496703205376") << QStringLiteral("-1267650600228229401496703205376");
    // The 16 bytes form a big-endian two's-complement number, high half first. A high half of 1
    // and a low half of 0 give 1 × 2^64.
    QTest::newRow("binary 16 bytes 2^64")
        << build_hex({"14 0000000000000001 0000000000000000"}) << big_integer("18446744073709551616")
        << QStringLiteral("18446744073709551616");
    // A high half of all ones is -1 and the low half is 2^63-1, so the value is -2^64 + 2^63 - 1 =
    // -2^63-1.
    QTest::newRow("binary 16 bytes -2^63-1")
        << build_hex({"14 ffffffffffffffff 7fffffffffffffff"}) << big_integer("-9223372036854775809")
        << QStringLiteral("-9223372036854775809");
    QTest::newRow("binary 16 bytes 2^127-1")
        << build_hex({"14 7fffffffffffffff ffffffffffffffff"}) << big_integer("170141183460469231731687303715884105727")
        << QStringLiteral("170141183460469231731687303715884105727");
    QTest::newRow("binary 16 bytes -2^127") << build_hex({"14 8000000000000000 0000000000000000"})
                                            << big_integer("-170141183460469231731687303715884105728")
                                            << QStringLiteral("-170141183460469231731687303715884105728");
}

// Integers beyond -2^63..2^64-1 read in both forms (and by both XML readers) and keep their digits.
void TestPlistReader::integers_of_any_size()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    QFETCH(QString, digits);
    const PlistReadResult result = read_plist(content);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(*result.value, expected);
    QCOMPARE(result.value->integer_text(), digits);
    // Every row's digits have 20 or more characters, and "-9223372036854775808", also 20
    // characters, is the only one that must report fitting 64 bits.
    QCOMPARE(result.value->integer_fits(), digits.size() < 20 || digits == QLatin1String("-9223372036854775808"));
    // Binary content begins with "bplist". XML rows are read again by read_plist_xml_stream, the
    // second XML reader, which must give the same value.
    if (!content.startsWith("bplist")) {
        const PlistReadResult full = read_plist_xml_stream(content);
        QVERIFY2(full.ok(), qPrintable(full.reason));
        QCOMPARE(*full.value, expected);
    }
}

void TestPlistReader::entity_expansion_bomb_is_refused()
{
    // ten levels of ten references each: a billion copies if anything expanded it
    QByteArray content = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY e0 \"lol\">\n";
    for (int level = 1; level <= 10; ++level) {
        content += "<!ENTITY e" + QByteArray::number(level) + " \"";
        content += ("&e" + QByteArray::number(level - 1) + ";").repeated(10);
        content += "\">\n";
    }
    // The key and the text refer to e10 three times in all, so the document must be refused on its
    // declarations without any expansion.
    content += "]>\n<plist><dict><key>&e10;</key><string>&e10;&e10;</string></dict></plist>\n";
    const PlistReadResult result = read_plist(content);
    // The declarations alone cause the refusal, with a fixed reason that does not depend on the
    // size of the entities.
    QCOMPARE(result.fault, Fault::entities);
    QCOMPARE(result.reason, QStringLiteral("Entity declarations are not allowed"));
}

// Past the limit, XML fails as a structure fault with a reason naming the limit, while binary
// fails with the general invalid fault.
void TestPlistReader::nesting_limit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");
    QTest::addColumn<Fault>("fault");

    QTest::newRow("XML at the limit") << xml_nested(PLIST_MAX_DEPTH) << true << Fault::none;
    QTest::newRow("XML one level deeper") << xml_nested(PLIST_MAX_DEPTH + 1) << false << Fault::structure;
    // At 100,000 levels, far past the limit, each form must still come back as a fault rather than
    // a value.
    QTest::newRow("XML 100,000 levels") << xml_nested(100000) << false << Fault::structure;
    QTest::newRow("binary at the limit") << binary_nested(PLIST_MAX_DEPTH) << true << Fault::none;
    QTest::newRow("binary one level deeper") << binary_nested(PLIST_MAX_DEPTH + 1) << false << Fault::invalid;
    QTest::newRow("binary 100,000 levels") << binary_nested(100000) << false << Fault::invalid;
}

void TestPlistReader::nesting_limit()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    QFETCH(Fault, fault);
    const PlistReadResult result = read_plist(content);
    QCOMPARE(result.fault, fault);
    if (!read) {
        if (fault == Fault::structure)
            QCOMPARE(result.reason, QStringLiteral("Nesting deeper than %1 levels").arg(PLIST_MAX_DEPTH));
        return;
    }
    // Starting at the root, the walk counts each array and steps into its first element, stopping
    // after the innermost empty array. For xml_nested(2) it counts 2.
    int depth = 0;
    for (const PlistValue* level = &*result.value; level && level->is_array();
         level = level->size() > 0 ? &level->at(0) : nullptr)
        ++depth;
    QCOMPARE(depth, PLIST_MAX_DEPTH);
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The .moc include compiles the
// meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPlistReader)
#include "test_plist_reader.moc"
