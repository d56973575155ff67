// The XML property-list writer: the exact bytes of small documents, the refusals, and how the text reaches
// the device (in chunks, keeping what was written before a fault).
#include "plist/plist_value.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include "plist_test_support.h"

#include <QtTest>

#include <limits>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

// These are the exact bytes the writer puts before the root value.
// refused_text_keeps_earlier_output also checks that they reached the device.
const QByteArray HEADER = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";

// No line feed is added here, so the body must end with its own, as every line the writer emits
// does.
QByteArray document(const QByteArray& body)
{
    return HEADER + body + "</plist>\n";
}

// The written text, or nullopt with `reason` set when the writer refuses.
std::optional<QByteArray> written(const PlistValue& root, QString* reason = nullptr)
{
    // A fresh buffer on each call means each result holds exactly one document.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString why;
    // The reason is copied out whether the write succeeded or not.
    const bool ok = write_plist_xml(root, &buffer, &why);
    if (reason)
        *reason = why;
    return ok ? std::optional<QByteArray>(buffer.data()) : std::nullopt;
}

// Builds a string value from UTF-8 bytes, so non-ASCII keys and texts can be given as byte
// literals.
PlistValue text(const char* utf8)
{
    return PlistValue::make_string(QString::fromUtf8(utf8));
}

// A device that takes `capacity` bytes and then refuses, recording the size of every write it is asked for.
class LimitedDevice : public QIODevice {
public:
    // The device opens itself write-only and unbuffered on construction, so it can be handed to
    // the writer at once.
    explicit LimitedDevice(qint64 limit, bool explains = true) : capacity(limit), gives_reason(explains)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Holds only the bytes of writes that were accepted.
    QByteArray content;
    // Records the size of every write asked for, refused ones included, so a test can tell which
    // write was refused.
    std::vector<qint64> write_sizes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write is taken whole or refused whole. With capacity 10, writes of 6 and 6 leave content
    // at 6 bytes and write_sizes at {6, 6}.
    qint64 writeData(const char* data, qint64 size) override
    {
        write_sizes.push_back(size);
        if (content.size() + size > capacity) {
            // When explains is false the device sets no error string of its own, and
            // device_without_reason_named relies on that to make the writer name the failure
            // itself.
            if (gives_reason)
                setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        content.append(data, static_cast<int>(size));
        return size;
    }

private:
    qint64 capacity;
    bool gives_reason;
};

// Builds an Articulations array of count dictionaries, each with the Name "Legato i" and the ID
// 1001 + i. At 20,000 entries the output is large enough to need many chunks.
PlistValue large_set(int count)
{
    PlistValue articulations = PlistValue::make_array();
    for (int i = 0; i < count; ++i) {
        articulations.append(
            plist_test::dict({{QStringLiteral("Name"), PlistValue::make_string(QStringLiteral("Legato %1").arg(i))},
                              {QStringLiteral("ID"), PlistValue::make_integer(1001 + i)}}));
    }
    return plist_test::dict({{QStringLiteral("Articulations"), articulations}});
}

} // namespace

class TestPlistWriter : public QObject {
    Q_OBJECT
private slots:
    void empty_set();
    void nested_indentation();
    void key_order_data();
    void key_order();
    void keys_sort_by_code_point();
    void texts_data();
    void texts();
    void control_characters_refused_data();
    void control_characters_refused();
    void integers_beyond_the_range_refused_data();
    void integers_beyond_the_range_refused();
    void integers_data();
    void integers();
    void other_scalars_data();
    void other_scalars();
    void data_lines_narrow_with_depth();
    void uid_refused();
    void text_reaches_device_in_chunks();
    void device_error_keeps_written_prefix();
    void refused_text_keeps_earlier_output();
    void device_without_reason_named();
};

