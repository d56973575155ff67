// A quick first reading of the plain XML that property-list writers produce, before the full XML reader.
#ifndef VELMORA_PLIST_PLIST_XML_SCANNER_H
#define VELMORA_PLIST_PLIST_XML_SCANNER_H

#include "plist/plist_value.h"

#include <QByteArray>

#include <optional>

namespace velmora {

// Reads `content` when it is UTF-8 XML in the plain shape that writers give it: the usual declaration and
// document type, `<plist version="1.0">`, elements without attributes, white space between them, texts with
// the five predefined entities only, no comments or CDATA, keys not repeated, nesting below
// PLIST_SCAN_MAX_DEPTH. Gives exactly the document the full XML reader would give. Gives nullopt, without any
// reason, for everything else, well-formed or not: the caller then reads the content with the full reader,
// which alone reports faults.
std::optional<PlistValue> scan_plist_xml(const QByteArray& content);

// Content nested this deep is left to the full reader.
inline constexpr int PLIST_SCAN_MAX_DEPTH = 64;

} // namespace velmora

#endif
