// A small element tree read with the stream reader, for the XML map formats: bounded in depth, element count
// and text length, refusing document type declarations and entities.
#ifndef VELMORA_FORMATS_XML_TREE_H
#define VELMORA_FORMATS_XML_TREE_H

#include <QByteArray>
#include <QString>

#include <utility>
#include <optional>
#include <vector>

namespace velmora::formats {

// An element: its tag, its attributes as plain texts (the stream reader's own attribute type keeps the
// reader's buffers alive) and its children.
struct XmlElement {
    QString tag;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlElement> children;

    QString attribute(const char* name) const
    {
        for (const auto& [key, value] : attributes)
            if (key == QLatin1String(name))
                return value;
        return QString();
    }
    bool has(const char* name) const
    {
        for (const auto& attribute : attributes)
            if (attribute.first == QLatin1String(name))
                return true;
        return false;
    }
};

inline constexpr int XML_MAX_ELEMENTS = 1000000;

// The root element of `content`, or nullopt with the reason (not well-formed, with its line; too deep; too
// many elements; a document type declaration or an entity).
std::optional<XmlElement> read_xml_tree(const QByteArray& content, QString* reason);

} // namespace velmora::formats

#endif