void TestPlistWriter::empty_set()
{
    // keys given in the order a save builds them
    const PlistValue root = plist_test::dict({{QStringLiteral("SwitchingEnabled"), PlistValue::make_integer(1)},
                                              {QStringLiteral("Articulations"), PlistValue::make_array()},
                                              {QStringLiteral("Switches"), PlistValue::make_array()},
                                              {QStringLiteral("Name"), text("Empty.plist")}});
    // The keys come out sorted rather than in the order given.
    QCOMPARE(written(root), document("<dict>\n"
                                     "\t<key>Articulations</key>\n"
                                     "\t<array/>\n"
                                     "\t<key>Name</key>\n"
                                     "\t<string>Empty.plist</string>\n"
                                     "\t<key>Switches</key>\n"
                                     "\t<array/>\n"
                                     "\t<key>SwitchingEnabled</key>\n"
                                     "\t<integer>1</integer>\n"
                                     "</dict>\n"));
}

// Each nesting level adds one tab, and an empty dictionary is written as <dict/>. Keys are sorted
// inside each dictionary, here as Extra, Name, Output.
void TestPlistWriter::nested_indentation()
{
    const PlistValue output = plist_test::dict({{QStringLiteral("MB1"), PlistValue::make_integer(24)}});
    const PlistValue articulation = plist_test::dict({{QStringLiteral("Output"), plist_test::array({output})},
                                                      {QStringLiteral("Name"), text("x")},
                                                      {QStringLiteral("Extra"), PlistValue::make_dict()}});
    const PlistValue root = plist_test::dict({{QStringLiteral("Articulations"), plist_test::array({articulation})}});
    QCOMPARE(written(root), document("<dict>\n"
                                     "\t<key>Articulations</key>\n"
                                     "\t<array>\n"
                                     "\t\t<dict>\n"
                                     "\t\t\t<key>Extra</key>\n"
                                     "\t\t\t<dict/>\n"
                                     "\t\t\t<key>Name</key>\n"
                                     "\t\t\t<string>x</string>\n"
                                     "\t\t\t<key>Output</key>\n"
                                     "\t\t\t<array>\n"
                                     "\t\t\t\t<dict>\n"
                                     "\t\t\t\t\t<key>MB1</key>\n"
                                     "\t\t\t\t\t<integer>24</integer>\n"
                                     "\t\t\t\t</dict>\n"
                                     "\t\t\t</array>\n"
                                     "\t\t</dict>\n"
                                     "\t</array>\n"
                                     "</dict>\n"));
}

// Keys sort by character code. "Switches" precedes "SwitchingEnabled" because 'e' comes before 'i'
// after "Switch", and "MB1" precedes "MidiChannel" because upper-case 'B' comes before lower-case
// 'i'.
void TestPlistWriter::key_order_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("root: Switches before SwitchingEnabled")
        << QStringList{"SwitchingEnabled", "Switches", "Name", "Articulations"}
        << QStringList{"Articulations", "Name", "Switches", "SwitchingEnabled"};
    QTest::newRow("articulation") << QStringList{"Symbol", "Output", "Name", "MidiChannel", "ID", "ArticulationID"}
                                  << QStringList{"ArticulationID", "ID", "MidiChannel", "Name", "Output", "Symbol"};
    QTest::newRow("output: capital B first") << QStringList{"ValueLow", "Status", "MidiChannel", "MB1"}
                                             << QStringList{"MB1", "MidiChannel", "Status", "ValueLow"};
    QTest::newRow("switch") << QStringList{"ValueLow", "ValueHigh", "Status", "Mode", "MB1", "ID"}
                            << QStringList{"ID", "MB1", "Mode", "Status", "ValueHigh", "ValueLow"};
}

void TestPlistWriter::key_order()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    PlistValue dict = PlistValue::make_dict();
    // Each key gets the integer 0, so the rows differ only in the order of the key lines.
    for (const QString& key : given)
        dict.append_entry(key, PlistValue::make_integer(0));
    QByteArray body = "<dict>\n";
    for (const QString& key : expected)
        body += "\t<key>" + key.toUtf8() + "</key>\n\t<integer>0</integer>\n";
    QCOMPARE(written(dict), document(body + "</dict>\n"));
}

