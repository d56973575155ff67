// The two JSON texts, written in ASCII with the escapes of the JSON standard, and the shortest text of a
// real that both the JSON texts and the XML writer use.
#include "json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora {

namespace {

void append_quoted(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        default:
            if (c >= 0x20 && c <= 0x7e) {
                out.append(static_cast<char>(c));
            } else {
                // UTF-16 code units, so characters above U+FFFF come out as surrogate pairs
                const char escape[6] = {
                    '\\', 'u', hex[(c >> 12) & 0xf], hex[(c >> 8) & 0xf], hex[(c >> 4) & 0xf], hex[c & 0xf]};
                out.append(escape, 6);
            }
        }
    }
    out.append('"');
}

void append_integer(QByteArray& out, const PlistValue& value)
{
    // An integer too large for the fast path is written from its stored decimal text.
    if (!value.integer_fits()) {
        out.append(value.integer_text().toLatin1());
        return;
    }
    // The magnitude is unsigned and the sign is written apart; 24 chars hold the 20 digits of any
    // 64-bit magnitude.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value.integer_magnitude());
    if (value.integer_negative())
        out.append('-');
    out.append(digits, static_cast<int>(end.ptr - digits));
}

// Python's json writes the non-finite reals as the JavaScript names
void append_json_real(QByteArray& out, double value)
{
    // NaN and the infinities are not standard JSON, but they match what Python's json writes.
    if (std::isnan(value))
        out.append("NaN", 3);
    else if (std::isinf(value))
        out.append(value < 0 ? QByteArray("-Infinity") : QByteArray("Infinity"));
    else
        out.append(shortest_real_text(value));
}

void append_indent(QByteArray& out, int level)
{
    // A newline followed by spaces; most is the number of spaces. Deeper levels get the first most
    // spaces, then the loop adds the rest in runs of at most most.
    static const char spaces[] = "\n                                ";
    constexpr int most = static_cast<int>(sizeof spaces) - 2;
    out.append(spaces, 1 + std::min(2 * level, most));
    for (int extra = 2 * level - most; extra > 0; extra -= most)
        out.append(spaces + 1, std::min(extra, most));
}

// Writes a scalar, or the opening bracket of a non-empty container (the caller then walks its children).
bool open_value(QByteArray& out, const PlistValue& value, QString* reason)
{
    // Empty containers are written whole, so only non-empty ones leave a bracket for the caller to
    // close.
    switch (value.kind()) {
    case PlistValue::Kind::dict:
        out.append(value.size() == 0 ? "{}" : "{");
        return true;
    case PlistValue::Kind::array:
        out.append(value.size() == 0 ? "[]" : "[");
        return true;
    case PlistValue::Kind::string:
        append_quoted(out, value.text());
        return true;
    case PlistValue::Kind::integer:
        append_integer(out, value);
        return true;
    case PlistValue::Kind::real:
        append_json_real(out, value.real());
        return true;
    case PlistValue::Kind::boolean:
        out.append(value.boolean() ? "true" : "false");
        return true;
    case PlistValue::Kind::date:
    case PlistValue::Kind::data:
    case PlistValue::Kind::uid:
        break;
    }
    if (reason)
        *reason = QStringLiteral("Object of type %1 is not JSON serializable").arg(kind_name(value.kind()));
    return false;
}

bool is_open_container(const PlistValue& value)
{
    // Matches open_value: only these values left a bracket open, so only they get a stack frame.
    return (value.is_dict() || value.is_array()) && value.size() > 0;
}

} // namespace

