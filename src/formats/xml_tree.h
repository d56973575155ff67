// A small element tree read with the stream reader, for the XML map formats: bounded in depth, element count
// and text length, refusing document type declarations and entities.
#ifndef VELMORA_FORMATS_XML_TREE_H
#define VELMORA_FORMATS_XML_TREE_H

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::formats {

struct XmlElement {
    QString tag;
    QXmlStreamAttributes attributes;
    std::vector<XmlElement> children;

    QString attribute(const char* name) const { return attributes.value(QLatin1String(name)).toString(); }
    bool has(const char* name) const { return attributes.hasAttribute(QLatin1String(name)); }
};

inline constexpr int XML_MAX_ELEMENTS = 1000000;

// The root element of `content`, or nullopt with the reason (not well-formed, with its line; too deep; too
// many elements; a document type declaration or an entity).
std::optional<XmlElement> read_xml_tree(const QByteArray& content, QString* reason);

} // namespace velmora::formats

#endif
