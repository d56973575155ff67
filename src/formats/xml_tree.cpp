// The bounded element tree of the XML map formats.
#include "xml_tree.h"

#include "map_model.h"

#include <QXmlStreamReader>

namespace velmora::formats {

std::optional<XmlElement> read_xml_tree(const QByteArray& content, QString* reason)
{
    QXmlStreamReader reader(content);
    std::vector<XmlElement> stack;
    std::optional<XmlElement> root;
    int elements = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            *reason =
                QStringLiteral("line %1: a document type declaration or entity is refused").arg(reader.lineNumber());
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (++elements > XML_MAX_ELEMENTS) {
                *reason = QStringLiteral("more than %1 elements").arg(XML_MAX_ELEMENTS);
                return std::nullopt;
            }
            if (static_cast<int>(stack.size()) >= FORMAT_MAX_DEPTH) {
                *reason = QStringLiteral("line %1: elements nested deeper than %2")
                              .arg(reader.lineNumber())
                              .arg(FORMAT_MAX_DEPTH);
                return std::nullopt;
            }
            XmlElement element;
            element.tag = reader.name().toString();
            element.attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : element.attributes)
                if (attribute.value().size() > FORMAT_MAX_TEXT) {
                    *reason = QStringLiteral("line %1: a text longer than %2 characters")
                                  .arg(reader.lineNumber())
                                  .arg(FORMAT_MAX_TEXT);
                    return std::nullopt;
                }
            stack.push_back(std::move(element));
        } else if (token == QXmlStreamReader::EndElement) {
            XmlElement done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
        }
    }
    if (reader.hasError()) {
        *reason = QStringLiteral("not well-formed XML: line %1, column %2: %3")
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber())
                      .arg(reader.errorString());
        return std::nullopt;
    }
    if (!root) {
        *reason = QStringLiteral("no XML element");
        return std::nullopt;
    }
    return root;
}

} // namespace velmora::formats
