// The bounded element tree of the XML map formats.
#include "xml_tree.h"

#include "map_model.h"

#include <QXmlStreamReader>

namespace velmora::formats {

namespace {

// The text of a name, shared with earlier equal names: the map formats repeat a handful of tags and
// attribute names hundreds of thousands of times.
class NameCache {
public:
    // Returns the earlier equal QString, so its text is shared rather than allocated again for
    // each occurrence; the search is linear, which is why the list is kept short.
    QString operator()(QStringView name)
    {
        for (const QString& known : names)
            if (known == name)
                return known;
        QString text = name.toString();
        // Once 64 names are held, a new name is still returned but no longer remembered, so the
        // list and the cost of each lookup stay bounded.
        if (names.size() < 64)
            names.append(text);
        return text;
    }

private:
    QStringList names;
};

} // namespace

std::optional<XmlElement> read_xml_tree(const QByteArray& content, QString* reason)
{
    QXmlStreamReader reader(content);
    // The open elements, innermost at the back; its size is the current nesting depth.
    std::vector<XmlElement> stack;
    NameCache cached;
    std::optional<XmlElement> root;
    int elements = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Refused as soon as the token appears, and the reason carries the line where it stood.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            *reason =
                QStringLiteral("line %1: a document type declaration or entity is refused").arg(reader.lineNumber());
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            // Counted at every start tag, so the read stops at the first element past the limit,
            // wherever in the tree it sits.
            if (++elements > XML_MAX_ELEMENTS) {
                *reason = QStringLiteral("more than %1 elements").arg(XML_MAX_ELEMENTS);
                return std::nullopt;
            }
            // Checked before the push, so at most FORMAT_MAX_DEPTH elements are ever open at once;
            // the next start tag inside them is refused.
            if (static_cast<int>(stack.size()) >= FORMAT_MAX_DEPTH) {
                *reason = QStringLiteral("line %1: elements nested deeper than %2")
                              .arg(reader.lineNumber())
                              .arg(FORMAT_MAX_DEPTH);
                return std::nullopt;
            }
            XmlElement element;
            element.tag = cached(reader.name());
            const QXmlStreamAttributes attributes = reader.attributes();
            element.attributes.reserve(static_cast<size_t>(attributes.size()));
            for (const QXmlStreamAttribute& attribute : attributes) {
                element.attributes.emplace_back(cached(attribute.name()), attribute.value().toString());
                // The length is tested on the attribute value, and one longer than FORMAT_MAX_TEXT
                // ends the whole read with its line.
                if (attribute.value().size() > FORMAT_MAX_TEXT) {
                    *reason = QStringLiteral("line %1: a text longer than %2 characters")
                                  .arg(reader.lineNumber())
                                  .arg(FORMAT_MAX_TEXT);
                    return std::nullopt;
                }
            }
            stack.push_back(std::move(element));
        } else if (token == QXmlStreamReader::EndElement) {
            // A closed element moves into its parent's children; when no parent is left, it
            // becomes the root.
            XmlElement done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
        }
    }
    // Tested after the loop because an error also makes atEnd true; the message gives the reader's
    // line, column and its own error text.
    if (reader.hasError()) {
        *reason = QStringLiteral("not well-formed XML: line %1, column %2: %3")
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber())
                      .arg(reader.errorString());
        return std::nullopt;
    }
    // The reader ended without an error, yet no outermost element was ever closed.
    if (!root) {
        *reason = QStringLiteral("no XML element");
        return std::nullopt;
    }
    return root;
}

} // namespace velmora::formats