// Regression: sorting by UTF-16 code units put characters above U+FFFF before U+E000..U+FFFF.
void TestPlistWriter::keys_sort_by_code_point()
{
    PlistValue dict = PlistValue::make_dict();
    // The four-byte UTF-8 key lies above U+FFFF and the two three-byte keys lie in U+E000..U+FFFF.
    // Sorting by code point therefore puts the four-byte key last, while the empty key comes
    // first.
    for (const char* key : {"\xf0\x9f\x98\x80", "\xef\xbc\x81", "\xee\x80\x80", "a", "Z", ""})
        dict.append_entry(QString::fromUtf8(key), PlistValue::make_boolean(true));
    QByteArray body = "<dict>\n";
    for (const char* key : {"", "Z", "a", "\xee\x80\x80", "\xef\xbc\x81", "\xf0\x9f\x98\x80"})
        body += QByteArray("\t<key>") + key + "</key>\n\t<true/>\n";
    QCOMPARE(written(dict), document(body + "</dict>\n"));
}

// Only &, < and > are escaped, quotes stay as they are, and carriage returns become line feeds.
void TestPlistWriter::texts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("element");
    QTest::newRow("three entities") << QStringLiteral("a & b < c > d") << QByteArray("a &amp; b &lt; c &gt; d");
    QTest::newRow("entity text is escaped again") << QStringLiteral("&amp;") << QByteArray("&amp;amp;");
    QTest::newRow("CRLF becomes LF") << QStringLiteral("one\r\ntwo") << QByteArray("one\ntwo");
    QTest::newRow("lone CR becomes LF") << QStringLiteral("one\rtwo\r") << QByteArray("one\ntwo\n");
    // Each lone CR becomes LF and each CR LF pair becomes one LF, so "\r\r\n" gives two line
    // feeds.
    QTest::newRow("CR CR LF becomes two LF") << QStringLiteral("a\r\r\nb") << QByteArray("a\n\nb");
    QTest::newRow("tab and LF kept") << QStringLiteral("\ta\nb\t") << QByteArray("\ta\nb\t");
    QTest::newRow("quotes unescaped") << QStringLiteral("\"x\" 'y'") << QByteArray("\"x\" 'y'");
    QTest::newRow("non-ASCII in UTF-8") << QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5")
                                        << QByteArray("caf\xc3\xa9 \xe6\x97\xa5");
    QTest::newRow("non-BMP in four bytes") << QString::fromUtf8("\xf0\x9d\x84\x9e") << QByteArray("\xf0\x9d\x84\x9e");
    // U+FFFD is still written, while U+FFFE and U+FFFF are refused in
    // control_characters_refused_data.
    QTest::newRow("U+FFFD, the last character below the refused two")
        << QString(QChar(0xfffd)) << QByteArray("\xef\xbf\xbd");
    QTest::newRow("DEL is no control character here") << QStringLiteral("a\x7f") << QByteArray("a\x7f");
    // The empty text is written as <string></string>, not as <string/>.
    QTest::newRow("empty text") << QString() << QByteArray();
}

void TestPlistWriter::texts()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, element);
    QCOMPARE(written(PlistValue::make_string(value)), document("<string>" + element + "</string>\n"));
    // keys are escaped the same way
    const PlistValue dict = plist_test::dict({{value, PlistValue::make_boolean(false)}});
    QCOMPARE(written(dict), document("<dict>\n\t<key>" + element + "</key>\n\t<false/>\n</dict>\n"));
}

