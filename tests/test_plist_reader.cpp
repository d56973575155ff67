// Reading property lists: form detection, the XML and binary reading rules, their faults, hostile input,
// the real corpus's XML and binary twins, and a cross-check against documents made by Python's plistlib.
#include "files/plist_reader.h"
#include "files/plist_xml_reader.h"
#include "test_paths.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

using namespace velmora;
using Fault = PlistReadResult::Fault;

Q_DECLARE_METATYPE(velmora::PlistValue)
Q_DECLARE_METATYPE(velmora::PlistReadResult::Fault)
Q_DECLARE_METATYPE(velmora::PlistForm)

namespace {

// A readable one-line form of a value, for failure messages.
QString describe(const PlistValue& value)
{
    QStringList parts;
    switch (value.kind()) {
    case PlistValue::Kind::dict:
        for (int i = 0; i < value.size(); ++i)
            parts << QLatin1Char('"') + value.key_at(i) + QStringLiteral("\": ") + describe(value.at(i));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    case PlistValue::Kind::array:
        for (int i = 0; i < value.size(); ++i)
            parts << describe(value.at(i));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    case PlistValue::Kind::string:
        return QLatin1Char('"') + value.text() + QLatin1Char('"');
    case PlistValue::Kind::integer:
        return value.integer_text();
    case PlistValue::Kind::real:
        return QStringLiteral("real ") + QString::number(value.real(), 'g', 17);
    case PlistValue::Kind::boolean:
        return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case PlistValue::Kind::date:
        return QStringLiteral("date ") + QString::number(value.date_seconds(), 'g', 17);
    case PlistValue::Kind::data:
        return QStringLiteral("data ") + QString::fromLatin1(value.data().toHex());
    case PlistValue::Kind::uid:
        return QStringLiteral("uid ") + QString::number(value.uid());
    }
    return QString();
}

PlistValue text(const QString& value)
{
    return PlistValue::make_string(value);
}

PlistValue integer(qint64 value)
{
    return PlistValue::make_integer(value);
}

PlistValue array(std::initializer_list<PlistValue> items)
{
    PlistValue result = PlistValue::make_array();
    for (const PlistValue& item : items)
        result.append(item);
    return result;
}

PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    PlistValue result = PlistValue::make_dict();
    for (const auto& entry : entries)
        result.append_entry(entry.first, entry.second);
    return result;
}

// A whole XML document as saved files have it, around the given inside of <plist>.
QByteArray xml_doc(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

QByteArray utf16_with_bom(const QString& content, bool little_endian)
{
    QByteArray bytes = little_endian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : content) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(little_endian ? low : high).append(little_endian ? high : low);
    }
    return bytes;
}

QByteArray big_endian(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<char>(value & 0xFF);
    return bytes;
}

// A binary property list from its objects' bytes, in index order; the offset table follows the objects.
QByteArray build_binary(const QList<QByteArray>& objects, int offset_size = 1, int ref_size = 1, quint64 top = 0)
{
    QByteArray file("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << static_cast<quint64>(file.size());
        file += object;
    }
    const quint64 offset_table = static_cast<quint64>(file.size());
    for (const quint64 offset : offsets)
        file += big_endian(offset, offset_size);
    file += QByteArray(6, '\0');
    file += static_cast<char>(offset_size);
    file += static_cast<char>(ref_size);
    file += big_endian(static_cast<quint64>(objects.size()), 8) + big_endian(top, 8) + big_endian(offset_table, 8);
    return file;
}

// The same, from objects written in hex ("a2 01 02"), with 1-byte offsets and references.
QByteArray build_hex(std::initializer_list<const char*> objects, quint64 top = 0)
{
    QList<QByteArray> bytes;
    for (const char* object : objects)
        bytes << QByteArray::fromHex(QByteArray(object).replace(' ', ""));
    return build_binary(bytes, 1, 1, top);
}

// Overwrites bytes of a file; a negative position counts from the end (the trailer is the last 32 bytes).
QByteArray patched(QByteArray file, int position, const QByteArray& bytes)
{
    file.replace(position < 0 ? file.size() + position : position, bytes.size(), bytes);
    return file;
}

// A chain of arrays, each holding the next, `levels` deep (4-byte offsets and references).
QByteArray binary_nested(int levels)
{
    QList<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects << QByteArray("\xA1", 1) + big_endian(static_cast<quint64>(i + 1), 4);
    objects << QByteArray("\xA0", 1);
    return build_binary(objects, 4, 4);
}

