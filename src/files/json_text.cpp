// The two JSON texts, written in ASCII with the escapes of the JSON standard.
#include "json_text.h"

namespace velmora {

QByteArray json_quote(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    // Room for the quotes and one byte per unit; each escape grows the buffer further.
    out.reserve(text.size() + 2);
    out.append('"');
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (c >= 0x20 && c <= 0x7e) {
                out.append(static_cast<char>(c));
            } else {
                // UTF-16 code units, so characters above U+FFFF come out as surrogate pairs
                const char escape[6] = {'\\', 'u', hex[(c >> 12) & 0xf], hex[(c >> 8) & 0xf], hex[(c >> 4) & 0xf],
                                        hex[c & 0xf]};
                // The length is passed explicitly because the array has no terminating zero.
                out.append(escape, 6);
            }
        }
    }
    out.append('"');
    return out;
}

bool trace_json(const PlistValue& root, QByteArray* out, QString* reason)
{
    Q_UNUSED(root)
    Q_UNUSED(out)
    if (reason)
        *reason = QStringLiteral("not written yet");
    return false;
}

} // namespace velmora
