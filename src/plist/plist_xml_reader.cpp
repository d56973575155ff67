// Reading the XML form of a property list: QXmlStreamReader does the XML, this file the property-list
// structure on top of it, without recursion (an explicit stack of open dictionaries and arrays).
#include "plist_xml_reader.h"

#include "plist/plist_read_support.h"
#include "plist/plist_xml_scanner.h"
#include "plist/qt_compat.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmora {

namespace {

using Fault = PlistReadResult::Fault;

// Texts quoted in a reason are cut to this many characters.
constexpr int QUOTED_TEXT_LIMIT = 40;

QString quoted(const QString& text)
{
    if (text.size() <= QUOTED_TEXT_LIMIT)
        return text;
    return text.left(QUOTED_TEXT_LIMIT) + QStringLiteral("...");
}

QString tag(const QString& name)
{
    return QLatin1Char('<') + quoted(name) + QLatin1Char('>');
}

// Decimal digits, or hexadecimal after "0x", with an optional sign and white space around.
IntegerVerdict read_integer(const QString& raw, PlistValue* out)
{
    // a character beyond Latin-1 becomes "?", which no integer holds
    const QByteArray text = raw.trimmed().toLatin1();
    return read_plist_integer(text.constData(), text.constData() + text.size(), out);
}

// Decimal with an optional exponent, or nan, inf and infinity in any case; white space around is allowed.
bool read_real(const QString& raw, double* out)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString text = raw.trimmed().toLower();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString word = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (word == QLatin1String("nan")) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (word == QLatin1String("inf") || word == QLatin1String("infinity")) {
        *out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (!decimal.match(text).hasMatch())
        return false;
    // too large reads as infinity and too small as zero, so the conversion's own verdict is not needed
    *out = QLocale::c().toDouble(text);
    return true;
}

// Dates are written "YYYY-MM-DDTHH:MM:SSZ", always in UTC.
bool read_date(const QString& raw, PlistValue* out)
{
    static const QRegularExpression iso(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z$"));
    const QRegularExpressionMatch match = iso.match(raw.trimmed());
    if (!match.hasMatch())
        return false;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(), match.capturedView(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    *out = PlistValue::make_date(QDateTime(date, time, Qt::UTC));
    return true;
}

// Base64, with white space allowed anywhere inside.
bool read_data(const QString& raw, PlistValue* out)
{
    QByteArray packed;
    packed.reserve(raw.size());
    for (const QChar c : raw) {
        const ushort u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v')
            continue;
        if (u > 0x7F)
            return false;
        packed.append(static_cast<char>(u));
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(packed, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    *out = PlistValue::make_data(decoded.decoded);
    return true;
}

class XmlPlistParser {
public:
    explicit XmlPlistParser(const QByteArray& content) : reader(content)
    {
        reader.setNamespaceProcessing(false);
        // reserved, so emptying it between elements keeps its buffer
        scratch.reserve(256);
    }
    PlistReadResult parse();

private:
    // An open dictionary or array. A large dictionary indexes its keys to catch repeated keys; a small one
    // (nearly every one) is searched, which costs less than building the index.
    // Its entries gather in buffers that stay with their depth, so each finished value is built once at its
    // exact size instead of growing element by element.
    struct Frame {
        bool is_dict = false;
        bool has_key = false;
        QString key;
        ContainerEntries entries;
        QHash<QString, int> positions;
    };

    bool handle_token();
    bool handle_start();
    bool handle_end();
    bool read_scalar(const XmlReaderText& name, PlistValue* out);
    bool read_text(const QString& element, QString* out);
    bool add_value(PlistValue value);
    static int key_position(const Frame& top);
    bool fail(Fault kind, const QString& why);
    QString where() const;

    QXmlStreamReader reader;
    // frames[0, depth) are the open dictionaries and arrays, innermost last
    std::vector<Frame> frames;
    size_t depth = 0;
    SharedTexts shared_texts;
    QString scratch;
    std::optional<PlistValue> root;
    bool in_plist = false;
    Fault fault = Fault::none;
    QString reason;
};

PlistReadResult XmlPlistParser::parse()
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (!handle_token())
            break;
    }
    // stop at once for entities, so that nothing declared is ever expanded
    if (fault == Fault::entities)
        return PlistReadResult::failure(fault, reason);
    // a syntax error anywhere outranks a structure fault found before it
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        return PlistReadResult::failure(
            Fault::not_well_formed,
            QStringLiteral("XML syntax error at line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    }
    if (fault != Fault::none)
        return PlistReadResult::failure(fault, reason);
    if (!root)
        return PlistReadResult::failure(Fault::structure, QStringLiteral("No value in <plist>"));
    return PlistReadResult::success(std::move(*root));
}

bool XmlPlistParser::fail(Fault kind, const QString& why)
{
    fault = kind;
    reason = why;
    return false;
}

QString XmlPlistParser::where() const
{
    if (depth == 0)
        return tag(QStringLiteral("plist"));
    return tag(frames[depth - 1].is_dict ? QStringLiteral("dict") : QStringLiteral("array"));
}

// Gives false when reading must stop: a fault, or the XML reader's own error.
bool XmlPlistParser::handle_token()
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        return handle_start();
    case QXmlStreamReader::EndElement:
        return handle_end();
    case QXmlStreamReader::Characters:
        if (reader.isWhitespace())
            return true;
        return fail(Fault::structure,
                    QStringLiteral("Unexpected text in %1: %2").arg(where(), quoted(reader.text().toString())));
    case QXmlStreamReader::DTD:
        // the internal subset may declare parameter entities, which the XML reader does not list
        if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")))
            return fail(Fault::entities, QStringLiteral("Entity declarations are not allowed"));
        return true;
    case QXmlStreamReader::EntityReference:
        return fail(Fault::structure, QStringLiteral("Unresolved entity reference: &%1;").arg(reader.name()));
    case QXmlStreamReader::Invalid:
        return false;
    default:
        // document start and end, comments, processing instructions
        return true;
    }
}

bool XmlPlistParser::handle_start()
{
    const XmlReaderText name = reader.qualifiedName();
    if (!in_plist) {
        if (name != QLatin1String("plist"))
            return fail(Fault::structure,
                        QStringLiteral("Expected <plist> as the root element, found %1").arg(tag(name.toString())));
        in_plist = true;
        return true;
    }
    const bool is_key = name == QLatin1String("key");
    if (depth > 0 && frames[depth - 1].is_dict) {
        Frame& top = frames[depth - 1];
        if (!top.has_key) {
            if (!is_key)
                return fail(Fault::structure, QStringLiteral("Expected a key, found %1").arg(tag(name.toString())));
            top.has_key = true;
            static const QString key_name = QStringLiteral("key");
            scratch.resize(0);
            if (!read_text(key_name, &scratch))
                return false;
            top.key = shared_texts.share(scratch);
            return true;
        }
        if (is_key)
            return fail(Fault::structure, QStringLiteral("Key without a value: %1").arg(quoted(top.key)));
    } else if (is_key) {
        return fail(Fault::structure, QStringLiteral("Key outside a dictionary"));
    }
    if (name == QLatin1String("dict") || name == QLatin1String("array")) {
        if (depth >= static_cast<size_t>(PLIST_MAX_DEPTH))
            return fail(Fault::structure, QStringLiteral("Nesting deeper than %1 levels").arg(PLIST_MAX_DEPTH));
        if (frames.size() == depth)
            frames.emplace_back();
        Frame& frame = frames[depth++];
        frame.is_dict = name == QLatin1String("dict");
        frame.has_key = false;
        return true;
    }
    PlistValue value;
    if (!read_scalar(name, &value))
        return false;
    return add_value(std::move(value));
}

// Only </dict>, </array> and </plist> come here: the other elements are read whole where they start.
bool XmlPlistParser::handle_end()
{
    if (depth == 0) {
        if (!root)
            return fail(Fault::structure, QStringLiteral("No value in <plist>"));
        return true;
    }
    Frame& done = frames[--depth];
    if (done.is_dict && done.has_key)
        return fail(Fault::structure, QStringLiteral("Key without a value: %1").arg(quoted(done.key)));
    PlistValue value = done.entries.take(done.is_dict);
    done.positions.clear();
    return add_value(std::move(value));
}

bool XmlPlistParser::read_scalar(const XmlReaderText& name_ref, PlistValue* out)
{
    static const QStringList known = {QStringLiteral("string"), QStringLiteral("integer"), QStringLiteral("real"),
                                      QStringLiteral("date"),   QStringLiteral("data"),    QStringLiteral("true"),
                                      QStringLiteral("false")};
    // the element's name, as one of the known names (the reader's own text goes stale at the next token)
    const auto known_name = std::find(known.cbegin(), known.cend(), name_ref);
    if (known_name == known.cend())
        return fail(Fault::structure, QStringLiteral("Unknown element: %1").arg(tag(name_ref.toString())));
    const QString& name = *known_name;
    scratch.resize(0);
    if (!read_text(name, &scratch))
        return false;
    const QString& text = scratch;
    if (name == QLatin1String("string")) {
        *out = PlistValue::make_string(shared_texts.share(text));
    } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
        *out = PlistValue::make_boolean(name == QLatin1String("true"));
    } else if (name == QLatin1String("integer")) {
        const IntegerVerdict verdict = read_integer(text, out);
        if (verdict == IntegerVerdict::invalid)
            return fail(Fault::structure, QStringLiteral("Invalid integer value: %1").arg(quoted(text)));
        if (verdict == IntegerVerdict::out_of_range)
            return fail(Fault::structure, QStringLiteral("Integer out of range: %1").arg(quoted(text)));
    } else if (name == QLatin1String("real")) {
        double number = 0.0;
        if (!read_real(text, &number))
            return fail(Fault::structure, QStringLiteral("Invalid real value: %1").arg(quoted(text)));
        *out = PlistValue::make_real(number);
    } else if (name == QLatin1String("date")) {
        if (!read_date(text, out))
            return fail(Fault::structure, QStringLiteral("Invalid date value: %1").arg(quoted(text)));
    } else if (!read_data(text, out)) {
        return fail(Fault::structure, QStringLiteral("Invalid data value: %1").arg(quoted(text.trimmed())));
    }
    return true;
}

// The text of an element up to its end tag; comments and processing instructions inside are skipped.
bool XmlPlistParser::read_text(const QString& element, QString* out)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            out->append(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::StartElement:
            return fail(Fault::structure, QStringLiteral("Unexpected element %1 inside %2")
                                              .arg(tag(reader.qualifiedName().toString()), tag(element)));
        case QXmlStreamReader::EntityReference:
            return fail(Fault::structure, QStringLiteral("Unresolved entity reference: &%1;").arg(reader.name()));
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

// A repeated key keeps its first place and takes the last value.
bool XmlPlistParser::add_value(PlistValue value)
{
    if (depth == 0) {
        if (root)
            return fail(Fault::structure, QStringLiteral("More than one value in <plist>"));
        root = std::move(value);
        return true;
    }
    Frame& top = frames[depth - 1];
    std::vector<PlistValue>& items = top.entries.items;
    if (!top.is_dict) {
        items.push_back(std::move(value));
        return true;
    }
    std::vector<QString>& keys = top.entries.keys;
    const int found = key_position(top);
    if (found >= 0) {
        items[static_cast<size_t>(found)] = std::move(value);
    } else {
        const int count = static_cast<int>(keys.size());
        if (!top.positions.isEmpty() || count == PLIST_INDEXED_DICT_SIZE) {
            for (int i = top.positions.size(); i < count; ++i)
                top.positions.insert(keys[static_cast<size_t>(i)], i);
            top.positions.insert(top.key, count);
        }
        keys.push_back(top.key);
        items.push_back(std::move(value));
    }
    top.has_key = false;
    top.key.clear();
    return true;
}

// Where the frame's pending key already stands in its dictionary, or -1.
int XmlPlistParser::key_position(const Frame& top)
{
    if (!top.positions.isEmpty())
        return top.positions.value(top.key, -1);
    const std::vector<QString>& keys = top.entries.keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == top.key)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

PlistReadResult read_plist_xml(const QByteArray& content)
{
    if (std::optional<PlistValue> scanned = scan_plist_xml(content))
        return PlistReadResult::success(std::move(*scanned));
    return read_plist_xml_stream(content);
}

PlistReadResult read_plist_xml_stream(const QByteArray& content)
{
    XmlPlistParser parser(content);
    return parser.parse();
}

} // namespace velmora
