// The property-list document value.
#include "plist_value.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace velmora {

// The instant that date seconds count from; the static is built on first call and reused.
const QDateTime& plist_epoch()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

// Unlike the other factories it sets no kind: the dictionary is whatever a default-constructed
// value holds.
PlistValue PlistValue::make_dict()
{
    return PlistValue();
}

PlistValue PlistValue::make_array()
{
    PlistValue value;
    value.value_kind = Kind::array;
    return value;
}

PlistValue PlistValue::make_string(const QString& text)
{
    PlistValue value;
    value.value_kind = Kind::string;
    value.string_value = text;
    return value;
}

PlistValue PlistValue::make_integer(qint64 number)
{
    // -(number+1)+1 avoids negating the minimum. For -2^63, -(number+1) is 2^63-1, and adding 1 as
    // unsigned gives 2^63.
    if (number < 0)
        return make_integer(true, static_cast<quint64>(-(number + 1)) + 1);
    return make_integer(false, static_cast<quint64>(number));
}

PlistValue PlistValue::make_integer(bool negative, quint64 magnitude)
{
    PlistValue value;
    value.value_kind = Kind::integer;
    // A negative zero is stored as non-negative, so "-0" and "0" compare equal.
    value.negative = negative && magnitude != 0;
    value.magnitude = magnitude;
    return value;
}

