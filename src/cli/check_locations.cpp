// The places of problems in an XML set, found by reading the file's elements once more with their lines: byte
// by byte where the XML is plain, as sets are written, with Qt's stream reader otherwise.
#include "check_locations.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace velmora::cli {

namespace {

struct Position {
    int line = 0;
    int column = 0; // from 1
};

// An array or dictionary of the file with its place, its elements' and its keys' places.
struct Node {
    Position at;
    bool dict = false;
    std::vector<int> children;
    std::vector<QString> keys; // a dictionary's keys, beside its children
    std::vector<Position> key_at;
};

// Where the next token begins: the reader may have taken its "<" already.
struct TokenStart {
    int line = 0;
    int column = 0; // from 0
    int offset = 0;
};

TokenStart next_token(const QXmlStreamReader& xml, const QString& text)
{
    const qint64 offset = xml.characterOffset();
    const bool taken = offset > 0 && (offset >= text.size() || text.at(static_cast<int>(offset)) != QLatin1Char('<'));
    return TokenStart{static_cast<int>(xml.lineNumber()), static_cast<int>(xml.columnNumber()) - (taken ? 1 : 0),
                      static_cast<int>(offset) - (taken ? 1 : 0)};
}

bool looks_like_xml(const QByteArray& content)
{
    int i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < content.size() && QByteArray(" \t\r\n").contains(content.at(i)))
        ++i;
    return i < content.size() && content.at(i) == '<';
}

// The rows and switches whose places are asked for.
struct Wanted {
    QSet<int> articulations;
    QSet<int> switches;
};

// The containers of the document that places are taken from, in the order they open: the root, its
// "Articulations" and "Switches", the articulations and switches wanted, and their "Output" with its
// events. Every other element is passed over; a child that is no such container stands as -1. Both readers
// below feed it the same events, so they find the same places.
class NodeBuilder {
public:
    explicit NodeBuilder(const Wanted& asked) : wanted(asked) {}

    void key(const QString& text, const Position& at)
    {
        last_key = text;
        key_at = at;
    }

    // An element opens (not the <plist> root and not a <key>); gives whether it is kept, and so read inside.
    bool start(bool dict, bool array, const Position& here)
    {
        const int depth = static_cast<int>(open.size());
        Node* parent = open.empty() ? nullptr : &nodes[static_cast<size_t>(open.back())];
        bool keep = dict || array;
        if (keep && depth == 1)
            keep = last_key == QLatin1String("Articulations") || last_key == QLatin1String("Switches");
        else if (keep && depth == 2)
            keep = open.back() == articulations
                       ? wanted.articulations.contains(static_cast<int>(parent->children.size()))
                       : wanted.switches.contains(static_cast<int>(parent->children.size()));
        else if (keep && depth == 3)
            keep = last_key == QLatin1String("Output");
        else if (keep && depth > 4)
            keep = false;
        const int index = keep ? static_cast<int>(nodes.size()) : -1;
        if (parent) {
            parent->children.push_back(index);
            if (parent->dict) {
                parent->keys.push_back(last_key);
                parent->key_at.push_back(key_at);
            }
        }
        if (!keep)
            return false;
        if (depth == 1)
            (last_key == QLatin1String("Articulations") ? articulations : switches) = index;
        nodes.push_back(Node{here, dict, {}, {}, {}});
        open.push_back(index);
        return true;
    }

    // A kept container closes.
    void end()
    {
        if (!open.empty())
            open.pop_back();
    }

    std::vector<Node> take() { return std::move(nodes); }

private:
    const Wanted& wanted;
    std::vector<Node> nodes;
    std::vector<int> open; // the kept containers open around the reader, with their depth below the root
    QString last_key;
    Position key_at;
    int articulations = -1;
    int switches = -1;
};

// The places read by Qt's stream reader: any XML a set may be written in. Empty when it is not well-formed.
std::vector<Node> read_nodes(const QByteArray& content, const Wanted& wanted)
{
    NodeBuilder builder(wanted);
    const QString text = QString::fromUtf8(content);
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        const TokenStart token = next_token(xml, text);
        const Position here{token.line, token.column + 1};
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (type == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array"))
                builder.end();
            continue;
        }
        if (type != QXmlStreamReader::StartElement || xml.name() == QLatin1String("plist"))
            continue;
        if (xml.name() == QLatin1String("key")) {
            builder.key(xml.readElementText(), here);
            continue;
        }
        if (!builder.start(xml.name() == QLatin1String("dict"), xml.name() == QLatin1String("array"), here))
            xml.skipCurrentElement();
    }
    return xml.hasError() ? std::vector<Node>() : builder.take();
}

