// Writing a property list as XML, in the exact layout every saved file shows.
#ifndef VELMORA_PLIST_PLIST_XML_WRITER_H
#define VELMORA_PLIST_PLIST_XML_WRITER_H

#include "plist/plist_value.h"

#include <QString>

class QIODevice;

namespace velmora {

// Writes `root` to `device` as an XML property list (UTF-8, tab indentation, keys in code-point order, line
// feeds), handing the text over in chunks while it is produced. Fails, giving false and a short `reason`, for
// a text or key holding a control character other than tab, line feed and carriage return, an unpaired
// surrogate, U+FFFE or U+FFFF, for an integer outside -2^63..2^64-1 (the reason integer_range_reason gives), for a uid
// value, for a date outside the years 1 to 9999, or when the device refuses a write (the reason is then the device's
// error string, or what is known of a device that gives none); what was produced before the fault is still handed over.
bool write_plist_xml(const PlistValue& root, QIODevice* device, QString* reason);

// The reason a write fails with for an integer outside -2^63..2^64-1, given its decimal digits: "too small"
// below the range, "too large" above it.
QString integer_range_reason(const QString& digits);

} // namespace velmora

#endif