// Tab, LF and CR pass, as texts_data shows. Other characters below U+0020, lone surrogates, U+FFFE
// and U+FFFF refuse the write, and the reason names the character as U+ followed by four
// upper-case hexadecimal digits.
void TestPlistWriter::control_characters_refused_data()
{
    QTest::addColumn<PlistValue>("root");
    QTest::addColumn<QString>("code");
    // Puts the character between other text, so the refusal is tested in the middle of a string
    // and not only on a lone character.
    const auto in_text = [](ushort c) {
        return PlistValue::make_string(QStringLiteral("ab") + QChar(c) + QStringLiteral("cd"));
    };
    QTest::newRow("U+0000") << in_text(0x0) << "U+0000";
    QTest::newRow("U+0001") << in_text(0x1) << "U+0001";
    QTest::newRow("U+0008") << in_text(0x8) << "U+0008";
    QTest::newRow("U+000B") << in_text(0xb) << "U+000B";
    QTest::newRow("U+000C") << in_text(0xc) << "U+000C";
    QTest::newRow("U+000E") << in_text(0xe) << "U+000E";
    QTest::newRow("U+001F") << in_text(0x1f) << "U+001F";
    QTest::newRow("U+0001 in a key") << plist_test::dict({{QStringLiteral("a\x01"), PlistValue::make_integer(1)}})
                                     << "U+0001";
    QTest::newRow("unpaired high surrogate") << in_text(0xd834) << "U+D834";
    QTest::newRow("unpaired low surrogate") << in_text(0xdd1e) << "U+DD1E";
    // regression: the two non-characters at the end of the 16-bit range were written, and no reader took them back
    QTest::newRow("U+FFFE") << in_text(0xfffe) << "U+FFFE";
    QTest::newRow("U+FFFF in a key") << plist_test::dict(
                                            {{QStringLiteral("a") + QChar(0xffff), PlistValue::make_integer(1)}})
                                     << "U+FFFF";
}

void TestPlistWriter::control_characters_refused()
{
    QFETCH(PlistValue, root);
    QFETCH(QString, code);
    QString reason;
    // A refused write yields nullopt, with no partial text.
    QCOMPARE(written(root, &reason), std::nullopt);
    QVERIFY2(reason.contains(code), qPrintable(reason));
}

void TestPlistWriter::integers_beyond_the_range_refused_data()
{
    QTest::addColumn<PlistValue>("value");
    QTest::newRow("2^64") << plist_test::big_integer("18446744073709551616");
    QTest::newRow("-2^63-1 in an array") << plist_test::array({plist_test::big_integer("-9223372036854775809")});
}

// A read integer beyond -2^63..2^64-1 fails the write with the reason of a cell typed with that number.
void TestPlistWriter::integers_beyond_the_range_refused()
{
    QFETCH(PlistValue, value);
    // In the array row the element is what gets refused, so the expected reason is built from that
    // element.
    const PlistValue& integer = value.is_array() ? value.at(0) : value;
    QString reason;
    QCOMPARE(written(value, &reason), std::nullopt);
    // a number below the range is called too small, not too large
    const QString side = integer.integer_negative() ? QStringLiteral("small") : QStringLiteral("large");
    QCOMPARE(reason, QStringLiteral("The number %1 is too %2 for the file").arg(integer.integer_text(), side));
}

void TestPlistWriter::integers_data()
{
    QTest::addColumn<PlistValue>("value");
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("zero") << PlistValue::make_integer(0) << QByteArray("0");
    QTest::newRow("minus one") << PlistValue::make_integer(-1) << QByteArray("-1");
    // 2^64-1 and 2^63 lie above qint64, so they are built from an unsigned magnitude and must be
    // written with all their digits.
    QTest::newRow("2^64-1") << PlistValue::make_integer(false, std::numeric_limits<quint64>::max())
                            << QByteArray("18446744073709551615");
    QTest::newRow("2^63 above qint64") << PlistValue::make_integer(false, quint64(1) << 63)
                                       << QByteArray("9223372036854775808");
    // The lower end of the range, -2^63, is written in full as well.
    QTest::newRow("-2^63") << PlistValue::make_integer(std::numeric_limits<qint64>::min())
                           << QByteArray("-9223372036854775808");
}

void TestPlistWriter::integers()
{
    QFETCH(PlistValue, value);
    QFETCH(QByteArray, digits);
    QCOMPARE(written(value), document("<integer>" + digits + "</integer>\n"));
}

