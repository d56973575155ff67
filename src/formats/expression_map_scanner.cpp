// The quick first reading of expression maps. Qt's XML stream reader spends most of a large map's reading
// time on generality these files never use; this scanner handles only what it fully understands and gives up
// on anything else (comments, CDATA, document types, other entities, namespaces, white space around "="),
// leaving the file to the stream reader.
#include "expression_map_scanner.h"

#include "formats/map_model.h"

#include <cstring>
#include <vector>

namespace velmora::formats {

namespace {

// More attributes than this on one element are left to the full reader.
constexpr int SCAN_MAX_ATTRIBUTES = 8;

const char* const DECLARATIONS[] = {"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>"};

// What each byte may be, looked up: most bytes of a map are indentation, names and plain value characters.
enum ByteClass : unsigned char { SPACE = 1, NAME_START = 2, NAME = 4, VALUE_PLAIN = 8 };

struct ByteClasses {
    unsigned char of[256] = {};

    constexpr ByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
            const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            // the bytes a value passes without a look: not a quote, markup, reference, control or UTF-8 byte
            const bool plain = c >= 0x20 && c < 0x80 && c != '"' && c != '\'' && c != '<' && c != '&';
            of[c] = static_cast<unsigned char>((space ? SPACE : 0) | (start ? NAME_START : 0) | (name ? NAME : 0) |
                                               (plain ? VALUE_PLAIN : 0));
        }
    }
};

constexpr ByteClasses BYTES;

bool is(char c, ByteClass byte_class)
{
    return (BYTES.of[static_cast<unsigned char>(c)] & byte_class) != 0;
}

bool is_space(char c)
{
    return is(c, SPACE);
}

bool name_start(char c)
{
    return is(c, NAME_START);
}

bool name_char(char c)
{
    return is(c, NAME);
}