// A tag's name as it stands in the content.
struct Name {
    const char* begin = nullptr;
    int length = 0;

    bool is(const char* word) const
    {
        return static_cast<size_t>(length) == std::strlen(word) && std::memcmp(begin, word, std::strlen(word)) == 0;
    }
    bool operator==(const Name& other) const
    {
        return length == other.length && std::memcmp(begin, other.begin, static_cast<size_t>(length)) == 0;
    }
};

// The places read byte by byte, for the plain XML that sets are written in: elements, keys with entity and
// character references, comments, processing instructions and a document type without an internal subset.
// It declines (nullopt) anything else (CDATA, an internal subset, a byte-order mark, a lone carriage return,
// bytes that are not UTF-8, a tag it cannot read), which read_nodes then reads. Lines count from 1 and
// columns from 1 in UTF-16 units, as the stream reader counts them. The content was read whole as a set
// already, so it is well-formed.
class QuickPlaces {
public:
    QuickPlaces(const QByteArray& bytes, const Wanted& wanted) : content(bytes), builder(wanted) {}

    std::optional<std::vector<Node>> read()
    {
        if (content.startsWith("\xEF\xBB\xBF") || has_lone_carriage_return())
            return std::nullopt;
        const char* const data = content.constData();
        const int size = static_cast<int>(content.size());
        while (true) {
            const void* found = std::memchr(data + at, '<', static_cast<size_t>(size - at));
            const int lt = found ? static_cast<int>(static_cast<const char*>(found) - data) : size;
            if (!advance_to(lt))
                return std::nullopt;
            if (lt >= size)
                return builder.take();
            if (!token())
                return std::nullopt;
        }
    }

private:
    // A carriage return that does not end a line with a line feed, which the counting below leaves out.
    bool has_lone_carriage_return() const
    {
        const char* const data = content.constData();
        const int size = static_cast<int>(content.size());
        for (const void* found = std::memchr(data, '\r', static_cast<size_t>(size)); found;) {
            const int i = static_cast<int>(static_cast<const char*>(found) - data);
            if (i + 1 >= size || data[i + 1] != '\n')
                return true;
            found = std::memchr(data + i + 1, '\r', static_cast<size_t>(size - i - 1));
        }
        return false;
    }

    // Moves to `end`, counting the line breaks passed.
    bool advance_to(int end)
    {
        const char* const data = content.constData();
        for (const void* found = std::memchr(data + at, '\n', static_cast<size_t>(end - at)); found;) {
            ++line;
            at = static_cast<int>(static_cast<const char*>(found) - data) + 1;
            line_start = at;
            found = std::memchr(data + at, '\n', static_cast<size_t>(end - at));
        }
        at = end;
        return true;
    }

    // The place of the markup at `at`: its column counted in UTF-16 units from its line's start, as the stream
    // reader counts it; nullopt for bytes that are not UTF-8 before it.
    std::optional<Position> place() const
    {
        const char* const data = content.constData();
        int column = 0;
        for (int i = line_start; i < at;) {
            const auto byte = static_cast<unsigned char>(data[i]);
            const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
            if (length == 0 || (length > 1 && !valid_sequence(i, length)))
                return std::nullopt;
            column += length == 4 ? 2 : 1;
            i += length;
        }
        return Position{line, column + 1};
    }

    bool valid_sequence(int i, int length) const
    {
        if (i + length > content.size())
            return false;
        const QString decoded = QString::fromUtf8(content.constData() + i, length);
        return !decoded.contains(QChar(QChar::ReplacementCharacter)) && decoded.size() == (length == 4 ? 2 : 1);
    }

    // The index just past `what` from the current place, or -1.
    int past(const char* what) const
    {
        const int found = static_cast<int>(content.indexOf(what, at));
        return found < 0 ? -1 : found + static_cast<int>(std::strlen(what));
    }

    bool starts(const char* what) const { return std::strncmp(content.constData() + at, what, std::strlen(what)) == 0; }

    // Reads the markup at `at` (a "<"): a comment, a processing instruction, the document type, an end tag or a
    // start tag.
    bool token()
    {
        if (starts("<!--"))
            return skip_to(past("-->"));
        if (starts("<?"))
            return skip_to(past("?>"));
        if (starts("<!DOCTYPE")) {
            const int end = static_cast<int>(content.indexOf('>', at));
            if (end < 0 || content.mid(at, end - at).contains('['))
                return false;
            return skip_to(end + 1);
        }
        if (starts("<!"))
            return false;
        if (starts("</")) {
            Name name;
            if (!end_tag(&name))
                return false;
            if (name.is("dict") || name.is("array"))
                builder.end();
            return true;
        }
        bool empty = false;
        Name name;
        const std::optional<Position> here = place();
        if (!here || !start_tag(&name, &empty))
            return false;
        if (name.is("plist"))
            return true;
        if (name.is("key")) {
            QString text;
            if (!empty && !key_text(&text))
                return false;
            builder.key(text, *here);
            return true;
        }
        const bool kept = builder.start(name.is("dict"), name.is("array"), *here);
        if (kept && empty)
            builder.end();
        return kept || empty || skip_element(name);
    }

