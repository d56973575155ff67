// The places of problems in an XML set, found by reading the file's elements once more with their lines.
#include "check_locations.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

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
// events. Every other element is passed over; a child that is no such container stands as -1. Empty when
// the XML is not well-formed.
std::vector<Node> read_nodes(const QByteArray& content, const Wanted& wanted)
{
    std::vector<Node> nodes;
    std::vector<int> open; // the kept containers open around the reader, with their depth below the root
    const QString text = QString::fromUtf8(content);
    QXmlStreamReader xml(text);
    QString key;
    Position key_at;
    int articulations = -1;
    int switches = -1;
    while (!xml.atEnd()) {
        const TokenStart token = next_token(xml, text);
        const Position here{token.line, token.column + 1};
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (type == QXmlStreamReader::EndElement) {
            if ((xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array")) && !open.empty())
                open.pop_back();
            continue;
        }
        if (type != QXmlStreamReader::StartElement || xml.name() == QLatin1String("plist"))
            continue;
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            key_at = here;
            continue;
        }
        const bool container = xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array");
        const int depth = static_cast<int>(open.size());
        Node* parent = open.empty() ? nullptr : &nodes[static_cast<size_t>(open.back())];
        bool keep = container;
        if (keep && depth == 1)
            keep = key == QLatin1String("Articulations") || key == QLatin1String("Switches");
        else if (keep && depth == 2)
            keep = open.back() == articulations
                       ? wanted.articulations.contains(static_cast<int>(parent->children.size()))
                       : wanted.switches.contains(static_cast<int>(parent->children.size()));
        else if (keep && depth == 3)
            keep = key == QLatin1String("Output");
        else if (keep && depth > 4)
            keep = false;
        const int index = keep ? static_cast<int>(nodes.size()) : -1;
        if (parent) {
            parent->children.push_back(index);
            if (parent->dict) {
                parent->keys.push_back(key);
                parent->key_at.push_back(key_at);
            }
        }
        if (!keep) {
            xml.skipCurrentElement();
            continue;
        }
        if (depth == 1)
            (key == QLatin1String("Articulations") ? articulations : switches) = index;
        nodes.push_back(Node{here, xml.name() == QLatin1String("dict"), {}, {}, {}});
        open.push_back(index);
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
    const Places places(read_nodes(content, wanted));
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