void TestPlistWriter::other_scalars_data()
{
    QTest::addColumn<PlistValue>("value");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("true") << PlistValue::make_boolean(true) << QByteArray("<true/>\n");
    QTest::newRow("false") << PlistValue::make_boolean(false) << QByteArray("<false/>\n");
    // As these rows show, reals get ".0" when the number is whole and use short digits such as
    // 0.1. They switch to exponent form at 1e16 and at 1e-5, with at least two exponent digits,
    // and keep the sign of zero.
    QTest::newRow("real keeps .0") << PlistValue::make_real(100.0) << QByteArray("<real>100.0</real>\n");
    QTest::newRow("real shortest digits") << PlistValue::make_real(0.1) << QByteArray("<real>0.1</real>\n");
    QTest::newRow("real 1e16 in exponent form") << PlistValue::make_real(1e16) << QByteArray("<real>1e+16</real>\n");
    QTest::newRow("real 1e-5 in exponent form") << PlistValue::make_real(1e-5) << QByteArray("<real>1e-05</real>\n");
    QTest::newRow("real negative zero") << PlistValue::make_real(-0.0) << QByteArray("<real>-0.0</real>\n");
    // Infinity and NaN are written in lower case, as inf and nan.
    QTest::newRow("real infinity") << PlistValue::make_real(-std::numeric_limits<double>::infinity())
                                   << QByteArray("<real>-inf</real>\n");
    QTest::newRow("real nan") << PlistValue::make_real(std::numeric_limits<double>::quiet_NaN())
                              << QByteArray("<real>nan</real>\n");
    // Dates count seconds from 2001-01-01T00:00:00Z and are rounded down to whole seconds.
    // 86400.75 becomes 86400, the next midnight, and -0.5 becomes -1, the last second of 2000.
    QTest::newRow("date at the 2001 epoch")
        << PlistValue::make_date(0.0) << QByteArray("<date>2001-01-01T00:00:00Z</date>\n");
    QTest::newRow("date drops the fraction")
        << PlistValue::make_date(86400.75) << QByteArray("<date>2001-01-02T00:00:00Z</date>\n");
    QTest::newRow("date before 2001 rounds down")
        << PlistValue::make_date(-0.5) << QByteArray("<date>2000-12-31T23:59:59Z</date>\n");
    // Empty data still takes an opening line and a closing line.
    QTest::newRow("empty data") << PlistValue::make_data(QByteArray()) << QByteArray("<data>\n</data>\n");
    // Bytes 0 to 59 give 80 base64 characters. At the root a line holds 76 of them, so the
    // remaining 4 go on a second line.
    QByteArray sixty(60, '\0');
    for (int i = 0; i < sixty.size(); ++i)
        sixty[i] = static_cast<char>(i);
    QTest::newRow("data of 60 bytes on two lines")
        << PlistValue::make_data(sixty)
        << QByteArray("<data>\nAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
                      "OTo7\n</data>\n");
}

void TestPlistWriter::other_scalars()
{
    QFETCH(PlistValue, value);
    QFETCH(QByteArray, lines);
    QCOMPARE(written(value), document(lines));
}

void TestPlistWriter::data_lines_narrow_with_depth()
{
    // at nine levels 76 columns less 72 leave the floor of 16 characters a line
    PlistValue value = PlistValue::make_data(QByteArray("ab").repeated(10));
    // Twenty bytes give 28 base64 characters ending in one "=". The floor of 16 splits them into
    // lines of 16 and 12, each indented by nine tabs.
    for (int i = 0; i < 9; ++i)
        value = plist_test::array({value});
    QByteArray opening;
    QByteArray closing;
    // Array i opens and closes at i tabs, and prepending the closing lines puts the outermost one
    // last.
    for (int i = 0; i < 9; ++i) {
        opening += QByteArray(i, '\t') + "<array>\n";
        closing.prepend(QByteArray(i, '\t') + "</array>\n");
    }
    const QByteArray tabs(9, '\t');
    QCOMPARE(written(value), document(opening + tabs + "<data>\n" + tabs + "YWJhYmFiYWJhYmFi\n" + tabs +
                                      "YWJhYmFiYWI=\n" + tabs + "</data>\n" + closing));
}

