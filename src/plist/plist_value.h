// A property-list document value: dictionary (keys in file order), array, text, integer, real, boolean,
// date, data, and the binary form's unique-identifier reference.
#ifndef VELMORA_PLIST_PLIST_VALUE_H
#define VELMORA_PLIST_PLIST_VALUE_H

#include <QByteArray>
#include <QDateTime>
#include <QSharedDataPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// Binary dates, and the value's dates, count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime& plist_epoch();

class PlistValue {
public:
    enum class Kind { dict, array, string, integer, real, boolean, date, data, uid };

    // An empty dictionary.
    PlistValue() = default;

    static PlistValue make_dict();
    static PlistValue make_array();
    static PlistValue make_string(const QString& text);
    static PlistValue make_integer(qint64 value);
    // Any integer from -2^63 to 2^64-1: a sign and a magnitude (magnitude <= 2^63 when negative).
    static PlistValue make_integer(bool negative, quint64 magnitude);
    // An integer of any size from its decimal text: an optional "-", then digits (leading zeros allowed).
    // A number within -2^63..2^64-1 gives the same value as the other makers. Gives nullopt for any other
    // text.
    static std::optional<PlistValue> make_integer(const QString& decimal);
    static PlistValue make_real(double value);
    static PlistValue make_boolean(bool value);
    // Dates are held as seconds since 2001-01-01 00:00:00 UTC, as the binary form stores them.
    static PlistValue make_date(double seconds_since_2001);
    static PlistValue make_date(const QDateTime& utc);
    static PlistValue make_data(const QByteArray& bytes);
    static PlistValue make_uid(quint64 value);

    Kind kind() const { return value_kind; }
    bool is_dict() const { return value_kind == Kind::dict; }
    bool is_array() const { return value_kind == Kind::array; }
    bool is_string() const { return value_kind == Kind::string; }
    bool is_integer() const { return value_kind == Kind::integer; }

    // Text of a string value (empty for other kinds).
    const QString& text() const { return string_value; }
    // Integer parts; for booleans magnitude is 0 or 1, for uids the reference number. An integer outside
    // -2^63..2^64-1 has only its sign and its text here (magnitude 0): see integer_fits.
    bool integer_negative() const { return negative; }
    quint64 integer_magnitude() const { return magnitude; }
    // Whether an integer lies within -2^63..2^64-1, the range of sign and magnitude (and of the file writer).
    bool integer_fits() const { return value_kind == Kind::integer && bytes.isEmpty(); }
    // The integer as 64-bit signed, or nullopt when it lies outside -2^63..2^63-1 (or the value is no integer).
    std::optional<qint64> to_int64() const;
    // Decimal digits of an integer of any size, with "-" when negative.
    QString integer_text() const;
    double real() const { return number; }
    bool boolean() const { return magnitude != 0; }
    double date_seconds() const { return number; }
    QDateTime date_time() const;
    const QByteArray& data() const { return bytes; }
    quint64 uid() const { return magnitude; }

    // Dictionary entries in file order, and array elements. Copies of a value share its entries until one of
    // them is changed, so a copy costs the same whatever the value holds.
    int size() const;
    const QString& key_at(int i) const;
    const PlistValue& at(int i) const;
    PlistValue& at(int i);
    // The value under `key` in a dictionary, or nullptr.
    const PlistValue* find(const QString& key) const;
    // Sets `key` in a dictionary: a key already present keeps its place and takes the new value.
    void insert(const QString& key, PlistValue value);
    // Appends an entry to a dictionary without looking for the key (readers check duplicates themselves).
    void append_entry(const QString& key, PlistValue value);
    void append(PlistValue value);
    void reserve(int count);

    // Deep equality: same kind and same content (dictionaries compare keys and order).
    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }

private:
    struct Entries;
    Entries& own_entries();

    Kind value_kind = Kind::dict;
    bool negative = false;
    quint64 magnitude = 0;
    double number = 0.0;
    QString string_value;
    // a data value's bytes, or the digits of an integer outside -2^63..2^64-1
    QByteArray bytes;
    // a container's keys and items; none while it is empty
    QSharedDataPointer<Entries> entries;
};

// each item beside its key (an array's keys stay empty): one block holds both
struct PlistValue::Entries : QSharedData {
    std::vector<std::pair<QString, PlistValue>> items;
};

inline int PlistValue::size() const
{
    return entries ? static_cast<int>(entries->items.size()) : 0;
}

inline const QString& PlistValue::key_at(int i) const
{
    return entries->items.at(static_cast<size_t>(i)).first;
}

inline const PlistValue& PlistValue::at(int i) const
{
    return entries->items.at(static_cast<size_t>(i)).second;
}

// the entries are copied first when another value shares them
inline PlistValue& PlistValue::at(int i)
{
    return entries->items.at(static_cast<size_t>(i)).second;
}

// Whether two texts are equal, written for the short keys of a dictionary: lengths first, then the same
// characters in place or the very same characters (keys shared by the binary reader).
inline bool same_key(const QString& a, const QString& b)
{
    const int length = a.size();
    if (b.size() != length)
        return false;
    const QChar* left = a.constData();
    const QChar* right = b.constData();
    if (left == right)
        return true;
    for (int i = 0; i < length; ++i) {
        if (left[i] != right[i])
            return false;
    }
    return true;
}

// Names a value's kind for messages: "dict", "array", "string", "integer", "real", "boolean", "date",
// "data", "uid".
QString kind_name(PlistValue::Kind kind);

} // namespace velmora

#endif
