// Reading the binary form of a property list, every offset, size and count checked against the data.
//
// Layout (all numbers big-endian):
//   header        "bplist00", 8 bytes
//   object table  the objects, each a marker byte (high nibble: type; low nibble: size or count) and its bytes
//   offset table  one entry per object, `offset_int_size` bytes each: where that object starts in the file
//   trailer       the last 32 bytes: 5 unused bytes, sort version (1), offset_int_size (1), object_ref_size (1),
//                 number of objects (8), index of the top object (8), position of the offset table (8)
// Object markers:
//   0x08 0x09     false, true (0x00 null and 0x0F fill hold no value here and are refused)
//   0x1n          integer of 2^n bytes: 1, 2 and 4 bytes unsigned, 8 and 16 bytes two's complement
//   0x22 0x23     real, 4- or 8-byte IEEE float
//   0x33          date, 8-byte float: seconds since 2001-01-01 00:00:00 UTC
//   0x4n          data of n bytes
//   0x5n          ASCII text of n bytes
//   0x6n          UTF-16BE text of n code units
//   0x8n          unique-identifier reference of n+1 bytes
//   0xAn          array: n references of `object_ref_size` bytes (object indexes)
//   0xDn          dictionary: n key references, then n value references; keys are texts
//   A count n of 0xF means the real count follows as an integer object (0x10 to 0x13).
// Any object may be referred to from many places (a writer stores a repeated text, array or dictionary once).
// Each object is read once and every reference shares that value; what the references unfold into (values, and
// the characters of texts and bytes of data) is counted and limited, so a small file cannot stand for an endless
// document.
#include "plist_binary_reader.h"

#include "plist/plist_read_support.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace velmora {

namespace {

constexpr quint64 HEADER_SIZE = 8;
constexpr quint64 TRAILER_SIZE = 32;

bool multiply(quint64 a, quint64 b, quint64* product)
{
    if (a != 0 && b > std::numeric_limits<quint64>::max() / a)
        return false;
    *product = a * b;
    return true;
}

// The decimal digits of the 128-bit magnitude high:low, divided by ten in 32-bit parts (portable C++ has no
// 128-bit integer).
QString integer_digits(bool negative, quint64 high, quint64 low)
{
    quint32 parts[4] = {static_cast<quint32>(high >> 32), static_cast<quint32>(high), static_cast<quint32>(low >> 32),
                        static_cast<quint32>(low)};
    QString digits;
    bool zero = false;
    while (!zero) {
        quint64 rest = 0;
        zero = true;
        for (quint32& part : parts) {
            const quint64 current = (rest << 32) | part;
            part = static_cast<quint32>(current / 10);
            rest = current % 10;
            zero = zero && part == 0;
        }
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(rest))));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