QByteArray json_quote(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

std::optional<QString> trace_json_fault(const PlistValue& root)
{
    // an explicit stack: documents nest up to the readers' depth limit
    std::vector<const PlistValue*> pending{&root};
    // Children are pushed in reverse so they pop in document order. The fault found is then the
    // first one trace_json would meet; keys are never checked.
    while (!pending.empty()) {
        const PlistValue& value = *pending.back();
        pending.pop_back();
        switch (value.kind()) {
        case PlistValue::Kind::dict:
        case PlistValue::Kind::array:
            for (int i = value.size() - 1; i >= 0; --i)
                pending.push_back(&value.at(i));
            break;
        case PlistValue::Kind::date:
        case PlistValue::Kind::data:
        case PlistValue::Kind::uid: {
            QString reason;
            QByteArray ignored;
            // For these kinds open_value writes nothing and only fills reason, so the message is
            // the same as trace_json's.
            open_value(ignored, value, &reason);
            return reason;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

bool trace_json(const PlistValue& root, QByteArray* out, QString* reason)
{
    struct Frame {
        const PlistValue* container;
        int next;
    };
    QByteArray text;
    text.reserve(64 * 1024);
    // an explicit stack, so a deeply nested document cannot exhaust the call stack
    std::vector<Frame> stack;
    if (!open_value(text, root, reason))
        return false;
    if (is_open_container(root))
        stack.push_back({&root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // level is the number of open containers: children are indented at level and the closing
        // bracket at level - 1. For {"a": [1]}, "a" sits at 2 spaces and 1 at 4.
        const int level = static_cast<int>(stack.size());
        const PlistValue& container = *top.container;
        if (top.next == container.size()) {
            append_indent(text, level - 1);
            text.append(container.is_dict() ? '}' : ']');
            stack.pop_back();
            continue;
        }
        // next is advanced before any push, because push_back may move the frames and leave top
        // dangling.
        const int index = top.next++;
        // The comma ends the previous line before the newline and indent of the next member.
        if (index > 0)
            text.append(',');
        append_indent(text, level);
        if (container.is_dict()) {
            append_quoted(text, container.key_at(index));
            text.append(": ", 2);
        }
        const PlistValue& child = container.at(index);
        // On a fault the partial text is dropped and out is left untouched.
        if (!open_value(text, child, reason))
            return false;
        if (is_open_container(child))
            stack.push_back({&child, 0});
    }
    // out may be null when the caller only wants to know whether the document can be written.
    if (out)
        *out = text;
    return true;
}

QByteArray shortest_real_text(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-inf") : QByteArrayLiteral("inf");
    // scientific form gives the shortest digits that read back to the same double, and the exponent
    char sci[64];
    // Scientific form gives the shortest round-trip digits: 1234.5 gives "1.2345e+03", and -0.0
    // gives "-0e+00".
    const std::to_chars_result end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    QByteArray out;
    if (*p == '-') {
        out.append('-');
        ++p;
    }
    QByteArray digits;
    // Collects the mantissa digits without the point, "12345" in that example.
    for (; p < end.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits.append(*p);
    }
    int exponent = 0;
    // the exponent is written with its sign: "e+16", "e-05"
    const char* exponent_start = p + 1 < end.ptr && p[1] == '+' ? p + 2 : p + 1;
    std::from_chars(exponent_start, end.ptr, exponent);
    const int ndigits = digits.size();
    // position of the decimal point counted from the first digit
    const int point = exponent + 1;
    // Python's switch to exponent form: 1e16 has point 17 and gives "1e+16"; 0.00001 has point -4
    // and gives "1e-05".
    if (point > 16 || point < -3) {
        out.append(digits.left(1));
        if (ndigits > 1)
            out.append('.').append(digits.mid(1));
        char exp_text[16];
        const int abs_exponent = std::abs(exponent);
        // The exponent is written with at least two digits, as Python does.
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', abs_exponent);
        out.append(exp_text);
    } else if (point <= 0) {
        // For 0.001 the digits are "1" and point is -2, giving "0." + "00" + "1".
        out.append("0.").append(QByteArray(-point, '0')).append(digits);
    } else if (point < ndigits) {
        // For 1234.5, point 4 is less than 5 digits, giving "1234" + "." + "5".
        out.append(digits.left(point)).append('.').append(digits.mid(point));
    } else {
        // For 100 the digits are "1" and point is 3, giving "100.0"; for -0.0 the digit "0" gives
        // "-0.0".
        out.append(digits).append(QByteArray(point - ndigits, '0')).append(".0");
    }
    return out;
}

} // namespace velmora
