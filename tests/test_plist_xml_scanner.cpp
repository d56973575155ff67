// The quick XML scanner: it reads plain files exactly as the full XML reader does, and leaves every unusual
// or faulty file to that reader, so reading through read_plist_xml gives the full reader's result either way.
#include "plist/plist_xml_reader.h"
#include "plist/plist_xml_scanner.h"
#include "plist_test_support.h"
#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

using velmora::PlistReadResult;
using velmora::PlistValue;

namespace {

// Checks a quick XML scanner against the full streaming XML reader. Plain documents must be
// scanned to a known value, and unusual or faulty ones must be declined by scan_plist_xml. In
// every case read_plist_xml and read_plist_xml_stream must report the same fault, reason and
// value, which verify_same_result asserts. Two more tests repeat the comparison over files on
// disk: a corpus of real sets, all of which must take the scanner, and the test fixtures, which
// only need to agree. HEAD holds the declaration, document type and opening plist tag that doc
// wraps around a body.
const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";

// Wraps a body in HEAD and a closing tag, so doc("<dict/>") is a whole document whose plist holds
// one empty dict; an empty body leaves plist with no value at all.
QByteArray doc(const QByteArray& body)
{
    return HEAD + body + "\n</plist>\n";
}

// An unreadable file yields an empty array rather than a failure, so callers go on to scan or
// compare empty content.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both readings agree: the same value, or the same fault and reason.
void verify_same_result(const QByteArray& content)
{
    const PlistReadResult quick = velmora::read_plist_xml(content);
    // read_plist_xml_stream is the reference reading; read_plist_xml is the one that may take the
    // scanner's way.
    const PlistReadResult full = velmora::read_plist_xml_stream(content);
    QCOMPARE(quick.fault, full.fault);
    QCOMPARE(quick.reason, full.reason);
    // Values are compared only when the full reader succeeded, since a fault carries no value, and
    // the equal faults above already cover that case.
    if (full.ok())
        QVERIFY2(*quick.value == *full.value, qPrintable(plist_test::describe(*quick.value)));
}

} // namespace

class TestPlistXmlScanner : public QObject {
    Q_OBJECT
private slots:
    void plain_content_is_scanned_data();
    void plain_content_is_scanned();
    void unusual_content_goes_to_the_full_reader_data();
    void unusual_content_goes_to_the_full_reader();
    void corpus_files_are_scanned_as_the_full_reader_reads_them();
    void fixture_files_read_the_same_either_way();
};

void TestPlistXmlScanner::plain_content_is_scanned_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistValue>("expected");
    using namespace plist_test;
    // The tabs and line breaks between elements are layout, not values, and must not appear
    // anywhere in the scanned result.
    QTest::newRow("a set's shape") << doc("<dict>\n\t<key>Articulations</key>\n\t<array>\n\t\t<dict>\n"
                                          "\t\t\t<key>ID</key>\n\t\t\t<integer>1001</integer>\n"
                                          "\t\t\t<key>Name</key>\n\t\t\t<string>Legato</string>\n"
                                          "\t\t</dict>\n\t</array>\n</dict>")
                                   << dict({{"Articulations",
                                             array({dict({{"ID", integer(1001)}, {"Name", text("Legato")}})})}});
    // Each of the five predefined entities decodes to its single character; other references, such
    // as &#65; or &nbsp;, are left to the full reader in the unusual-content rows.
    QTest::newRow("the five entities") << doc("<string>&amp;&lt;&gt;&quot;&apos;</string>") << text("&<>\"'");
    QTest::newRow("tab and line feed kept in a text") << doc("<string>a\tb\nc</string>") << text("a\tb\nc");
    QTest::newRow("non-ASCII text") << doc("<string>D\xc3\xa9tach\xc3\xa9 \xf0\x9f\x8e\xbb</string>")
                                    << text(QString::fromUtf8("D\xc3\xa9tach\xc3\xa9 \xf0\x9f\x8e\xbb"));
    // The self-closing and the open-close forms of string both give an empty text, and the empty
    // dict and array forms give empty containers.
    QTest::newRow("empty elements") << doc("<array><string/><string></string><dict/><array/><true/><false/></array>")
                                    << array({text(""), text(""), dict({}), array({}), PlistValue::make_boolean(true),
                                              PlistValue::make_boolean(false)});
    // These are the two ends of the 64-bit ranges. 2^64-1 is built with make_integer from an
    // unsigned value. -2^63 is written as -9223372036854775807 - 1 because 9223372036854775808
    // does not fit in long long. A signed zero and leading zeros are accepted here, unlike the
    // spaces, plus sign or hexadecimal in the declined rows.
    QTest::newRow("largest and smallest integers")
        << doc("<array><integer>18446744073709551615</integer><integer>-9223372036854775808</integer>"
               "<integer>-0</integer><integer>007</integer></array>")
        << array({PlistValue::make_integer(false, 18446744073709551615ULL), integer(-9223372036854775807LL - 1),
                  integer(0), integer(7)});
    // regression: the scanner dropped U+FEFF at the start of a key or text (found by the differential fuzzer)
    QTest::newRow("U+FEFF starting a key and a text")
        << doc("<dict><key>\xef\xbb\xbf"
               "MB1</key><string>\xef\xbb\xbf\xef\xbb\xbf"
               "a&amp;</string></dict>")
        << dict({{QString(QChar(0xfeff)) + "MB1", text(QString(2, QChar(0xfeff)) + "a&")}});
    // Neither a document type nor a version attribute is needed for the quick way.
    QTest::newRow("no document type, no version")
        << QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>") << dict({});
}