QByteArray xml_nested(int levels)
{
    return xml_doc(QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels));
}

// The typed JSON form the cross-check script writes, back into a value.
PlistValue from_typed_json(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    const QString kind = object.keys().value(0);
    const QJsonValue inner = object.value(kind);
    const QString payload = inner.toString();
    if (kind == QLatin1String("dict")) {
        PlistValue result = PlistValue::make_dict();
        for (const QJsonValue entry : inner.toArray())
            result.append_entry(entry.toArray().at(0).toString(), from_typed_json(entry.toArray().at(1)));
        return result;
    }
    if (kind == QLatin1String("array")) {
        PlistValue result = PlistValue::make_array();
        for (const QJsonValue item : inner.toArray())
            result.append(from_typed_json(item));
        return result;
    }
    if (kind == QLatin1String("string"))
        return text(payload);
    if (kind == QLatin1String("integer")) {
        const bool negative = payload.startsWith(QLatin1Char('-'));
        return PlistValue::make_integer(negative, payload.mid(negative ? 1 : 0).toULongLong());
    }
    if (kind == QLatin1String("real")) {
        const quint64 bits = payload.toULongLong(nullptr, 16);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return PlistValue::make_real(number);
    }
    if (kind == QLatin1String("boolean"))
        return PlistValue::make_boolean(inner.toBool());
    if (kind == QLatin1String("date"))
        return PlistValue::make_date(static_cast<double>(payload.toLongLong()));
    if (kind == QLatin1String("data"))
        return PlistValue::make_data(QByteArray::fromBase64(payload.toLatin1()));
    return PlistValue::make_uid(payload.toULongLong());
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace QTest {
template <> char* toString(const PlistValue& value)
{
    return qstrdup(describe(value).toUtf8().constData());
}
} // namespace QTest

class TestPlistReader : public QObject {
    Q_OBJECT
private slots:
    void form_detection_data();
    void form_detection();
    void xml_reading_rules_data();
    void xml_reading_rules();
    void xml_faults_data();
    void xml_faults();
    void entity_expansion_bomb_is_refused();
    void binary_reading_rules_data();
    void binary_reading_rules();
    void binary_damage_data();
    void binary_damage();
    void nesting_limit_data();
    void nesting_limit();
    void shared_containers_data();
    void shared_containers();
    void fixture_forms_read_alike();
    void corpus_twins_read_alike();
    void cross_check_with_plistlib();
    void kept_fuzz_inputs_are_refused_or_read();
};

void TestPlistReader::form_detection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistForm>("form");
    QTest::addColumn<bool>("read");

    const QByteArray doc = xml_doc("<string>x</string>");
    const QString no_declaration = QStringLiteral("<plist version=\"1.0\"><string>x</string></plist>");
    const QString utf16_doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + no_declaration;
    QTest::newRow("XML with declaration") << doc << PlistForm::detect << true;
    QTest::newRow("XML starting at <plist") << no_declaration.toUtf8() << PlistForm::detect << true;
    QTest::newRow("UTF-8 byte-order mark before the declaration") << "\xEF\xBB\xBF" + doc << PlistForm::detect << true;
    QTest::newRow("UTF-16 LE with byte-order mark") << utf16_with_bom(utf16_doc, true) << PlistForm::detect << true;
    QTest::newRow("UTF-16 BE with byte-order mark") << utf16_with_bom(utf16_doc, false) << PlistForm::detect << true;
    QTest::newRow("UTF-16 LE starting at <plist") << utf16_with_bom(no_declaration, true) << PlistForm::detect << true;
    QTest::newRow("blank line before the declaration is refused") << "\n" + doc << PlistForm::detect << false;
    QTest::newRow("space before <plist is refused") << " " + no_declaration.toUtf8() << PlistForm::detect << false;
    QTest::newRow("UTF-8 mark then a blank line is refused") << "\xEF\xBB\xBF\n" + doc << PlistForm::detect << false;
    QTest::newRow("UTF-16 without byte-order mark is refused")
        << utf16_with_bom(utf16_doc, true).mid(2) << PlistForm::detect << false;
    QTest::newRow("UTF-16 mark with the prefix in the other order is refused")
        << "\xFF\xFE" + utf16_with_bom(utf16_doc, false).mid(2) << PlistForm::detect << false;
    QTest::newRow("declaration in upper case is refused") << "<?XML" + doc.mid(5) << PlistForm::detect << false;
    QTest::newRow("plain text is refused") << QByteArray("Hello, world") << PlistForm::detect << false;
    QTest::newRow("JSON is refused") << QByteArray("{\"a\": 1}") << PlistForm::detect << false;
    QTest::newRow("empty content is refused") << QByteArray() << PlistForm::detect << false;
    QTest::newRow("bplist00 with nothing after it is damaged binary")
        << QByteArray("bplist00") << PlistForm::detect << false;
    QTest::newRow("XML read as binary on request is refused") << doc << PlistForm::binary << false;
    QTest::newRow("binary read as binary on request") << build_hex({"5178"}) << PlistForm::binary << true;
}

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
    QTest::newRow("integer with plus sign and white space") << xml_doc("<integer> +7\n</integer>") << integer(7);
    QTest::newRow("hexadecimal integer") << xml_doc("<integer>0x1F</integer>") << integer(31);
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
    QTest::newRow("real too large is infinity") << xml_doc("<real>1e400</real>") << PlistValue::make_real(inf);
    QTest::newRow("true and false") << xml_doc("<array><true/><false></false></array>")
                                    << array({PlistValue::make_boolean(true), PlistValue::make_boolean(false)});
    QTest::newRow("date") << xml_doc("<date>2001-01-02T00:00:01Z</date>") << PlistValue::make_date(86401.0);
    QTest::newRow("date before 2001") << xml_doc("<date>2000-12-31T23:59:59Z</date>") << PlistValue::make_date(-1.0);
    QTest::newRow("data with white space inside")
        << xml_doc("<data>\n\tYWJj\n\tZA==\n</data>") << PlistValue::make_data("abcd");
    QTest::newRow("empty data") << xml_doc("<data></data>") << PlistValue::make_data(QByteArray());
    QTest::newRow("dictionary keeps file order")
        << xml_doc("<dict><key>z</key><integer>1</integer><key>a</key><integer>2</integer></dict>")
        << dict({{QStringLiteral("z"), integer(1)}, {QStringLiteral("a"), integer(2)}});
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
    QTest::newRow("no document type declaration")
        << QByteArray("<?xml version=\"1.0\"?><plist><true/></plist>") << PlistValue::make_boolean(true);
}