quint64 read_be(const uchar* bytes, quint64 count)
{
    quint64 value = 0;
    for (quint64 i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Reads forward from a position, never past `end`.
struct Cursor {
    const uchar* data;
    quint64 pos;
    quint64 end;

    bool take(quint64 count, const uchar** out)
    {
        if (pos > end || count > end - pos)
            return false;
        *out = data + pos;
        pos += count;
        return true;
    }
};

// What a value stands for once every shared object is written out: its values, itself included, and the
// characters of its texts and keys and the bytes of its data.
struct Unfolded {
    quint64 values = 0;
    quint64 text = 0;

    // adds `part`, giving false once either count passes its limit (each part is within the limits, so the
    // sums cannot overflow before they are checked)
    bool add(const Unfolded& part)
    {
        values += part.values;
        text += part.text;
        return values <= PLIST_MAX_UNFOLDED_VALUES && text <= PLIST_MAX_UNFOLDED_TEXT;
    }
};

class BinaryPlistParser {
public:
    explicit BinaryPlistParser(const QByteArray& content)
        : data(reinterpret_cast<const uchar*>(content.constData())), size(static_cast<quint64>(content.size()))
    {
    }
    bool parse(PlistValue* out);

private:
    bool read_trailer();
    bool object_offset(quint64 index, quint64* offset) const;
    bool read_object(quint64 index, int depth, PlistValue* out, Unfolded* unfolded, int* height);
    bool read_container(quint8 marker, Cursor& at, int depth, PlistValue* out, Unfolded* unfolded, int* height);
    bool read_child(const uchar* ref, int depth, PlistValue* out, Unfolded* unfolded, int* height);
    bool read_leaf(quint8 marker, Cursor& at, PlistValue* out) const;
    bool read_integer(int size_log2, Cursor& at, PlistValue* out) const;
    bool read_utf16(quint64 units, Cursor& at, PlistValue* out) const;
    bool read_count(quint8 marker, Cursor& at, quint64* count) const;

    const uchar* data;
    quint64 size;
    quint64 offset_int_size = 0;
    quint64 object_ref_size = 0;
    quint64 object_count = 0;
    quint64 top_object = 0;
    quint64 offset_table = 0;
    // What is known of each object, by index, kept small as a file may claim one object per byte. The value of
    // a container, text or data, once read, stands in `values` and is shared by every later reference (a
    // container's entries are shared, not copied); numbers are read again. `unfolded` counts the values the object
    // stands for, itself included (never more than PLIST_MAX_UNFOLDED_VALUES), `text` the characters and bytes
    // of its texts, keys and data (never more than PLIST_MAX_UNFOLDED_TEXT); `height` the containers nested in
    // it, itself included.
    struct Slot {
        quint32 value = 0;
        quint32 unfolded = 0;
        quint32 text = 0;
        quint16 height = 0;
        enum class State : quint8 { unread, reading, done } state = State::unread;
    };
    static_assert(PLIST_MAX_UNFOLDED_VALUES <= std::numeric_limits<quint32>::max());
    static_assert(PLIST_MAX_UNFOLDED_TEXT <= std::numeric_limits<quint32>::max());
    std::vector<Slot> object_slots;
    std::vector<PlistValue> values;
};

bool BinaryPlistParser::parse(PlistValue* out)
{
    if (size < HEADER_SIZE + TRAILER_SIZE || std::memcmp(data, "bplist00", HEADER_SIZE) != 0)
        return false;
    if (!read_trailer())
        return false;
    object_slots.resize(object_count);
    Unfolded unfolded;
    int height = 0;
    return read_object(top_object, 0, out, &unfolded, &height);
}

bool BinaryPlistParser::read_trailer()
{
    const uchar* trailer = data + size - TRAILER_SIZE;
    offset_int_size = trailer[6];
    object_ref_size = trailer[7];
    object_count = read_be(trailer + 8, 8);
    top_object = read_be(trailer + 16, 8);
    offset_table = read_be(trailer + 24, 8);
    if (offset_int_size < 1 || offset_int_size > 8 || object_ref_size < 1 || object_ref_size > 8)
        return false;
    if (object_count == 0 || top_object >= object_count)
        return false;
    // the offset table lies between the header and the trailer
    const quint64 table_end = size - TRAILER_SIZE;
    if (offset_table < HEADER_SIZE || offset_table > table_end)
        return false;
    quint64 table_size = 0;
    return multiply(object_count, offset_int_size, &table_size) && table_size <= table_end - offset_table;
}

// Objects start after the header and before the offset table.
bool BinaryPlistParser::object_offset(quint64 index, quint64* offset) const
{
    *offset = read_be(data + offset_table + index * offset_int_size, offset_int_size);
    return *offset >= HEADER_SIZE && *offset < offset_table;
}

// Reads object `index` met at `depth`, giving what it unfolds into and its height (see Slot).
bool BinaryPlistParser::read_object(quint64 index, int depth, PlistValue* out, Unfolded* unfolded, int* height)
{
    if (index >= object_count)
        return false;
    Slot& slot = object_slots[index];
    // an object met again while it is being read contains itself
    if (slot.state == Slot::State::reading)
        return false;
    if (slot.state == Slot::State::unread) {
        quint64 offset = 0;
        if (!object_offset(index, &offset))
            return false;
        Cursor at{data, offset, offset_table};
        const uchar* marker = nullptr;
        if (!at.take(1, &marker))
            return false;
        const int type = *marker >> 4;
        *unfolded = Unfolded{1, 0};
        *height = 0;
        if (type != 0xA && type != 0xD) {
            if (!read_leaf(*marker, at, out))
                return false;
            // numbers cost less to read again than to keep
            if (!out->is_string() && out->kind() != PlistValue::Kind::data)
                return true;
            unfolded->text = static_cast<quint64>(out->is_string() ? out->text().size() : out->data().size());
            if (unfolded->text > PLIST_MAX_UNFOLDED_TEXT)
                return false;
        } else {
            if (depth >= PLIST_MAX_DEPTH)
                return false;
            slot.state = Slot::State::reading;
            if (!read_container(*marker, at, depth, out, unfolded, height))
                return false;
            ++*height;
        }
        // `object_slots` never grows, so `slot` still names this object
        slot.value = static_cast<quint32>(values.size());
        slot.unfolded = static_cast<quint32>(unfolded->values);
        slot.text = static_cast<quint32>(unfolded->text);
        slot.height = static_cast<quint16>(*height);
        slot.state = Slot::State::done;
        values.push_back(*out);
        return true;
    }
    // the object's deepest container must stay within the depth limit here too
    if (depth + slot.height > PLIST_MAX_DEPTH)
        return false;
    *out = values[slot.value];
    *unfolded = Unfolded{slot.unfolded, slot.text};
    *height = slot.height;
    return true;
}

// Reads the object a reference names, adding what it unfolds into to `unfolded` and keeping the greatest
// height in `height`.
bool BinaryPlistParser::read_child(const uchar* ref, int depth, PlistValue* out, Unfolded* unfolded, int* height)
{
    Unfolded child_unfolded;
    int child_height = 0;
    if (!read_object(read_be(ref, object_ref_size), depth, out, &child_unfolded, &child_height))
        return false;
    *height = std::max(*height, child_height);
    return unfolded->add(child_unfolded);
}

bool BinaryPlistParser::read_container(quint8 marker, Cursor& at, int depth, PlistValue* out, Unfolded* unfolded,
                                       int* height)
{
    const bool is_dict = (marker >> 4) == 0xD;
    quint64 count = 0;
    quint64 refs_size = 0;
    const uchar* refs = nullptr;
    // a dictionary holds two references per entry; every reference must lie in the data before any is used
    if (!read_count(marker, at, &count) || !multiply(count, object_ref_size * (is_dict ? 2 : 1), &refs_size) ||
        !at.take(refs_size, &refs) || count > PLIST_MAX_UNFOLDED_VALUES)
        return false;
    *out = is_dict ? PlistValue::make_dict() : PlistValue::make_array();
    out->reserve(static_cast<int>(count));
    // a small dictionary is searched for a repeated key; a large one indexes its keys
    QHash<QString, int> positions;
    const bool indexed = is_dict && count > static_cast<quint64>(PLIST_INDEXED_DICT_SIZE);
    for (quint64 i = 0; i < count; ++i) {
        PlistValue value;
        if (!read_child(refs + i * object_ref_size, depth + 1, &value, unfolded, height))
            return false;
        if (!is_dict) {
            out->append(std::move(value));
            continue;
        }
        PlistValue key = std::move(value);
        if (!key.is_string() || !read_child(refs + (count + i) * object_ref_size, depth + 1, &value, unfolded, height))
            return false;
        // a repeated key keeps its first place and takes the last value
        int found = -1;
        if (indexed) {
            found = positions.value(key.text(), -1);
        } else {
            for (int k = 0; k < out->size() && found < 0; ++k)
                found = same_key(out->key_at(k), key.text()) ? k : -1;
        }
        if (found >= 0) {
            out->at(found) = std::move(value);
        } else {
            if (indexed)
                positions.insert(key.text(), out->size());
            out->append_entry(key.text(), std::move(value));
        }
    }
    return true;
}

bool BinaryPlistParser::read_leaf(quint8 marker, Cursor& at, PlistValue* out) const
{
    const int low = marker & 0xF;
    const uchar* bytes = nullptr;
    quint64 count = 0;
    switch (marker >> 4) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            return false;
        *out = PlistValue::make_boolean(marker == 0x09);
        return true;
    case 0x1:
        return read_integer(low, at, out);
    case 0x2:
    case 0x3:
        if ((marker != 0x22 && marker != 0x23 && marker != 0x33) || !at.take(marker == 0x22 ? 4 : 8, &bytes))
            return false;
        if (marker == 0x22) {
            const quint32 bits = static_cast<quint32>(read_be(bytes, 4));
            float number = 0;
            std::memcpy(&number, &bits, sizeof number);
            *out = PlistValue::make_real(static_cast<double>(number));
        } else {
            const quint64 bits = read_be(bytes, 8);
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            *out = marker == 0x23 ? PlistValue::make_real(number) : PlistValue::make_date(number);
        }
        return true;
    case 0x4:
    case 0x5:
        if (!read_count(marker, at, &count) || !at.take(count, &bytes))
            return false;
        if ((marker >> 4) == 0x4) {
            *out = PlistValue::make_data(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(count)));
            return true;
        }
        for (quint64 i = 0; i < count; ++i) {
            if (bytes[i] > 0x7F)
                return false;
        }
        *out =
            PlistValue::make_string(QString::fromLatin1(reinterpret_cast<const char*>(bytes), static_cast<int>(count)));
        return true;
    case 0x6:
        return read_count(marker, at, &count) && read_utf16(count, at, out);
    case 0x8:
        if (low > 7 || !at.take(static_cast<quint64>(low) + 1, &bytes))
            return false;
        *out = PlistValue::make_uid(read_be(bytes, static_cast<quint64>(low) + 1));
        return true;
    default:
        return false;
    }
}

