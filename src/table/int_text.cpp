// Reads texts as whole decimal numbers, exactly and without a width limit.
#include "int_text.h"

#include <limits>

namespace velmora {

std::optional<QString> read_int_digits(const QString& text)
{
    // Only the ends are trimmed, so surrounding white space passes while an inner space still
    // fails the digit check below.
    const QString body = text.trimmed();
    int pos = 0;
    bool negative = false;
    if (pos < body.size() && (body.at(pos) == QLatin1Char('+') || body.at(pos) == QLatin1Char('-'))) {
        negative = body.at(pos) == QLatin1Char('-');
        ++pos;
    }
    // A lone sign, an empty text or one of white space only reads as nothing.
    if (pos >= body.size())
        return std::nullopt;
    for (int i = pos; i < body.size(); ++i) {
        const ushort c = body.at(i).unicode();
        // Only the ASCII digits 0 to 9 pass; other Unicode digits fail.
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Leading zeros go but the last digit stays, so "000" gives "0" and "-007" gives "-7".
    while (pos < body.size() - 1 && body.at(pos) == QLatin1Char('0'))
        ++pos;
    const QString digits = body.mid(pos);
    // Zero loses its sign: "-0" and "+00" both give "0".
    if (digits == QLatin1String("0"))
        return digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

std::optional<qint64> read_int(const QString& text)
{
    const std::optional<QString> digits = read_int_digits(text);
    if (!digits)
        return std::nullopt;
    bool ok = false;
    // Fails for digit strings outside the qint64 range, such as "9223372036854775808".
    const qint64 value = digits->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> read_int_clamped(const QString& text, qint64 low, qint64 high)
{
    const std::optional<QString> digits = read_int_digits(text);
    if (!digits)
        return std::nullopt;
    bool ok = false;
    qint64 value = digits->toLongLong(&ok);
    if (!ok) // wider than 64 bits: beyond either bound
        value = digits->startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                     : std::numeric_limits<qint64>::max();
    // With [0, 127], "300" gives 127, "-5" gives 0 and a 30-digit number gives 127.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

bool is_integer_value(const QVariant& value)
{
    // Matches the stored type exactly, so a double or bool holding a whole number is not an
    // integer value.
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace velmora