std::optional<PlistValue> PlistValue::make_integer(const QString& decimal)
{
    // Accepts an optional '-' then ASCII digits only. An empty text, "-" alone, a '+' or any other
    // character gives nullopt.
    const bool negative = decimal.startsWith(QLatin1Char('-'));
    int first = negative ? 1 : 0;
    if (first == decimal.size())
        return std::nullopt;
    for (int i = first; i < decimal.size(); ++i) {
        if (decimal[i] < QLatin1Char('0') || decimal[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    // Strips leading zeros but keeps the last digit: "-000" becomes "0", whose sign is then
    // cleared by make_integer(bool, quint64). Stripping makes each number's digits unique, so
    // equality on `bytes` holds.
    while (first < decimal.size() - 1 && decimal[first] == QLatin1Char('0'))
        ++first;
    const QString digits = decimal.mid(first);
    bool fits = false;
    const quint64 magnitude = digits.toULongLong(&fits);
    // A negative value fits down to -2^63, one step further than a positive one, whose limit is
    // 2^64-1.
    if (fits && (!negative || magnitude <= (quint64(1) << 63)))
        return make_integer(negative, magnitude);
    // beyond the 64-bit range the digits are the value
    PlistValue value;
    value.value_kind = Kind::integer;
    value.negative = negative;
    // The large form keeps its digits in `bytes`. integer_text and operator== treat non-empty
    // bytes as this form.
    value.bytes = digits.toLatin1();
    return value;
}

PlistValue PlistValue::make_real(double number)
{
    PlistValue value;
    value.value_kind = Kind::real;
    value.number = number;
    return value;
}

PlistValue PlistValue::make_boolean(bool flag)
{
    PlistValue value;
    value.value_kind = Kind::boolean;
    // A boolean keeps its flag in `magnitude` as 1 or 0.
    value.magnitude = flag ? 1 : 0;
    return value;
}

PlistValue PlistValue::make_date(double seconds_since_2001)
{
    PlistValue value;
    value.value_kind = Kind::date;
    value.number = seconds_since_2001;
    return value;
}

PlistValue PlistValue::make_date(const QDateTime& utc)
{
    // msecsTo gives whole milliseconds, so the date keeps millisecond precision in seconds.
    return make_date(static_cast<double>(plist_epoch().msecsTo(utc)) / 1000.0);
}

PlistValue PlistValue::make_data(const QByteArray& data)
{
    PlistValue value;
    value.value_kind = Kind::data;
    value.bytes = data;
    return value;
}

PlistValue PlistValue::make_uid(quint64 reference)
{
    PlistValue value;
    value.value_kind = Kind::uid;
    value.magnitude = reference;
    return value;
}

std::optional<qint64> PlistValue::to_int64() const
{
    if (!integer_fits())
        return std::nullopt;
    if (!negative) {
        if (magnitude > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(magnitude);
    }
    // The magnitude 2^63 of -2^63 cannot be negated as a qint64, so this case gives the minimum
    // directly.
    if (magnitude > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::min();
    return -static_cast<qint64>(magnitude);
}

QString PlistValue::integer_text() const
{
    if (!bytes.isEmpty())
        return negative ? QLatin1Char('-') + QString::fromLatin1(bytes) : QString::fromLatin1(bytes);
    // written from the end of a buffer that holds 2^64-1 and a sign; no locale is involved
    QChar buffer[21];
    int start = 21;
    quint64 rest = magnitude;
    do {
        buffer[--start] = QLatin1Char(static_cast<char>('0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    if (negative)
        buffer[--start] = QLatin1Char('-');
    return QString(buffer + start, 21 - start);
}

QDateTime PlistValue::date_time() const
{
    // Rounds to the nearest millisecond: 1.25 seconds becomes 1250 ms after the epoch.
    return plist_epoch().addMSecs(static_cast<qint64>(std::llround(number * 1000.0)));
}

const PlistValue* PlistValue::find(const QString& key) const
{
    // A value without entries, such as an empty dictionary or a non-container, finds nothing.
    if (!entries)
        return nullptr;
    for (const auto& [candidate, item] : entries->items) {
        if (same_key(candidate, key))
            return &item;
    }
    return nullptr;
}

PlistValue::Entries& PlistValue::own_entries()
{
    if (!entries)
        entries = new Entries;
    // detaches: another value sharing the entries keeps its own
    return *entries;
}

void PlistValue::insert(const QString& key, PlistValue value)
{
    // Matches keys with == rather than same_key. An existing key keeps its position and gets the
    // new value; otherwise the entry goes at the end.
    Entries& own = own_entries();
    for (auto& [candidate, item] : own.items) {
        if (candidate == key) {
            item = std::move(value);
            return;
        }
    }
    own.items.emplace_back(key, std::move(value));
}

void PlistValue::append_entry(const QString& key, PlistValue value)
{
    // No search for a repeated key; the caller decides about duplicates.
    own_entries().items.emplace_back(key, std::move(value));
}

void PlistValue::append(PlistValue value)
{
    // Array items are stored with an empty key beside them.
    own_entries().items.emplace_back(QString(), std::move(value));
}

void PlistValue::reserve(int count)
{
    // A count of zero or less returns before own_entries, so no entries are allocated.
    if (count <= 0)
        return;
    own_entries().items.reserve(static_cast<size_t>(count));
}

bool PlistValue::operator==(const PlistValue& other) const
{
    if (value_kind != other.value_kind)
        return false;
    switch (value_kind) {
    case Kind::dict:
    case Kind::array:
        // When either side is empty, or both share the same entries, the sizes decide. Otherwise
        // pairs compare in order, so dictionaries holding the same entries in different orders
        // differ.
        if (size() == 0 || other.size() == 0 || entries == other.entries)
            return size() == other.size();
        return entries->items == other.entries->items;
    case Kind::string:
        return string_value == other.string_value;
    case Kind::integer:
        return negative == other.negative && magnitude == other.magnitude && bytes == other.bytes;
    case Kind::boolean:
    case Kind::uid:
        return negative == other.negative && magnitude == other.magnitude;
    case Kind::real:
    case Kind::date:
        // NaN equals NaN here, unlike plain ==; 0.0 and -0.0 also compare equal.
        return number == other.number || (std::isnan(number) && std::isnan(other.number));
    case Kind::data:
        return bytes == other.bytes;
    }
    return false;
}

QString kind_name(PlistValue::Kind kind)
{
    switch (kind) {
    case PlistValue::Kind::dict:
        return QStringLiteral("dict");
    case PlistValue::Kind::array:
        return QStringLiteral("array");
    case PlistValue::Kind::string:
        return QStringLiteral("string");
    case PlistValue::Kind::integer:
        return QStringLiteral("integer");
    case PlistValue::Kind::real:
        return QStringLiteral("real");
    case PlistValue::Kind::boolean:
        return QStringLiteral("boolean");
    case PlistValue::Kind::date:
        return QStringLiteral("date");
    case PlistValue::Kind::data:
        return QStringLiteral("data");
    case PlistValue::Kind::uid:
        return QStringLiteral("uid");
    }
    // Only a kind outside the enumerators reaches here and gets an empty text.
    return QString();
}

} // namespace velmora