void TestPlistXmlScanner::plain_content_is_scanned()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    // The scanner gives an empty optional when it declines, so a value here shows the content took
    // the quick way. verify_same_result then checks that read_plist_xml agrees with the full
    // reader as well.
    const std::optional<PlistValue> scanned = velmora::scan_plist_xml(content);
    QVERIFY(scanned);
    QVERIFY2(*scanned == expected, qPrintable(plist_test::describe(*scanned)));
    verify_same_result(content);
}

void TestPlistXmlScanner::unusual_content_goes_to_the_full_reader_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each row holds something the scanner declines: markup it does not decode, encodings or bytes
    // other than plain UTF-8, real, date and data values, attributes, or structural faults.
    // read_plist_xml must therefore fall back to the full reader for each of them.
    QTest::newRow("comment") << doc("<!-- note --><dict/>");
    QTest::newRow("CDATA") << doc("<string><![CDATA[a<b]]></string>");
    QTest::newRow("character reference") << doc("<string>&#65;</string>");
    QTest::newRow("undeclared entity") << doc("<string>&nbsp;</string>");
    QTest::newRow("carriage return in a text") << doc("<string>a\r\nb</string>");
    QTest::newRow("]]> in a text") << doc("<string>a]]>b</string>");
    // This byte-order mark sits before the declaration, unlike the U+FEFF inside a key or text
    // above, which the scanner keeps.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + doc("<dict/>");
    QTest::newRow("UTF-16 declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist/>");
    QTest::newRow("invalid UTF-8") << doc("<string>a\xc3(</string>");
    QTest::newRow("overlong UTF-8") << doc("<string>\xc0\xaf</string>");
    QTest::newRow("U+FFFE") << doc("<string>\xef\xbf\xbe</string>");
    QTest::newRow("control character") << doc("<string>a\x01</string>");
    QTest::newRow("real, date and data") << doc("<array><real>1.5</real><date>2001-01-01T00:00:00Z</date>"
                                                "<data>YWJj</data></array>");
    // A repeated key is declined rather than resolved, so which value survives, or whether it is a
    // fault, comes from the full reader.
    QTest::newRow("repeated key") << doc(
        "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>");
    QTest::newRow("integer with spaces, plus sign, hexadecimal")
        << doc("<array><integer> 1 </integer><integer>+2</integer><integer>0x10</integer></array>");
    QTest::newRow("attribute on an element") << doc("<dict id=\"1\"/>");
    QTest::newRow("mismatched end tag") << doc("<dict></array>");
    QTest::newRow("key without a value") << doc("<dict><key>a</key></dict>");
    QTest::newRow("two values in plist") << doc("<dict/><dict/>");
    QTest::newRow("text after the end") << doc("<dict/>") + "x";
    // left keeps HEAD.size() + 20 bytes. The body's first 20 bytes are <dict><key>a</key><s, so
    // the document stops inside the string's start tag.
    QTest::newRow("truncated") << doc("<dict><key>a</key><string>b").left(HEAD.size() + 20);
    // This builds PLIST_SCAN_MAX_DEPTH + 1 nested arrays, which the scanner declines. The full
    // reader still decides the result that both readings must share, whether a value or a fault.
    QByteArray deep = doc(QByteArray("<array>").repeated(velmora::PLIST_SCAN_MAX_DEPTH + 1) +
                          QByteArray("</array>").repeated(velmora::PLIST_SCAN_MAX_DEPTH + 1));
    QTest::newRow("nesting at the scanner's limit") << deep;
    // doc("") gives a plist element with only layout inside and no value.
    QTest::newRow("empty plist") << doc("");
}

void TestPlistXmlScanner::unusual_content_goes_to_the_full_reader()
{
    QFETCH(QByteArray, content);
    // Declining shows as an empty optional; verify_same_result then shows the fallback in
    // read_plist_xml reaches the full reader's value or fault.
    QVERIFY(!velmora::scan_plist_xml(content));
    verify_same_result(content);
}

void TestPlistXmlScanner::corpus_files_are_scanned_as_the_full_reader_reads_them()
{
    // VELMORA_CORPUS_DIR is joined at compile time with the "/real" literal, and files are listed
    // in name order so failures come out in a stable order.
    const QDir real(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList names = real.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    // An absent or empty corpus directory skips the test rather than failing it.
    if (names.isEmpty())
        QSKIP("SKIPPED: the corpus of real sets (../shared/corpus beside the project) is not there");
    for (const QString& name : names) {
        const QByteArray content = read_all(real.filePath(name));
        const std::optional<PlistValue> scanned = velmora::scan_plist_xml(content);
        // real sets are plain files: all of them take the quick way
        QVERIFY2(scanned, qPrintable(name));
        // Unlike verify_same_result, this requires both a scanned value and a successful full read
        // before comparing the two values.
        const PlistReadResult full = velmora::read_plist_xml_stream(content);
        QVERIFY2(full.ok(), qPrintable(name));
        QVERIFY2(*scanned == *full.value, qPrintable(name));
    }
}

void TestPlistXmlScanner::fixture_files_read_the_same_either_way()
{
    // This walks every .plist and .xml file under the test data directory, subdirectories
    // included. Faulty fixtures only need the two readings to report the same fault and reason.
    QDirIterator it(QStringLiteral(VELMORA_TEST_DATA_DIR), {QStringLiteral("*.plist"), QStringLiteral("*.xml")},
                    QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QByteArray content = read_all(it.next());
        verify_same_result(content);
        ++count;
    }
    // Without this check, a wrong or empty data directory would let the loop check nothing and
    // still pass.
    QVERIFY(count > 0);
}

// Runs the slots with a QCoreApplication and no GUI; the .moc include supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlistXmlScanner)
#include "test_plist_xml_scanner.moc"