    static bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

    // Reads a start tag at `at` and moves past it.
    bool start_tag(Name* name, bool* empty)
    {
        const char* const data = content.constData();
        const int size = static_cast<int>(content.size());
        int i = at + 1;
        while (i < size && !ends_name(data[i]))
            ++i;
        *name = Name{data + at + 1, i - at - 1};
        char quote = 0;
        for (; i < size; ++i) {
            const char c = data[i];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                *empty = data[i - 1] == '/';
                return name->length > 0 && skip_to(i + 1);
            }
        }
        return false;
    }

    // Reads an end tag at `at` and moves past it.
    bool end_tag(Name* name)
    {
        const char* const data = content.constData();
        const int end = static_cast<int>(content.indexOf('>', at));
        if (end < 0)
            return false;
        int last = end;
        while (last > at + 2 && ends_name(data[last - 1]))
            --last;
        *name = Name{data + at + 2, last - at - 2};
        return skip_to(end + 1);
    }

    // A key's text up to its end tag, its references replaced; false for markup inside it.
    bool key_text(QString* text)
    {
        const char* const data = content.constData();
        const int end = static_cast<int>(content.indexOf("</key>", at));
        if (end < 0 || std::memchr(data + at, '<', static_cast<size_t>(end - at)))
            return false;
        if (!std::memchr(data + at, '&', static_cast<size_t>(end - at))) {
            *text = QString::fromUtf8(data + at, end - at);
        } else {
            const QByteArray raw = content.mid(at, end - at);
            // a document of the key alone, read by Qt: every reference as XML defines it
            QXmlStreamReader one(QByteArrayLiteral("<key>") + raw + QByteArrayLiteral("</key>"));
            one.readNextStartElement();
            *text = one.readElementText();
            if (one.hasError())
                return false;
        }
        return skip_to(end + 6);
    }

    // Moves past the element whose start tag was read, nested elements of its name included.
    bool skip_element(const Name& name)
    {
        int depth = 1;
        while (depth > 0) {
            const int lt = static_cast<int>(content.indexOf('<', at));
            if (lt < 0 || !advance_to(lt))
                return false;
            if (starts("<!--")) {
                if (!skip_to(past("-->")))
                    return false;
                continue;
            }
            if (starts("<!") || starts("<?"))
                return false;
            const bool closing = starts("</");
            bool empty = false;
            Name tag;
            if (closing ? !end_tag(&tag) : !start_tag(&tag, &empty))
                return false;
            if (tag == name && !empty)
                depth += closing ? -1 : 1;
        }
        return true;
    }

    // Moves the place to `end` (-1: not found) over markup, counting its line breaks.
    bool skip_to(int end) { return end >= 0 && advance_to(end); }

    const QByteArray& content;
    NodeBuilder builder;
    int at = 0;
    int line = 1;
    int line_start = 0; // where the line of `at` begins
};

class Places {
public:
    explicit Places(std::vector<Node> found) : nodes(std::move(found)) {}

    const Node* root() const { return nodes.empty() ? nullptr : &nodes.front(); }

    const Node* member(const Node* dict, const QString& key) const
    {
        if (!dict || !dict->dict)
            return nullptr;
        for (size_t i = 0; i < dict->keys.size(); ++i) {
            if (dict->keys[i] == key)
                return dict->children[i] >= 0 ? &nodes[static_cast<size_t>(dict->children[i])] : nullptr;
        }
        return nullptr;
    }

    const Node* element(const Node* array, int index) const
    {
        if (!array || array->dict || index < 0 || index >= static_cast<int>(array->children.size()))
            return nullptr;
        const int node = array->children[static_cast<size_t>(index)];
        return node >= 0 ? &nodes[static_cast<size_t>(node)] : nullptr;
    }

    static std::optional<Position> key_place(const Node* dict, const QString& key)
    {
        if (!dict || !dict->dict)
            return std::nullopt;
        for (size_t i = 0; i < dict->keys.size(); ++i) {
            if (dict->keys[i] == key)
                return dict->key_at[i];
        }
        return std::nullopt;
    }

