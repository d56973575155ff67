/*
 * Finds the first key that one JSON object states twice, in a single lenient pass over the bytes,
 * without building the document. find_repeated_json_key keeps one Open record per unclosed
 * bracket. An opening brace or a comma inside an object marks the next string as a key. Each key
 * is unescaped only when it holds a backslash, then looked up in its object's hash. A bracket that
 * opens right after a key marks that key as holding a container, which the replacing_a_container
 * mode checks. repeated_json_key_reason turns a hit into a message.
 */
#include "json_keys.h"

#include "short_text.h"

#include <QHash>

#include <vector>

namespace velmora {

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A string's text as the parser compares it: raw UTF-8 runs decoded, escapes replaced by what they stand for
// (\u escapes as single UTF-16 units, so a pair of them makes one character). An unknown escape stands for
// itself; the parser refuses the text there anyway.
QString unescaped(const char* begin, const char* end)
{
    QString text;
    // run marks the first byte not yet copied; each backslash flushes the run through fromUtf8, so
    // multibyte characters are decoded whole.
    const char* run = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\\')
            continue;
        text += QString::fromUtf8(run, static_cast<int>(p - run));
        // A backslash at the very end stands for nothing.
        if (++p == end)
            return text;
        switch (*p) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'u': {
            int unit = 0;
            int digits = 0;
            while (digits < 4 && p + 1 < end && hex_digit(p[1]) >= 0) {
                unit = unit * 16 + hex_digit(*++p);
                ++digits;
            }
            text += QChar(static_cast<char16_t>(unit));
            break;
        }
        default:
            text += QLatin1Char(*p);
            break;
        }
        // The next run starts after the escape, including the hex digits the loop consumed.
        run = p + 1;
    }
    text += QString::fromUtf8(run, static_cast<int>(end - run));
    return text;
}

// One open container: an object's keys so far (each with whether one of its values was an array or an
// object), whether its next string is a key, and the key whose value comes next.
struct Open {
    bool object = false;
    bool key_next = false;
    QHash<QString, bool> keys;
    std::optional<QString> value_of;
};

} // namespace

std::optional<RepeatedJsonKey> find_repeated_json_key(const QByteArray& text, RepeatedKeys which)
{
    std::vector<Open> open;
    int line = 1;
    const char* p = text.constData();
    const char* const end = p + text.size();
    for (; p < end; ++p) {
        switch (*p) {
        case '\n':
            ++line;
            break;
        case '{':
        case '[':
            // The depth is checked before the push, so the stack never holds more than
            // JSON_KEYS_MAX_DEPTH records.
            if (static_cast<int>(open.size()) >= JSON_KEYS_MAX_DEPTH)
                return std::nullopt;
            // A container that opens right after a key marks that key true, so a later repeat
            // counts in replacing_a_container mode.
            if (!open.empty() && open.back().value_of) {
                open.back().keys[*open.back().value_of] = true;
                open.back().value_of.reset();
            }
            // An object expects a key first; an array never does.
            open.push_back(Open{*p == '{', *p == '{', {}, {}});
            break;
        case '}':
        case ']':
            // A mismatched or extra closing bracket is a syntax error the parser stops at, so no
            // later repeat can matter.
            if (open.empty() || open.back().object != (*p == '}'))
                return std::nullopt;
            open.pop_back();
            break;
        case ',':
            // After a comma in an object the next string is a key again, and the previous key's
            // value is over.
            if (!open.empty() && open.back().object) {
                open.back().key_next = true;
                open.back().value_of.reset();
            }
            break;
        case '"': {
            const int start_line = line;
            const char* const begin = ++p;
            bool escaped = false;
            // A backslash skips the byte after it, so an escaped quote does not end the string;
            // newlines inside the string still advance line.
            for (; p < end && *p != '"'; ++p) {
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        break;
                }
                if (*p == '\n')
                    ++line;
            }
            if (p >= end)
                return std::nullopt;
            // A string that is not a key is a value; it clears the pending key so a later bracket
            // is not credited to it.
            if (open.empty() || !open.back().key_next) {
                if (!open.empty())
                    open.back().value_of.reset();
                break;
            }
            Open& object = open.back();
            object.key_next = false;
            QString key = escaped ? unescaped(begin, p) : QString::fromUtf8(begin, static_cast<int>(p - begin));
            const auto earlier = object.keys.constFind(key);
            if (earlier != object.keys.constEnd() && (which == RepeatedKeys::any || earlier.value()))
                return RepeatedJsonKey{key, start_line};
            // An existing entry keeps its flag, so a key that once held a container stays marked.
            if (earlier == object.keys.constEnd())
                object.keys.insert(key, false);
            object.value_of = std::move(key);
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

QString repeated_json_key_reason(const RepeatedJsonKey& repeated)
{
    return QStringLiteral("line %1: the key \"%2\" is given twice in one object")
        .arg(repeated.line)
        .arg(short_text(repeated.key));
}

} // namespace velmora