void TestPlistReader::xml_reading_rules()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    const PlistReadResult result = read_plist(content);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(*result.value, expected);
}

void TestPlistReader::xml_faults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    const Fault syntax = Fault::not_well_formed;
    const Fault structure = Fault::structure;
    QTest::newRow("missing closing tag") << xml_doc("<dict><key>a</key><string>x</string>") << syntax << QString();
    QTest::newRow("mismatched tags") << xml_doc("<string>x</integer>") << syntax << QString();
    QTest::newRow("undeclared entity") << QByteArray("<plist><string>&nbsp;</string></plist>") << syntax << QString();
    QTest::newRow("text after the root element") << xml_doc("<true/>") + "junk" << syntax << QString();
    QTest::newRow("cut short inside an end tag") << xml_doc("<string>abc</string>").chopped(14) << syntax << QString();
    QTest::newRow("bare ampersand") << xml_doc("<string>a & b</string>") << syntax << QString();
    QTest::newRow("syntax error after a structure fault still counts as syntax")
        << xml_doc("<foo/><string>x</integer>") << syntax << QString();

    QTest::newRow("key in an array") << xml_doc("<array><key>a</key></array>") << structure
                                     << QStringLiteral("Key outside a dictionary");
    QTest::newRow("key directly in plist")
        << xml_doc("<key>a</key>") << structure << QStringLiteral("Key outside a dictionary");
    QTest::newRow("key without a value at the end of its dictionary")
        << xml_doc("<dict><key>a</key></dict>") << structure << QStringLiteral("Key without a value: a");
    QTest::newRow("key followed by a key") << xml_doc("<dict><key>a</key><key>b</key><true/></dict>") << structure
                                           << QStringLiteral("Key without a value: a");
    QTest::newRow("value where a key is expected")
        << xml_doc("<dict><string>x</string></dict>") << structure << QStringLiteral("Expected a key, found <string>");
    QTest::newRow("unknown element") << xml_doc("<array><foo/></array>") << structure
                                     << QStringLiteral("Unknown element: <foo>");
    QTest::newRow("nested plist element")
        << xml_doc("<plist><true/></plist>") << structure << QStringLiteral("Unknown element: <plist>");
    QTest::newRow("integer text that is not a number")
        << xml_doc("<integer>abc</integer>") << structure << QStringLiteral("Invalid integer value: abc");
    QTest::newRow("empty integer") << xml_doc("<integer/>") << structure << QStringLiteral("Invalid integer value: ");
    QTest::newRow("integer with a decimal point")
        << xml_doc("<integer>1.0</integer>") << structure << QStringLiteral("Invalid integer value: 1.0");
    QTest::newRow("integer 2^64") << xml_doc("<integer>18446744073709551616</integer>") << structure
                                  << QStringLiteral("Integer out of range: 18446744073709551616");
    QTest::newRow("integer -2^63-1") << xml_doc("<integer>-9223372036854775809</integer>") << structure
                                     << QStringLiteral("Integer out of range: -9223372036854775809");
    QTest::newRow("real text that is not a number")
        << xml_doc("<real>1.5x</real>") << structure << QStringLiteral("Invalid real value: 1.5x");
    QTest::newRow("real with a decimal comma")
        << xml_doc("<real>1,5</real>") << structure << QStringLiteral("Invalid real value: 1,5");
    QTest::newRow("date in another layout") << xml_doc("<date>2021-03-04 05:06:07</date>") << structure
                                            << QStringLiteral("Invalid date value: 2021-03-04 05:06:07");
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
    QTest::newRow("entity that only an external definition could resolve")
        << xml_doc("<string>&ext;</string>") << structure << QStringLiteral("Unresolved entity reference: &ext;");

    const QByteArray declaration("<?xml version=\"1.0\"?>");
    const QByteArray body("<plist><string>x</string></plist>");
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

