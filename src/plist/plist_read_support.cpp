// What the two XML readers share: the integer rule, the shared-text cache and the container buffers.
#include "plist_read_support.h"

#include <limits>

namespace velmora {

namespace {

// Gives the value of an ASCII digit or letter a–f/A–F, or -1 when it is not a digit of `base`. Any
// other character gets 99, which is never below a base of 10 or 16, so it also gives -1. For
// example, 'b' in base 10 is 11, not below 10, so it gives -1.
int digit_value(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The decimal digits of a hexadecimal number too large for 64 bits, through limbs of nine decimal digits
// (least significant first).
QString hex_to_decimal(const char* begin, const char* end)
{
    // Each hex digit multiplies the running number by 16 and adds the digit, limb by limb with
    // carry. The largest step, (10^9-1)*16+15, fits easily in 64 bits. Only digits already checked
    // by read_plist_integer reach here.
    constexpr quint32 LIMB = 1000000000;
    std::vector<quint32> limbs{0};
    for (const char* p = begin; p != end; ++p) {
        quint64 carry = static_cast<quint64>(digit_value(*p, 16));
        for (quint32& limb : limbs) {
            const quint64 next = static_cast<quint64>(limb) * 16 + carry;
            limb = static_cast<quint32>(next % LIMB);
            carry = next / LIMB;
        }
        if (carry != 0)
            limbs.push_back(static_cast<quint32>(carry));
    }
    // The top limb is written unpadded and every lower limb is padded to nine digits. For example,
    // limbs {5, 12} (least significant first) become "12" + "000000005". The vector always holds
    // at least one limb, so rbegin()+1 is valid.
    QString digits = QString::number(limbs.back());
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb)
        digits += QString::number(*limb).rightJustified(9, QLatin1Char('0'));
    return digits;
}

} // namespace

IntegerVerdict read_plist_integer(const char* begin, const char* end, PlistValue* out)
{
    const char* pos = begin;
    bool negative = false;
    if (pos != end && (*pos == '+' || *pos == '-')) {
        negative = *pos == '-';
        ++pos;
    }
    int base = 10;
    if (end - pos >= 2 && pos[0] == '0' && (pos[1] == 'x' || pos[1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Nothing left after the sign or prefix, as in "-" or "0x", is invalid.
    if (pos == end)
        return IntegerVerdict::invalid;
    const char* digits = pos;
    quint64 magnitude = 0;
    bool overflow = false;
    for (; pos != end; ++pos) {
        const int digit = digit_value(*pos, base);
        if (digit < 0)
            return IntegerVerdict::invalid;
        const quint64 max = std::numeric_limits<quint64>::max();
        // Tests whether magnitude*base+digit would pass 2^64-1 before multiplying. The loop still
        // runs to the end after overflow, so a bad character later still gives invalid. The
        // wrapped magnitude is never used once overflow is set.
        if (magnitude > (max - static_cast<quint64>(digit)) / static_cast<quint64>(base))
            overflow = true;
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
    }
    // within -2^63..2^64-1 the sign and magnitude hold the number; beyond it, its decimal digits
    if (!overflow && (!negative || magnitude <= (quint64(1) << 63))) {
        *out = PlistValue::make_integer(negative, magnitude);
        return IntegerVerdict::ok;
    }
    // The hex length limit counts every digit after "0x", leading zeros included. It applies only
    // to values too large for sign and magnitude.
    if (base == 16 && end - digits > PLIST_MAX_HEX_DIGITS)
        return IntegerVerdict::out_of_range;
    // For example, "-9223372036854775809" has magnitude 2^63+1, above 2^63, so its decimal digits
    // are kept. The text is all digits with an optional '-', so the optional is never empty;
    // leading zeros are stripped inside make_integer.
    const QString decimal =
        base == 10 ? QString::fromLatin1(digits, static_cast<int>(end - digits)) : hex_to_decimal(digits, end);
    *out = *PlistValue::make_integer(negative ? QLatin1Char('-') + decimal : decimal);
    return IntegerVerdict::ok;
}

QString SharedTexts::share(const QString& text)
{
    // an exact-size copy, so the caller's buffer keeps its capacity for the next element
    if (text.size() > SHARED_TEXT_MAX_LENGTH)
        return QString(text.constData(), text.size());
    // A hit gives back the cached instance, so equal texts share one copy.
    const auto found = by_text.constFind(text);
    if (found != by_text.constEnd())
        return *found;
    const QString copy(text.constData(), text.size());
    // Once 4096 texts are cached, new texts are still copied but no longer kept.
    if (by_text.size() < SHARED_TEXT_MAX_COUNT)
        by_text.insert(copy);
    return copy;
}

// For a dictionary, `keys` must hold one key per item, paired by index.
PlistValue ContainerEntries::take(bool is_dict)
{
    PlistValue value = is_dict ? PlistValue::make_dict() : PlistValue::make_array();
    value.reserve(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        if (is_dict)
            value.append_entry(keys[i], std::move(items[i]));
        else
            value.append(std::move(items[i]));
    }
    // Clearing keeps the vectors' capacity, so the next container at this depth reuses it.
    keys.clear();
    items.clear();
    return value;
}

} // namespace velmora
