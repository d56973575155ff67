// The property-list document value.
#include "plist_value.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace velmora {

namespace {
// binary dates count seconds from 2001-01-01 00:00:00 UTC
const QDateTime& epoch_2001()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}
} // namespace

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
    if (number < 0)
        return make_integer(true, static_cast<quint64>(-(number + 1)) + 1);
    return make_integer(false, static_cast<quint64>(number));
}

PlistValue PlistValue::make_integer(bool negative, quint64 magnitude)
{
    PlistValue value;
    value.value_kind = Kind::integer;
    value.negative = negative && magnitude != 0;
    value.magnitude = magnitude;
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
    return make_date(static_cast<double>(epoch_2001().msecsTo(utc)) / 1000.0);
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
    if (value_kind != Kind::integer)
        return std::nullopt;
    if (!negative) {
        if (magnitude > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(magnitude);
    }
    if (magnitude > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::min();
    return -static_cast<qint64>(magnitude);
}

QString PlistValue::integer_text() const
{
    const QString digits = QString::number(magnitude);
    return negative ? QLatin1Char('-') + digits : digits;
}

QDateTime PlistValue::date_time() const
{
    return epoch_2001().addMSecs(static_cast<qint64>(std::llround(number * 1000.0)));
}

const PlistValue* PlistValue::find(const QString& key) const
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &items[i];
    }
    return nullptr;
}

void PlistValue::insert(const QString& key, PlistValue value)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            items[i] = std::move(value);
            return;
        }
    }
    keys.push_back(key);
    items.push_back(std::move(value));
}

void PlistValue::append_entry(const QString& key, PlistValue value)
{
    keys.push_back(key);
    items.push_back(std::move(value));
}

void PlistValue::append(PlistValue value)
{
    items.push_back(std::move(value));
}

void PlistValue::reserve(int count)
{
    items.reserve(static_cast<size_t>(count));
    if (value_kind == Kind::dict)
        keys.reserve(static_cast<size_t>(count));
}

bool PlistValue::operator==(const PlistValue& other) const
{
    if (value_kind != other.value_kind)
        return false;
    switch (value_kind) {
    case Kind::dict:
        return keys == other.keys && items == other.items;
    case Kind::array:
        return items == other.items;
    case Kind::string:
        return string_value == other.string_value;
    case Kind::integer:
    case Kind::boolean:
    case Kind::uid:
        return negative == other.negative && magnitude == other.magnitude;
    case Kind::real:
    case Kind::date:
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
    return QString();
}

} // namespace velmora