// Length of the strict UTF-8 sequence at `p` (no overlong forms, surrogates or values beyond U+10FFFF, and
// not U+FFFE or U+FFFF, which XML refuses), or 0.
int utf8_sequence(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned int code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// A character XML allows as a character reference.
bool xml_char(unsigned int code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The reference starting at `p` (just after '&'): its length up to and including ';' and the character it
// stands for, or length 0 when it is not one the scanner replaces.
struct Reference {
    int length = 0;
    unsigned int code = 0;
};

Reference reference_at(const char* p, const char* end)
{
    static const struct {
        const char* text;
        char code;
    } predefined[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& entity : predefined) {
        const int size = static_cast<int>(std::strlen(entity.text));
        if (end - p >= size && std::memcmp(p, entity.text, static_cast<size_t>(size)) == 0)
            return {size, static_cast<unsigned int>(entity.code)};
    }
    if (p == end || *p != '#')
        return {};
    const bool hex = end - p > 1 && p[1] == 'x';
    const char* q = p + (hex ? 2 : 1);
    unsigned int code = 0;
    int digits = 0;
    for (; q < end && *q != ';'; ++q, ++digits) {
        int digit = -1;
        if (*q >= '0' && *q <= '9')
            digit = *q - '0';
        else if (hex && *q >= 'a' && *q <= 'f')
            digit = *q - 'a' + 10;
        else if (hex && *q >= 'A' && *q <= 'F')
            digit = *q - 'A' + 10;
        if (digit < 0 || digits >= 8)
            return {};
        code = code * (hex ? 16u : 10u) + static_cast<unsigned int>(digit);
    }
    if (q == end || digits == 0 || !xml_char(code))
        return {};
    return {static_cast<int>(q - p) + 1, code};
}

void append_utf8(QByteArray* out, unsigned int code)
{
    if (code < 0x80) {
        out->append(static_cast<char>(code));
    } else if (code < 0x800) {
        out->append(static_cast<char>(0xC0 | (code >> 6)));
        out->append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->append(static_cast<char>(0xE0 | (code >> 12)));
        out->append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->append(static_cast<char>(0xF0 | (code >> 18)));
        out->append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

class Scanner {
public:
    Scanner(const QByteArray& content, ScannedElementSink* element_sink)
        : pos(content.constData()), end(content.constData() + content.size()), sink(element_sink)
    {
    }

    bool run()
    {
        if (end - pos >= 3 && std::memcmp(pos, "\xEF\xBB\xBF", 3) == 0)
            pos += 3;
        for (const char* declaration : DECLARATIONS) {
            const size_t size = std::strlen(declaration);
            if (static_cast<size_t>(end - pos) >= size && std::memcmp(pos, declaration, size) == 0) {
                pos += size;
                break;
            }
        }
        bool root_done = false;
        while (true) {
            while (pos < end && is_space(*pos))
                ++pos;
            if (pos == end)
                return root_done;
            if (*pos != '<' || end - pos < 2)
                return false;
            if (pos[1] == '/') {
                if (!end_tag())
                    return false;
                root_done = open.empty();
            } else {
                if (root_done || !start_tag())
                    return false;
                root_done = open.empty();
            }
        }
    }

private:
    std::string_view name_at()
    {
        const char* begin = pos;
        if (pos == end || !name_start(*pos))
            return {};
        while (pos < end && name_char(*pos))
            ++pos;
        return std::string_view(begin, static_cast<size_t>(pos - begin));
    }

    bool end_tag()
    {
        pos += 2;
        const std::string_view tag = name_at();
        if (tag.empty() || open.empty() || tag != open.back())
            return false;
        while (pos < end && is_space(*pos))
            ++pos;
        if (pos == end || *pos != '>')
            return false;
        ++pos;
        open.pop_back();
        return sink->end();
    }

    // An attribute value up to its closing quote: characters XML allows, references the scanner knows, no
    // '<', and no raw tab or line break (the full reader turns those into spaces).
    bool value_at(char quote, std::string_view* value)
    {
        const char* begin = pos;
        while (pos < end && *pos != quote) {
            if (is(*pos, VALUE_PLAIN)) {
                ++pos;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(*pos);
            if (c < 0x20 || c == '<')
                return false;
            if (c == '&') {
                const Reference reference = reference_at(pos + 1, end);
                if (reference.length == 0)
                    return false;
                pos += 1 + reference.length;
            } else if (c >= 0x80) {
                const int length = utf8_sequence(reinterpret_cast<const unsigned char*>(pos),
                                                 reinterpret_cast<const unsigned char*>(end));
                if (length == 0)
                    return false;
                pos += length;
            } else {
                ++pos;
            }
        }
        if (pos == end)
            return false;
        *value = std::string_view(begin, static_cast<size_t>(pos - begin));
        ++pos;
        return true;
    }

    bool start_tag()
    {
        ++pos;
        ScannedElement element;
        element.tag = name_at();
        if (element.tag.empty())
            return false;
        std::string_view names[SCAN_MAX_ATTRIBUTES];
        int count = 0;
        bool empty = false;
        while (true) {
            const char* before = pos;
            while (pos < end && is_space(*pos))
                ++pos;
            if (pos == end)
                return false;
            if (*pos == '>') {
                ++pos;
                break;
            }
            if (*pos == '/') {
                if (end - pos < 2 || pos[1] != '>')
                    return false;
                pos += 2;
                empty = true;
                break;
            }
            if (pos == before || count == SCAN_MAX_ATTRIBUTES)
                return false;
            const std::string_view name = name_at();
            // "xml..." names are reserved (namespace declarations among them)
            if (name.empty() ||
                (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l'))
                return false;
            for (int i = 0; i < count; ++i)
                if (names[i] == name)
                    return false;
            names[count++] = name;
            if (end - pos < 2 || pos[0] != '=' || (pos[1] != '"' && pos[1] != '\''))
                return false;
            const char quote = pos[1];
            pos += 2;
            std::string_view value;
            if (!value_at(quote, &value))
                return false;
            if (name == "name")
                element.name = value;
            else if (name == "class")
                element.cls = value;
            else if (name == "value")
                element.value = value;
        }
        // the names the format addresses by are compared as they stand, so they must hold no reference; longer
        // values may exceed the reader's text bound once decoded; the full reader judges both
        if (element.name.find('&') != std::string_view::npos || element.cls.find('&') != std::string_view::npos ||
            element.value.size() > static_cast<size_t>(FORMAT_MAX_TEXT) ||
            static_cast<int>(open.size()) >= FORMAT_MAX_DEPTH)
            return false;
        open.push_back(element.tag);
        if (!sink->start(element))
            return false;
        if (empty) {
            open.pop_back();
            return sink->end();
        }
        return true;
    }

    const char* pos;
    const char* end;
    ScannedElementSink* sink;
    std::vector<std::string_view> open;
};

} // namespace

bool scan_expression_map(const QByteArray& content, ScannedElementSink* sink)
{
    Scanner scanner(content, sink);
    return scanner.run();
}

QString scanned_text(std::string_view raw)
{
    QByteArray bytes;
    const char* text = raw.data();
    int size = static_cast<int>(raw.size());
    if (raw.find('&') != std::string_view::npos) {
        bytes.reserve(size);
        for (const char* p = raw.data(); p < raw.data() + raw.size();) {
            if (*p != '&') {
                bytes.append(*p++);
                continue;
            }
            const Reference reference = reference_at(p + 1, raw.data() + raw.size());
            if (reference.length == 0) {
                bytes.append(*p++);
                continue;
            }
            append_utf8(&bytes, reference.code);
            p += 1 + reference.length;
        }
        text = bytes.constData();
        size = bytes.size();
    }
    // QString::fromUtf8 drops a byte-order mark at the start of what it decodes; inside a value U+FEFF is an
    // ordinary character and is kept
    int marks = 0;
    while (size - 3 * marks >= 3 && std::memcmp(text + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    const QString rest = QString::fromUtf8(text + 3 * marks, size - 3 * marks);
    return marks == 0 ? rest : QString(marks, QChar(0xFEFF)) + rest;
}

} // namespace velmora::formats
