// Writing a property list as XML, in the exact layout every saved file shows.
#ifndef VELMORA_FILES_PLIST_XML_WRITER_H
#define VELMORA_FILES_PLIST_XML_WRITER_H

#include "files/plist_value.h"

#include <QString>

class QIODevice;

namespace velmora {

// Writes `root` to `device` as an XML property list (UTF-8, tab indentation, sorted keys, line feeds).
// Fails, giving false and a short `reason`, for a text holding a control character other than tab, line
// feed and carriage return, for a date, data or uid value it cannot express the same way, or when the device
// refuses a write; what was written before the fault stays written.
bool write_plist_xml(const PlistValue& root, QIODevice* device, QString* reason);

} // namespace velmora

#endif
