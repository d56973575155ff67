// The places of problems in an XML set, found by reading the file's elements once more with their lines.
#include "check_locations.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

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

struct TokenStart;
TokenStart next_token(const QXmlStreamReader& xml, const QString& text);

bool looks_like_xml(const QByteArray& content)
{
    int i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < content.size() && QByteArray(" \t\r\n").contains(content.at(i)))
        ++i;
    return i < content.size() && content.at(i) == '<';
}

// The containers of the document in the order they open; the first is the root. Empty when the XML is
// not well-formed.
std::vector<Node> read_nodes(const QByteArray& content)
{
    std::vector<Node> nodes;
    std::vector<int> open;
    const QString text = QString::fromUtf8(content);
    QXmlStreamReader xml(text);
    QString key;
    Position key_at;
    while (!xml.atEnd()) {
        // every character belongs to some token, so where the last one ended is where the next begins; the
        // reader may have taken the next token's "<" already
        const qint64 offset = xml.characterOffset();
        const bool taken =
            offset > 0 && (offset >= text.size() || text.at(static_cast<int>(offset)) != QLatin1Char('<'));
        const Position here{static_cast<int>(xml.lineNumber()), static_cast<int>(xml.columnNumber()) + (taken ? 0 : 1)};
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if ((xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array")) && !open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement || xml.name() == QLatin1String("plist"))
            continue;
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            key_at = here;
            continue;
        }
        const bool container = xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array");
        const int index = static_cast<int>(nodes.size());
        nodes.push_back(Node{here, xml.name() == QLatin1String("dict"), {}, {}, {}});
        if (!open.empty()) {
            Node& parent = nodes[static_cast<size_t>(open.back())];
            parent.children.push_back(index);
            if (parent.dict) {
                parent.keys.push_back(key);
                parent.key_at.push_back(key_at);
            }
        }
        if (container)
            open.push_back(index);
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        nodes.clear();
    return nodes;
}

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
                return &nodes[static_cast<size_t>(dict->children[i])];
        }
        return nullptr;
    }

    const Node* element(const Node* array, int index) const
    {
        if (!array || array->dict || index < 0 || index >= static_cast<int>(array->children.size()))
            return nullptr;
        return &nodes[static_cast<size_t>(array->children[static_cast<size_t>(index)])];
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
        return XmlFault{static_cast<int>(document.leftRef(i).count(QLatin1Char('\n'))) + 1, i - line_start,
                        QStringLiteral("junk after document element")};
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
    const Places places(read_nodes(content));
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