void TestPlistReader::xml_faults()
{
    QFETCH(QByteArray, content);
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    const PlistReadResult result = read_plist(content);
    QCOMPARE(result.fault, fault);
    QVERIFY(!result.value);
    QVERIFY(!result.reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(result.reason, reason);
    // the load's second attempt reads the same content as binary, which fails for XML text
    if (fault == Fault::not_well_formed)
        QCOMPARE(read_plist(content, PlistForm::binary).reason, QStringLiteral("Invalid file"));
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
    content += "]>\n<plist><dict><key>&e10;</key><string>&e10;&e10;</string></dict></plist>\n";
    const PlistReadResult result = read_plist(content);
    QCOMPARE(result.fault, Fault::entities);
    QCOMPARE(result.reason, QStringLiteral("Entity declarations are not allowed"));
}

void TestPlistReader::binary_reading_rules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<PlistValue>("expected");

    const quint64 max = std::numeric_limits<quint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("booleans") << build_hex({"a2 01 02", "09", "08"})
                              << array({PlistValue::make_boolean(true), PlistValue::make_boolean(false)});
    QTest::newRow("1-byte integer is unsigned") << build_hex({"10 ff"}) << integer(255);
    QTest::newRow("2-byte integer is unsigned") << build_hex({"11 ffff"}) << integer(65535);
    QTest::newRow("4-byte integer is unsigned") << build_hex({"12 ffffffff"}) << integer(4294967295);
    QTest::newRow("8-byte integer is signed") << build_hex({"13 ffffffffffffffff"}) << integer(-1);
    QTest::newRow("8-byte integer 2^63-1")
        << build_hex({"13 7fffffffffffffff"}) << integer(std::numeric_limits<qint64>::max());
    QTest::newRow("8-byte integer -2^63") << build_hex({"13 8000000000000000"}) << integer(min);
    QTest::newRow("16-byte integer 2^64-1")
        << build_hex({"14 0000000000000000 ffffffffffffffff"}) << PlistValue::make_integer(false, max);
    QTest::newRow("16-byte integer -2^63") << build_hex({"14 ffffffffffffffff 8000000000000000"}) << integer(min);
    QTest::newRow("16-byte integer -1") << build_hex({"14 ffffffffffffffff ffffffffffffffff"}) << integer(-1);
    QTest::newRow("4-byte real") << build_hex({"22 3fc00000"}) << PlistValue::make_real(1.5);
    QTest::newRow("8-byte real") << build_hex({"23 c002000000000000"}) << PlistValue::make_real(-2.25);
    QTest::newRow("date counts seconds from 2001")
        << build_hex({"33 40f5180000000000"}) << PlistValue::make_date(86400.0);
    QTest::newRow("data") << build_hex({"43 00ff10"}) << PlistValue::make_data(QByteArray("\x00\xff\x10", 3));
    QTest::newRow("data with its count in a following integer")
        << build_hex({"4f 10 10 000102030405060708090a0b0c0d0e0f"})
        << PlistValue::make_data(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    QTest::newRow("ASCII text") << build_hex({"53 616263"}) << text(QStringLiteral("abc"));
    QTest::newRow("empty ASCII text") << build_hex({"50"}) << text(QString());
    QTest::newRow("UTF-16 text with a surrogate pair")
        << build_hex({"63 00e9 d83c dfbb"}) << text(QStringLiteral("\u00e9") + QString::fromUcs4(U"\U0001F3BB"));
    QTest::newRow("1-byte reference") << build_hex({"80 07"}) << PlistValue::make_uid(7);
    QTest::newRow("8-byte reference") << build_hex({"87 0000010000000000"}) << PlistValue::make_uid(quint64(1) << 40);
    QTest::newRow("dictionary keeps file order")
        << build_hex({"d2 01 02 03 04", "51 7a", "51 61", "10 01", "10 02"})
        << dict({{QStringLiteral("z"), integer(1)}, {QStringLiteral("a"), integer(2)}});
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
    QTest::newRow("one text referenced twice")
        << build_hex({"a2 01 01", "51 61"}) << array({text(QStringLiteral("a")), text(QStringLiteral("a"))});
    QTest::newRow("top object other than the first")
        << build_hex({"51 61", "a1 00"}, 1) << array({text(QStringLiteral("a"))});
    QTest::newRow("2-byte offsets and references")
        << build_binary({QByteArray::fromHex("a2 0001 0001"), QByteArray::fromHex("10 05")}, 2, 2)
        << array({integer(5), integer(5)});
}

void TestPlistReader::binary_reading_rules()
{
    QFETCH(QByteArray, content);
    QFETCH(PlistValue, expected);
    const PlistReadResult result = read_plist(content);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(*result.value, expected);
}

void TestPlistReader::binary_damage_data()
{
    QTest::addColumn<QByteArray>("content");

    // objects: [ "a", true ]; offsets at 14, trailer at 17, 49 bytes in all
    const QByteArray valid = build_hex({"a2 01 02", "51 61", "09"});
    QVERIFY(read_plist(valid).ok());
    QTest::newRow("header only") << QByteArray("bplist00");
    QTest::newRow("cut inside the trailer") << valid.chopped(1);
    QTest::newRow("cut inside the object table") << valid.left(12);
    QTest::newRow("wrong header on request to read binary") << patched(valid, 0, "bplist01");
    QTest::newRow("offset size 0") << patched(valid, -26, QByteArray(1, '\0'));
    QTest::newRow("offset size 9") << patched(valid, -26, QByteArray(1, '\x09'));
    QTest::newRow("reference size 0") << patched(valid, -25, QByteArray(1, '\0'));
    QTest::newRow("no objects") << patched(valid, -24, big_endian(0, 8));
    QTest::newRow("trailer claiming 2^60 objects") << patched(valid, -24, big_endian(quint64(1) << 60, 8));
    QTest::newRow("trailer claiming 2^64-1 objects") << patched(valid, -24, big_endian(~quint64(0), 8));
    QTest::newRow("top object out of range") << patched(valid, -16, big_endian(3, 8));
    QTest::newRow("top object 2^63") << patched(valid, -16, big_endian(quint64(1) << 63, 8));
    QTest::newRow("offset table inside the header") << patched(valid, -8, big_endian(4, 8));
    QTest::newRow("offset table running into the trailer") << patched(valid, -8, big_endian(15, 8));
    QTest::newRow("offset table beyond the data") << patched(valid, -8, big_endian(1000, 8));
    QTest::newRow("offset table at 2^64-1") << patched(valid, -8, big_endian(~quint64(0), 8));
    QTest::newRow("object offset inside the header") << patched(valid, 14, QByteArray(1, '\x02'));
    QTest::newRow("object offset at the offset table") << patched(valid, 15, QByteArray(1, '\x0e'));
    QTest::newRow("object offset beyond the data") << patched(valid, 16, QByteArray(1, '\xf0'));
    QTest::newRow("reference to a missing object") << build_hex({"a1 05", "09"});
    QTest::newRow("array holding itself") << build_hex({"a1 00"});
    QTest::newRow("dictionary whose value is itself") << build_hex({"d1 01 00", "51 6b"});
    QTest::newRow("two arrays holding each other") << build_hex({"a1 01", "a1 00"});
    QTest::newRow("dictionary key that is an integer") << build_hex({"d1 01 02", "10 01", "09"});
    QTest::newRow("dictionary key that is an array") << build_hex({"d1 01 02", "a0", "09"});
    QTest::newRow("dictionary without room for its values") << build_hex({"d2 01 02"});
    QTest::newRow("array count larger than the data") << build_hex({"af 12 7fffffff"});
    QTest::newRow("text longer than the data") << build_hex({"55 61"});
    QTest::newRow("text length 2^62") << build_hex({"5f 13 4000000000000000 61"});
    QTest::newRow("negative 8-byte count") << build_hex({"4f 13 ffffffffffffffff"});
    QTest::newRow("UTF-16 count that overflows when doubled") << build_hex({"6f 13 7fffffffffffffff"});
    QTest::newRow("count given by a real") << build_hex({"5f 22 00000000"});
    QTest::newRow("count given by a 16-byte integer") << build_hex({"5f 14 00000000000000000000000000000001 61"});
    QTest::newRow("null") << build_hex({"00"});
    QTest::newRow("fill byte") << build_hex({"0f"});
    QTest::newRow("UTF-8 text marker") << build_hex({"71 61"});
    QTest::newRow("set") << build_hex({"c1 01", "09"});
    QTest::newRow("2-byte real") << build_hex({"21 0000"});
    QTest::newRow("date of 4 bytes") << build_hex({"32 00000000"});
    QTest::newRow("32-byte integer") << build_hex(
        {"15 0000000000000000000000000000000000000000000000000000000000000001"});
    QTest::newRow("16-byte integer 2^64") << build_hex({"14 0000000000000001 0000000000000000"});
    QTest::newRow("16-byte integer -2^63-1") << build_hex({"14 ffffffffffffffff 7fffffffffffffff"});
    QTest::newRow("ASCII text with a byte above 0x7f") << build_hex({"52 c3a9"});
    QTest::newRow("UTF-16 lone high surrogate") << build_hex({"61 d83c"});
    QTest::newRow("UTF-16 lone low surrogate") << build_hex({"61 dc00"});
    QTest::newRow("UTF-16 high surrogate before a letter") << build_hex({"62 d83c 0061"});
    QTest::newRow("9-byte reference") << build_hex({"88 000000000000000001"});
}

void TestPlistReader::binary_damage()
{
    QFETCH(QByteArray, content);
    const PlistReadResult result = read_plist(content, PlistForm::binary);
    QCOMPARE(result.fault, Fault::invalid);
    QCOMPARE(result.reason, QStringLiteral("Invalid file"));
    QVERIFY(!result.value);
}

void TestPlistReader::nesting_limit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");
    QTest::addColumn<Fault>("fault");

    QTest::newRow("XML at the limit") << xml_nested(PLIST_MAX_DEPTH) << true << Fault::none;
    QTest::newRow("XML one level deeper") << xml_nested(PLIST_MAX_DEPTH + 1) << false << Fault::structure;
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
    int depth = 0;
    for (const PlistValue* level = &*result.value; level && level->is_array();
         level = level->size() > 0 ? &level->at(0) : nullptr)
        ++depth;
    QCOMPARE(depth, PLIST_MAX_DEPTH);
}