// 1, 2 and 4 bytes are unsigned; 8 and 16 bytes signed.
bool BinaryPlistParser::read_integer(int size_log2, Cursor& at, PlistValue* out) const
{
    const uchar* bytes = nullptr;
    if (size_log2 > 4 || !at.take(quint64(1) << size_log2, &bytes))
        return false;
    if (size_log2 < 3) {
        *out = PlistValue::make_integer(false, read_be(bytes, quint64(1) << size_log2));
        return true;
    }
    if (size_log2 == 3) {
        const quint64 bits = read_be(bytes, 8);
        const bool negative = (bits >> 63) != 0;
        *out = PlistValue::make_integer(negative, negative ? ~bits + 1 : bits);
        return true;
    }
    const quint64 high = read_be(bytes, 8);
    const quint64 low = read_be(bytes + 8, 8);
    const bool negative = (high >> 63) != 0;
    // the magnitude of a 128-bit two's complement number, which for -2^127 is 2^127 itself
    quint64 magnitude_high = high;
    quint64 magnitude_low = low;
    if (negative) {
        magnitude_low = ~low + 1;
        magnitude_high = ~high + (magnitude_low == 0 ? 1 : 0);
    }
    if (magnitude_high == 0 && (!negative || magnitude_low <= (quint64(1) << 63))) {
        *out = PlistValue::make_integer(negative, magnitude_low);
        return true;
    }
    *out = *PlistValue::make_integer(integer_digits(negative, magnitude_high, magnitude_low));
    return true;
}