    // An articulation's output event (from 0): an element of its "Output" array, or the dictionary itself.
    const Node* output_event(const Node* articulation, int event) const
    {
        const Node* output = member(articulation, QStringLiteral("Output"));
        if (output && output->dict)
            return event == 0 ? output : nullptr;
        return element(output, event);
    }

private:
    std::vector<Node> nodes;
};

// The key a message names first: '"MB1" ...', 'output "Status" ...', 'output event 2 "MB1" ...', with the
// output event (from 0) it stands in, -1 for none.
std::pair<QString, int> named_key(const QString& message)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:output(?: event (\\d+))? )?\"([^\"]+)\""));
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return {QString(), -1};
    const bool output = message.startsWith(QLatin1String("output"));
    const int event = match.captured(1).isEmpty() ? 0 : match.captured(1).toInt() - 1;
    return {match.captured(2), output ? event : -1};
}

std::optional<Position> place_of(const Places& places, const Finding& f)
{
    const Node* root = places.root();
    const auto [key, event] = named_key(f.message);
    const Node* element = root;
    if (f.articulation >= 0)
        element = places.element(places.member(root, QStringLiteral("Articulations")), f.articulation);
    else if (f.switch_index >= 0)
        element = places.element(places.member(root, QStringLiteral("Switches")), f.switch_index);
    if (!element)
        return std::nullopt;
    const Node* holder = event >= 0 ? places.output_event(element, event) : element;
    QString wanted = key;
    if (element == root && wanted.isEmpty()) {
        static const QRegularExpression root_key(QStringLiteral("root key \"([^\"]+)\""));
        wanted = f.rule == QLatin1String("too-many-rows") ? QStringLiteral("Articulations")
                                                          : root_key.match(f.message).captured(1);
    }
    if (!wanted.isEmpty()) {
        if (const std::optional<Position> at = Places::key_place(holder, wanted))
            return at;
    }
    return element->at;
}

// The fault as an XML parser of the common kind names and places it: a mismatched end tag at its name, junk
// at its first character, an unexpected character where it stands, a missing end where the text ends.
XmlFault fault_of(const QXmlStreamReader& xml, const QString& document, const TokenStart& token, int root_end)
{
    const QString text = xml.errorString();
    const int line = static_cast<int>(xml.lineNumber());
    const int column = static_cast<int>(xml.columnNumber());
    if (text.contains(QLatin1String("tag mismatch")))
        return XmlFault{token.line, token.column + 2, QStringLiteral("mismatched tag")};
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return XmlFault{line, column, QStringLiteral("no element found")};
    if (text.contains(QLatin1String("Extra content at end of document"))) {
        // the junk begins after the white space that may follow the root
        int i = root_end;
        while (i < document.size() && document.at(i).isSpace())
            ++i;
        const int line_start = document.lastIndexOf(QLatin1Char('\n'), i - 1) + 1;
        return XmlFault{static_cast<int>(std::count(document.cbegin(), document.cbegin() + i, QLatin1Char('\n'))) + 1,
                        i - line_start, QStringLiteral("junk after document element")};
    }
    return XmlFault{line, std::max(0, column - 1), QStringLiteral("not well-formed (invalid token)")};
}

} // namespace

std::optional<XmlFault> find_xml_fault(const QByteArray& content)
{
    if (content.startsWith("bplist") || !looks_like_xml(content))
        return std::nullopt;
    const QString text = QString::fromUtf8(content);
    QXmlStreamReader xml(text);
    TokenStart token;
    int root_end = 0;
    while (!xml.atEnd()) {
        token = next_token(xml, text);
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (type == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty())
            return XmlFault{token.line, token.column, QStringLiteral("Entity declarations are not allowed")};
        if (type == QXmlStreamReader::EndElement)
            root_end = static_cast<int>(xml.characterOffset());
    }
    if (!xml.hasError())
        return std::nullopt;
    return fault_of(xml, text, token, root_end);
}

void locate_findings(const QByteArray& content, std::vector<Finding>& findings)
{
    if (findings.empty() || content.startsWith("bplist") || !looks_like_xml(content))
        return;
    Wanted wanted;
    for (const Finding& f : findings) {
        if (f.articulation >= 0)
            wanted.articulations.insert(f.articulation);
        if (f.switch_index >= 0)
            wanted.switches.insert(f.switch_index);
    }
    std::optional<std::vector<Node>> quick = QuickPlaces(content, wanted).read();
    const Places places(quick ? std::move(*quick) : read_nodes(content, wanted));
    if (!places.root())
        return;
    for (Finding& f : findings) {
        if (f.rule == QLatin1String("unreadable"))
            continue;
        if (const std::optional<Position> at = place_of(places, f)) {
            f.line = at->line;
            f.column = at->column;
        }
    }
}

} // namespace velmora::cli
