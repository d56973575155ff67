// The XML property-list writer: tab indentation, keys in code-point order, the three entities, and the text
// handed to the device in chunks while it is produced.
#include "plist_xml_writer.h"

#include "plist/json_text.h"
#include "plist/short_text.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

const char HEADER[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";

// the text goes to the device whenever this much has gathered
constexpr int CHUNK_SIZE = 64 * 1024;

// seconds from 2001-01-01 to 0001-01-01 and to 9999-12-31 23:59:59, the years a date line can show
constexpr double FIRST_DATE_SECONDS = -63113904000.0;
constexpr double LAST_DATE_SECONDS = 252423993599.0;

// UTF-16 order differs from code-point order only where a surrogate meets a unit from U+E000 up
inline ushort code_point_rank(ushort unit)
{
    if (unit < 0xd800)
        return unit;
    return unit >= 0xe000 ? static_cast<ushort>(unit - 0x800) : static_cast<ushort>(unit + 0x2000);
}

bool code_point_less(const QString& a, const QString& b)
{
    const int common = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (int i = 0; i < common; ++i) {
        const ushort ua = pa[i].unicode();
        const ushort ub = pb[i].unicode();
        if (ua != ub)
            return code_point_rank(ua) < code_point_rank(ub);
    }
    return a.size() < b.size();
}

QString unit_hex(ushort unit)
{
    return QString::number(unit, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

class XmlWriter {
public:
    XmlWriter(QIODevice* target, QString* fault) : device(target), reason(fault) { buffer.reserve(CHUNK_SIZE + 4096); }

    bool write(const PlistValue& root);

private:
    // An open container; a dictionary's entries in key order are in orders[its depth].
    struct Frame {
        const PlistValue* container;
        int next;
    };

    bool open_value(const PlistValue& value, int level);
    bool write_text_element(const char* tag, const QString& text, int level);
    bool append_escaped(const QString& text);
    void write_integer(const PlistValue& value, int level);
    void write_real(double value, int level);
    bool write_date(double seconds, int level);
    void write_data(const QByteArray& bytes, int level);
    void indent(int level);
    void sort_keys(const PlistValue& dict, size_t depth);
    bool flush();
    bool flush_if_full() { return buffer.size() < CHUNK_SIZE || flush(); }
    bool fail(const QString& why);

    QIODevice* device;
    QString* reason;
    QByteArray buffer;
    QByteArray tabs;
    std::vector<Frame> stack;
    // one order per depth, reused by every dictionary at that depth
    std::vector<std::vector<int>> orders;
    bool device_failed = false;
};

bool XmlWriter::write(const PlistValue& root)
{
    buffer.append(HEADER);
    if (!open_value(root, 0))
        return false;
    // an explicit stack, so a deeply nested document cannot exhaust the call stack
    while (!stack.empty()) {
        if (!flush_if_full())
            return false;
        Frame& top = stack.back();
        const int level = static_cast<int>(stack.size());
        const PlistValue& container = *top.container;
        if (top.next == container.size()) {
            indent(level - 1);
            buffer.append(container.is_dict() ? "</dict>\n" : "</array>\n");
            stack.pop_back();
            continue;
        }
        const int index = container.is_dict() ? orders[stack.size() - 1][static_cast<size_t>(top.next)] : top.next;
        ++top.next;
        if (container.is_dict() && !write_text_element("key", container.key_at(index), level))
            return false;
        if (!open_value(container.at(index), level))
            return false;
    }
    buffer.append("</plist>\n");
    return flush();
}

// Puts the dictionary's entry indexes in key order into orders[depth]; stable, so equal keys keep their order.
void XmlWriter::sort_keys(const PlistValue& dict, size_t depth)
{
    if (orders.size() <= depth)
        orders.resize(depth + 1);
    std::vector<int>& order = orders[depth];
    order.resize(static_cast<size_t>(dict.size()));
    for (int i = 0; i < dict.size(); ++i)
        order[static_cast<size_t>(i)] = i;
    const auto less = [&dict](int a, int b) { return code_point_less(dict.key_at(a), dict.key_at(b)); };
    // most dictionaries hold a handful of keys, often in order already: an insertion sort needs no buffer
    if (order.size() > 16) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const int entry = order[i];
        size_t j = i;
        for (; j > 0 && less(entry, order[j - 1]); --j)
            order[j] = order[j - 1];
        order[j] = entry;
    }
}

void XmlWriter::indent(int level)
{
    if (tabs.size() < level)
        tabs.fill('\t', level);
    buffer.append(tabs.constData(), level);
}

// Writes a scalar's line, an empty container's tag, or a container's opening tag (pushing it on the stack).
bool XmlWriter::open_value(const PlistValue& value, int level)
{
    switch (value.kind()) {
    case PlistValue::Kind::dict:
    case PlistValue::Kind::array: {
        const bool dict = value.is_dict();
        indent(level);
        if (value.size() == 0) {
            buffer.append(dict ? "<dict/>\n" : "<array/>\n");
            return true;
        }
        buffer.append(dict ? "<dict>\n" : "<array>\n");
        if (dict)
            sort_keys(value, stack.size());
        stack.push_back(Frame{&value, 0});
        return true;
    }
    case PlistValue::Kind::string:
        return write_text_element("string", value.text(), level);
    case PlistValue::Kind::integer:
        // integers are written from -2^63 to 2^64-1
        if (!value.integer_fits())
            return fail(integer_range_reason(value.integer_text()));
        write_integer(value, level);
        return true;
    case PlistValue::Kind::real:
        write_real(value.real(), level);
        return true;
    case PlistValue::Kind::boolean:
        indent(level);
        buffer.append(value.boolean() ? "<true/>\n" : "<false/>\n");
        return true;
    case PlistValue::Kind::date:
        return write_date(value.date_seconds(), level);
    case PlistValue::Kind::data:
        write_data(value.data(), level);
        return flush_if_full();
    case PlistValue::Kind::uid:
        break;
    }
    return fail(QStringLiteral("A uid value cannot be written as XML"));
}

// True for a unit that goes out as it is: ASCII but "&", "<", ">" and the control characters other than tab
// and line feed.
inline bool is_plain_unit(ushort c)
{
    return c < 0x80 && c != '&' && c != '<' && c != '>' && (c >= 0x20 || c == '\t' || c == '\n');
}

// How many units at the start of the text go out as they are.
int plain_prefix(const QChar* chars, int count)
{
    int plain = 0;
    while (plain < count && is_plain_unit(chars[plain].unicode()))
        ++plain;
    return plain;
}

bool is_plain(const QString& text)
{
    return plain_prefix(text.constData(), text.size()) == text.size();
}

bool XmlWriter::write_text_element(const char* tag, const QString& text, int level)
{
    const int tag_length = static_cast<int>(std::strlen(tag));
    if (is_plain(text)) {
        // nearly every key and text: the whole line is laid out in one piece
        const int count = text.size();
        const int start = buffer.size();
        buffer.resize(start + level + count + 2 * tag_length + 6);
        char* out = buffer.data() + start;
        out = std::fill_n(out, level, '\t');
        *out++ = '<';
        out = std::copy_n(tag, tag_length, out);
        *out++ = '>';
        const QChar* chars = text.constData();
        for (int i = 0; i < count; ++i)
            *out++ = static_cast<char>(chars[i].unicode());
        *out++ = '<';
        *out++ = '/';
        out = std::copy_n(tag, tag_length, out);
        *out++ = '>';
        *out = '\n';
        return flush_if_full();
    }
    indent(level);
    buffer.append('<').append(tag, tag_length).append('>');
    if (!append_escaped(text))
        return false;
    buffer.append("</", 2).append(tag, tag_length).append(">\n", 2);
    return flush_if_full();
}

// Appends the text in UTF-8 with "&", "<" and ">" as entities and every carriage return (alone or before a
// line feed) as one line feed; XML 1.0 cannot carry the other control characters, a lone surrogate, U+FFFE
// or U+FFFF.
bool XmlWriter::append_escaped(const QString& text)
{
    const QChar* chars = text.constData();
    const int count = text.size();
    // most texts are plain ASCII with nothing to escape: copied in one go
    const int plain = plain_prefix(chars, count);
    const int start = buffer.size();
    buffer.resize(start + plain);
    char* out = buffer.data() + start;
    for (int i = 0; i < plain; ++i)
        out[i] = static_cast<char>(chars[i].unicode());
    for (int i = plain; i < count; ++i) {
        const ushort c = chars[i].unicode();
        if (c >= 0x80) {
            if (c < 0x800) {
                buffer.append(static_cast<char>(0xc0 | (c >> 6)));
            } else if (QChar::isHighSurrogate(c) && i + 1 < count && chars[i + 1].isLowSurrogate()) {
                const uint code = QChar::surrogateToUcs4(c, chars[++i].unicode());
                buffer.append(static_cast<char>(0xf0 | (code >> 18)));
                buffer.append(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
                buffer.append(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
                buffer.append(static_cast<char>(0x80 | (code & 0x3f)));
                continue;
            } else if (QChar::isSurrogate(c)) {
                return fail(QStringLiteral("A text holds the unpaired surrogate U+%1").arg(unit_hex(c)));
            } else if (c >= 0xfffe) {
                // XML's characters stop at U+FFFD below the surrogate pairs
                return fail(QStringLiteral("A text holds the character U+%1, which XML cannot hold").arg(unit_hex(c)));
            } else {
                buffer.append(static_cast<char>(0xe0 | (c >> 12)));
                buffer.append(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            }
            buffer.append(static_cast<char>(0x80 | (c & 0x3f)));
            continue;
        }
        switch (c) {
        case '&':
            buffer.append("&amp;", 5);
            break;
        case '<':
            buffer.append("&lt;", 4);
            break;
        case '>':
            buffer.append("&gt;", 4);
            break;
        case '\r':
            buffer.append('\n');
            if (i + 1 < count && chars[i + 1] == QLatin1Char('\n'))
                ++i;
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n')
                return fail(QStringLiteral("A text holds the control character U+%1").arg(unit_hex(c)));
            buffer.append(static_cast<char>(c));
        }
    }
    return true;
}

void XmlWriter::write_integer(const PlistValue& value, int level)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value.integer_magnitude());
    indent(level);
    buffer.append("<integer>");
    if (value.integer_negative())
        buffer.append('-');
    buffer.append(digits, static_cast<int>(end.ptr - digits)).append("</integer>\n");
}

void XmlWriter::write_real(double value, int level)
{
    indent(level);
    buffer.append("<real>").append(shortest_real_text(value)).append("</real>\n");
}

// Dates are written to the whole second, the fraction dropped (rounded to microseconds first).
bool XmlWriter::write_date(double seconds, int level)
{
    if (!(seconds >= FIRST_DATE_SECONDS && seconds < LAST_DATE_SECONDS + 1.0))
        return fail(QStringLiteral("A date lies outside the years 1 to 9999"));
    const qint64 micro = std::llround(seconds * 1e6);
    const qint64 whole = micro >= 0 ? micro / 1000000 : -((-micro + 999999) / 1000000);
    const QDateTime moment = plist_epoch().addSecs(whole);
    const QDate date = moment.date();
    const QTime time = moment.time();
    char text[96];
    std::snprintf(text, sizeof text, "<date>%04d-%02d-%02dT%02d:%02d:%02dZ</date>\n", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second());
    indent(level);
    buffer.append(text);
    return true;
}

// Base64 lines stand at the level of the tags; a line holds at most 76 columns less the indentation (a tab
// counting 8), never under 16, in whole groups of four characters.
void XmlWriter::write_data(const QByteArray& bytes, int level)
{
    indent(level);
    buffer.append("<data>\n");
    const int line_length = std::max(16, 76 - 8 * level);
    const int bytes_per_line = line_length / 4 * 3;
    for (int start = 0; start < bytes.size(); start += bytes_per_line) {
        indent(level);
        buffer.append(QByteArray::fromRawData(bytes.constData() + start,
                                              std::min<qsizetype>(bytes_per_line, bytes.size() - start))
                          .toBase64());
        buffer.append('\n');
    }
    indent(level);
    buffer.append("</data>\n");
}

// Why a device took no more: its own reason, or for a device without one (an in-memory buffer says only
// "Unknown error") what is known of it.
QString device_refusal(QIODevice* device)
{
    if (!device->isWritable())
        return QStringLiteral("The output is not open for writing");
    const QString device_error = device->errorString();
    if (qobject_cast<QBuffer*>(device))
        return QStringLiteral("The document does not fit in memory");
    if (device_error.isEmpty() || device_error == QLatin1String("Unknown error"))
        return QStringLiteral("The output refused a write");
    return device_error;
}

bool XmlWriter::flush()
{
    if (device_failed)
        return false;
    // a short write (a disk filling up) is no fault yet: the rest goes again, and the write that takes
    // nothing more is the one that tells why
    qint64 done = 0;
    qint64 written = 0;
    while (done < buffer.size() && (written = device->write(buffer.constData() + done, buffer.size() - done)) > 0)
        done += written;
    const bool complete = done == buffer.size();
    buffer.resize(0);
    if (complete)
        return true;
    device_failed = true;
    if (reason) {
        *reason = device_refusal(device);
    }
    return false;
}

bool XmlWriter::fail(const QString& why)
{
    // what was produced before the fault still reaches the device
    flush();
    if (reason)
        *reason = why;
    return false;
}

} // namespace

QString integer_range_reason(const QString& digits)
{
    if (digits.startsWith(QLatin1Char('-')))
        return QStringLiteral("The number %1 is too small for the file").arg(short_text(digits));
    return QStringLiteral("The number %1 is too large for the file").arg(short_text(digits));
}

bool write_plist_xml(const PlistValue& root, QIODevice* device, QString* reason)
{
    if (!device) {
        if (reason)
            *reason = QStringLiteral("No device to write to");
        return false;
    }
    XmlWriter writer(device, reason);
    return writer.write(root);
}

} // namespace velmora
