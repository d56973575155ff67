// Helpers shared by the property-list reader suites: value builders, a readable form of a value for failure
// messages, and a tiny builder of binary property lists from their objects' bytes.
#ifndef VELMORA_TESTS_PLIST_TEST_SUPPORT_H
#define VELMORA_TESTS_PLIST_TEST_SUPPORT_H

#include "plist/plist_reader.h"

#include <QtTest>

#include <initializer_list>
#include <utility>

Q_DECLARE_METATYPE(velmora::PlistValue)
Q_DECLARE_METATYPE(velmora::PlistReadResult::Fault)
Q_DECLARE_METATYPE(velmora::PlistForm)

namespace plist_test {

using velmora::PlistValue;

// A readable one-line form of a value, for failure messages.
inline QString describe(const PlistValue& value)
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

inline PlistValue text(const QString& value)
{
    return PlistValue::make_string(value);
}

inline PlistValue integer(qint64 value)
{
    return PlistValue::make_integer(value);
}

// An integer of any size from its decimal digits.
inline PlistValue big_integer(const char* digits)
{
    return *PlistValue::make_integer(QString::fromLatin1(digits));
}

inline PlistValue array(std::initializer_list<PlistValue> items)
{
    PlistValue result = PlistValue::make_array();
    for (const PlistValue& item : items)
        result.append(item);
    return result;
}

inline PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    PlistValue result = PlistValue::make_dict();
    for (const auto& entry : entries)
        result.append_entry(entry.first, entry.second);
    return result;
}

inline QByteArray big_endian(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<char>(value & 0xFF);
    return bytes;
}

// A binary property list from its objects' bytes, in index order; the offset table follows the objects.
inline QByteArray build_binary(const QList<QByteArray>& objects, int offset_size = 1, int ref_size = 1, quint64 top = 0)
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
inline QByteArray build_hex(std::initializer_list<const char*> objects, quint64 top = 0)
{
    QList<QByteArray> bytes;
    for (const char* object : objects)
        bytes << QByteArray::fromHex(QByteArray(object).replace(' ', ""));
    return build_binary(bytes, 1, 1, top);
}

// Overwrites bytes of a file; a negative position counts from the end (the trailer is the last 32 bytes).
inline QByteArray patched(QByteArray file, int position, const QByteArray& bytes)
{
    file.replace(position < 0 ? file.size() + position : position, bytes.size(), bytes);
    return file;
}

} // namespace plist_test

namespace QTest {
template <> inline char* toString(const velmora::PlistValue& value)
{
    return qstrdup(plist_test::describe(value).toUtf8().constData());
}
} // namespace QTest

#endif
