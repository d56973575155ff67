// The quick first reading of XML property lists: a byte scanner for the plain shape writers produce, about
// five times faster than the full XML reader on large sets. It accepts only what it fully understands and
// gives up on anything else, so the full reader keeps the last word on every unusual or faulty file.
#include "plist_xml_scanner.h"

#include "plist/plist_read_support.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace velmora {

namespace {

// Dictionaries with more keys than this, rare in property lists, are left to the full reader.
constexpr size_t SCAN_MAX_KEYS = 32;

const char* const DECLARATIONS[] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\"?>"};
const char* const DOCTYPE = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

// Length of the strict UTF-8 sequence at `p` (no overlong forms, surrogates or values beyond U+10FFFF, and
// not U+FFFE or U+FFFF, which XML refuses), or 0.
int utf8_sequence(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned int code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// The text of UTF-8 bytes. QString::fromUtf8 drops a byte-order mark at the start of what it decodes; inside
// a document U+FEFF is an ordinary character of the text and is kept.
QString utf8_text(const char* begin, int size)
{
    int marks = 0;
    while (size - 3 * marks >= 3 && std::memcmp(begin + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    const QString rest = QString::fromUtf8(begin + 3 * marks, size - 3 * marks);
    return marks == 0 ? rest : QString(marks, QChar(0xFEFF)) + rest;
}

class Scanner {
public:
    explicit Scanner(const QByteArray& content)
        : pos(content.constData()), end(content.constData() + content.size()), levels(PLIST_SCAN_MAX_DEPTH + 1)
    {
    }

    std::optional<PlistValue> run();

private:
    bool take(const char* literal);
    void skip_space();
    bool read_value(int depth, PlistValue* out);
    bool read_container(int depth, bool is_dict, PlistValue* out);
    bool read_text(const char* close_tag, QString* out);
    bool read_integer(PlistValue* out);
    QString make_text(const char* begin, const char* stop, bool has_entities);

    const char* pos;
    const char* const end;
    // the entries of the open dictionaries and arrays, by depth
    std::vector<ContainerEntries> levels;
    SharedTexts shared_texts;
};

std::optional<PlistValue> Scanner::run()
{
    bool declared = false;
    for (const char* declaration : DECLARATIONS)
        declared = declared || take(declaration);
    if (!declared)
        return std::nullopt;
    skip_space();
    take(DOCTYPE);
    skip_space();
    if (!take("<plist version=\"1.0\">") && !take("<plist>"))
        return std::nullopt;
    skip_space();
    PlistValue root;
    if (!read_value(0, &root))
        return std::nullopt;
    skip_space();
    if (!take("</plist>"))
        return std::nullopt;
    skip_space();
    if (pos != end)
        return std::nullopt;
    return root;
}

bool Scanner::take(const char* literal)
{
    const size_t length = std::strlen(literal);
    if (static_cast<size_t>(end - pos) < length || std::memcmp(pos, literal, length) != 0)
        return false;
    pos += length;
    return true;
}

void Scanner::skip_space()
{
    while (pos != end && (*pos == ' ' || *pos == '\n' || *pos == '\t' || *pos == '\r'))
        ++pos;
}

bool Scanner::read_value(int depth, PlistValue* out)
{
    if (take("<string>")) {
        QString text;
        if (!read_text("</string>", &text))
            return false;
        *out = PlistValue::make_string(text);
        return true;
    }
    if (take("<integer>"))
        return read_integer(out);
    if (take("<dict>"))
        return read_container(depth, true, out);
    if (take("<array>"))
        return read_container(depth, false, out);
    if (take("<dict/>")) {
        *out = PlistValue::make_dict();
    } else if (take("<array/>")) {
        *out = PlistValue::make_array();
    } else if (take("<string/>")) {
        *out = PlistValue::make_string(QStringLiteral(""));
    } else if (take("<true/>")) {
        *out = PlistValue::make_boolean(true);
    } else if (take("<false/>")) {
        *out = PlistValue::make_boolean(false);
    } else {
        // reals, dates, data, comments and anything unusual: the full reader's work
        return false;
    }
    return true;
}

bool Scanner::read_container(int depth, bool is_dict, PlistValue* out)
{
    if (depth >= PLIST_SCAN_MAX_DEPTH)
        return false;
    const size_t level = static_cast<size_t>(depth);
    const char* close_tag = is_dict ? "</dict>" : "</array>";
    for (skip_space(); !take(close_tag); skip_space()) {
        if (is_dict) {
            QString key = QStringLiteral("");
            if (!take("<key/>") && !(take("<key>") && read_text("</key>", &key)))
                return false;
            std::vector<QString>& keys = levels[level].keys;
            // a repeated key, and a large dictionary, go to the full reader
            if (keys.size() >= SCAN_MAX_KEYS || std::find(keys.begin(), keys.end(), key) != keys.end())
                return false;
            keys.push_back(key);
            skip_space();
        }
        PlistValue item;
        if (!read_value(depth + 1, &item))
            return false;
        levels[level].items.push_back(std::move(item));
    }
    *out = levels[level].take(is_dict);
    return true;
}

// The text up to `close_tag`, which must follow it at once.
bool Scanner::read_text(const char* close_tag, QString* out)
{
    const char* begin = pos;
    bool has_entities = false;
    while (pos != end && *pos != '<') {
        const auto byte = static_cast<unsigned char>(*pos);
        if (byte >= 0x80) {
            const int length =
                utf8_sequence(reinterpret_cast<const unsigned char*>(pos), reinterpret_cast<const unsigned char*>(end));
            if (length == 0)
                return false;
            pos += length;
            continue;
        }
        // line ends are normalised by XML and "]]>" is not allowed in text: both left to the full reader
        if ((byte < 0x20 && byte != '\t' && byte != '\n') ||
            (byte == '>' && pos - begin >= 2 && pos[-1] == ']' && pos[-2] == ']'))
            return false;
        has_entities = has_entities || byte == '&';
        ++pos;
    }
    const char* stop = pos;
    if (!take(close_tag))
        return false;
    *out = make_text(begin, stop, has_entities);
    return !has_entities || !out->isNull();
}

// The text of the bytes [begin, stop), entities replaced; a null text when an entity is not one of the five.
QString Scanner::make_text(const char* begin, const char* stop, bool has_entities)
{
    const int size = static_cast<int>(stop - begin);
    if (!has_entities) {
        return shared_texts.share_utf8(begin, size, [](const char* bytes, int length) {
            return length == 0 ? QStringLiteral("") : utf8_text(bytes, length);
        });
    }
    static const struct {
        const char* name;
        char replacement;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    QByteArray bytes;
    bytes.reserve(size);
    for (const char* p = begin; p != stop;) {
        if (*p != '&') {
            bytes.append(*p++);
            continue;
        }
        bool known = false;
        for (const auto& entity : entities) {
            const size_t length = std::strlen(entity.name);
            if (static_cast<size_t>(stop - p) >= length && std::memcmp(p, entity.name, length) == 0) {
                bytes.append(entity.replacement);
                p += length;
                known = true;
                break;
            }
        }
        if (!known)
            return QString();
    }
    return bytes.isEmpty() ? QStringLiteral("") : utf8_text(bytes.constData(), bytes.size());
}

// Digits with an optional sign ("0x" before hexadecimal ones); white space and anything else go to the full
// reader.
bool Scanner::read_integer(PlistValue* out)
{
    const char* begin = pos;
    while (pos != end && *pos != '<')
        ++pos;
    const char* stop = pos;
    return take("</integer>") && read_plist_integer(begin, stop, out) == IntegerVerdict::ok;
}

} // namespace

std::optional<PlistValue> scan_plist_xml(const QByteArray& content)
{
    return Scanner(content).run();
}

} // namespace velmora