void TestPlistReader::shared_containers_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("read");

    QTest::newRow("5 levels of an array held twice is read") << 5 << true;
    // each level doubles the document: 2^60 values must be refused, not built
    QTest::newRow("60 levels of an array held twice is refused") << 60 << false;
}

void TestPlistReader::shared_containers()
{
    QFETCH(int, levels);
    QFETCH(bool, read);
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects << QByteArray("\xA2", 1) + static_cast<char>(i + 1) + static_cast<char>(i + 1);
    objects << QByteArray("\x09", 1);
    const PlistReadResult result = read_plist(build_binary(objects));
    QCOMPARE(result.ok(), read);
    if (!read)
        return;
    PlistValue expected = PlistValue::make_boolean(true);
    for (int i = 0; i < levels; ++i)
        expected = array({expected, expected});
    QCOMPARE(*result.value, expected);
}

void TestPlistReader::fixture_forms_read_alike()
{
    // files sharing the part of their name before the first dot hold one document in several forms
    const QDir dir(QStringLiteral(VELMORA_TEST_DATA_DIR "/reader"));
    QMap<QString, QStringList> groups;
    for (const QString& name : dir.entryList({QStringLiteral("*.plist")}, QDir::Files))
        groups[name.section(QLatin1Char('.'), 0, 0)] << name;
    QVERIFY2(groups.size() >= 2, "tests/data/reader is made by tests/data/make_fixtures.py");
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        std::optional<PlistValue> first;
        for (const QString& name : group.value()) {
            const PlistReadResult result = read_plist(file_bytes(dir.filePath(name)));
            QVERIFY2(result.ok(), qPrintable(name + QStringLiteral(": ") + result.reason));
            if (!first)
                first = result.value;
            QVERIFY2(*result.value == *first, qPrintable(name + QStringLiteral(" differs from ") + group.value()[0]));
        }
    }
}

