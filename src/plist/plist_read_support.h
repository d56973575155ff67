// What the property-list readers share: the integer rule and the buffers that gather an open container's
// entries (both XML readers), the cache that lets equal short texts share one copy, and when a dictionary
// indexes its keys.
#ifndef VELMORA_PLIST_PLIST_READ_SUPPORT_H
#define VELMORA_PLIST_PLIST_READ_SUPPORT_H

#include "plist/plist_value.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// A dictionary that holds more keys than this indexes them to find a repeated key; a smaller one (nearly
// every one) is searched, which costs less than building the index.
inline constexpr int PLIST_INDEXED_DICT_SIZE = 16;

// Hexadecimal integers with more digits than this are refused (turning them into decimal digits costs time
// that grows with the square of their length); decimal digits have no limit.
inline constexpr int PLIST_MAX_HEX_DIGITS = 1024;

enum class IntegerVerdict { ok, invalid, out_of_range };

// Reads the bytes [begin, end) as an integer: an optional "+" or "-", then decimal digits, or hexadecimal
// digits after "0x" or "0X"; nothing else (no white space). Integers of any size read (beyond -2^63..2^64-1
// as their digits, see PlistValue). Gives invalid for any other text, out_of_range for hexadecimal digits
// beyond PLIST_MAX_HEX_DIGITS.
IntegerVerdict read_plist_integer(const char* begin, const char* end, PlistValue* out);

// Short texts that repeat in a document (keys, statuses, modes) share one copy: fewer allocations, less
// memory. Texts up to SHARED_TEXT_MAX_LENGTH characters (or bytes) are kept, up to SHARED_TEXT_MAX_COUNT
// different ones; longer texts, and any once the cache is full, are copied at their exact size.
class SharedTexts {
public:
    static constexpr int SHARED_TEXT_MAX_LENGTH = 32;
    static constexpr int SHARED_TEXT_MAX_COUNT = 4096;

    // An exact-size copy of `text`, shared with an equal text given before.
    QString share(const QString& text);
    // The text of the UTF-8 bytes [begin, begin + size), decoded by `decode` (called only when the bytes are
    // new), shared with the text of equal bytes given before.
    template <typename Decode> QString share_utf8(const char* begin, int size, Decode decode)
    {
        if (size > SHARED_TEXT_MAX_LENGTH)
            return decode(begin, size);
        const auto found = by_bytes.constFind(QByteArray::fromRawData(begin, size));
        if (found != by_bytes.constEnd())
            return *found;
        const QString text = decode(begin, size);
        if (by_bytes.size() < SHARED_TEXT_MAX_COUNT)
            by_bytes.insert(QByteArray(begin, size), text);
        return text;
    }

private:
    QSet<QString> by_text;
    QHash<QByteArray, QString> by_bytes;
};

// The entries of an open dictionary or array. A reader keeps one per depth and reuses its buffers, so each
// finished container is built once at its exact size instead of growing entry by entry.
struct ContainerEntries {
    std::vector<QString> keys;
    std::vector<PlistValue> items;

    // The dictionary (keys paired with items in order) or array of the gathered entries; empties the buffers.
    PlistValue take(bool is_dict);
};

} // namespace velmora

#endif
