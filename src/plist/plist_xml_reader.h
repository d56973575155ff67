// Reading the XML form of a property list with Qt's XML stream reader.
#ifndef VELMORA_PLIST_PLIST_XML_READER_H
#define VELMORA_PLIST_PLIST_XML_READER_H

#include "plist/plist_reader.h"

#include <QByteArray>

namespace velmora {

// Reads `content` as an XML property list, in any encoding the XML reader recognises. Gives the root value,
// or one of three faults: Fault::not_well_formed when the content is not well-formed XML (that fault wins
// over any other found before the syntax error); Fault::entities when the document declares entities
// (refused at its document type declaration, before anything is expanded; nothing external is fetched);
// Fault::structure, with a short reason, for a broken property-list structure, an unreadable integer, real,
// date or data text, a hexadecimal integer of more than PLIST_MAX_HEX_DIGITS digits, or nesting deeper than
// PLIST_MAX_DEPTH. Plain files that writers produce are read by a quick scanner first (plist_xml_scanner.h), with the
// same result; everything else by Qt's XML stream reader.
PlistReadResult read_plist_xml(const QByteArray& content);

// The same reading through Qt's XML stream reader alone, without the quick scanner.
PlistReadResult read_plist_xml_stream(const QByteArray& content);

} // namespace velmora

#endif
