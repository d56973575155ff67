// Writing a property list as XML, in the exact layout every saved file shows.
#ifndef VELMORA_PLIST_PLIST_XML_WRITER_H
#define VELMORA_PLIST_PLIST_XML_WRITER_H

#include "plist/plist_value.h"

#include <QString>

class QIODevice;

namespace velmora {

// Writes `root` to `device` as an XML property list (UTF-8, tab indentation, keys in code-point order, line
// feeds), handing the text over in chunks while it is produced. Fails, giving false and a short `reason`, for
// a text or key holding a control character other than tab, line feed and carriage return or an unpaired
// surrogate, for a uid value, for a date outside the years 1 to 9999, or when the device refuses a write (the
// reason is then the device's error string); what was produced before the fault is still handed over.
bool write_plist_xml(const PlistValue& root, QIODevice* device, QString* reason);

} // namespace velmora

#endif