// A UID anywhere in the tree refuses the write, and only a non-empty reason is required.
void TestPlistWriter::uid_refused()
{
    QString reason;
    const PlistValue root = plist_test::dict({{QStringLiteral("ref"), PlistValue::make_uid(3)}});
    QCOMPARE(written(root, &reason), std::nullopt);
    QVERIFY(!reason.isEmpty());
}

// With unlimited capacity the bytes must equal the buffered output and arrive in more than three
// writes. Each write but the last must hold at least 4096 bytes.
void TestPlistWriter::text_reaches_device_in_chunks()
{
    const PlistValue root = large_set(20000);
    LimitedDevice device(std::numeric_limits<qint64>::max());
    QString reason;
    QVERIFY(write_plist_xml(root, &device, &reason));
    QCOMPARE(device.content, *written(root));
    // written while produced, in large pieces rather than line by line
    QVERIFY(device.write_sizes.size() > 3);
    for (size_t i = 0; i + 1 < device.write_sizes.size(); ++i)
        QVERIFY2(device.write_sizes[i] >= 4096, qPrintable(QString::number(device.write_sizes[i])));
}

void TestPlistWriter::device_error_keeps_written_prefix()
{
    const PlistValue root = large_set(20000);
    const QByteArray whole = *written(root);
    // Half the full size makes a write overflow partway through the document.
    LimitedDevice device(whole.size() / 2);
    QString reason;
    QVERIFY(!write_plist_xml(root, &device, &reason));
    // The reason is the error string the device set.
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    QVERIFY(!device.content.isEmpty());
    QVERIFY(whole.startsWith(device.content));
    // the refused write was the last one asked for
    qint64 accepted = 0;
    // Every write but the last was taken whole, so their sizes add up to the content exactly, and
    // the writer made no further call after the refusal.
    for (size_t i = 0; i + 1 < device.write_sizes.size(); ++i)
        accepted += device.write_sizes[i];
    QCOMPARE(accepted, qint64(device.content.size()));
}

void TestPlistWriter::refused_text_keeps_earlier_output()
{
    // "Zebra" sorts after "Articulations", so its refused text comes after all 5,000 articulations
    // have been produced.
    PlistValue root = large_set(5000);
    root.append_entry(QStringLiteral("Zebra"), PlistValue::make_string(QStringLiteral("bell\x07")));
    LimitedDevice device(std::numeric_limits<qint64>::max());
    QString reason;
    // The refusal comes after earlier chunks reached the device, and those chunks stay there.
    QVERIFY(!write_plist_xml(root, &device, &reason));
    QVERIFY2(reason.contains(QLatin1String("U+0007")), qPrintable(reason));
    // everything up to the refused text reached the device
    QVERIFY(device.content.startsWith(HEADER));
    QVERIFY(device.content.contains("<key>Zebra</key>\n"));
    // The closing tag never arrives, because writing stops at the refused text.
    QVERIFY(!device.content.endsWith("</plist>\n"));
}

// regression: a device that gives no reason of its own (an in-memory buffer) made the reason "Unknown error"
void TestPlistWriter::device_without_reason_named()
{
    const PlistValue root = large_set(10);
    QString reason;
    // Ten bytes cannot hold the header, so a write is refused. Since the device gives no error
    // string, the writer must supply its own reason.
    LimitedDevice silent(10, false);
    QVERIFY(!write_plist_xml(root, &silent, &reason));
    QCOMPARE(reason, QStringLiteral("The output refused a write"));
    // A read-only buffer and a buffer that was never opened both get the same reason.
    QBuffer read_only;
    read_only.open(QIODevice::ReadOnly);
    QVERIFY(!write_plist_xml(root, &read_only, &reason));
    QCOMPARE(reason, QStringLiteral("The output is not open for writing"));
    QBuffer closed;
    QVERIFY(!write_plist_xml(root, &closed, &reason));
    QCOMPARE(reason, QStringLiteral("The output is not open for writing"));
}

// Runs the slots without a GUI application. The .moc include provides the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestPlistWriter)
#include "test_plist_writer.moc"