void TestPlistReader::corpus_twins_read_alike()
{
    const QDir xml_dir(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QDir binary_dir(QStringLiteral(VELMORA_CORPUS_DIR "/real-binary"));
    if (!xml_dir.exists() || !binary_dir.exists())
        QSKIP("The corpus of real sets (../shared/corpus) is not present");
    const QStringList names = xml_dir.entryList({QStringLiteral("*.plist")}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        const PlistReadResult xml = read_plist(file_bytes(xml_dir.filePath(name)));
        const PlistReadResult binary = read_plist(file_bytes(binary_dir.filePath(name)));
        QVERIFY2(xml.ok(), qPrintable(name + QStringLiteral(" (XML): ") + xml.reason));
        QVERIFY2(binary.ok(), qPrintable(name + QStringLiteral(" (binary): ") + binary.reason));
        QVERIFY2(*xml.value == *binary.value, qPrintable(name + QStringLiteral(": the two forms differ")));
        QVERIFY2(xml.value->is_dict() && xml.value->find(QStringLiteral("Articulations")),
                 qPrintable(name + QStringLiteral(": no Articulations")));
    }
}

void TestPlistReader::cross_check_with_plistlib()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed; the test command installs it");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(python, {QStringLiteral(VELMORA_TEST_DATA_DIR "/cross_check_reader.py"), out.path()});
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 0);

    const QJsonArray cases = QJsonDocument::fromJson(file_bytes(out.filePath(QStringLiteral("manifest.json")))).array();
    QVERIFY(cases.size() >= 50);
    int files_read = 0;
    for (const QJsonValue entry : cases) {
        const QJsonObject item = entry.toObject();
        const PlistValue expected = from_typed_json(item.value(QStringLiteral("expected")));
        for (const QJsonValue file : item.value(QStringLiteral("files")).toArray()) {
            const QString where =
                item.value(QStringLiteral("name")).toString() + QStringLiteral(", ") + file.toString();
            const PlistReadResult result = read_plist(file_bytes(out.filePath(file.toString())));
            QVERIFY2(result.ok(), qPrintable(where + QStringLiteral(": ") + result.reason));
            QVERIFY2(*result.value == expected, qPrintable(where + QStringLiteral(": read differently")));
            ++files_read;
        }
    }
    QVERIFY(files_read > cases.size());
}

void TestPlistReader::kept_fuzz_inputs_are_refused_or_read()
{
    // inputs that once crashed a fuzz target, kept under tests/fuzz/regressions/<target>/
    QDirIterator files(QStringLiteral(VELMORA_TEST_DATA_DIR "/../fuzz/regressions"), QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QByteArray content = file_bytes(files.next());
        for (const PlistReadResult& result :
             {read_plist(content), read_plist(content, PlistForm::binary), read_plist_xml(content)}) {
            QVERIFY2(result.ok() == bool(result.value), qPrintable(files.filePath()));
            QVERIFY2(result.ok() || !result.reason.isEmpty(), qPrintable(files.filePath()));
        }
        ++count;
    }
    if (count == 0)
        QSKIP("No kept fuzz inputs in tests/fuzz/regressions");
}

QTEST_GUILESS_MAIN(TestPlistReader)
#include "test_plist_reader.moc"