// Surrogates must come in pairs, a high one before a low one.
bool BinaryPlistParser::read_utf16(quint64 units, Cursor& at, PlistValue* out) const
{
    quint64 byte_count = 0;
    const uchar* bytes = nullptr;
    if (!multiply(units, 2, &byte_count) || !at.take(byte_count, &bytes))
        return false;
    QString text(static_cast<int>(units), Qt::Uninitialized);
    QChar* chars = text.data();
    bool expect_low = false;
    for (quint64 i = 0; i < units; ++i) {
        const ushort unit = static_cast<ushort>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        const QChar c(unit);
        if (c.isLowSurrogate() != expect_low)
            return false;
        expect_low = c.isHighSurrogate();
        chars[i] = c;
    }
    if (expect_low)
        return false;
    *out = PlistValue::make_string(text);
    return true;
}

// A count of 0xF in the marker means the count follows as an integer of 1, 2, 4 or 8 bytes.
bool BinaryPlistParser::read_count(quint8 marker, Cursor& at, quint64* count) const
{
    if ((marker & 0xF) != 0xF) {
        *count = marker & 0xF;
        return true;
    }
    const uchar* bytes = nullptr;
    if (!at.take(1, &bytes) || (*bytes >> 4) != 0x1 || (*bytes & 0xF) > 3)
        return false;
    const quint64 width = quint64(1) << (*bytes & 0xF);
    if (!at.take(width, &bytes))
        return false;
    *count = read_be(bytes, width);
    // an 8-byte count is signed; a negative one is damage (and every count is checked against the data later)
    return width < 8 || (*count >> 63) == 0;
}

} // namespace

PlistReadResult read_plist_binary(const QByteArray& content)
{
    BinaryPlistParser parser(content);
    PlistValue root;
    if (!parser.parse(&root))
        return PlistReadResult::failure(PlistReadResult::Fault::invalid, QStringLiteral("Invalid file"));
    return PlistReadResult::success(std::move(root));
}

} // namespace velmora
